// The cheque on its account's form and the voucher, printed on "PDF" and read back.
#include "app/cheques/cheque_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <string>
#include <vector>

#include "app/masters/cheque_layout.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace fs = std::filesystem;

namespace {

// Drives the cheque and voucher printing against a throwaway demo company, then checks the text
// and word positions of the PDF that comes out. The fixture first fills the shared master tables,
// and each test adds its own accounts and cheques before it prints. Accounts come from one default
// row with overrides, so a case states just the fields it is about. The print goes through a
// helper that tells new PDFs from earlier ones, which is why the printing call has to run inside
// it.
constexpr char kCompany[] = "ALFA";
using Row = std::vector<std::pair<std::string, xb::Value>>;

// Takes a double so that integer arguments such as 100 * i are stored as numeric values of the
// same type as amounts with decimals.
xb::Value n(double v) { return xb::Value(v); }
xb::Value t(const std::string& s) { return xb::Value(s); }

// Advances one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Holds the company folder, the printer mapping and the form layout that the helpers share. The
// rows added in SetUp are the ones the default account refers to by code, so changing a code here
// means changing it in add_account as well.
class ChequePrintTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // A skip in the base SetUp only returns from that function, so it has to be tested here before
    // any table is touched.
    if (IsSkipped()) return;
    // The window handle is kept across use_demo_company and put back afterwards, so the tests
    // print with the frame that the base fixture left, whatever that call does to the global.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "CUEN_LIB", "ENTIDA", "ENC_CHEQ", "DET_CHEQ", "DET_CHE2", "HECHOPOR", "LIGAS", "PREDET_P", "CUENTAS",
        "MONEDAS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    ini_ = folder_->str() + "KORVANEL.INI";
    // This workstation maps the company's printer code "01" to the printer "PDF"; "02" to none.
    WritePrivateProfileStringA("PREDET_P", (std::string(kCompany) + "01").c_str(), "PDF", ini_.c_str());
    testsupport::add_row("PREDET_P", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"DESCRIP", t("Cheques")}});
    testsupport::add_row("PREDET_P", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("02")}, {"DESCRIP", t("Sin mapa")}});
    testsupport::add_row("ENTIDA", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("B1")}, {"NOMBRE", t("Banco Uno")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"SIMBOLO", t("C")}});
    testsupport::add_row("HECHOPOR",
                         {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"NOMBRE", t("Ana Mora")}, {"ABREVIA", t("AMORA")}});
    // The two links lead to different ledger accounts, 1-01-BANCO and 2-09-OTRA. The text of a
    // printout therefore shows which link supplied the bank line.
    testsupport::add_row("LIGAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("L-CRED")}, {"CUENTA", t("1-01-BANCO")},
                                   {"TIPO", n(0)}, {"MODULO", t("04")}});
    testsupport::add_row("LIGAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("L-DEB")}, {"CUENTA", t("2-09-OTRA")},
                                   {"TIPO", n(1)}, {"MODULO", t("04")}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t("1-01-BANCO")}, {"DESCRIP", t("Bancos")}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t("2-09-OTRA")}, {"DESCRIP", t("Otra")}});
    for (int i = 1; i <= 5; ++i) {
      testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t("5-01-00" + std::to_string(i))},
                                       {"DESCRIP", t("Gasto" + std::to_string(i))}});
    }
  }
  // Runs after a skipped or failed SetUp too, when folder_ may still be null; reset accepts that.
  // The tables are closed before the folder goes, because Windows does not normally delete files
  // that are still open.
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }

  // An account of bank B1 with the form below, `changes` over it.
  void add_account(const std::string& cuenta, const Row& changes = {}) {
    Row row = {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(cuenta)}, {"DESCRIP", t("Corriente")},
               {"MONEDA", t("01")}, {"PREDET_P", t("01")}, {"DETALLE", t("S")}, {"ASIENTO1", t("L-CRED")},
               {"ASIENTO2", t("L-DEB")}, {"LUGAR", t("Heredia")}, {"MES_LETRAS", n(1)}, {"JUNTAR", n(1)},
               {"SEPARA", t("**")}, {"SEPARA2", t("==")}, {"P_FAC", n(1)}, {"P_C_BANCO", n(1)}, {"NT", n(1)}};
    // Pairs the four field names of an element with its box by position, so layout_box_fields must
    // give them in the order x, y, width, height.
    for (const auto& [code, box] : layout_) {
      const auto f = masters::layout_box_fields(code);
      for (int i = 0; i < 4; ++i) row.emplace_back(f[std::size_t(i)], n(box[std::size_t(i)]));
    }
    // An override replaces the default of the same name, and a field without a default, such as
    // NPRINT_CHK, is appended. Passing {"LUGAR", "Cartago"} thus leaves one LUGAR in the row, not
    // two.
    for (const auto& c : changes) {
      bool replaced = false;
      for (auto& r : row)
        if (r.first == c.first) r.second = c.second, replaced = true;
      if (!replaced) row.push_back(c);
    }
    testsupport::add_row("CUEN_LIB", row);
  }
  // A cheque of 1 234.50 with four description lines and five lines of detail; line 1 has
  // three analysis splits, one of them all zero.
  void add_cheque(const std::string& cuenta, const std::string& cheque) {
    testsupport::add_row("ENC_CHEQ",
                         {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(cuenta)}, {"CHEQUE", t(cheque)},
                          {"FECHA", xb::Value(xb::make_date(2026, 12, 19))}, {"HORA", t("10:30:00")},
                          {"MONTO", n(1234.5)}, {"NOM_PROVEE", t("ACME SA")}, {"HECHO_POR", t("01")},
                          {"DESCRIP", t("Primera\r\nSegunda\r\nTercera\r\nCuarta")}});
    // Debits run from 100 to 500 and the texts from Linea1 to Linea5, so a value found or not
    // found in the PDF points to a particular line.
    for (int i = 1; i <= 5; ++i) {
      const std::string k = std::to_string(i);
      testsupport::add_row("DET_CHEQ", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(cuenta)},
                                        {"CHEQUE", t(cheque)}, {"CUENTA_CON", t("5-01-00" + k)},
                                        {"DEBITO", n(100 * i)}, {"DESCRIP", t("Linea" + k)},
                                        {"COMENTARIO", t("Nota" + k)}, {"INDEX_N", n(i)}});
    }
    const struct {
      const char* code;
      double debit, credit;
    } splits[] = {{"A1", 10, 0}, {"A2", 0, 0}, {"A3", 0, 5}};
    for (const auto& s : splits) {
      testsupport::add_row("DET_CHE2", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(cuenta)},
                                        {"MOVIMIENTO", t(cheque)}, {"INDEX_N", n(1)}, {"C_ANALIZA", t("01")},
                                        {"CODIGO", t(s.code)}, {"DEBITO", n(s.debit)}, {"CREDITO", n(s.credit)}});
    }
  }
  // Prints through `print` and answers the PDF it made, empty when none came.
  fs::path printed(const std::function<void()>& print) {
    // The list of existing files has to be taken before printing; taken later, it could already
    // contain the new PDF, which would then not count as new.
    const auto before = testsupport::printed_files();
    print();
    return testsupport::wait_for_printed(before);
  }
  bool print_cheque(const std::string& cuenta, const std::string& cheque) {
    cheques::ChequePrintOptions o;
    // Points the print at the test's own INI file, where SetUp mapped printer code "01" to "PDF".
    o.ini_file = ini_;
    return cheques::xPRINT_CHEQ(kCompany, "B1", cuenta, cheque, o);
  }

  // The designer's boxes: {x, y, width, height}. DS1 is lower than one line, DS2 and its
  // columns hold between one and two lines of 10 points.
  std::vector<std::pair<std::string, std::array<int, 4>>> layout_ = {
      {"LU", {300, 10, 80, 14}},   {"DIA", {400, 10, 20, 14}},  {"MES", {430, 10, 170, 14}},
      {"ANO", {600, 10, 40, 14}},  {"NOM", {100, 40, 300, 16}}, {"MN2", {450, 40, 150, 16}},
      {"MN1", {60, 70, 560, 16}},  {"DS1", {60, 100, 300, 6}},  {"CUE", {60, 200, 80, 12}},
      {"DS2", {150, 200, 150, 12}}, {"DEB", {310, 200, 80, 12}}, {"CRE", {400, 200, 80, 12}},
      {"CA", {490, 200, 100, 12}}, {"HEC", {60, 300, 60, 14}},
  };
  // A pointer, so that the folder can be created after the base SetUp and destroyed in TearDown
  // before the base one runs.
  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  // Lives as long as the fixture, so a test can check at its end that printing raised no message.
  data::MessageRecorder messages_;
};

TEST_F(ChequePrintTest, FormPrintsEachElementInItsBox) {
  add_account("C1");
  add_cheque("C1", "1001");
  const fs::path pdf = printed([&] { EXPECT_TRUE(print_cheque("C1", "1001")); });
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  const struct {
    const char* name;
    std::string shown;
  } present[] = {
      {"place", "Heredia"},
      {"day", "19"},
      {"payee between its markers", "**ACME SA**"},
      {"amount in words between its markers", "==UN MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100=="},
      {"month in words with the year joined", "DE DICIEMBRE DEL 2026"},
      {"every description line", "Cuarta"},
      {"first detail line", "Linea1"},
      {"second detail line", "Linea2"},
      {"first account", "5-01-001"},
      {"second debit", "200.00"},
      {"analysis codes without the zero split", "A1, A3"},
      {"bank line from the first link", "1-01-BANCO"},
      {"typist", "AMORA"},
  };
  for (const auto& p : present) {
    SCOPED_TRACE(p.name);
    EXPECT_NE(text.find(p.shown), std::string::npos);
  }
  // Requires at least one asterisk directly before the figures without fixing how many there are.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\*+1,234\.50)"))) << "amount in figures";
  const struct {
    const char* name;
    std::string hidden;
  } absent[] = {
      {"third line's description", "Linea3"}, {"third line's account", "5-01-003"},
      {"third line's debit", "300.00"},       {"fifth line's debit", "500.00"},
      {"the zero split", "A2"},              {"the other link", "2-09-OTRA"},
  };
  for (const auto& a : absent) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(text.find(a.hidden), std::string::npos);
  }
  for (const char* line : {"Primera", "Segunda", "Tercera"}) EXPECT_NE(text.find(line), std::string::npos) << line;
  // A plain search would also pass if the year were printed twice. With JUNTAR 1 the single
  // occurrence is the one in "DE DICIEMBRE DEL 2026".
  EXPECT_EQ(count_of(text, "2026"), 1u) << "the year element stays empty";
  EXPECT_TRUE(messages_.messages().empty());

  // Places: 1.4 times the stored box, in 1/900 of the printable width from its left edge.
  HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Kept as doubles so that the divisions below do not truncate.
  const double dpi = GetDeviceCaps(dc, LOGPIXELSX), width = GetDeviceCaps(dc, HORZRES);
  // Boxes are measured from the edge of the printable area but PDF words from the edge of the
  // sheet, so the unprintable margin is added.
  const double offset = GetDeviceCaps(dc, PHYSICALOFFSETX);
  DeleteDC(dc);
  const std::vector<testsupport::PdfWord> words = testsupport::pdf_words(pdf);
  // Words are split at blanks, so the payee "**ACME SA**" is looked up as "**ACME", whose left
  // edge is that of the whole element.
  const struct {
    const char* word;
    int stored_x;
  } places[] = {{"**ACME", 100}, {"Heredia", 300}, {"AMORA", 60}, {"Primera", 60}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.word);
    const auto w = std::find_if(words.begin(), words.end(), [&](const testsupport::PdfWord& x) { return x.text == place.word; });
    // Stops the test here, since the next lines dereference the iterator.
    ASSERT_NE(w, words.end());
    // Device pixels become points. For AMORA, stored at 60, on a printer with 600 dpi, 4800
    // printable pixels and an offset of 150: 60 * 1.4 = 84 units, 84 * 4800 / 900 = 448, plus 150
    // is 598 pixels, or about 71.8 points.
    const double expected = (offset + place.stored_x * cheques::kFormScale * width / 900) * 72 / dpi;
    EXPECT_NEAR(w->x_min, expected, 3.0);
  }
}

TEST_F(ChequePrintTest, DateAndLineTextFollowTheSwitches) {
  // P_FAC picks the text of a detail line: 0 the ledger account's name, 1 the line's own
  // description as in the default account, 2 its comment. "DEL" is hidden in the first case
  // because it only joins month and year when JUNTAR is 1.
  const struct {
    const char* name;
    double mes_letras, juntar, p_fac;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {"month in words, year apart, ledger names", 1, 0, 0, {"DE DICIEMBRE", "2026", "Gasto1"}, {"DEL", "Linea1"}},
      {"month in figures, comments", 0, 1, 2, {"12", "2026", "Nota1"}, {"DICIEMBRE", "Linea1", "Gasto1"}},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new account for each case, S1 and then S2, lets both use cheque number 2001 without
    // sharing a key.
    const std::string cuenta = "S" + std::to_string(++k);
    add_account(cuenta, {{"MES_LETRAS", n(c.mes_letras)}, {"JUNTAR", n(c.juntar)}, {"P_FAC", n(c.p_fac)}});
    add_cheque(cuenta, "2001");
    const fs::path pdf = printed([&] { print_cheque(cuenta, "2001"); });
    ASSERT_FALSE(pdf.empty());
    const std::string text = testsupport::pdf_text(pdf);
    for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const auto& h : c.hidden) EXPECT_EQ(text.find(h), std::string::npos) << h << "\n" << text;
  }
}

// Absence is shown through a second cheque that does print. Its account has the place Cartago
// while the others keep the default Heredia, so the place in the PDF tells whose cheque it is.
TEST_F(ChequePrintTest, AccountsThatPrintNothing) {
  // NPRINT_CHK 1 prints nothing and says nothing; an unmapped printer code says so. Either way
  // the cheque stays as it was posted. The next cheque printed is the next PDF.
  const struct {
    const char* name;
    Row account;
    // An account that never prints cheques still answers true; just the missing printer counts as
    // a failure.
    bool answer;
    std::vector<data::Message> said;
  } cases[] = {
      {"never prints cheques", {{"NPRINT_CHK", n(1)}}, true, {}},
      {"printer code without a printer", {{"PREDET_P", t("02")}}, false,
       {{cheques::kBadPrinter, "Error", data::MessageIcon::Stop}}},
  };
  add_account("OK", {{"LUGAR", t("Cartago")}});
  add_cheque("OK", "9001");
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cuenta = "N" + std::to_string(++k);
    add_account(cuenta, c.account);
    add_cheque(cuenta, "3001");
    const fs::path pdf = printed([&] {
      data::MessageRecorder said;
      EXPECT_EQ(print_cheque(cuenta, "3001"), c.answer);
      // Compared before the second cheque is printed, so the recorder holds only what the first
      // call said.
      EXPECT_EQ(said.messages(), c.said);
      print_cheque("OK", "9001");
    });
    ASSERT_FALSE(pdf.empty());
    const std::string text = testsupport::pdf_text(pdf);
    EXPECT_NE(text.find("Cartago"), std::string::npos) << text;
    EXPECT_EQ(text.find("Heredia"), std::string::npos) << text;
    // The key is company, bank, account and cheque number, each padded to 15 characters, 60 in
    // all. Without the padding the parts would not line up with the key.
    data::ScopedTable enc(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
    EXPECT_TRUE(enc->table().seek(xb::Value(xb::padr(kCompany, 15) + xb::padr("B1", 15) + xb::padr(cuenta, 15) +
                                            xb::padr("3001", 15))));
  }
}

TEST_F(ChequePrintTest, VoucherShowsTheChequeAndTheBankSideOfItsEntry) {
  add_account("C1");
  add_cheque("C1", "1001");
  data::ScopedTable enc(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  ASSERT_TRUE(enc->table().seek(xb::Value(xb::padr(kCompany, 15) + xb::padr("B1", 15) + xb::padr("C1", 15) +
                                          xb::padr("1001", 15))));
  // The voucher is asked for by record number, not by key, so the cheque is located first.
  const std::uint32_t recno = enc->table().recno();
  // A cancelled printer dialog prints nothing.
  {
    // The hand must exist before COMP_CHEQ is called, as the call does not return until the dialog
    // is answered. The inner block ends this hand before another is set up for the same dialog
    // title.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    EXPECT_FALSE(cheques::COMP_CHEQ(frame_.hwnd, kCompany, {recno}).printed());
    // Shows that the dialog really came up, so the false answer stems from the cancel and not from
    // a print that never reached it.
    EXPECT_TRUE(hand.acted);
  }
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  const fs::path pdf = printed([&] { EXPECT_TRUE(cheques::COMP_CHEQ(frame_.hwnd, kCompany, {recno}).printed()); });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  // Unlike the form, the voucher lists all five detail lines, hence "500.00" and "Nota5". It also
  // gives the typist's full name where the form has the short AMORA.
  for (const char* shown : {"COMPROBANTE DE CHEQUE", "Cheque # 1001", "ACME SA", "Banco Uno", "Corriente",
                            "Ana Mora", "Primera", "Cuarta", "5-01-001", "Gasto1", "500.00", "Nota5",
                            "1-01-BANCO", "Bancos", "1,234.50", "Revisado por..."})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  EXPECT_EQ(text.find("2-09-OTRA"), std::string::npos) << "the voucher's bank line is the first link's";
}

}  // namespace
