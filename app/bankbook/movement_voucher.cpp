/*
 * Prints one voucher per requested ENC_LIB record, all in a single print job. The tables are
 * opened once and shared by the whole run; for each movement the lookups are positioned first,
 * then the heading, the optional detail lines, the bank line, the totals and the signatures
 * follow. Two lambdas carry the shared work: one draws the heading and is used again at page
 * changes, the other prints a pair of amounts and adds them to the totals. The printer object
 * keeps the current row, so the order of the calls decides where each text lands.
 */
#include "app/bankbook/movement_voucher.h"

#include "app/bankbook/voucher_layout.h"

#include <cmath>
#include <functional>

#include "core/data/company.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

// Width of the bank, account, movement, ledger and link parts of a search key. Concept, typist and
// currency codes are padded to 2 instead.
constexpr std::size_t kCodeWidth = 15;
constexpr double kTypeColumn = 11, kReferenceColumn = 35;
constexpr double kLineDescriptionColumn = kVoucherLineDescriptionColumn, kCommentColumn = 16;
constexpr double kDebitColumn = kVoucherDebitColumn, kCreditColumn = kVoucherCreditColumn;
constexpr double kReviewedColumn = 43, kApprovedColumn = 73;
constexpr int kCommentWidth = 48;
constexpr char kHeaderAmountPicture[] = "9,999,999,999.99";
constexpr char kRatePicture[] = "999,999.99999";
constexpr char kLinePicture[] = "999,999,999.99";
constexpr char kBookedPicture[] = "99,999,999.99";

// Trims before padding so that each part fills its exact place in a joined key. Account "102"
// becomes "102" and 12 blanks, and so cannot be taken for the start of "1025".
std::string code(const std::string& s) { return xb::padr(xb::rtrim(s), kCodeWidth); }
std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }

// Moves the ledger table to the account as a side effect; an account that is not found gives an
// empty description and the line is still printed.
std::string account_description(dbf::Table& cuentas, const std::string& company_key, const std::string& account) {
  return cuentas.seek(xb::Value(company_key + code(account))) ? text(cuentas, "DESCRIP") : "";
}

// An amount booked in the account's currency, shown beside its converted one.
std::string booked(double amount) { return "<" + xb::alltrim(xb::transform(xb::Value(amount), kBookedPicture)) + ">"; }

// What the voucher printed on each side.
struct Sides {
  // Sums for one movement, in the amounts actually printed: converted ones when converting, booked
  // ones otherwise. Amounts in angle brackets are not added.
  double debit = 0, credit = 0;
};

}  // namespace

bool PRINT_MOV(HWND oParent, const std::string& company, const std::vector<std::uint32_t>& records) {
  prn::PrinterFunction p(oParent);
  // The dialog comes before the tables are opened, so a cancelled one returns with nothing to
  // close.
  if (!prn::SETUPPRINTER(p, 1)) return false;
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable typists(USE(nullptr, "HECHOPOR", "HECHOPOR"));
  data::ScopedTable headers(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  data::ScopedTable details(USE(nullptr, "DET_LIB", "DET_LIB"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable chart(USE(nullptr, "CUENTAS", "CUENTAS"));
  data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
  // These references point into the scoped tables above, which must outlive them; both last until
  // the function returns.
  dbf::Table &concept5 = concepts->table(), &entida = banks->table(), &cuen_lib = accounts->table();
  dbf::Table &hechopor = typists->table(), &enc = headers->table(), &det = details->table();
  dbf::Table &monedas = currencies->table(), &cuentas = chart->table(), &ligas = links->table();
  const std::string company_key = data::company_key(company);
  // Conversion is one choice for the whole run. A company that is not found, or a PRINT_TC that
  // rounds to 0, leaves the amounts as booked.
  const bool convert =
      companies->table().seek(xb::Value(company_key)) && std::lround(number(companies->table(), "PRINT_TC")) != 0;

  if (!p.START_DOC(kVoucherDocument)) return false;
  p._TITLE1("COMPROBANTE DE MOVIMIENTO BANCARIO");
  p._TITLE2("");
  for (const std::uint32_t recno : records) {
    enc.go_to(recno);
    const std::string bank = text(enc, "BANCO"), account = text(enc, "CUENTA");
    const std::string concept_code = text(enc, "CONCEPTO"), document = text(enc, "DOCUMENTO");
    const std::string movement = text(enc, "MOVIMIENTO");
    // Each lookup keeps its result because the table's current record is read later, in the
    // heading and the bank line. A failed lookup leaves its text blank rather than stopping the
    // voucher. These tables must not be moved again while the movement is being printed.
    const bool has_concept = concept5.seek(xb::Value(company_key + xb::padr(concept_code, 2)));
    const bool has_bank = entida.seek(xb::Value(company_key + code(bank)));
    const bool has_account = cuen_lib.seek(xb::Value(company_key + code(bank) + code(account)));
    const bool has_typist = hechopor.seek(xb::Value(company_key + xb::padr(text(enc, "HECHO_POR"), 2)));
    const bool detail = has_account && text(cuen_lib, "DETALLE") == "S";
    const double rate = data::effective_rate(number(enc, "CAMBIO"));
    // The rate is a floating-point number, so it is compared with 1 within a small tolerance. The
    // heading prints the stored CAMBIO, while the amounts use this effective rate.
    const bool other_rate = std::fabs(rate - 1) > 1e-9;

    // The page heading: the movement's data on its first page, the column titles on every one.
    auto heading = [&](prn::PrinterFunction& pr, bool full) {
      pr.HEADER();
      if (full) {
        pr.LETRAPB();
        pr.PRINTOUT(pr.PRow + 1, 0, xb::Value("Tipo"));
        pr.PRINTOUT(pr.PRow, kTypeColumn,
                    xb::Value(": " + concept_code + " " + (has_concept ? xb::alltrim(text(concept5, "DESCRIP")) : "") + " " +
                              document));
        voucher_row(pr, "Banco", bank + "  " + (has_bank ? text(entida, "NOMBRE") : ""));
        voucher_row(pr, "Cuenta", account + "  " + (has_account ? text(cuen_lib, "DESCRIP") : ""));
        voucher_row(pr, "Fecha", xb::dtoc(enc.get("FECHA").date_or(xb::Date())) + " " + text(enc, "HORA"));
        voucher_row(pr, "# Documento", document);
        pr.PRINTOUT(pr.PRow, kReferenceColumn, xb::Value("Ref.: " + movement));
        const std::string symbol =
            has_account && monedas.seek(xb::Value(company_key + xb::padr(text(cuen_lib, "MONEDA"), 2)))
                ? text(monedas, "SIMBOLO")
                : "";
        voucher_row(pr, "Monto", symbol + " " + xb::alltrim(xb::transform(xb::Value(number(enc, "MONTO")), kHeaderAmountPicture)));
        pr.PRINTOUT(pr.PRow, kReferenceColumn,
                    xb::Value("T.C.: " + xb::alltrim(xb::transform(xb::Value(number(enc, "CAMBIO")), kRatePicture))));
        voucher_row(pr, "Hecho por", has_typist ? text(hechopor, "NOMBRE") : "");
        voucher_description(pr, enc.get("DESCRIP").text_or(""));
      }
      voucher_line_titles(pr, detail);
    };
    // A line's amounts on the current print line: as booked, or converted with the booked
    // amount on the other side while the rate is not 1. What was printed adds to the totals.
    Sides totals;
    // With conversion at rate 36.5, a debit of 100 prints 3,650.00 under debit and <100.00> under
    // credit, and adds 3650 to the debit total. Without conversion it prints and adds 100. The
    // both_sides flag matters only without conversion, where it makes a detail line show its zero
    // side too; converted lines leave out zeros.
    auto amounts = [&](double debit, double credit, bool both_sides) {
      if (!convert) {
        if (both_sides || debit != 0) p.PRINTOUT(p.PRow, kDebitColumn, xb::Value(debit), kLinePicture);
        if (both_sides || credit != 0) p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(credit), kLinePicture);
        totals.debit += debit;
        totals.credit += credit;
        return;
      }
      if (debit != 0) {
        p.PRINTOUT(p.PRow, kDebitColumn, xb::Value(debit * rate), kLinePicture);
        if (other_rate) p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(booked(debit)), "", prn::Align::Right);
        totals.debit += debit * rate;
      }
      if (credit != 0) {
        p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(credit * rate), kLinePicture);
        if (other_rate) p.PRINTOUT(p.PRow, kDebitColumn, xb::Value(booked(credit)), "", prn::Align::Right);
        totals.credit += credit * rate;
      }
    };

    heading(p, true);
    if (detail) {
      const std::string key = company_key + code(bank) + code(account) + code(movement);
      // Walks the detail lines from the first match while the key still begins with the full
      // company, bank, account and movement prefix. Since the movement is padded, "12" does not
      // run on into "123".
      for (bool found = det.seek(xb::Value(key)); found && !det.eof() && det.key_value().text().compare(0, key.size(), key) == 0;
           det.skip(1)) {
        // Skipping inside the loop still advances, because the step to the next record is in the
        // for statement.
        if (det.deleted()) continue;
        const std::string ledger = text(det, "CUENTA_CON");
        p.PRINTOUT(p.PRow + 1, 0, xb::Value(ledger));
        p.PRINTOUT(p.PRow, kLineDescriptionColumn, xb::Value(account_description(cuentas, company_key, ledger)));
        amounts(number(det, "DEBITO"), number(det, "CREDITO"), true);
        const std::string comment = text(det, "COMENTARIO");
        if (!xb::alltrim(comment).empty()) voucher_memo(p, comment, kCommentColumn, kCommentWidth, false);
        // The false argument leaves the movement's data out, so a continued voucher repeats only
        // the page header and the column titles.
        p.NEXT_PAGE([&](prn::PrinterFunction& pr) { heading(pr, false); });
      }
    }
    // The bank side: a deposit went to the account's second link, any other movement came from
    // its first one.
    const bool deposit = has_concept && std::lround(number(concept5, "TIPO")) == 1;
    // Concept type 1 counts as a deposit; a missing concept falls to the other side. The link code
    // is then looked up in LIGAS to get the ledger account, and an empty or unknown link prints a
    // blank one.
    const std::string link = has_account ? text(cuen_lib, deposit ? "ASIENTO2" : "ASIENTO1") : "";
    const std::string bank_ledger =
        !xb::alltrim(link).empty() && ligas.seek(xb::Value(company_key + code(link))) ? text(ligas, "CUENTA") : "";
    const double amount = number(enc, "MONTO");
    p.PRINTOUT(p.PRow + 1, 0, xb::Value(bank_ledger));
    p.PRINTOUT(p.PRow, kLineDescriptionColumn, xb::Value(account_description(cuentas, company_key, bank_ledger)));
    // A deposit of 500 is a debit of 500 to the bank's ledger account and any other movement a
    // credit of 500. With both_sides false only that side is printed.
    amounts(deposit ? amount : 0, deposit ? 0 : amount, false);

    p.SUBRAYA(p.PRow, 0, kVoucherRuleWidth);
    p.PRINTOUT(p.PRow + 1, kDebitColumn, xb::Value(totals.debit), kLinePicture);
    p.PRINTOUT(p.PRow, kCreditColumn, xb::Value(totals.credit), kLinePicture);
    p.PRINTOUT(p.PRow + 3, 0, xb::Value("Recibido Conforme:________________________"));
    p.PRINTOUT(p.PRow, kReviewedColumn, xb::Value("Revisado Por:______________"));
    p.PRINTOUT(p.PRow, kApprovedColumn, xb::Value("Aprobado Por:______________"));
    // Closes this movement's page so that the next one starts on its own; the print job itself
    // ends once, after the loop.
    p.END_PAGE();
  }
  p.RESETPRINT(true);
  return true;
}

}  // namespace bankbook
