// The invoice list printed on "PDF" and read back: the tax columns of worked invoices, payments
// whose movement was voided, the concept the marker file leaves out, what each kind lists, and
// the window's fields, refusals and printer dialog.

#include "app/cashboxes/invoice_lists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/print/printer.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::day;
using cashbox_test::Fields;
using cashbox_test::line_of;
using cashbox_test::after_label;
using cashbox_test::Words;

// The report's days as the session shows dates.
std::string d1() { return xb::dtoc(day(1)); }
std::string d2() { return xb::dtoc(day(2)); }

using cashbox_test::Tax;

class InvoiceListsTest : public cashbox_test::ReportTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    if (IsSkipped()) return;
    testsupport::put_setting("F_VENTAS", cashbox_test::kCompany, "IMP_VENT", xb::Value("IV"));
    testsupport::put_setting("F_VENTAS", cashbox_test::kCompany, "IMP_SERV", xb::Value("SV"));
    add("TIPO_IMP", {{"CODIGO", xb::Value("IV")}, {"DESCRIP", xb::Value("Impuesto de ventas")},
                     {"ABREVIA", xb::Value("I.V.")}});
    add("TIPO_IMP", {{"CODIGO", xb::Value("SV")}, {"DESCRIP", xb::Value("Impuesto de servicio")},
                     {"ABREVIA", xb::Value("I.Serv.")}});
    add("TIPO_IMP", {{"CODIGO", xb::Value("OT")}, {"DESCRIP", xb::Value("Otro")}, {"ABREVIA", xb::Value("Otro")}});
    add("TIPO_MOV", {{"CODIGO", xb::Value("EF")}, {"DESCRIP", xb::Value("Efectivo")}, {"TIPO", xb::Value(0)}});
    add("TIPO_MOV", {{"CODIGO", xb::Value("TC")}, {"DESCRIP", xb::Value("Tarjeta")}, {"TIPO", xb::Value(0)}});
    add("TIPO_MOV", {{"CODIGO", xb::Value("DV")}, {"DESCRIP", xb::Value("Vuelto")}, {"TIPO", xb::Value(1)}});
  }

  // A payment row of the document under a movement, voided at that date and time when given.
  static void payment(const std::string& document, const std::string& type, double amount, const std::string& movement,
                      xb::Date voided = {}, const std::string& void_time = "") {
    add("DET_MOV2", {{"DOCUMENTO", xb::Value(document)}, {"CODIGO", xb::Value(type)}, {"MONTO", xb::Value(amount)},
                     {"MOVIMIENTO", xb::Value(movement)}, {"ROOM", xb::Value("101")}});
    Fields m{{"MOVIMIENTO", xb::Value(movement)}, {"DOCUMENTO", xb::Value(document)}, {"CAJA", xb::Value("01")},
             {"FECHA", xb::Value(day(1))}, {"HORA", xb::Value("12:00:00")}, {"MONTO", xb::Value(amount)}};
    if (!voided.empty()) {
      m.push_back({"ANULADO", xb::Value("S")});
      m.push_back({"F_ANULADO", xb::Value(voided)});
      m.push_back({"H_ANULADO", xb::Value(void_time)});
    }
    add("ENC_MOVE", m);
  }

  static cashboxes::InvoiceListRange range(const std::string& kind, const std::string& box = "01") {
    cashboxes::InvoiceListRange r;
    r.company = cashbox_test::kCompany;
    r.kind = kind;
    r.start_date = day(1);
    r.end_date = day(1);
    r.start_time = "08:00:00";
    r.end_time = "20:00:00";
    r.box = box;
    return r;
  }
  static std::string printed(const cashboxes::InvoiceListRange& r) {
    data::workspace().close_all();
    return printtest::printed_text([&](prn::PrinterFunction& p) { return cashboxes::print_invoice_list(p, r); });
  }
};

TEST_F(InvoiceListsTest, TaxColumnsSumEachTaxedLinesNetAtItsRate) {
  // F001: both lines at 13 %: the sales tax of the whole net (10 + 36) = 5.98.
  document("F001", "09:00:00");
  line("F001", 1, 10, 1, 0, {{"IV", 13}});
  line("F001", 2, 20, 2, 10, {{"IV", 13}});
  // F002: the first line carries no tax: only the second's net 36 is taxed, 4.68.
  document("F002", "10:00:00");
  line("F002", 1, 10, 1, 0);
  line("F002", 2, 20, 2, 10, {{"IV", 13}});
  // F003: a line with the sales and the service tax, one with the service tax alone and one
  // with another tax, each column over its own lines.
  document("F003", "11:00:00");
  line("F003", 1, 100, 1, 0, {{"IV", 13}, {"SV", 10}});
  line("F003", 2, 50, 1, 0, {{"SV", 10}});
  line("F003", 3, 20, 1, 0, {{"OT", 5}});
  const std::string text = printed(range("0"));
  SCOPED_TRACE(text);
  struct Case {
    const char* document;
    Words figures;  // gross, discount, sales tax, service tax, other taxes, tip, room service, amount
  };
  const Case cases[] = {
      {"F001", {"50.00", "4.00", "5.98", "0.00", "0.00", "0.00", "0.00", "51.98"}},
      {"F002", {"50.00", "4.00", "4.68", "0.00", "0.00", "0.00", "0.00", "50.68"}},
      {"F003", {"170.00", "0.00", "13.00", "15.00", "1.00", "0.00", "0.00", "199.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const Words words = line_of(text, c.document);
    ASSERT_GE(words.size(), 11u);
    EXPECT_EQ(words[1], d1());
    EXPECT_EQ(Words(words.begin() + 3, words.begin() + 11), c.figures);
  }
  // The column totals below the underline, and the taxes' short names as headings.
  EXPECT_EQ(line_of(text, "270.00"), (Words{"270.00", "8.00", "23.66", "15.00", "1.00", "0.00", "0.00", "301.66", "0.00"}));
  printtest::expect_in_order(text, {"Documento", "Fecha", "Hora", "Bruto", "Descuento", "I.V.", "I.Serv.",
                                    "Imp. Otros", "Extra Tip", "Room Service", "Monto", "Forma Pago"});
}

TEST_F(InvoiceListsTest, PaymentsVoidedInThePeriodAreLeftOut) {
  document("F010");
  line("F010", 1, 100, 1, 0);
  payment("F010", "EF", 60, "M1");
  payment("F010", "TC", 40, "M2", day(1), "15:00:00");  // voided within the period
  payment("F010", "ZZ", 7, "M3");                       // an unknown payment type
  document("F011", "13:00:00");
  line("F011", 1, 50, 1, 0);
  payment("F011", "TC", 55, "M4", day(2), "09:00:00");  // voided after the period
  payment("F011", "DV", 5, "M5");                       // change given back: a minus type
  const std::string text = printed(range("0"));
  SCOPED_TRACE(text);
  EXPECT_EQ(line_of(text, "F010").back(), "60.00") << "the cash payment on the document's line";
  EXPECT_EQ(printtest::count_of(text, "Tarjeta"), 2u) << "F011's card payment and its summary line only";
  EXPECT_EQ(after_label(text, "Vuelto"), (Words{"101", "-5.00"}));
  // One line per payment type in code order.
  printtest::expect_in_order(text, {"Resumen por Forma de Pago", "Vuelto", "-5.00", "Efectivo", "60.00", "Tarjeta",
                                    "55.00", "TOTAL:", "110.00"});
}

TEST_F(InvoiceListsTest, TheMarkerFileLeavesTheSettingsConceptOut) {
  document("F020", "09:00:00", "01", "1", "05");
  line("F020", 1, 10, 1, 0);
  document("F021", "10:00:00", "01", "1", "01");
  line("F021", 1, 20, 1, 0);
  struct Case {
    bool marker;
    const char* concept_code;
    bool listed;  // F020
  };
  const Case cases[] = {{false, "05", true}, {true, "05", false}, {true, "", true}, {true, "07", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marker ? "marker, " : "no marker, ") + "concept '" + c.concept_code + "'");
    data::workspace().close_all();
    testsupport::put_setting("F_VENTAS", cashbox_test::kCompany, "CXC_NO_INC", xb::Value(c.concept_code));
    const std::filesystem::path marker = folder_->path() / cashboxes::kNoIncludeMarker;
    if (c.marker) {
      std::ofstream(marker) << "";
    } else {
      std::filesystem::remove(marker);
    }
    const std::string text = printed(range("0"));
    EXPECT_EQ(!line_of(text, "F020").empty(), c.listed) << text;
    EXPECT_FALSE(line_of(text, "F021").empty()) << text;
  }
}

TEST_F(InvoiceListsTest, EachKindListsItsDocuments) {
  document("A01", "09:00:00", "01", "1");  // box 01, module 1, no discount
  line("A01", 1, 10, 1, 0);
  document("A02", "09:30:00", "01", "3");  // box 01, another module
  line("A02", 1, 10, 1, 0);
  document("A03", "10:00:00", "02", "1");  // box 02 with a discount
  line("A03", 1, 10, 1, 50);
  document("A04", "10:30:00", "01", "1");  // box 01 with a discount
  line("A04", 1, 10, 1, 20);
  document("A05", "07:59:59", "01", "1");  // before the period
  line("A05", 1, 10, 1, 20);
  document("A06", "20:00:00", "01", "1");  // at the period's end: within
  line("A06", 1, 10, 1, 0);
  document("A07", "09:00:00", "01", "1", "01", day(2));  // the next day
  line("A07", 1, 10, 1, 20);
  struct Case {
    const char* kind;
    const char* title;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"0", "CONSECUTIVO DE FACTURAS", {"A01", "A03", "A04", "A06"}},
      {"1", "CONSECUTIVO DE FACTURAS CAJA:01", {"A01", "A02", "A04", "A06"}},
      {"2", "FACTURAS CON DESCUENTOS", {"A03", "A04"}},
      {"3", "FACTURAS CON DESCUENTOS", {"A03", "A04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + c.kind);
    const std::string text = printed(range(c.kind));
    EXPECT_NE(text.find(c.title), std::string::npos) << text;
    cashbox_test::expect_squeezed_in_order(text, {"Del día inicial: " + d1() + " hora inicial: 08:00:00",
                                                "Al  día   final: " + d1() + "  hora  final: 20:00:00"});
    std::vector<std::string> found;
    for (const char* d : {"A01", "A02", "A03", "A04", "A05", "A06", "A07"})
      if (!line_of(text, d).empty()) found.push_back(d);
    EXPECT_EQ(found, c.listed) << text;
  }
}

TEST_F(InvoiceListsTest, TheCheckGivesTipsAndExecutiveTheSessionsDiscountListNoPayments) {
  document("D01");
  line("D01", 1, 100, 1, 10);
  payment("D01", "EF", 100, "M1");
  add("ENC_CTA", {{"DOCUMENTO", xb::Value("D01")}, {"COD_EJECT", xb::Value("E1")}, {"M_EXTRATIP", xb::Value(5.0)},
                  {"R_SERVICE", xb::Value(3.0)}});
  add("EJECUTIV", {{"CODIGO", xb::Value("E1")}, {"NOMBRE", xb::Value("Eva Ejecutiva")}});
  struct Case {
    const char* kind;
    Words ending;  // the line's words after the amount
  };
  const Case cases[] = {
      {"0", {"Efectivo", "101", "100.00", "Eva", "Ejecutiva"}},
      {"2", {"Efectivo", "101", "100.00", "Eva", "Ejecutiva"}},
      {"3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + c.kind);
    const std::string text = printed(range(c.kind));
    const Words words = line_of(text, "D01");
    ASSERT_GE(words.size(), 11u) << text;
    // Tip and room service come from the check; the amount leaves them out.
    EXPECT_EQ(Words(words.begin() + 3, words.begin() + 11),
              (Words{"100.00", "10.00", "0.00", "0.00", "0.00", "5.00", "3.00", "90.00"}));
    EXPECT_EQ(Words(words.begin() + 11, words.end()), c.ending);
  }
}

TEST_F(InvoiceListsTest, TheWindowShowsTheSessionPrintsAndCloses) {
  document("W01");
  line("W01", 1, 10, 1, 0);
  // A session's list: its period shown and kept; the printer dialog cancelled prints nothing
  // and closes the window all the same.
  {
    cashboxes::CON_FAC* w = cashboxes::open_CON_FAC(frame_.hwnd, range("1"));
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    struct Field {
      int id;
      std::string text;
    };
    for (const Field& f : {Field{501, d1()}, Field{502, d1()}, Field{503, "08:00:00"}, Field{504, "20:00:00"}}) {
      SCOPED_TRACE(f.id);
      EXPECT_EQ(wb::window_text(GetDlgItem(h, f.id)), f.text);
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, f.id)));
    }
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    printtest::press(h, cashboxes::CON_FAC::kPrint);
    EXPECT_TRUE(hand.acted);
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  }
  // The same on "PDF".
  {
    cashboxes::CON_FAC* w = cashboxes::open_CON_FAC(frame_.hwnd, range("1"));
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    const auto before = testsupport::printed_files();
    printtest::press(h, cashboxes::CON_FAC::kPrint);
    const auto pdf = testsupport::wait_for_printed(before);
    ASSERT_FALSE(pdf.empty());
    EXPECT_FALSE(line_of(testsupport::pdf_text(pdf), "W01").empty());
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  }
}

TEST_F(InvoiceListsTest, AFreePeriodStartsTodayAndRefusesAnEmptyDate) {
  cashboxes::CON_FAC* w = cashboxes::open_CON_FAC(frame_.hwnd, range("2"));
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_EQ(wb::window_text(h), "Facturas con Descuentos");
  const std::string today = xb::dtoc(xb::today());
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 501)), today);
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 502)), today);
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 503)), "00:00:01");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 504)), "23:59:59");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, 501)));
  struct Case {
    int id;
    const char* message;
  };
  for (const Case& c : {Case{501, "Fecha inicial...  No es valida.."}, Case{502, "Fecha final...  No es valida.."}}) {
    SCOPED_TRACE(c.id);
    SetDlgItemTextA(h, 501, today.c_str());
    SetDlgItemTextA(h, 502, today.c_str());
    SetDlgItemTextA(h, c.id, "");
    const std::size_t before = messages_.messages().size();
    printtest::press(h, cashboxes::CON_FAC::kPrint);
    ASSERT_EQ(messages_.messages().size(), before + 1);
    EXPECT_EQ(messages_.messages().back().text, c.message);
    EXPECT_EQ(messages_.messages().back().title, " Error");
    EXPECT_TRUE(IsWindow(h)) << "the window stays open";
  }
}

// The tax report's checks: T01 and T03 carry the sales tax, T02 the service tax alone.
class InvoiceListsTaxReport {
 public:
  static void add_checks() {
    add("DEF_MESE", {{"CODIGO", xb::Value("W1")}, {"NOMBRE", xb::Value("Ana")}});
    add("DEF_MESE", {{"CODIGO", xb::Value("W2")}, {"NOMBRE", xb::Value("Beto")}});
    add("DEF_AREA", {{"CODIGO", xb::Value("REST")}, {"DESCRIP", xb::Value("Restaurante")}});
    add("DEF_AREA", {{"CODIGO", xb::Value("BAR")}, {"DESCRIP", xb::Value("Bar")}});
    add("DEF_MESA", {{"COD_AREA", xb::Value("REST")}, {"CODIGO", xb::Value("M1")}, {"DESCRIP", xb::Value("Terraza")}});
    add("DEF_MESA", {{"COD_AREA", xb::Value("BAR")}, {"CODIGO", xb::Value("B1")}, {"DESCRIP", xb::Value("Barra")}});
    check("T01", "12:00:00", day(1), "REST", "M1", 4, {{"IV", 13}, {"SV", 10}});
    check_line("T01", "W1", 10, 2, 0);
    check_line("T01", "W1", 30, 1, 10);
    check_line("T01", "XX", 100, 1, 0);  // a waiter the company does not have
    check("T02", "13:00:00", day(1), "REST", "M1", 3, {{"SV", 10}});
    check_line("T02", "W1", 80, 1, 0);
    check("T03", "14:00:00", day(2), "BAR", "B1", 2, {{"IV", 13}});
    check_line("T03", "W2", 50, 1, 0);
    check_line("T03", "W1", 10, 1, 0);
  }
  static std::uint32_t add(const std::string& table, cashbox_test::Fields fields) {
    fields.insert(fields.begin(), {"NEGOCIO", xb::Value(cashbox_test::kCompany)});
    return testsupport::add_row(table, fields);
  }
  // A document with one line carrying the taxes and its table check.
  static void check(const std::string& number, const std::string& time, xb::Date date, const std::string& area,
                    const std::string& table, int persons, const std::vector<Tax>& taxes) {
    add("DOCUMENT", {{"DOCUMENTO", xb::Value(number)}, {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)},
                     {"CAJA", xb::Value("01")}, {"CONCEPTO", xb::Value("01")}, {"TIPO_DOC", xb::Value("1")}});
    for (const Tax& t : taxes)
      add("DET_DOC4", {{"DOCUMENTO", xb::Value(number)}, {"N_INDEX", xb::Value(1)}, {"COD_IMP", xb::Value(t.code)},
                       {"IMPUESTO", xb::Value(t.rate)}});
    add("ENC_CTA", {{"DOCUMENTO", xb::Value(number)}, {"COD_AREA", xb::Value(area)}, {"MESA", xb::Value(table)},
                    {"PERSONAS", xb::Value(persons)}});
  }
  static void check_line(const std::string& number, const std::string& waiter, double amount, double quantity,
                         double discount) {
    add("DET_CTA", {{"DOCUMENTO", xb::Value(number)}, {"MESERO", xb::Value(waiter)}, {"MONTO", xb::Value(amount)},
                    {"CANTIDAD", xb::Value(quantity)}, {"DESCUENTO", xb::Value(discount)}});
  }
};

cashboxes::InvoiceListRange two_days() {
  cashboxes::InvoiceListRange r;
  r.company = cashbox_test::kCompany;
  r.start_date = day(1);
  r.end_date = day(2);
  r.start_time = "08:00:00";
  r.end_time = "20:00:00";
  return r;
}
std::string tax_report(const cashboxes::InvoiceListRange& r, const cashboxes::TaxReportOptions& o) {
  data::workspace().close_all();
  return printtest::printed_text([&](prn::PrinterFunction& p) { return cashboxes::print_tax_report(p, r, o); });
}

TEST_F(InvoiceListsTest, TaxReportWaitersInvoicesWithTheirTaxAndEachChecksPersonsOnce) {
  InvoiceListsTaxReport::add_checks();
  cashboxes::TaxReportOptions o;
  o.tax = "IV";
  const std::string text = tax_report(two_days(), o);
  SCOPED_TRACE(text);
  cashbox_test::expect_squeezed_in_order(text, {"Reporte de Impuestos", "Del día inicial: " + d1() + " Hora Inicial:08:00:00",
                                              "Al  día  final:  " + d2() + " Hora Final:   20:00:00",
                                    "Tipo de Impuesto: IV Impuesto de ventas"});
  // Ana: T01's two lines, 20 + 27 at 13 %, its 4 persons once; the unknown waiter's line out;
  // T02 carries no sales tax. Then Beto's share of T03.
  printtest::expect_in_order(text, {"Ana", "T01", "T03", "Totales:", "Beto", "T03", "Totales:", "Totales:"});
  EXPECT_EQ(line_of(text, "T01"), (Words{"T01", "47.00", "6.11", "4", "11.75", "Terraza", d1(), "12:00:00"}));
  EXPECT_TRUE(line_of(text, "T02").empty());
  EXPECT_EQ(printtest::count_of(text, "T03"), 2u) << "Ana's line and Beto's";
  // Ana's, Beto's and the report's totals: T03's 2 persons on its first counted line (Beto's).
  std::vector<Words> totals;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    Words w = after_label(l, "Totales:");
    if (!w.empty()) totals.push_back(w);
  }
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0], (Words{"57.00", "7.41", "4", "14.25"}));
  EXPECT_EQ(totals[1], (Words{"50.00", "6.50", "2", "25.00"}));
  EXPECT_EQ(totals[2], (Words{"107.00", "13.91", "6", "17.83"}));
}

TEST_F(InvoiceListsTest, TaxReportSummaryDaysAndTheArea) {
  InvoiceListsTaxReport::add_checks();
  struct Case {
    const char* name;
    cashboxes::TaxReportOptions options;
    std::vector<Words> lines;  // by their first word, in order
    std::vector<std::string> in_order;
  };
  const auto options = [](bool by_day, bool summary, bool area_only) {
    cashboxes::TaxReportOptions o;
    o.tax = "IV";
    o.by_day = by_day;
    o.summary = summary;
    o.area_only = area_only;
    o.area = "REST";
    return o;
  };
  const Case cases[] = {
      {"summary", options(false, true, false),
       {{"Ana", "57.00", "7.41", "4", "14.25"}, {"Beto", "50.00", "6.50", "2", "25.00"}},
       {"Salonero", "Ana", "Beto", "Totales:"}},
      {"detail by day", options(true, false, false),
       {{"T01", "47.00", "6.11", "Terraza", "12:00:00"}, {"T03", "10.00", "1.30", "Barra", "14:00:00"}},
       {d1(), "Ana", "T01", "Totales:", "Totales por día:", d2(), "Ana", "T03", "Totales:", "Beto", "T03",
        "Totales:", "Totales por día:", "Totales:"}},
      {"summary by day", options(true, true, false),
       {{"Ana", "47.00", "6.11"}, {"Beto", "50.00", "6.50"}},
       {d1(), "Ana", "Totales por día:", d2(), "Ana", "Beto", "Totales por día:", "Totales:"}},
      {"the area's checks only", options(false, false, true),
       {{"T01", "47.00", "6.11", "4", "11.75", "Terraza", d1(), "12:00:00"}},
       {"Area: REST Restaurante", "Ana", "T01", "Totales:", "Totales:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = tax_report(two_days(), c.options);
    for (const Words& l : c.lines) EXPECT_EQ(line_of(text, l[0]), l) << text;
    cashbox_test::expect_squeezed_in_order(text, c.in_order);
    if (c.options.area_only) {
      EXPECT_TRUE(line_of(text, "T03").empty()) << text;
    }
  }
}

TEST_F(InvoiceListsTest, TaxReportWindowChecksItsChoicesAndClosesAfterASessionsPrint) {
  InvoiceListsTaxReport::add_checks();
  testsupport::put_setting("F_VENTAS", cashbox_test::kCompany, "IMP_SERV", xb::Value("SV"));
  data::workspace().close_all();
  // A session's report preselects the service tax; a free period's has no tax chosen.
  cashboxes::REP_IMPS* w = cashboxes::open_REP_IMPS(frame_.hwnd, range("0"));
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_EQ(SendDlgItemMessageA(h, cashboxes::REP_IMPS::kTax, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(IsDlgButtonChecked(h, cashboxes::REP_IMPS::kKept), BST_CHECKED);
  const auto refusal = [&](const std::function<void()>& set) {
    set();
    const std::size_t before = messages_.messages().size();
    printtest::press(h, cashboxes::REP_IMPS::kPrint);
    EXPECT_TRUE(IsWindow(h));
    return messages_.messages().size() == before + 1 ? messages_.messages().back() : data::Message{};
  };
  EXPECT_EQ(refusal([] {}).text, cashboxes::kNoTaxChosen);
  const data::Message no_area = refusal([&] {
    SendDlgItemMessageA(h, cashboxes::REP_IMPS::kTax, CB_SETCURSEL, 0, 0);
    CheckDlgButton(h, cashboxes::REP_IMPS::kAreaOnly, BST_CHECKED);
  });
  EXPECT_EQ(no_area.text, cashboxes::kNoAreaChosen);
  EXPECT_EQ(no_area.title, " Error");
  EXPECT_EQ(refusal([&] {
              CheckDlgButton(h, cashboxes::REP_IMPS::kAreaOnly, BST_UNCHECKED);
              SetDlgItemTextA(h, 501, "");
            }).text,
            "Fecha inicial no es válida...");
  // A free period's report stays open after the printer dialog.
  SetDlgItemTextA(h, 501, d1().c_str());
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    printtest::press(h, cashboxes::REP_IMPS::kPrint);
    EXPECT_TRUE(hand.acted);
    EXPECT_TRUE(IsWindow(h));
  }
  DestroyWindow(h);
  // A session's: the service tax chosen, printed on "PDF", then closed.
  cashboxes::REP_IMPS* s = cashboxes::open_REP_IMPS(frame_.hwnd, range("1"));
  ASSERT_NE(s, nullptr);
  const HWND sh = s->hwnd;
  EXPECT_EQ(s->options().tax, "SV");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sh, 501)));
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  const auto before = testsupport::printed_files();
  printtest::press(sh, cashboxes::REP_IMPS::kPrint);
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  EXPECT_NE(text.find("Tipo de Impuesto: SV Impuesto de servicio"), std::string::npos) << text;
  EXPECT_EQ(line_of(text, "T02"), (Words{"T02", "80.00", "8.00", "3", "26.67", "Terraza", d1(), "13:00:00"}));
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(sh); }));
}

TEST_F(InvoiceListsTest, PicturesOfTheWindowsAndOfAListInThePreview) {
  InvoiceListsTaxReport::add_checks();
  document("P01");
  line("P01", 1, 100, 1, 10, {{"IV", 13}});
  payment("P01", "EF", 101.7, "M1");
  cashboxes::CON_FAC* list = cashboxes::open_CON_FAC(frame_.hwnd, range("1"));
  ASSERT_NE(list, nullptr);
  picture(list->hwnd, "con_fac");
  DestroyWindow(list->hwnd);
  cashboxes::REP_IMPS* taxes = cashboxes::open_REP_IMPS(frame_.hwnd, range("1"));
  ASSERT_NE(taxes, nullptr);
  picture(taxes->hwnd, "rep_imps");
  DestroyWindow(taxes->hwnd);
  data::workspace().close_all();
  EXPECT_TRUE(printtest::picture_of_preview(
      [](prn::PrinterFunction& p) { return cashboxes::print_invoice_list(p, range("0")); }, "con_fac_preview"));
}

}  // namespace
