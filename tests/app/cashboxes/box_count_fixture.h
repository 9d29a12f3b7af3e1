// A front-desk box with an open session, its transactions (cash, card, exempt from the box, no
// box, shortage, overage), the front desk's settings and the folio series, for the count tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cashboxes/box_count.h"
#include "core/data/date_time.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/support/table_rows.h"

namespace cashbox_test {

// Builds the table data the box count tests run on: the base fixture's table list is extended,
// SetUp fills it with transaction kinds, settings, a folio series and one box, and static helpers
// add sessions, count rows and folio lines to it. A test usually adds a session first, then rows
// that repeat its start date and time or fall after it. Helpers write straight to the tables, so
// they need SetUp to have run. To run several cases in one test, fresh_box brings the box back
// between them.
inline std::vector<std::string> box_count_tables() {
  std::vector<std::string> t = cash_box_tables();
  for (const char* name : {"DET_HCA2", "DET_HCA3", "DET_HCA4", "ENC_FOL", "DET_FOL", "TRANSACS", "DET_IMP",
                           "TIPO_IMP", "DET_TRAN", "H_AGENTE", "AGENCIAS", "F_HOTEL", "T_CAMBIO", "TIPO_AGE",
                           "TMP_VLTO"})
    t.push_back(name);
  return t;
}

class BoxCountFixture : public CashBoxTest {
 protected:
  std::vector<std::string> tables() const override { return box_count_tables(); }
  void SetUp() override {
    CashBoxTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(clear_table("TRANSACS"));
    struct Kind {
      const char* code;
      // The flags tell the kinds apart: NC has PIDE_CAJA 1 like EF but also NO_CAJA 1, SP has
      // PIDE_CAJA 0, and FAL and SOB differ only in CREDITO, 0 against 1.
      int pide_caja, no_caja, es_tarjeta, credito;
    } const kinds[] = {{"EF", 1, 0, 0, 1}, {"TJ", 1, 0, 1, 1}, {"NC", 1, 1, 0, 1},
                       {"SP", 0, 0, 0, 1}, {"FAL", 0, 0, 0, 0}, {"SOB", 0, 0, 0, 1}};
    for (const Kind& k : kinds)
      testsupport::add_row("TRANSACS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(k.code)},
                                        {"PIDE_CAJA", xb::Value(k.pide_caja)}, {"NO_CAJA", xb::Value(k.no_caja)},
                                        {"ES_TARJETA", xb::Value(k.es_tarjeta)}, {"CREDITO", xb::Value(k.credito)}});
    // These values must match codes written here: FAL and SOB are rows of TRANSACS above, FOLC is
    // the SERIALES row below.
    testsupport::put_setting("F_HOTEL", kCompany, "T_FALTANTE", xb::Value("FAL"));
    testsupport::put_setting("F_HOTEL", kCompany, "T_SOBRANTE", xb::Value("SOB"));
    testsupport::put_setting("F_HOTEL", kCompany, "SERIAL_FOL", xb::Value("FOLC"));
    testsupport::put_setting("F_HOTEL", kCompany, "MAE_AGEN", xb::Value("AG01"));
    testsupport::add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("FOLC")},
                                      {"DESCRIP", xb::Value("Folios de caja")}, {"INDENT", xb::Value(6)},
                                      {"NUMERO", xb::Value(70)}, {"NUMERO2", xb::Value(999999)}});
    // Unlike TRANSACS, this table is left empty, so a test that needs rows in it adds its own.
    ASSERT_NO_FATAL_FAILURE(clear_table("TIPO_IMP"));
    header_ = add_box(cashboxes::BoxKind::FrontDesk, "01", "Recepción", "A", 1);
  }

  // ASSERT_TRUE only returns from this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well. An empty table passes straight through.
  static void clear_table(const char* name) {
    data::ScopedTable rows(USE(nullptr, name));
    dbf::Table& t = rows->table();
    for (t.go_top(); !t.eof(); t.skip(1)) {
      ASSERT_TRUE(t.rlock());
      t.delete_record();
    }
    t.unlock_all();
  }
  // The box again as it was at the start: open, without sessions, counts or folios.
  void fresh_box() {
    // TRANSACS, the settings and SERIALES are left alone, so a folio number used up by one case is
    // not given back to the next.
    for (const char* name : {"DET_HCAJ", "DET_FOL", "ENC_FOL", "DET_HCA2", "DET_HCA3", "DET_HCA4"})
      ASSERT_NO_FATAL_FAILURE(clear_table(name));
    testsupport::set_rows_field("ENC_HCAJ", "CODIGO", "01", "ESTADO", xb::Value("A"));
    // This is a global, not a table row, so clearing the tables would leave the previous case's
    // box in it.
    XH_CAJAS = OpenCashBox{};
  }
  // Without end arguments the end date and time stay blank, which makes the session an open one.
  // The limit lies far ahead, and as text its hour "24:60:60" sorts after any real time such as
  // "23:59:59".
  static std::uint32_t add_session(xb::Date start, const std::string& start_time, xb::Date end = {},
                                   const std::string& end_time = "", const std::string& box = "01") {
    return testsupport::add_row("DET_HCAJ", {{"NEGOCIO", xb::Value(kCompany)}, {"CAJA", xb::Value(box)},
                                             {"FECHA_INI", xb::Value(start)}, {"HORA_INI", xb::Value(start_time)},
                                             {"FECHA_FIN", xb::Value(end)}, {"HORA_FIN", xb::Value(end_time)},
                                             {"AGENTE", xb::Value("C1")},
                                             {"LIMITE", xb::Value(xb::make_date(2090, 1, 1))},
                                             {"H_LIMITE", xb::Value("24:60:60")}});
  }
  // The box's session open since then, as the count finds it.
  static std::optional<cashboxes::CountSession> open_session_at(xb::Date start, const std::string& time) {
    // The row goes to add_session's default box, "01", the same one that is looked up next. The
    // result is optional, so a test should check it before use.
    add_session(start, time);
    return cashboxes::count_session(kCompany, "01");
  }
  // The start date and time are the session's, not the moment of the count; they must equal those
  // given to add_session for the row to carry the same values.
  static void add_count_row(const char* table, const std::string& currency, double amount, xb::Date start,
                            const std::string& start_time, const std::string& box = "01") {
    testsupport::add_row(table, {{"NEGOCIO", xb::Value(kCompany)}, {"CAJA", xb::Value(box)},
                                 {"MONEDA", xb::Value(currency)}, {"MONTO", xb::Value(amount)},
                                 {"FECHA_INI", xb::Value(start)}, {"HORA_INI", xb::Value(start_time)}});
  }
  // Currency and amounts are written twice, to the plain and the O fields, so no exchange rate is
  // involved: a debit of 10 gives ODEBITO 10 and DEBITO 10. Every line belongs to folio F1, and no
  // ENC_FOL row is added for it.
  static void add_folio_line(const std::string& box, const std::string& transaction, xb::Date date,
                             const std::string& time, const std::string& currency, double debit, double credit,
                             int ajuste = 0) {
    testsupport::add_row("DET_FOL", {{"NEGOCIO", xb::Value(kCompany)}, {"NUMERO", xb::Value("F1")},
                                     {"CAJA", xb::Value(box)}, {"COD_TRANS", xb::Value(transaction)},
                                     {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)},
                                     {"OMONEDA", xb::Value(currency)}, {"MONEDA", xb::Value(currency)},
                                     {"ODEBITO", xb::Value(debit)}, {"OCREDITO", xb::Value(credit)},
                                     {"DEBITO", xb::Value(debit)}, {"CREDITO", xb::Value(credit)},
                                     {"AJUSTE", xb::Value(ajuste)}});
  }

  // Result of add_box for box "01", set as SetUp's last step. It stays usable after fresh_box,
  // which changes that box's row but does not delete it.
  std::uint32_t header_ = 0;
};

}  // namespace cashbox_test
