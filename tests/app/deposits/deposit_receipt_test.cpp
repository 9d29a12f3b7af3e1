// The deposit's money receipt printed on "PDF" and read back: two copies on one page, the amount
// in words and in figures, and the signature line.

#include "app/deposits/deposit_receipt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

class DepositReceiptTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    deposits::DepositForm form;
    form.ini_file = ini_;
    data::MessageRecorder quiet;
    deposits::DepositPosting posting(form);
    deposits::DepositDocument doc = deposit_test::bank_deposit();
    doc.monto = 1234567.89;
    doc.lines[0].credito = doc.monto;
    doc.split.clear();
    ASSERT_TRUE(posting.PROCESAR(doc).has_value()) << (quiet.messages().empty() ? "" : quiet.messages().back().text);
  }
};

TEST_F(DepositReceiptTest, ReceiptPrintsTwoCopiesOnOnePage) {
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    EXPECT_EQ(deposits::IMP_DEP(frame_.hwnd).print_receipts("DEMO", {1}), 0) << "a cancelled dialog prints nothing";
    EXPECT_TRUE(hand.acted);
  }
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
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
    const std::size_t from = copy == 0 ? 0 : text.find("RECIBO DE DINERO", text.find("RECIBO DE DINERO") + 1);
    printtest::expect_in_order(text.substr(from),
                               {"RECIBO DE DINERO", "Hotel Demostraci", "Fecha/Hora Impresi", "RECIBO:",
                                "00000001", "FECHA:", xb::dtoc(deposit_test::dec(18)), "RECIBIMOS DE:", "Mora Ana", "LA SUMA DE:",
                                "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA", "Y SIETE CON 89/100", "MONTO:", "POR CONCEPTO DE:", "Prepago reserva R-1001",
                                "INGRESO:", xb::dtoc(deposit_test::dec(22)), "SALIDA:", xb::dtoc(deposit_test::dec(25)), "___________________________________",
                                "Firma Autorizada"});
  }
}

}  // namespace
