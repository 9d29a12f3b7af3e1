// The sales point's closing report printed on "PDF" and read back: the count of the box
// (payments by type, credit sales, product lines, discounts, taxes, table statistics, units
// sold), the payments by type of the second part, the marker file's two prints, the ticket
// layout and the window.

#include "app/cashboxes/sales_point_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cashboxes/invoice_lists.h"
#include "core/print/printer.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::after_label;
using cashbox_test::report_window;
using cashbox_test::day;
using cashbox_test::Words;

// Box 01's session from the 2nd at 08:00 to the 3rd at 18:00, cashier C1.
class SalesPointReportTest : public cashbox_test::ReportTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    if (IsSkipped()) return;
    add("VCAJAS", {{"CODIGO", xb::Value("01")}, {"DESCRIP", xb::Value("Restaurante")}, {"ESTADO", xb::Value("A")}});
    add("DIGITA", {{"CODIGO", xb::Value("C1")}, {"NOMBRE", xb::Value("Ana Cajera")}});
    // Payment types: cash, card (not collected by the box), change given (minus) and a
    // courtesy the marker file leaves out.
    payment_type("EF", "Efectivo", 0, 0, 0);
    payment_type("TC", "Tarjeta", 0, 0, 1);
    payment_type("DV", "Vuelto", 1, 0, 0);
    payment_type("CX", "Cortesia", 0, 1, 0);
    add("CONCEPT1", {{"CONCEPTO", xb::Value("01")}, {"DESCRIP", xb::Value("Venta")}, {"TIPO2", xb::Value(0)}});
    add("CONCEPT1", {{"CONCEPTO", xb::Value("02")}, {"DESCRIP", xb::Value("Nota de credito")}, {"TIPO2", xb::Value(1)}});
    add("LINEAS", {{"CODIGO", xb::Value("BEB")}, {"DESCRIP", xb::Value("Bebidas")}});
    add("LINEAS", {{"CODIGO", xb::Value("COM")}, {"DESCRIP", xb::Value("Comidas")}});
    add("DEF_ART", {{"CODIGO", xb::Value("A1")}, {"DESCRIP", xb::Value("Cerveza")}, {"LINEA", xb::Value("BEB")}});
    add("DEF_ART", {{"CODIGO", xb::Value("A2")}, {"DESCRIP", xb::Value("Casado")}, {"LINEA", xb::Value("COM")}});
    add("TIPO_IMP", {{"CODIGO", xb::Value("IV")}, {"DESCRIP", xb::Value("Impuesto ventas")}});
    testsupport::put_setting("F_VENTAS", cashbox_test::kCompany, "ARTICULO1", xb::Value("A1"));
  }
  void TearDown() override {
    if (folder_) std::filesystem::remove(folder_->path() / cashboxes::kNoIncludeMarker);
    ReportTest::TearDown();
  }

  static void payment_type(const char* code, const char* description, int tipo, int no_incluir, int no_cierre) {
    add("TIPO_MOV", {{"CODIGO", xb::Value(code)}, {"DESCRIP", xb::Value(description)}, {"TIPO", xb::Value(tipo)},
                     {"NO_INCLUIR", xb::Value(no_incluir)}, {"NO_CIERRE", xb::Value(no_cierre)}});
  }
  // A sales document of box 01 on the 2nd with its client and balance.
  static void sale(const std::string& number, const std::string& time, const std::string& concept_code = "01",
                   double balance = 0, const std::string& box = "01", xb::Date date = day(2)) {
    document(number, time, box, "1", concept_code, date);
    testsupport::set_field_where("DOCUMENT", "DOCUMENTO", number, "NOM_CLIENT", xb::Value("Cliente " + number));
    testsupport::set_field_where("DOCUMENT", "DOCUMENTO", number, "SALDO", xb::Value(balance));
  }
  // A movement of the box paying the documents, each payment row of a type and amount.
  struct Pay {
    std::string document, type;
    double amount;
  };
  static void movement(const std::string& number, xb::Date date, const std::string& time, const std::vector<Pay>& rows,
                       const std::string& box = "01") {
    add("ENC_MOVE", {{"MOVIMIENTO", xb::Value(number)}, {"DOCUMENTO", xb::Value(rows.front().document)},
                     {"CAJA", xb::Value(box)}, {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)}});
    std::vector<std::string> documents;
    for (const Pay& p : rows) {
      add("DET_MOV2", {{"DOCUMENTO", xb::Value(p.document)}, {"CODIGO", xb::Value(p.type)},
                       {"MONTO", xb::Value(p.amount)}, {"MOVIMIENTO", xb::Value(number)}});
      if (std::find(documents.begin(), documents.end(), p.document) == documents.end()) documents.push_back(p.document);
    }
    if (documents.size() > 1)
      for (const std::string& d : documents)
        add("DET_MOVE", {{"DOCUMENTO", xb::Value(d)}, {"MOVIMIENTO", xb::Value(number)}, {"ABONO", xb::Value(0)}});
  }

  // The worked session:
  // F001 (sale): 3 beers at 10 less 10 % and a meal at 50, both taxed 13 %: gross 80, discount
  //   3, taxable 77, tax 10.01; paid 90 in cash with 2.99 given back.
  // F002 (credit note): a meal at 50 taken back.
  // F003 (sale on credit): a meal at 40, balance 25 now after 15 paid on the 4th: 40 owed at
  //   the closing.
  // F004 (sale): a beer at 10 paid with the courtesy type only.
  // Left out: a sale of box 02 and one after the closing.
  static void worked_session() {
    sale("F001", "12:00:00");
    line("F001", 1, 10, 3, 10, {{"IV", 13}}, "A1", day(2), "12:00:00");
    line("F001", 2, 50, 1, 0, {{"IV", 13}}, "A2", day(2), "12:00:00");
    movement("M001", day(2), "12:05:00", {{"F001", "EF", 90}, {"F001", "DV", 2.99}});
    sale("F002", "13:00:00", "02");
    line("F002", 1, 50, 1, 0, {}, "A2", day(2), "13:00:00");
    sale("F003", "14:00:00", "01", 25);
    line("F003", 1, 40, 1, 0, {}, "A2", day(2), "14:00:00");
    movement("M009", day(4), "10:00:00", {{"F003", "EF", 15}});
    add("DET_MOVE", {{"DOCUMENTO", xb::Value("F003")}, {"MOVIMIENTO", xb::Value("M009")}, {"ABONO", xb::Value(15)}});
    sale("F004", "15:00:00");
    line("F004", 1, 10, 1, 0, {}, "A1", day(2), "15:00:00");
    movement("M004", day(2), "15:05:00", {{"F004", "CX", 10}});
    sale("F090", "12:30:00", "01", 0, "02");
    line("F090", 1, 777, 1, 0, {}, "A1", day(2), "12:30:00");
    movement("M090", day(2), "12:35:00", {{"F090", "EF", 777}}, "02");
    sale("F091", "18:00:01", "01", 0, "01", day(3));
    line("F091", 1, 555, 1, 0, {}, "A1", day(3), "18:00:01");
    movement("M091", day(3), "18:00:02", {{"F091", "EF", 555}});
    // F001 was a regular table of 4 persons; its check's sales: 27 + 50 + a tip of 3.
    add("ENC_CTA", {{"DOCUMENTO", xb::Value("F001")}, {"EJECUTIVA", xb::Value(0)}, {"MASTER", xb::Value("1")},
                    {"PERSONAS", xb::Value(4)}, {"M_EXTRATIP", xb::Value(3)}});
    add("DET_CTA", {{"DOCUMENTO", xb::Value("F001")}, {"MONTO", xb::Value(10)}, {"CANTIDAD", xb::Value(3)},
                    {"DESCUENTO", xb::Value(10)}});
    add("DET_CTA", {{"DOCUMENTO", xb::Value("F001")}, {"MONTO", xb::Value(50)}, {"CANTIDAD", xb::Value(1)}});
  }

  static cashboxes::SalesPointReport report(bool closed = true) {
    cashboxes::SalesPointReport r;
    r.company = cashbox_test::kCompany;
    r.box = "01";
    r.cashier = "C1";
    r.period = cashboxes::report_period(day(2), "08:00:00", closed ? day(3) : xb::Date(), closed ? "18:00:00" : "");
    return r;
  }
  static std::string printed(const cashboxes::SalesPointReport& r, bool leave_out = false) {
    data::workspace().close_all();
    return printtest::printed_text(
        [&](prn::PrinterFunction& p) { return cashboxes::print_sales_point_closing(p, r, leave_out); });
  }
};

TEST_F(SalesPointReportTest, TheCountOfTheBoxBesideItsSales) {
  worked_session();
  const std::string text = printed(report());
  SCOPED_TRACE(text);
  const std::string credit = cashbox_test::utf8("Ventas de Crédito");
  cashbox_test::expect_squeezed_in_order(
      text, {"CIERRE DE CAJA", "01 Restaurante",
             "Entre: " + xb::dtoc(day(2)) + " 08:00:00 y " + xb::dtoc(day(3)) + " 18:00:00", "Cierre Final",
             "Cajero: C1 Ana Cajera", "Tipo Cambio:", "Fecha y Hora de Apertura: " + xb::dtoc(day(2)) + " 08:00:00",
             "Fecha y Hora de Cierre: " + xb::dtoc(day(3)) + " 18:00:00", "INGRESOS",
             "MONTO", "VENTAS", "CANTIDAD", "MONTO"});
  struct Line {
    std::string label;
    Words rest;
  };
  // Payments on the left in code order (the courtesy, the change, the cash), the product lines
  // on the right; the beers of the other box and of after the closing count nowhere.
  const Line lines[] = {
      {"Cortesia", {"10.00", "Bebidas", "4.00", "40.00"}},
      {"Vuelto", {"-2.99", "Comidas", "1.00", "40.00"}},
      {"Efectivo", {"90.00", "5.00", "80.00"}},
      {credit, {"40.00", "Descuentos", "-3.00"}},
      {"Tot.Antes de Impuestos", {"77.00"}},
      {"Impuesto ventas", {"77.00", "10.01"}},
      {"Total :", {"137.01", "Total", ":", "87.01"}},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.label);
    EXPECT_EQ(after_label(text, l.label), l.rest);
  }
  // The regular tables: 4 persons at 1 table, 80 sold; no executive table: its ratios are 0.
  cashbox_test::expect_squeezed_in_order(
      text, {"DATOS ESTADISTICOS MESAS REGULARES (Sin Impuestos)", "Total de Personas: 4.00", "Mesas Atendidas: 1.00",
             "Personas por Mesa: 4.00", "Ventas por Persona: 20.00",
             "DATOS ESTADISTICOS MESAS EJECUTIVAS (Sin Impuestos)", "Total de Personas: 0.00",
             "Mesas Atendidas: 0.00", "Personas por Mesa: 0.00", "Ventas por Persona: 0.00", "UNIDADES VENDIDAS:",
             "Cerveza 4.00", "Revisado por:"});
  // The spaced heading reads back as one word per run of letters.
  std::string letters = text;
  std::erase(letters, ' ');
  EXPECT_NE(letters.find("ARQUEODECAJA"), std::string::npos);
  EXPECT_EQ(text.find("777"), std::string::npos) << "another box's sale";
  EXPECT_EQ(text.find("555"), std::string::npos) << "a sale after the closing";
}

TEST_F(SalesPointReportTest, ThePaymentsByTypeOnAPageOfTheirOwn) {
  worked_session();
  // One movement paying two documents: its reference is the last one, starred.
  sale("F005", "16:00:00");
  sale("F006", "16:00:00");
  movement("M005", day(2), "16:05:00", {{"F005", "TC", 30}, {"F006", "TC", 20}});
  struct Case {
    const char* name;
    bool detail;
  };
  for (const Case c : {Case{"detail", true}, Case{"summary", false}}) {
    SCOPED_TRACE(c.name);
    cashboxes::SalesPointReport r = report();
    r.detail = c.detail;
    const std::string text = printed(r);
    SCOPED_TRACE(text);
    const std::vector<std::string> pages = printtest::pages_of(text);
    ASSERT_GE(pages.size(), 2u);
    const std::string& second = pages.back();
    EXPECT_EQ(second.find("ARQUEO"), std::string::npos);
    if (c.detail) {
      cashbox_test::expect_squeezed_in_order(
          second, {"Fecha", "Hora", "Movimiento", "Cliente", "Referencia", "Monto", "CX: Cortesia", "M004",
                   "Cliente F004", "F004", "10.00", "***Total Cortesia", "DV: Vuelto", "M001", "-2.99",
                   "EF: Efectivo", "M001", "Cliente F001", "F001", "90.00", "***Total Efectivo", "TC: Tarjeta",
                   "M005", "Cliente F006", "*F006", "30.00", "M005", "20.00", "***Total Tarjeta"});
      EXPECT_EQ(after_label(second, "***Total Efectivo"), (Words{"90.00"}));
      EXPECT_EQ(after_label(second, "***Total Tarjeta"), (Words{"50.00"}));
    } else {
      EXPECT_EQ(second.find("M001"), std::string::npos);
      EXPECT_EQ(after_label(second, "EF: Efectivo"), (Words{"90.00"}));
      EXPECT_EQ(after_label(second, "DV: Vuelto"), (Words{"-2.99"}));
      EXPECT_EQ(after_label(second, "TC: Tarjeta"), (Words{"50.00"}));
    }
    // The card is not collected by the box (NO_CIERRE 1).
    EXPECT_EQ(after_label(second, "***Gran Total:"), (Words{"147.01"}));
    EXPECT_EQ(after_label(second, "***Gran Total Recaudado:"), (Words{"97.01"}));
    EXPECT_NE(second.find("Revisado por:"), std::string::npos);
  }
}

TEST_F(SalesPointReportTest, LeavingOutTheDocumentsPaidOnlyWithExcludedTypes) {
  worked_session();
  // F007 is paid partly with the courtesy type: it stays in.
  sale("F007", "17:00:00");
  line("F007", 1, 100, 1, 0, {}, "A2", day(2), "17:00:00");
  movement("M007", day(2), "17:05:00", {{"F007", "CX", 60}, {"F007", "EF", 40}});
  const std::string whole = printed(report());
  const std::string without = printed(report(), true);
  SCOPED_TRACE(whole);
  SCOPED_TRACE(without);
  EXPECT_NE(whole.find("F004"), std::string::npos);
  EXPECT_EQ(without.find("F004"), std::string::npos) << "paid only with the courtesy type";
  EXPECT_NE(without.find("F007"), std::string::npos) << "paid with cash too";
  // F003 has no payment in the session: its balance stays among the credit sales.
  EXPECT_EQ(after_label(without, cashbox_test::utf8("Ventas de Crédito")), (Words{"40.00", "Descuentos", "-3.00"}));
  // F004's beer and its courtesy payment go from the count.
  EXPECT_EQ(after_label(whole, "Cortesia"), (Words{"70.00", "Bebidas", "4.00", "40.00"}));
  EXPECT_EQ(after_label(without, "Cortesia"), (Words{"60.00", "Bebidas", "3.00", "30.00"}));
  EXPECT_EQ(after_label(without, "Cerveza"), (Words{"3.00"}));
}

TEST_F(SalesPointReportTest, TheSpreadsheetTakesTheColumnHeadingsAndTheFigures) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  worked_session();
  data::workspace().close_all();
  const std::string path = printtest::exported_workbook(
      [&](prn::PrinterFunction& p) { return cashboxes::print_sales_point_closing(p, report()); });
  ASSERT_FALSE(path.empty());
  const printtest::WorkbookFigures book = printtest::workbook_figures(path);
  ASSERT_TRUE(book.error.empty()) << book.error;
  for (const char* heading : {"INGRESOS", "MONTO", "VENTAS", "CANTIDAD"})
    EXPECT_NE(std::find(book.headings.begin(), book.headings.end(), heading), book.headings.end())
        << heading << "\n" << book.cells;
  // The totals go into the amount columns too.
  for (const double amount : {90.0, 80.0, 77.0, 137.01, 87.01, 10.01})
    EXPECT_TRUE(std::any_of(book.numbers.begin(), book.numbers.end(), [&](double n) { return std::fabs(n - amount) < 0.001; }))
        << amount << "\n" << book.cells;
}

TEST_F(SalesPointReportTest, ThePreliminaryReportRunsToTodayAtTheDaysEnd) {
  worked_session();
  const std::string text = printed(report(false));
  cashbox_test::expect_squeezed_in_order(
      text, {"Entre: " + xb::dtoc(day(2)) + " 08:00:00 y " + xb::dtoc(xb::today()) + " 23:59:59", "Preliminar",
             "Fecha y Hora de Cierre: " + xb::dtoc(xb::today()) + " 23:59:59"});
  EXPECT_EQ(text.find("Cierre Final"), std::string::npos);
  EXPECT_NE(text.find("555"), std::string::npos) << "the sale after the 3rd at 18:00 lies in the open session";
  // A later payment is later than today's end no more: F003's balance stands as it is now.
  EXPECT_EQ(after_label(text, cashbox_test::utf8("Ventas de Crédito")).front(), "25.00") << text;
}

TEST_F(SalesPointReportTest, TheTicketInOneColumnWithoutTheUnitsSold) {
  worked_session();
  cashboxes::SalesPointReport r = report();
  r.ticket = true;
  const std::string text = printed(r);
  SCOPED_TRACE(text);
  cashbox_test::expect_squeezed_in_order(
      text, {"CIERRE DE CAJA", "Caja: 01 Restaurante", "Entre: " + xb::dtoc(day(2)) + " 08:00:00",
             "Y: " + xb::dtoc(day(3)) + " 18:00:00", "Cierre Final", "CIERRE DE CAJA:", "Ingreso:", "Cortesia",
             "Efectivo", "Total Ingreso:", "Venta:", "Bebidas", "Comidas", "Descuentos", "Tot.Antes de Impuestos",
             "Impuesto ventas", "Total Venta:", "DATOS ESTADISTICOS MESAS REGULARES", "(Sin Impuestos)",
             "Total de Personas:", "DATOS ESTADISTICOS MESAS EJECUTIVAS", "(Sin Impuestos)", "Revisado por:",
             "***Gran Total:", "***G.Tot. Recaudado:"});
  EXPECT_EQ(after_label(text, "Total Ingreso:"), (Words{"137.01"}));
  EXPECT_EQ(after_label(text, "Total Venta:"), (Words{"87.01"}));
  EXPECT_EQ(after_label(text, "Bebidas"), (Words{"40.00"}));
  EXPECT_EQ(text.find("UNIDADES VENDIDAS:"), std::string::npos);
  EXPECT_EQ(text.find("ARQUEO"), std::string::npos);
}

TEST_F(SalesPointReportTest, PicturesOfThePagesInThePreview) {
  worked_session();
  for (const bool ticket : {false, true}) {
    data::workspace().close_all();
    cashboxes::SalesPointReport r = report();
    r.ticket = ticket;
    EXPECT_TRUE(printtest::picture_of_preview(
        [&](prn::PrinterFunction& p) { return cashboxes::print_sales_point_closing(p, r); },
        ticket ? "v_cierre_ticket_preview" : "v_cierre_preview"));
  }
}

TEST_F(SalesPointReportTest, TheWindowPrintsOnceOrTwiceWithTheMarkerAndCloses) {
  worked_session();
  const std::uint32_t at = add("DET_VCAJ", {{"CAJA", xb::Value("01")}, {"FECHA_INI", xb::Value(day(2))},
                                            {"HORA_INI", xb::Value("08:00:00")}, {"AGENTE", xb::Value("C1")}});
  const HWND parent = frame_.hwnd;
  struct Case {
    const char* name;
    bool marker;
    std::vector<bool> with_f004;  // per print, in order
  };
  const Case cases[] = {{"no marker", false, {true}}, {"marker", true, {false, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.marker) std::ofstream(folder_->path() / cashboxes::kNoIncludeMarker) << "";
    data::workspace().close_all();
    ASSERT_TRUE(cashboxes::open_closing_report(parent, cashboxes::BoxKind::SalesPoint, cashbox_test::kCompany, "01", at));
    const HWND h = report_window(parent);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsWindowEnabled(parent)) << "the parent waits for the report";
    cashbox_test::expect_open_session_shown(h, "01", "Restaurante");
    EXPECT_EQ(IsDlgButtonChecked(h, cashboxes::V_CIERRE::kDetail), BST_CHECKED);
    if (!c.marker) picture(h, "v_cierre");
    {
      printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
      printtest::press(h, cashboxes::V_CIERRE::kPrint);
      EXPECT_TRUE(hand.acted);
      EXPECT_TRUE(IsWindow(h)) << "a cancelled dialog leaves the window open";
    }
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    auto before = testsupport::printed_files();
    printtest::press(h, cashboxes::V_CIERRE::kPrint);
    for (std::size_t i = 0; i < c.with_f004.size(); ++i) {
      SCOPED_TRACE("print " + std::to_string(i + 1));
      const auto pdf = testsupport::wait_for_printed(before);
      ASSERT_FALSE(pdf.empty());
      before.insert(pdf);
      const std::string text = testsupport::pdf_text(pdf);
      EXPECT_NE(text.find("Preliminar"), std::string::npos);
      EXPECT_EQ(text.find("F004") != std::string::npos, c.with_f004[i]) << text;
    }
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_TRUE(testsupport::wait_for_printed(before, std::chrono::seconds(2)).empty()) << "one print too many";
  }
}

}  // namespace
