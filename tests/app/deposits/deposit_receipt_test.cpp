// The deposit's money receipt printed on "PDF" and read back: two copies on one page, the amount
// in words and in figures, the signature line, and the company logo at the head of each copy.

#include "app/deposits/deposit_receipt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

// Each test starts with one bank deposit of 1,234,567.89 already posted; it is the movement 1 that
// the tests ask print_receipts for.
class DepositReceiptTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    // A skip in the base SetUp is not a fatal failure, so the macro above lets it through; without
    // this test the posting would go on in a skipped test.
    if (IsSkipped()) return;
    deposits::DepositForm form;
    form.ini_file = ini_;
    // The recorder stands before the posting so that its last message can explain a refusal. The
    // empty() test below is needed because back() on an empty vector is undefined.
    data::MessageRecorder quiet;
    deposits::DepositPosting posting(form);
    deposits::DepositDocument doc = deposit_test::bank_deposit();
    // Seven whole digits and cents make the words run over two lines, and the twelve characters of
    // 1,234,567.89 leave two stars in the fourteen-character mask.
    doc.monto = 1234567.89;
    // The credit line has to follow the new total, and the split goes because its amounts were
    // made for the fixture's own total.
    doc.lines[0].credito = doc.monto;
    doc.split.clear();
    ASSERT_TRUE(posting.PROCESAR(doc).has_value()) << (quiet.messages().empty() ? "" : quiet.messages().back().text);
  }
};

TEST_F(DepositReceiptTest, ReceiptPrintsTwoCopiesOnOnePage) {
  {
    // The hand must exist before the call, which returns only once the printer dialog is answered.
    // hand.acted then shows that the dialog did open, so the 0 comes from the cancel and not from
    // an earlier exit.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    EXPECT_EQ(deposits::IMP_DEP(frame_.hwnd).print_receipts("DEMO", {1}), 0) << "a cancelled dialog prints nothing";
    EXPECT_TRUE(hand.acted);
  }
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  // Taken before printing, so that the new PDF can be told from files already there.
  const auto before = testsupport::printed_files();
  EXPECT_EQ(deposits::IMP_DEP(frame_.hwnd).print_receipts("DEMO", {1}), 1);
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  EXPECT_EQ(printtest::pages_of(text).size(), 1u);
  EXPECT_EQ(printtest::count_of(text, "RECIBO DE DINERO"), 2u);
  EXPECT_EQ(printtest::count_of(text, "Firma Autorizada"), 2u);
  EXPECT_EQ(printtest::count_of(text, "**1,234,567.89"), 2u) << "the amount under ***,***,999.99";
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    // The inner find gives the first title and the search from one character later gives the
    // second, so the second pass cannot be satisfied by text of the first copy.
    const std::size_t from = copy == 0 ? 0 : text.find("RECIBO DE DINERO", text.find("RECIBO DE DINERO") + 1);
    // Words are cut before their accented letter, as in "Demostraci", to keep the check
    // independent of the encoding of the extracted text. The amount in words is two entries
    // because it breaks over two lines.
    printtest::expect_in_order(text.substr(from),
                               {"RECIBO DE DINERO", "Hotel Demostraci", "Fecha/Hora Impresi", "RECIBO:",
                                "00000001", "FECHA:", xb::dtoc(deposit_test::dec(18)), "RECIBIMOS DE:", "Mora Ana", "LA SUMA DE:",
                                "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA", "Y SIETE CON 89/100", "MONTO:", "POR CONCEPTO DE:", "Prepago reserva R-1001",
                                "INGRESO:", xb::dtoc(deposit_test::dec(22)), "SALIDA:", xb::dtoc(deposit_test::dec(25)), "___________________________________",
                                "Firma Autorizada"});
  }
}

// How many pictures pdfimages finds in the file; -1 when it could not tell.
int pictures_in(const std::filesystem::path& pdf) {
  // The listing goes to a file beside the PDF because the command runs on the host; on_host gives
  // both paths as the host sees them.
  const std::filesystem::path list = pdf.string() + ".images.txt";
  const std::string command = "pdfimages -list '" + testsupport::on_host(pdf) + "' > '" +
                              testsupport::on_host(list) + "' 2>/dev/null";
  // A failed command gives -1, which matches neither expected count and so cannot pass for a PDF
  // without pictures.
  if (testsupport::run_on_host(command) != 0) return -1;
  int lines = 0;
  {
    // The stream lives in its own block so that it is closed before the remove below; Windows does
    // not delete a file that is still open this way.
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) ++lines;
  }
  std::filesystem::remove(list);
  // Four lines are two headings and two pictures, giving 2; headings alone give 0; fewer than two
  // lines mean the listing itself did not come out.
  return lines < 2 ? -1 : lines - 2;  // two lines of headings
}

TEST_F(DepositReceiptTest, EachCopyCarriesTheCompanyLogo) {
  struct Case {
    const char* name;
    bool logo;
    int pictures;
  };
  // The order matters: both cases use the same folder, and the second writes the logo file that
  // the first needs absent. Two pictures are one for each copy.
  const Case cases[] = {{"no logo in the folder", false, 0}, {"the company's logo", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = std::filesystem::path(PATH) / "BMP";
    std::filesystem::create_directories(folder);
    XLOGOFILE = "RECIBO.BMP";
    XNUMCOLORS = 256;
    if (c.logo) testsupport::write_picture(folder / XLOGOFILE, 8, 8, [](int, int) { return RGB(255, 0, 0); });
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    // Listed anew in each pass, or the first case's PDF would count as the second's.
    const auto before = testsupport::printed_files();
    ASSERT_EQ(deposits::IMP_DEP(frame_.hwnd).print_receipts("DEMO", {1}), 1);
    const auto pdf = testsupport::wait_for_printed(before);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pictures_in(pdf), c.pictures);
  }
}

}  // namespace
