// The front desk's closing report over box 07's session from the 2nd at 08:00 to the 3rd at
// 18:00: cash and charge transactions, and folio lines of the box, of another box and after the
// closing.
#pragma once

#include <string>

#include "app/cashboxes/closing_reports.h"
#include "app/cashboxes/front_desk_report.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/core/print/print_frame.h"

namespace cashbox_test {

class FrontDeskFixture : public ReportTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    if (IsSkipped()) return;
    add("ENC_HCAJ", {{"CODIGO", xb::Value("07")}, {"DESCRIP", xb::Value("Recepcion Principal")},
                     {"ESTADO", xb::Value("A")}, {"T_CONTROL", xb::Value(0)}});
    add("DIGITA", {{"CODIGO", xb::Value("C1")}, {"NOMBRE", xb::Value("Ana Cajera")}});
    add("MONEDAS", {{"CODIGO", xb::Value("03")}, {"DESCRIP", xb::Value("Euros")}, {"SIMBOLO", xb::Value("E")}});
    transaction("EFE", "Efectivo", 1, 0);
    transaction("TAR", "Tarjeta", 1, 1);  // not collected by the box
    transaction("HAB", "Hospedaje", 0, 0);  // a charge, not cash
    folio_line("EFE", day(2), "09:00:00", 0, 100, "F1", "REC-1");
    folio_line("EFE", day(3), "10:00:00", 20, 0, "F2", "DEV-1");  // money given back
    folio_line("TAR", day(2), "11:00:00", 0, 50, "F1", "VOU-1");
    folio_line("HAB", day(2), "12:00:00", 80, 0, "F1", "NOCHE");
    folio_line("EFE", day(2), "13:00:00", 0, 999, "F3", "OTRA", "02");  // another box's
    folio_line("EFE", day(3), "18:00:01", 0, 777, "F3", "TARDE");       // after the closing
  }
  static void transaction(const char* code, const char* description, int deposita, int no_cierre) {
    add("TRANSACS", {{"CODIGO", xb::Value(code)}, {"DESCRIP", xb::Value(description)},
                     {"DEPOSITA", xb::Value(deposita)}, {"NO_CIERRE", xb::Value(no_cierre)}});
  }
  // A folio line of the box; a line of a charge group names the group and its transaction.
  static void folio_line(const char* transaction, xb::Date date, const char* time, double debit, double credit,
                         const char* folio, const char* reference, const char* box = "07", const char* group = "",
                         const char* group_transaction = "") {
    add("DET_FOL", {{"CAJA", xb::Value(box)},          {"COD_TRANS", xb::Value(transaction)},
                    {"FECHA", xb::Value(date)},        {"HORA", xb::Value(time)},
                    {"DEBITO", xb::Value(debit)},      {"CREDITO", xb::Value(credit)},
                    {"NUMERO", xb::Value(folio)},      {"ROOM", xb::Value("101")},
                    {"DOCUMEN", xb::Value(reference)}, {"GRUPO", xb::Value(group)},
                    {"COD_TRAN", xb::Value(group_transaction)}});
  }
  static cashboxes::FrontDeskReport report(bool closed = true) {
    cashboxes::FrontDeskReport r;
    r.company = kCompany;
    r.box = "07";
    r.cashier = "C1";
    r.period = cashboxes::report_period(day(2), "08:00:00", closed ? day(3) : xb::Date(), closed ? "18:00:00" : "");
    return r;
  }
  static std::string printed(const cashboxes::FrontDeskReport& r) {
    data::workspace().close_all();
    return printtest::printed_text([&](prn::PrinterFunction& p) { return cashboxes::print_front_desk_closing(p, r); });
  }
};

}  // namespace cashbox_test
