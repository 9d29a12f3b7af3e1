// The front desk's closing report with its options printed on "PDF" and read back: charge groups
// folded into one line, the ticket layout with its picture, the invoice summary's pages; and
// the window's options and the box kinds that print nothing.

#include "app/cashboxes/front_desk_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/closing_reports.h"
#include "core/data/date_time.h"
#include "core/print/printer.h"
#include "core/ui/pictures.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/front_desk_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::day;
using cashbox_test::line_of;
using cashbox_test::after_label;
using cashbox_test::Words;

class FrontDeskReportTest : public cashbox_test::FrontDeskFixture {
 protected:
  // The report's PDF file on the default printer.
  static std::filesystem::path printed_pdf(const cashboxes::FrontDeskReport& r) {
    data::workspace().close_all();
    const auto before = testsupport::printed_files();
    {
      prn::PrinterFunction p;
      p.b_cSelPrinter = prn::GETDEFPRINTER();
      EXPECT_TRUE(cashboxes::print_front_desk_closing(p, r));
    }
    return testsupport::wait_for_printed(before);
  }
  const std::string colon_ = cashbox_test::utf8("¢");  // the accounting currency's symbol
};

TEST_F(FrontDeskReportTest, AChargeGroupFoldsIntoOneLineUnderItsGroupTransaction) {
  // Group G1 of folio F4 under the cash transaction EFE: three lines on the 2nd, one on the 3rd.
  folio_line("EFE", day(2), "14:00:00", 0, 10, "F4", "GRP-A", "07", "G1", "EFE");
  folio_line("HAB", day(2), "14:05:00", 0, 20, "F4", "GRP-B", "07", "G1", "EFE");
  folio_line("EFE", day(2), "14:10:00", 0, 30, "F4", "GRP-C", "07", "G1", "EFE");
  folio_line("EFE", day(3), "09:30:00", 0, 7, "F4", "GRP-D", "07", "G1", "EFE");
  // Group G2 under a charge transaction: no cash when folded.
  folio_line("EFE", day(2), "15:00:00", 0, 5, "F4", "GRP-X", "07", "G2", "HAB");
  struct Case {
    const char* name;
    bool fold;
    std::vector<std::string> shown, left_out;
    Words total_cash;
  };
  const Case cases[] = {
      {"lines", false, {"GRP-A", "GRP-C", "GRP-X", "GRP-D"}, {"GRP-B"}, {colon_, "132.00"}},
      {"folded", true, {"GRP-A", "GRP-D"}, {"GRP-B", "GRP-C", "GRP-X"}, {colon_, "147.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cashboxes::FrontDeskReport r = report();
    r.fold_groups = c.fold;
    const std::string text = printed(r);
    SCOPED_TRACE(text);
    for (const std::string& s : c.shown) EXPECT_EQ(printtest::count_of(text, s), 1u) << s;
    for (const std::string& s : c.left_out) EXPECT_EQ(text.find(s), std::string::npos) << s;
    EXPECT_EQ(after_label(text, "***Total Efectivo"), c.total_cash);
    // Folded, the group's line carries the three lines' sum; the ungrouped lines stay as they are.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("GRP-A") == std::string::npos) continue;
      const Words words = line_of(line, xb::dtoc(day(2)));
      ASSERT_FALSE(words.empty()) << line;
      EXPECT_EQ(words.back(), c.fold ? "60.00" : "10.00") << line;
    }
    EXPECT_NE(text.find("REC-1"), std::string::npos);
  }
}

TEST_F(FrontDeskReportTest, TheTicketLayoutPrintsThePictureAndTheNarrowColumns) {
  // The ticket's picture beside the program.
  const std::filesystem::path picture = ui::program_picture_path(cashboxes::kTicketPicture);
  ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
  struct Case {
    const char* name;
    bool ticket, detail;
    int images;
  };
  const Case cases[] = {
      {"ticket in detail", true, true, 1},
      {"ticket in summary", true, false, 1},
      {"page", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cashboxes::FrontDeskReport r = report();
    r.ticket = c.ticket;
    r.detail = c.detail;
    const std::filesystem::path pdf = printed_pdf(r);
    ASSERT_FALSE(pdf.empty());
    const std::string text = testsupport::pdf_text(pdf);
    SCOPED_TRACE(text);
    EXPECT_EQ(testsupport::pdf_images(pdf), c.images);
    if (!c.ticket) {
      EXPECT_EQ(text.find("Fecha/Hora"), std::string::npos);
      continue;
    }
    cashbox_test::expect_squeezed_in_order(
        text, {"CIERRE DE CAJA", "Caja: 07 Recepcion Principal", "Entre: " + xb::dtoc(day(2)) + " 08:00:00",
               "Y: " + xb::dtoc(day(3)) + " 18:00:00", "Cierre Final"});
    EXPECT_EQ(text.find("Front-Office"), std::string::npos) << "no page head";
    EXPECT_EQ(text.find("Cajero:"), std::string::npos) << "no band";
    EXPECT_EQ(text.find("REC-1"), std::string::npos) << "no reference column";
    EXPECT_EQ(after_label(text, "***G.Tot. Recaudado:"), (Words{colon_, "80.00"}));
    EXPECT_EQ(text.find("Gran Total Recaudado"), std::string::npos);
    if (c.detail) {
      cashbox_test::expect_squeezed_in_order(
          text, {"Fecha/Hora", "Monto", "EFE: Efectivo", xb::dtoc(day(2)) + " 09:00:00", "***Total ", "TAR: Tarjeta"});
      EXPECT_EQ(line_of(text, xb::dtoc(day(3))), (Words{xb::dtoc(day(3)), "10:00:00", colon_, "-20.00"}));
      EXPECT_EQ(text.find("***Total Efectivo"), std::string::npos) << "the ticket's total has no name";
    } else {
      EXPECT_EQ(after_label(text, "EFE: Efectivo"), (Words{colon_, "80.00"}));
    }
    EXPECT_NE(text.find("Revisado por:"), std::string::npos);
  }
}

TEST_F(FrontDeskReportTest, TheInvoiceSummaryAddsTheFoliosInvoicesOnPagesOfTheirOwn) {
  const auto invoice = [](const char* folio, const char* voided, const char* number, double total) {
    add("ENC_FAC", {{"NUMERO", xb::Value(folio)},   {"ANULADO", xb::Value(voided)},
                    {"NUM_FACT", xb::Value(number)}, {"FECHA", xb::Value(day(3))},
                    {"HORA", xb::Value("09:30:00")}, {"COMPANIA", xb::Value("Empresa Uno S.A.")},
                    {"MONTO", xb::Value(total)}});
  };
  const auto invoice_line = [](const char* number, const char* transaction, double debit, double credit,
                               const char* flag = nullptr) {
    cashbox_test::Fields f{{"NUM_FACT", xb::Value(number)},  {"COD_TRANS", xb::Value(transaction)},
                           {"CIERRE_DIA", xb::Value(day(2))}, {"DEBITO", xb::Value(debit)},
                           {"CREDITO", xb::Value(credit)}};
    if (flag) f.push_back({flag, xb::Value(1)});
    add("DET_FAC", f);
  };
  invoice("F1", "0", "FAC-100", 250);
  invoice("F1", "1", "FAC-099", 555);  // a voided invoice of the folio
  invoice("F3", "0", "FAC-300", 333);  // a folio the box did not work on in the session
  invoice_line("FAC-100", "HAB", 200, 0);
  invoice_line("FAC-100", "HAB", 0, 30);  // a rebate
  invoice_line("FAC-100", "TEL", 50, 0);  // a transaction unknown to the company
  invoice_line("FAC-100", "EFE", 0, 250, "PAGO");
  invoice_line("FAC-100", "HAB", 999, 0, "VOID");
  invoice_line("FAC-100", "HAB", 888, 0, "ANULA");
  invoice_line("FAC-099", "HAB", 444, 0);
  struct Case {
    const char* name;
    std::string currency;
    bool ticket;
    std::string charge_symbol;
  };
  const Case cases[] = {
      {"none", "", false, colon_},
      {"in euros", "03", false, "E"},  // no rate: converted with 1
      {"ticket", "", true, colon_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cashboxes::FrontDeskReport r = report();
    r.invoices = true;
    r.currency = c.currency;
    r.ticket = c.ticket;
    const std::string text = printed(r);
    SCOPED_TRACE(text);
    const std::vector<std::string> pages = printtest::pages_of(text);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Revisado por:"), std::string::npos);
    EXPECT_EQ(pages[0].find("Resumen de Transacciones"), std::string::npos);
    for (const char* absent : {"FAC-099", "FAC-300", "444", "999", "888", "333"})
      EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    const std::string& charges = pages[1];
    cashbox_test::expect_squeezed_in_order(charges, {"Resumen de Transacciones", "Código", "Descripción", "M", "Monto"});
    EXPECT_EQ(line_of(charges, "HAB"), (Words{"HAB", "Hospedaje", c.charge_symbol, "170.00"}));
    EXPECT_EQ(line_of(charges, "TEL"), (Words{"TEL", c.charge_symbol, "50.00"}));
    EXPECT_EQ(line_of(charges, "EFE"), Words{}) << "a payment line";
    EXPECT_EQ(after_label(charges, "***Gran Total:"), (Words{c.charge_symbol, "220.00"}));

    const std::string& invoices = pages[2];
    EXPECT_EQ(invoices.find("Resumen de Transacciones"), std::string::npos);
    EXPECT_NE(invoices.find("FAC-100"), std::string::npos);
    EXPECT_NE(invoices.find("Empresa Uno S.A."), std::string::npos);
    EXPECT_EQ(after_label(invoices, "***Gran Total:"), (Words{colon_, "250.00"})) << "in the folio's currency";
    if (c.ticket) {
      // The summary's pages carry the stamp and the cashier in their head.
      for (const std::string* page : {&charges, &invoices}) {
        cashbox_test::expect_squeezed_in_order(
            *page, {"CIERRE DE CAJA", "Fecha/Hora: " + xb::dtoc(XDATE()), "Cajero: Ana Cajera"});
      }
      EXPECT_EQ(pages[0].find("Cajero:"), std::string::npos);
    } else {
      cashbox_test::expect_squeezed_in_order(invoices, {"Listado de Facturas Emitidas", "Fecha", "Hora", "Factura",
                                                        "Compañia", "M", "Monto"});
      EXPECT_EQ(line_of(invoices, xb::dtoc(day(3))),
                (Words{xb::dtoc(day(3)), "09:30:00", "FAC-100", "Empresa", "Uno", "S.A.", colon_, "250.00"}));
      // The folio's invoice also stands in the lines of the first page.
      Words paid{xb::dtoc(day(2)), "09:00:00", "F1", "101", "REC-1", "FAC-100", "100.00"};
      if (c.currency.empty()) paid.insert(paid.end() - 1, colon_);
      EXPECT_EQ(line_of(pages[0], xb::dtoc(day(2))), paid);
    }
  }
}

TEST_F(FrontDeskReportTest, TheWindowPassesItsOptionsAndABoxOfAnotherKindPrintsNothing) {
  const auto session = [](const char* box) {
    return add("DET_HCAJ", {{"CAJA", xb::Value(box)}, {"FECHA_INI", xb::Value(day(2))},
                            {"HORA_INI", xb::Value("08:00:00")}, {"AGENTE", xb::Value("C1")}});
  };
  const std::uint32_t at = session("07");
  data::workspace().close_all();
  {
    cashboxes::HP_CIERRE* w = cashboxes::open_HP_CIERRE(frame_.hwnd, cashbox_test::kCompany, "07", at);
    ASSERT_NE(w, nullptr);
    using Option = bool cashboxes::FrontDeskReport::*;
    struct Box {
      int id;
      Option option;
    };
    const Box boxes[] = {{cashboxes::HP_CIERRE::kTicket, &cashboxes::FrontDeskReport::ticket},
                         {cashboxes::HP_CIERRE::kFoldGroups, &cashboxes::FrontDeskReport::fold_groups},
                         {cashboxes::HP_CIERRE::kInvoices, &cashboxes::FrontDeskReport::invoices}};
    for (const Box& b : boxes) {
      SCOPED_TRACE(b.id);
      const HWND item = GetDlgItem(w->hwnd, b.id);
      EXPECT_TRUE(IsWindowEnabled(item));
      EXPECT_FALSE(w->report().*b.option);
      SendMessageA(item, BM_CLICK, 0, 0);
      EXPECT_TRUE(w->report().*b.option);
    }
    ui::close_kept_windows();
  }
  // T_CONTROL 2: the window opens, and its print closes it without the printer dialog.
  add("ENC_HCAJ", {{"CODIGO", xb::Value("08")}, {"DESCRIP", xb::Value("Recepcion Otra")},
                   {"ESTADO", xb::Value("A")}, {"T_CONTROL", xb::Value(2)}});
  const std::uint32_t other = session("08");
  data::workspace().close_all();
  ASSERT_TRUE(cashboxes::open_closing_report(frame_.hwnd, cashboxes::BoxKind::FrontDesk, cashbox_test::kCompany,
                                             "08", other));
  const HWND h = testsupport::find_shown_window("Cierre de Caja de Recepción");
  ASSERT_NE(h, nullptr);
  printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
  printtest::press(h, cashboxes::HP_CIERRE::kPrint);
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  EXPECT_FALSE(hand.acted) << "nothing to print";
  EXPECT_TRUE(IsWindowEnabled(frame_.hwnd));
  // An unknown box opens nothing.
  EXPECT_FALSE(cashboxes::open_closing_report(frame_.hwnd, cashboxes::BoxKind::FrontDesk, cashbox_test::kCompany,
                                              "99", other));
}

// A ticket page in the preview, to be looked at.
TEST_F(FrontDeskReportTest, PictureOfATicketPage) {
  cashboxes::FrontDeskReport r = report();
  r.ticket = true;
  data::workspace().close_all();
  EXPECT_TRUE(printtest::picture_of_preview([&](prn::PrinterFunction& p) { return cashboxes::print_front_desk_closing(p, r); },
                                            "front_desk_ticket"));
}

}  // namespace
