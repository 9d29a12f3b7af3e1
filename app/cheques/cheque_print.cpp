/*
 * Prints issued cheques from the stored tables, either on an account's pre-printed form or as a
 * voucher listing. For the form, xPRINT_CHEQ turns the account's printer code into a Windows
 * printer name and P_CHEQ draws the cheque through FormPrint, which places each element in the box
 * kept on the account's row. COMP_CHEQ instead prints row by row with the printer object's running
 * position, one or more pages per record. Both read the lines through cheque_lines and find ledger
 * accounts and links with the same small seek helpers. Table position is shared state: the account
 * and header rows found at the start must stay current until the last element that reads them is
 * printed.
 */
#include "app/cheques/cheque_print.h"

#include <cmath>
#include <functional>
#include <optional>

#include "app/bankbook/voucher_layout.h"
#include "app/masters/cheque_layout.h"
#include "app/shell/printers_per_company.h"
#include "core/data/amount_words.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/printers.h"
#include "core/print/setup.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

constexpr std::size_t kCodeWidth = 15;
constexpr int kCustomPaper = 256;
constexpr char kLocalChoice[] = "LC";
constexpr int kFormStartDelayMs = 1000;  // the pause a form printer gets before each cheque
constexpr char kAmountPicture[] = "***,***,***.99";
constexpr char kLinePicture[] = "999,999,999.99";
constexpr char kVoucherAmountPicture[] = "9,999,999,999.99";

// Keys are built from fixed-width parts, so each code is trimmed and then padded to 15 before a
// seek.
std::string code(const std::string& s) { return xb::padr(xb::rtrim(s), kCodeWidth); }
std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }
// Rounds rather than truncates, so a stored 0.9999 reads as 1. It serves for on/off marks and also
// for whole sizes such as font points and paper measures; a field without a number gives 0.
int flag(const dbf::Table& t, const char* field) { return int(std::lround(number(t, field))); }

// The key of a cheque in ENC_CHEQ and DET_CHEQ.
std::string cheque_key(const std::string& company, const std::string& bank, const std::string& account,
                       const std::string& cheque) {
  // The padding also ends the cheque number: as a prefix, cheque 12 does not match the lines of
  // cheque 123.
  return data::company_key(company) + code(bank) + code(account) + code(cheque);
}

// The description of a ledger account, "" when the chart has none.
std::string account_description(dbf::Table& cuentas, const std::string& company, const std::string& account) {
  // The seek moves the chart's current record, so callers must not rely on where that table stood
  // before.
  return cuentas.seek(xb::Value(data::company_key(company) + code(account))) ? text(cuentas, "DESCRIP") : "";
}

// The link an account names, when LIGAS has it: its ledger account and its side.
struct Link {
  std::string cuenta;
  int tipo = 0;
};
std::optional<Link> link_of(dbf::Table& ligas, const std::string& company, const std::string& liga) {
  // A blank link name is turned away before the seek, which would otherwise look for a key of the
  // company and 15 blanks.
  if (xb::rtrim(liga).empty() || !ligas.seek(xb::Value(data::company_key(company) + code(liga)))) return std::nullopt;
  return Link{text(ligas, "CUENTA"), flag(ligas, "TIPO")};
}

// Splits a text at its line ends (CR LF, CR or LF).
std::vector<std::string> lines_of(const std::string& s) {
  // Starts with one empty line, so an empty text yields one line and lines.back() is valid from
  // the first character. Blank lines inside the text are kept and those at its end dropped: "A",
  // CR LF, CR LF, "B", CR LF gives "A", "" and "B".
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      // Steps over the LF of a CR LF pair, which would otherwise count as a second line end.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += s[i];
    }
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The cheque form being printed: each element's box from the account row, scaled.
class FormPrint {
 public:
  // Keeps references only: the printer and the table must outlive this object, and the table must
  // stay on the account's record because the boxes are looked up in it at each call.
  FormPrint(prn::PrinterFunction& p, const dbf::Table& cuen_lib) : p_(p), cuen_lib_(cuen_lib) {}

  // Selects a font of that size for the elements that follow (the previous one released).
  void font(int points) {
    if (font_) p_.KILL_NEW_FONT(font_);
    // A size of zero or less, as from an account without one, falls back to 10 points. The size is
    // remembered so that put can select the same font again.
    points_ = points > 0 ? points : kDefaultPoints;
    font_ = p_.NEW_FONT(points_, false);
  }
  // A value in the element's box, `offset` units below its top.
  void put(const std::string& element, const xb::Value& value, double offset = 0, const std::string& picture = "",
           bool shrink = false) {
    // The corners are scaled by 1.4 but the offset is added afterwards, as it is already in form
    // units. A box at x 100, y 50 and 200 wide, with offset 20, prints from x 140 to 420 at y 90.
    const masters::LayoutBox b = masters::layout_box(cuen_lib_, element);
    p_.TEXT_ABS(b.x * kFormScale, b.y * kFormScale + offset, (b.x + b.width) * kFormScale, value, picture,
                std::nullopt, shrink);
    // A shrunk text leaves the printer object's own font selected: the element's comes back.
    if (shrink && font_) font(points_);
  }
  // The height of the element's box in the units of the form.
  double height(const std::string& element) const {
    return masters::layout_box(cuen_lib_, element).height * kFormScale;
  }
  // One line of the current font, in the vertical units of the form.
  double line() const {
    // Measures a letter in the font now selected, so font must be called first. The device height
    // is turned into a scale of 900 units for the page's Height: 50 dots on a Height of 3000 make
    // 15 units. A Height of 0 gives 0 instead of a division by zero.
    SIZE s{};
    GetTextExtentPoint32A(p_.drawing_dc(), "X", 1, &s);
    return p_.Height > 0 ? double(s.cy) * 900 / p_.Height : 0;
  }
  // Prints a line of each item of `count` from the element's top, while the offset stays inside
  // its box (the first always); the offset reached.
  double column(const std::string& element, std::size_t count,
                const std::function<void(std::size_t, double)>& print_item) {
    // Limit and step are taken once, before the first item, so print_item must leave the font size
    // as it found it. A box 50 high gives a limit of 70; with a step of 15 the items print at 0,
    // 15, 30, 45 and 60, and the sixth, at 75, is left out.
    const double limit = height(element), step = line();
    double offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 && offset >= limit) break;
      print_item(i, offset);
      offset += step;
    }
    // This is the next free line below the last one printed, and it may lie past the box; with no
    // items it is 0.
    return offset;
  }

 private:
  static constexpr int kDefaultPoints = 10;
  prn::PrinterFunction& p_;
  const dbf::Table& cuen_lib_;
  HFONT font_ = nullptr;
  int points_ = kDefaultPoints;
};

// One line of the cheque as the form and the voucher print it.
struct ChequeLine {
  // cheque_posting.h has another ChequeLine in the enclosing namespace; including that header here
  // would make the name ambiguous.
  std::string cuenta_con, descrip, comentario;
  double debito = 0, credito = 0;
  double index_n = 0;
};

// Copies the lines into memory once, because the form goes through the same list again for each of
// its columns.
std::vector<ChequeLine> cheque_lines(dbf::Table& det, const std::string& key) {
  std::vector<ChequeLine> lines;
  data::walk_key_prefix(det, key, [&] {
    lines.push_back({text(det, "CUENTA_CON"), text(det, "DESCRIP"), text(det, "COMENTARIO"), number(det, "DEBITO"),
                     number(det, "CREDITO"), number(det, "INDEX_N")});
    return true;
  });
  return lines;
}

}  // namespace

bool xPRINT_CHEQ(const std::string& company, const std::string& bank, const std::string& account,
                 const std::string& cheque, const ChequePrintOptions& options) {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& cuen_lib = accounts->table();
  // Returns false without a message when the account is not stored.
  if (!cuen_lib.seek(xb::Value(data::company_key(company) + code(bank) + code(account)))) return false;
  const std::string printer_code = text(cuen_lib, "PREDET_P");
  data::ScopedTable printers(USE(nullptr, "PREDET_P", "PREDET_P"));
  dbf::Table& predet = printers->table();
  // Whether the code is listed matters only for the description in the error message below; an
  // unlisted code can still print.
  const bool listed = predet.seek(xb::Value(data::company_key(company) + xb::padr(printer_code, 2)));
  // The local choice skips the settings file altogether, so with check_only it answers true
  // without testing a printer.
  if (printer_code == kLocalChoice) {
    if (!options.check_only) P_CHEQ(company, bank, account, cheque, "", "", options.progress, options.owner);
    return true;
  }
  const std::string key = shell::printer_key(company, printer_code);
  // A missing key reads as an empty string, and a value is cut at 511 characters by the buffer.
  auto read = [&](const std::string& k) {
    char value[512] = {};
    GetPrivateProfileStringA(shell::kPrinterSection, k.c_str(), "", value, sizeof value, options.ini_file.c_str());
    return xb::alltrim(value);
  };
  // The printer's paper switch is stored beside its name, under the same key with "NT" added.
  const std::string name = read(key), paper_switch = read(key + "NT");
  if (options.check_only) {
    // A name that fails this test, an empty one included if the test rejects it, is reported with
    // its code so the user can find the entry to correct.
    if (prn::CHECKVALIDPRINTER(name)) return true;
    data::show_message({"La impresora definida por Windows no es válida: " + name + "\r" +
                            "Código Impresora Compartida: " + printer_code + " " +
                            (listed ? text(predet, "DESCRIP") : ""),
                        "ERROR", data::MessageIcon::Information});
    return false;
  }
  // On a real print only an empty name stops the run here; the validity test above belongs to
  // check_only.
  if (name.empty()) {
    data::show_message({kBadPrinter, "Error", data::MessageIcon::Stop});
    return false;
  }
  P_CHEQ(company, bank, account, cheque, name, paper_switch, options.progress, options.owner);
  return true;
}

void P_CHEQ(const std::string& company, const std::string& bank, const std::string& account,
            const std::string& cheque, const std::string& printer, const std::string& paper_switch, bool progress,
            HWND owner) {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& cuen_lib = accounts->table();
  if (!cuen_lib.seek(xb::Value(data::company_key(company) + code(bank) + code(account)))) return;
  // An account marked this way prints no cheques: it returns silently, before a printer object is
  // made.
  if (flag(cuen_lib, "NPRINT_CHK") == 1) return;
  data::ScopedTable headers(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  dbf::Table& enc = headers->table();
  const std::string key = cheque_key(company, bank, account, cheque);
  if (!enc.seek(xb::Value(key))) return;
  data::ScopedTable typists(USE(nullptr, "HECHOPOR", "HECHOPOR"));
  dbf::Table& hechopor = typists->table();
  // The typist's row stays current until the initials are printed at the end; when there is none,
  // that box gets an empty text.
  const bool typist = hechopor.seek(xb::Value(data::company_key(company) + xb::padr(text(enc, "HECHO_POR"), 2)));

  prn::PrinterFunction p(owner);
  // Printer, start delay, orientation and paper size are all set before START_DOC opens the job.
  if (!printer.empty()) p.ASSIGNPRINTER(printer);
  p.nStartDelay = kFormStartDelayMs;
  if (flag(cuen_lib, "VERTICAL") == 1) p.ORIENTACION(2);
  // The account's own length and width apply when its NT is 0 or when the workstation's switch is
  // "0"; either is enough. Otherwise the printer keeps its own paper.
  if (flag(cuen_lib, "NT") == 0 || paper_switch == "0") {
    p.PaperType(kCustomPaper);
    p.PaperLength(flag(cuen_lib, "LINEAS"));
    p.PaperWidth(flag(cuen_lib, "ANCHO"));
  }
  const std::string number_text = text(enc, "CHEQUE");
  // Nothing has been drawn yet, so a job that does not start leaves no partial form.
  if (!p.START_DOC("Cheque " + number_text, progress)) return;
  FormPrint form(p, cuen_lib);

  const xb::Date fecha = enc.get("FECHA").date_or(xb::Date());
  const int day = xb::day(fecha), month = xb::month(fecha), year = xb::year(fecha);
  // Both settings together put month and year in one box: March 2024 prints as "DE MARZO DEL 2024"
  // under MES and the ANO box stays empty. JUNTAR alone has no effect, since the joining exists
  // only for a month in words.
  const bool in_words = flag(cuen_lib, "MES_LETRAS") == 1, joined = flag(cuen_lib, "JUNTAR") == 1;
  form.font(flag(cuen_lib, "LETRA_ANO"));
  form.put("LU", xb::Value(text(cuen_lib, "LUGAR")));
  form.put("DIA", xb::Value(double(day)), 0, "99");
  if (in_words) {
    form.put("MES", xb::Value("DE " + xb::upper(MES_EN_LETRAS(month)) +
                              (joined ? " DEL " + xb::transform(xb::Value(double(year)), "9999") : "")));
  } else {
    form.put("MES", xb::Value(double(month)), 0, "99");
  }
  if (!(in_words && joined)) form.put("ANO", xb::Value(double(year)), 0, "9999");

  form.font(flag(cuen_lib, "LETRA_PROV"));
  // The mark is set directly before and after the payee, so "**" gives two asterisks on each side;
  // a blank one leaves the name bare.
  const std::string separa = xb::alltrim(text(cuen_lib, "SEPARA"));
  form.put("NOM", xb::Value(separa + xb::alltrim(text(enc, "NOM_PROVEE")) + separa), 0, "", true);

  const double monto = number(enc, "MONTO");
  form.font(flag(cuen_lib, "LETRA_MN1"));
  const std::string separa2 = xb::alltrim(text(cuen_lib, "SEPARA2"));
  // The words are trimmed on the right before the closing mark is added, so that it follows the
  // last word without a gap.
  form.put("MN1", xb::Value(separa2 + xb::rtrim(MONEX(monto, 300)) + separa2), 0, "", true);
  form.font(flag(cuen_lib, "LETRA_MN2"));
  form.put("MN2", xb::Value(monto), 0, kAmountPicture);

  form.font(flag(cuen_lib, "LETRA_DET"));
  const std::vector<std::string> description = lines_of(enc.get("DESCRIP").text_or(""));
  double offset = 0;
  // Unlike the columns below, the description is not held to its box: every line prints, however
  // many there are. Measuring after each put works because put selects the element's font again
  // after a shrunk text.
  for (const std::string& l : description) {
    form.put("DS1", xb::Value(l), offset, "", true);
    offset += form.line();
  }

  form.font(flag(cuen_lib, "LETRA_CON"));
  data::ScopedTable details(USE(nullptr, "DET_CHEQ", "DET_CHEQ"));
  const std::vector<ChequeLine> lines = cheque_lines(details->table(), key);
  data::ScopedTable chart(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& cuentas = chart->table();
  const int p_fac = flag(cuen_lib, "P_FAC");
  // Each column runs separately with the same font and step, so line i has the same offset in all
  // of them, counted from that column's own top. A column with a lower box stops earlier than its
  // neighbours. P_FAC picks the text: 1 the line's description, 2 its comment, any other value the
  // account's description from the chart.
  form.column("DS2", lines.size(), [&](std::size_t i, double at) {
    const ChequeLine& l = lines[i];
    const std::string shown = p_fac == 1   ? l.descrip
                              : p_fac == 2 ? l.comentario
                                           : account_description(cuentas, company, l.cuenta_con);
    form.put("DS2", xb::Value(shown), at);
  });
  form.column("CUE", lines.size(), [&](std::size_t i, double at) { form.put("CUE", xb::Value(lines[i].cuenta_con), at); });
  form.column("DEB", lines.size(),
              [&](std::size_t i, double at) { form.put("DEB", xb::Value(lines[i].debito), at, kLinePicture); });
  // The end of the credit column fixes the row of the bank line for all its elements; three lines
  // with a step of 15 put it at 45.
  const double credit_end = form.column("CRE", lines.size(), [&](std::size_t i, double at) {
    form.put("CRE", xb::Value(lines[i].credito), at, kLinePicture);
  });
  if (flag(cuen_lib, "P_C_BANCO") == 1) {
    data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
    // Without a link for the account's ASIENTO1 the bank line is left out.
    if (const auto link = link_of(links->table(), company, text(cuen_lib, "ASIENTO1"))) {
      form.put("CUE", xb::Value(link->cuenta), credit_end);
      form.put("DS2", xb::Value(account_description(cuentas, company, link->cuenta)), credit_end);
      // A link of type 1 puts the cheque's amount in the debit box, any other type in the credit
      // box.
      form.put(link->tipo == 1 ? "DEB" : "CRE", xb::Value(monto), credit_end, kLinePicture);
    }
  }
  data::ScopedTable splits(USE(nullptr, "DET_CHE2", "DET_CHE2"));
  dbf::Table& det2 = splits->table();
  form.column("CA", lines.size(), [&](std::size_t i, double at) {
    std::string codes;
    // The splits are found by the cheque's key followed by the line's INDEX_N as a number
    // right-aligned in 10 places, so index 7 is nine blanks and a 7. The width must match the
    // stored key.
    data::walk_key_prefix(det2, key + xb::str(lines[i].index_n, 10, 0), [&] {
      // Splits with neither debit nor credit are passed over; the codes of the others are joined,
      // as in "A1, B2". A line without any prints an empty text and still takes up its row.
      if (number(det2, "DEBITO") != 0 || number(det2, "CREDITO") != 0)
        codes += (codes.empty() ? "" : ", ") + xb::alltrim(text(det2, "CODIGO"));
      return true;
    });
    form.put("CA", xb::Value(codes), at);
  });

  form.font(flag(cuen_lib, "LETRA_HEC"));
  form.put("HEC", xb::Value(typist ? text(hechopor, "ABREVIA") : ""), 0, "", true);
  p.END_PAGE(false);
  p.RESETPRINT(true, false);
}

// ---------------------------------------------------------------------------------------------
// The voucher.

namespace {

// The columns come from the bankbook layout, whose voucher_line_titles prints the titles above
// them; changing a number only here would move the figures away from their titles.
constexpr double kLineDescriptionColumn = bankbook::kVoucherLineDescriptionColumn;
constexpr double kDebitColumn = bankbook::kVoucherDebitColumn, kCreditColumn = bankbook::kVoucherCreditColumn;
constexpr double kRuleWidth = bankbook::kVoucherRuleWidth;
constexpr double kReviewColumn = 50, kReviewWidth = 46;
constexpr int kCommentWidth = 48;

}  // namespace

// The whole run happens in the constructor. Leaving early, at the dialog or at START_DOC, keeps
// printed_ false.
COMP_CHEQ::COMP_CHEQ(HWND parent, std::string company, std::vector<std::uint32_t> records)
    : oParent(parent), Negocio(std::move(company)) {
  prn::PrinterFunction p(oParent);
  if (!prn::SETUPPRINTER(p, 1)) return;
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable typists(USE(nullptr, "HECHOPOR", "HECHOPOR"));
  data::ScopedTable headers(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  data::ScopedTable details(USE(nullptr, "DET_CHEQ", "DET_CHEQ"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable chart(USE(nullptr, "CUENTAS", "CUENTAS"));
  data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
  dbf::Table &entida = banks->table(), &cuen_lib = accounts->table(), &hechopor = typists->table();
  dbf::Table &enc = headers->table(), &monedas = currencies->table(), &cuentas = chart->table();
  const std::string company_key = data::company_key(Negocio);

  if (!p.START_DOC("Comprobante de Cheque")) return;
  p._TITLE1("COMPROBANTE DE CHEQUE");
  for (std::uint32_t recno : records) {
    enc.go_to(recno);
    const std::string bank = text(enc, "BANCO"), account = text(enc, "CUENTA");
    // These results are kept for the whole cheque because head runs again at page breaks and reads
    // the same rows. Nothing in the line loop may therefore move the bank, account, typist or
    // header table; the chart and currency tables are sought afresh at each use.
    const bool has_bank = entida.seek(xb::Value(company_key + code(bank)));
    const bool has_account = cuen_lib.seek(xb::Value(company_key + code(bank) + code(account)));
    const bool has_typist = hechopor.seek(xb::Value(company_key + xb::padr(text(enc, "HECHO_POR"), 2)));
    const bool detail = has_account && text(cuen_lib, "DETALLE") == "S";
    // The titles change with each cheque and are set before head calls HEADER.
    p._TITLE2("Cheque # " + text(enc, "CHEQUE"));
    p._TITLE3(text(enc, "NOM_PROVEE"));

    // H_CHEQUE: the page head, with the cheque block on the cheque's first page.
    auto head = [&](prn::PrinterFunction& pr, bool block) {
      pr.HEADER();
      if (block) {
        bankbook::voucher_row(pr, "Banco", bank + "  " + (has_bank ? text(entida, "NOMBRE") : ""));
        bankbook::voucher_row(pr, "Cuenta", account + "  " + (has_account ? text(cuen_lib, "DESCRIP") : ""));
        bankbook::voucher_row(pr, "Fecha", xb::dtoc(enc.get("FECHA").date_or(xb::Date())) + " " + text(enc, "HORA"));
        bankbook::voucher_row(pr, "# Cheque", text(enc, "CHEQUE"));
        bankbook::voucher_row(pr, "Nombre", text(enc, "NOM_PROVEE"));
        // has_account is tested first, so the currency code is not read from an account row that
        // was not found; the symbol is then empty.
        const std::string simbolo =
            has_account && monedas.seek(xb::Value(company_key + xb::padr(text(cuen_lib, "MONEDA"), 2)))
                ? text(monedas, "SIMBOLO")
                : "";
        bankbook::voucher_row(pr, "Monto", simbolo + " " + xb::transform(xb::Value(number(enc, "MONTO")), kVoucherAmountPicture));
        bankbook::voucher_row(pr, "Hecho por", has_typist ? text(hechopor, "NOMBRE") : "");
        bankbook::voucher_description(pr, enc.get("DESCRIP").text_or(""));
      }
      bankbook::voucher_line_titles(pr, detail);
    };
    head(p, true);

    const std::vector<ChequeLine> lines = cheque_lines(details->table(), cheque_key(Negocio, bank, account, text(enc, "CHEQUE")));
    for (const ChequeLine& l : lines) {
      p.PRINTOUT(p.PRow + 1, 0, xb::Value(l.cuenta_con));
      p.PRINTOUT(p.PRow, kLineDescriptionColumn, xb::Value(account_description(cuentas, Negocio, l.cuenta_con)));
      p.PRINTOUT(p.PRow, kDebitColumn, xb::Value(l.debito), kLinePicture);
      p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(l.credito), kLinePicture);
      // A comment takes a blank row and then one row per piece of width 48, so one cut in two adds
      // three rows. A comment of blanks adds none.
      if (!xb::alltrim(l.comentario).empty()) {
        p.PRINTOUT(p.PRow + 1, 0, xb::Value(""));
        for (const std::string& piece : prn::text_pieces(p, l.comentario, kCommentWidth))
          p.PRINTOUT(p.PRow + 1, kLineDescriptionColumn, xb::Value(piece));
      }
      // The page is checked only after a line and its whole comment are out. A continuation page
      // repeats the header and column titles without the cheque block.
      p.NEXT_PAGE([&](prn::PrinterFunction& pr) { head(pr, false); });
    }
    // A cheque without lines gets no bank row either. When the account has no link the row still
    // shows the amount, with an empty account code.
    if (!lines.empty()) {
      // The bank side of the entry went to the account's first link: its line shows that one.
      const std::optional<Link> link = has_account ? link_of(links->table(), Negocio, text(cuen_lib, "ASIENTO1"))
                                                   : std::nullopt;
      const std::string bank_account = link ? link->cuenta : "";
      p.PRINTOUT(p.PRow + 1, 0, xb::Value(bank_account));
      p.PRINTOUT(p.PRow, kLineDescriptionColumn, xb::Value(account_description(cuentas, Negocio, bank_account)));
      p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(number(enc, "MONTO")), kLinePicture);
      p.SUBRAYA(p.PRow, 0, kRuleWidth);
    }
    // Printing an empty text three rows down moves the current row there, so that the signature
    // rule and its caption can be placed from PRow.
    p.PRINTOUT(p.PRow + 3, kReviewColumn, xb::Value(""));
    p.SUBRAYA(p.PRow, kReviewColumn, kReviewWidth);
    p.PRINTOUT(p.PRow + 1, kReviewColumn, xb::Value("Revisado por..."));
    // Ends the page inside the loop, so each cheque's signature block closes its page, while the
    // job itself is closed once after the last record.
    p.END_PAGE();
  }
  p.RESETPRINT(true);
  printed_ = true;
}

}  // namespace cheques
