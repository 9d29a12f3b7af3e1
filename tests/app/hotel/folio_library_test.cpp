// The front office's folio helpers on tables built by the data-set tool: folio and agency
// currencies, the room status log, room pre-assignment, the exemption set, the exempt charge
// with its folio line numbers, the tax total, the frequent guest and the guest history.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hotel/folio_library.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/dbf/structure.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using testsupport::add_row;
using testsupport::Row;
using testsupport::table_rows;

// Every date in these tests falls in December 2026, so dec(18) reads back from a table as
// "20261218".
xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

// Each test gets a company folder of its own holding the tables named in SetUp, so rows added by
// one test never reach the next. Tests close the tables they open before reading rows back with
// table_rows.
class FolioLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "ENC_FOL", "DET_FOL", "AGENCIAS", "TIPO_AGE", "TAB_RESE", "DET_RES2",
        "DET_IMP", "TIPO_IMP"});
    testsupport::use_demo_company(*folder_);
    // The library takes the user from the session, not from an argument: the "SUP" expected in
    // USUARIO of the status log and of the exempt charge comes from the value set here.
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
  }
  // The order matters: tables are closed while their folder still exists, the session globals are
  // reset so that company and user do not leak into the next test, and the folder object goes
  // last.
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }

  // The company record with its folio setting.
  TableRef company(const std::string& mon_fol) {
    // The setting is written before the table is opened, so the record handed back already carries
    // it. The DEMO row must exist in NEGOCIOS, and the caller closes the table returned.
    testsupport::set_rows_field("NEGOCIOS", "CODIGO", "DEMO", "MON_FOL", xb::Value(mon_fol));
    TableRef t = USE(nullptr, "NEGOCIOS", "NEGOCIOS");
    t->Seek(xb::Value(xb::padr("DEMO", 15)));
    return t;
  }
  // A table of the caller's own, made in BASES\ with the fields given.
  TableRef own_table(const std::string& name, const dbf::Structure& fields) {
    // The file must land in BASES, because the USE that follows finds it by its bare name. No
    // order is given, so rows are reached by position only.
    dbf::Workspace::create((folder_->path() / "BASES" / (name + ".DBF")).string(), fields);
    return USE(nullptr, name);
  }
  // Pairs with add_row, whose result is the record number to go to. Going by number avoids any
  // doubt when several rows share the same key.
  static TableRef at_record(const std::string& table, std::uint32_t recno) {
    TableRef t = USE(nullptr, table);
    t->GoTo(recno);
    return t;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

// "01" is the accounting currency and the fallback: the folio's "02" counts only when MON_FOL is
// "1", and even then a blank folio currency gives "01".
TEST_F(FolioLibraryTest, FolioCurrencyIsItsOwnOnlyWhenTheCompanyKeepsThemSoAndOneIsNamed) {
  struct Case {
    const char* name;
    const char* mon_fol;
    const char* folio_currency;
    const char* expected;
  } cases[] = {
      {"own currencies, folio in dollars", "1", "02", "02"},
      {"own currencies, blank folio currency", "1", "", "01"},
      {"accounting currency only", "0", "02", "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass adds one more folio numbered F1 and leaves the earlier ones in place, so the folio
    // is opened by the record number just returned.
    const std::uint32_t f = add_row("ENC_FOL", {{"NEGOCIO", xb::Value("DEMO")},
                                                {"NUMERO", xb::Value("F1")},
                                                {"MONEDA", xb::Value(c.folio_currency)}});
    TableRef negocios = company(c.mon_fol);
    TableRef folio = at_record("ENC_FOL", f);
    EXPECT_EQ(xb::alltrim(GET_MON_FOLIO(nullptr, folio, negocios)), c.expected);
    KILLTABLA(folio);
    // Closed within the pass, so the next call of company() rewrites MON_FOL with no handle of
    // this pass still open on NEGOCIOS.
    KILLTABLA(negocios);
  }
}

// The choice goes in steps: the company must keep folio currencies, then the agency's TIPO_MON
// decides: 0 accounting, 1 its type's currencies, 2 its own, anything else accounting. Kind 0 asks
// for the master currency; the other kinds tried, 1 and 5, ask for the extras.
TEST_F(FolioLibraryTest, AgencyCurrencyFollowsItsSettingAndItsType) {
  add_row("TIPO_AGE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("MAY")},
                       {"TIPO_MON", xb::Value(1)}, {"MON_MASTER", xb::Value("02")},
                       {"MON_EXTRA", xb::Value("03")}});
  // This type names "02" as its master currency but has TIPO_MON 0, so the expected "01" shows
  // that the type's setting wins over the currency it names.
  add_row("TIPO_AGE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("LOC")},
                       {"TIPO_MON", xb::Value(0)}, {"MON_MASTER", xb::Value("02")}});
  struct Case {
    const char* name;
    const char* mon_fol;
    int tipo_mon;
    const char* type;
    int kind;
    const char* expected;
  } cases[] = {
      {"company without own folio currencies", "0", 2, "MAY", 0, "01"},
      {"agency in the accounting currency", "1", 0, "MAY", 0, "01"},
      {"by type, master", "1", 1, "MAY", 0, "02"},
      {"by type, extras", "1", 1, "MAY", 5, "03"},
      {"by a type in the accounting currency", "1", 1, "LOC", 0, "01"},
      {"by a missing type", "1", 1, "XXX", 0, "01"},
      {"own, master", "1", 2, "MAY", 0, "04"},
      {"own, extras", "1", 2, "MAY", 1, "05"},
      {"unknown setting", "1", 7, "MAY", 0, "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Currencies 04 and 05 differ from the type's 02 and 03 and from the accounting 01, so each
    // expected value tells which source was used.
    const std::uint32_t a = add_row(
        "AGENCIAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("AG")},
                     {"TIPO", xb::Value(c.type)}, {"TIPO_MON", xb::Value(c.tipo_mon)},
                     {"MON_MASTER", xb::Value("04")}, {"MON_EXTRA", xb::Value("05")}});
    TableRef negocios = company(c.mon_fol);
    TableRef agency = at_record("AGENCIAS", a);
    // Taken after both tables of this pass are open, so a different number afterwards can only
    // come from an area the call itself left in use.
    const int open_before = data::workspace().next_free_area();
    EXPECT_EQ(xb::alltrim(GET_AGENCIA_MONEDA(nullptr, agency, negocios, c.kind)), c.expected);
    EXPECT_EQ(data::workspace().next_free_area(), open_before) << "the type table is closed again";
    KILLTABLA(agency);
    KILLTABLA(negocios);
  }
}

TEST_F(FolioLibraryTest, RoomStatusLogRowCarriesTheChangeAndWhoMadeIt) {
  TableRef log = own_table("ROOMLOG", {{"NEGOCIO", 'C', 15}, {"CODIGO", 'C', 15},
                                       {"ESTADO_ANT", 'C', 4}, {"ESTADO_ACT", 'C', 4},
                                       {"FECHA", 'D', 8}, {"FECHA_REG", 'D', 8},
                                       {"HORA", 'C', 8}, {"USUARIO", 'C', 10},
                                       {"INFO_USER", 'C', 60}, {"MOD_ORIGEN", 'C', 10},
                                       {"NOTAS1", 'C', 40}, {"NOTAS2", 'C', 40}});
  // Opened after the log so that another area is the current one. ADD_ROM3 has to write to the log
  // and still leave this area selected.
  TableRef other = USE(nullptr, "TIPO_IMP");
  const int selected = data::workspace().current_area();
  // SUC is the state before and LIM the state after. The second note is not passed and is expected
  // blank.
  ADD_ROM3(nullptr, log, dec(18), xb::Value("SUC"), xb::Value("LIM"), "101", "DEMO", "HSK",
           "limpiada");
  EXPECT_EQ(data::workspace().current_area(), selected);
  KILLTABLA(log);
  const std::vector<Row> rows =
      table_rows("ROOMLOG", {"NEGOCIO", "CODIGO", "ESTADO_ANT", "ESTADO_ACT", "FECHA", "USUARIO",
                             "MOD_ORIGEN", "NOTAS1", "NOTAS2", "FECHA_REG", "HORA", "INFO_USER"});
  ASSERT_EQ(rows.size(), 1u);
  // Only the first nine columns have fixed values. The last three depend on the clock and the
  // station, so they are checked on their own below: today's date, an eight-character time and a "
  // / " inside INFO_USER.
  EXPECT_EQ(Row(rows[0].begin(), rows[0].begin() + 9),
            (Row{"DEMO", "101", "SUC", "LIM", "20261218", "SUP", "HSK", "limpiada", ""}));
  EXPECT_EQ(rows[0][9], xb::dtos(XDATE()));
  EXPECT_EQ(rows[0][10].size(), 8u);
  EXPECT_NE(rows[0][11].find(" / "), std::string::npos);
  KILLTABLA(other);
}

// A stay from the 10th to the 13th marks the nights of the 10th, 11th and 12th; the departure day
// stays free for the next guest.
TEST_F(FolioLibraryTest, PreAssignmentTouchesTheNightsBeforeDepartureOnly) {
  // The days run past both ends of the stay and cover a second room, so a mark set too early, too
  // late or on the wrong room shows up in the list.
  for (int day = 8; day <= 14; ++day) {
    add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("101")},
                         {"FECHA", xb::Value(dec(day))}});
    add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("102")},
                         {"FECHA", xb::Value(dec(day))}});
  }
  TableRef days = USE(nullptr, "TAB_RESE", "TAB_RESE");
  AFECTAR_TAB_RESE(nullptr, days, "DEMO", "101", dec(10), dec(13), "R-77", xb::Value(1));
  // The caller's table must come back in the order it was opened with, or later seeks by that key
  // would go astray.
  EXPECT_EQ(data::workspace().table(days->Area)->order_name(), "TAB_RESE");
  KILLTABLA(days);
  std::vector<std::string> marked;
  for (const Row& r : table_rows("TAB_RESE", {"CODIGO", "FECHA", "PREASIGN", "PRE_RES"})) {
    if (r[2] == "1") marked.push_back(r[0] + " " + r[1] + " " + r[3]);
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"101 20261210 R-77", "101 20261211 R-77",
                                              "101 20261212 R-77"}));
}

TEST_F(FolioLibraryTest, ReservationPreAssignsTheRoomsOfItsItemsStillToArrive) {
  for (int day = 1; day <= 6; ++day) {
    for (const char* room : {"201", "202"}) {
      add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(room)},
                           {"FECHA", xb::Value(dec(day))}});
    }
  }
  // State 0 is an item still to arrive and state 1 one already checked in. Only the first kind may
  // mark days.
  const auto item = [](const char* line, const char* room, int state, int from, int to) {
    add_row("DET_RES2", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value("R-5")},
                         {"COD_HAB", xb::Value("DBL")}, {"CODIGO", xb::Value(line)},
                         {"ESTADO", xb::Value(state)}, {"COD_ROOMS", xb::Value(room)},
                         {"F_INICIO", xb::Value(dec(from))}, {"F_FINAL", xb::Value(dec(to))}});
  };
  // From the 2nd to the 4th gives two marked nights, the 2nd and the 3rd.
  item("0001", "201", 0, 2, 4);
  item("0002", "202", 1, 1, 6);  // checked in: left as it is
  TableRef days = USE(nullptr, "TAB_RESE", "TAB_RESE");
  TableRef items = USE(nullptr, "DET_RES2", "DET_RS23");
  RESERVA_TAB_RESE(nullptr, days, items, "DEMO", "R-5", xb::Value(1), "R-5");
  KILLTABLA(items);
  KILLTABLA(days);
  std::vector<std::string> marked;
  for (const Row& r : table_rows("TAB_RESE", {"CODIGO", "FECHA", "PREASIGN", "PRE_RES"})) {
    if (r[2] == "1") marked.push_back(r[0] + " " + r[1] + " " + r[3]);
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"201 20261202 R-5", "201 20261203 R-5"}));
}

// Each exemption is one bit: EXENTO_n adds 2 to the power n-1, so slots 1, 3 and 10 give 1 + 4 +
// 512 = 517, and DESCOMPONER_IMPUESTO turns the number back into ten slots.
TEST_F(FolioLibraryTest, ExemptionSetAndItsDecomposition) {
  const std::uint32_t f = add_row("ENC_FOL", {{"NEGOCIO", xb::Value("DEMO")},
                                              {"EXENTO_1", xb::Value(1)},
                                              {"EXENTO_3", xb::Value(1)},
                                              {"EXENTO_10", xb::Value(1)}});
  TableRef folio = at_record("ENC_FOL", f);
  EXPECT_EQ(CONSTRUIR_IMPUESTO(nullptr, folio), 1 + 4 + 512);
  KILLTABLA(folio);
  // 1023 fills all ten slots. 1024 is the bit after the last slot and is dropped, so 1025 leaves
  // only slot 1 set.
  struct Case {
    long long set;
    hotel::TaxSlots slots;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {5, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {517, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {1023, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {1024, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1025, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(DESCOMPONER_IMPUESTO(c.set), c.slots);
  }
}

// IV stands in slot 2 without exemption and in slot 5 with it; the answer is false because slot 2
// comes first. A tax found in no slot is not exempt either.
TEST_F(FolioLibraryTest, FirstSlotHoldingTheTaxDecidesTheExemption) {
  const std::uint32_t f = add_row(
      "ENC_FOL", {{"NEGOCIO", xb::Value("DEMO")}, {"IMP_2", xb::Value("IV")},
                  {"EXENTO_2", xb::Value(0)}, {"IMP_5", xb::Value("IV")},
                  {"EXENTO_5", xb::Value(1)}, {"IMP_7", xb::Value("SE")},
                  {"EXENTO_7", xb::Value(1)}});
  TableRef folio = at_record("ENC_FOL", f);
  EXPECT_FALSE(ES_IMP_EXENTO("IV", folio));
  EXPECT_TRUE(ES_IMP_EXENTO("SE", folio));
  EXPECT_FALSE(ES_IMP_EXENTO("XX", folio));
  KILLTABLA(folio);
}

// The line takes the number the folio holds, 0099, and the folio moves on to 0100, keeping four
// digits with leading zeros.
TEST_F(FolioLibraryTest, ExemptChargeTakesTheFolioLineNumberAndAdvancesIt) {
  const std::uint32_t f = add_row("ENC_FOL", {{"NEGOCIO", xb::Value("DEMO")},
                                              {"NUMERO", xb::Value("F-9")},
                                              {"CONSECUT", xb::Value("0099")}});
  const std::uint32_t other = add_row("DET_FOL", {{"NEGOCIO", xb::Value("DEMO")}, {"NUMERO", xb::Value("F-8")}});
  TableRef folio = at_record("ENC_FOL", f);
  TableRef lines = USE(nullptr, "DET_FOL");
  // The line table is parked on the F-8 row, so the check after the call can tell that appending
  // the new line did not move the caller's position.
  lines->GoTo(other);
  ADD_EXENTO(nullptr, 100, folio, lines, "HAB", "HOS", "G1", 13, 100, dec(19), "101", "01", "01",
             "RK", xb::Value(1), "D-1", "exento");
  EXPECT_EQ(lines->RecNo(), other) << "the line table is put back";
  EXPECT_EQ(data::field_text(folio, "CONSECUT"), "0100");
  KILLTABLA(lines);
  KILLTABLA(folio);
  // The lines of this test's folios (the demo's folio has lines of its own).
  std::vector<Row> rows;
  for (const Row& r : table_rows(
           "DET_FOL", {"NUMERO", "CONSECUT", "FECHA_O", "CIERRE_DIA", "ROOM", "COD_TRANS", "COD_TRAN",
                       "MONEDA", "CAJA", "GRUPO", "COD_RACK", "EXENTO", "IMPONIBLE", "VALOR_IMP",
                       "PAQUETE", "MONTO_BASE", "USUARIO", "DOCUMEN", "COMENTA"}))
    if (r[0] == "F-8" || r[0] == "F-9") rows.push_back(r);
  ASSERT_EQ(rows.size(), 2u);
  // The F-8 row was added before the charge, so the new line is the second one. The single date
  // passed, the 19th, fills both FECHA_O and CIERRE_DIA.
  EXPECT_EQ(rows[1], (Row{"F-9", "0099", "20261219", "20261219", "101", "HAB", "HOS", "01", "01",
                          "G1", "RK", "1", "100", "13", "1", "100", "SUP", "D-1", "exento"}));
}

// 9999 is the highest number four digits can hold. The refusal must leave no trace: no line added,
// the number unchanged and the folio record unlocked.
TEST_F(FolioLibraryTest, ExemptChargeOnAFolioAtItsLastLineNumberWritesNothing) {
  const std::uint32_t f = add_row("ENC_FOL", {{"NEGOCIO", xb::Value("DEMO")},
                                              {"NUMERO", xb::Value("F-9")},
                                              {"CONSECUT", xb::Value("9999")}});
  TableRef folio = at_record("ENC_FOL", f);
  TableRef lines = USE(nullptr, "DET_FOL");
  EXPECT_THROW(ADD_EXENTO(nullptr, 100, folio, lines, "HAB", "HOS", "G1", 13, 100, dec(19), "101",
                          "01"),
               hotel::FolioLinesExhausted);
  EXPECT_EQ(data::field_text(folio, "CONSECUT"), "9999");
  // Asked while the folio is still open, so that closing the table cannot be what released the
  // record.
  EXPECT_FALSE(folio->table().is_locked(f)) << "the folio's lock goes with the refusal";
  KILLTABLA(lines);
  KILLTABLA(folio);
  for (const Row& r : table_rows("DET_FOL", {"NUMERO"})) EXPECT_NE(r[0], "F-9");
}

// HAB applies IV and SE, so 13 + 10 = 23. Each other row would change the sum if wrongly counted:
// TU would make it 26, the IV of RES 36.
TEST_F(FolioLibraryTest, TaxTotalSumsTheAppliedTaxesThatExist) {
  const auto tax = [](const char* trans, const char* code, int check) {
    add_row("DET_IMP", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_TRANS", xb::Value(trans)},
                        {"COD_IMP", xb::Value(code)}, {"CHECK1", xb::Value(check)}});
  };
  tax("HAB", "IV", 1);
  tax("HAB", "SE", 1);
  tax("HAB", "TU", 0);  // does not apply
  tax("HAB", "ZZ", 1);  // no such tax type
  tax("RES", "IV", 1);  // another transaction
  // The first element spells out std::pair so that the list's type can be deduced; the plain
  // braces after it convert to that type. ZZ gets no rate on purpose.
  for (const auto& [code, rate] : {std::pair{"IV", 13.0}, {"SE", 10.0}, {"TU", 3.0}}) {
    add_row("TIPO_IMP", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(code)},
                         {"MONTO", xb::Value(rate)}});
  }
  TableRef lines = USE(nullptr, "DET_IMP", "DET_IMP2");
  TableRef types = USE(nullptr, "TIPO_IMP", "TIPO_IMP");
  EXPECT_DOUBLE_EQ(TOT_IMP(nullptr, xb::Value(), lines, types, "DEMO", "HAB"), 23.0);
  EXPECT_DOUBLE_EQ(TOT_IMP(nullptr, xb::Value(), lines, types, "DEMO", "XXX"), 0.0);
  KILLTABLA(types);
  KILLTABLA(lines);
}

// Criteria are joined by "and", and a switched-off one is not looked at, so with every switch off
// any guest is frequent. Limits are inclusive: 10 nights meet a limit of 10, 9 do not.
TEST_F(FolioLibraryTest, FrequentGuestMeetsEverySwitchedOnCriterion) {
  TableRef stats = own_table("HUESTAT", {{"NOCHES", 'N', 6}, {"RESERVAS", 'N', 6},
                                         {"F_EXTRA_M", 'N', 16, 2}, {"F_MASTER_M", 'N', 16, 2}});
  TableRef settings = own_table(
      "HOTSET", {{"NOC_FREC", 'N', 1}, {"M_NOC_FREC", 'N', 6}, {"RESER_FREC", 'N', 1},
                 {"M_RES_FREC", 'N', 6}, {"EXTRA_FREC", 'N', 1}, {"M_EXT_FREC", 'N', 16, 2},
                 {"MAST_FREC", 'N', 1}, {"M_MAS_FREC", 'N', 16, 2}});
  stats->Append();
  settings->Append();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> guest, rules;
    bool frequent;
  } cases[] = {
      {"every switch off", {{"NOCHES", 0}}, {}, true},
      {"nights reached", {{"NOCHES", 10}}, {{"NOC_FREC", 1}, {"M_NOC_FREC", 10}}, true},
      {"nights short", {{"NOCHES", 9}}, {{"NOC_FREC", 1}, {"M_NOC_FREC", 10}}, false},
      {"nights reached, extras short",
       {{"NOCHES", 12}, {"F_EXTRA_M", 99.99}},
       {{"NOC_FREC", 1}, {"M_NOC_FREC", 10}, {"EXTRA_FREC", 1}, {"M_EXT_FREC", 100}},
       false},
      {"all four reached",
       {{"NOCHES", 1}, {"RESERVAS", 2}, {"F_EXTRA_M", 3}, {"F_MASTER_M", 4}},
       {{"NOC_FREC", 1}, {"M_NOC_FREC", 1}, {"RESER_FREC", 1}, {"M_RES_FREC", 2},
        {"EXTRA_FREC", 1}, {"M_EXT_FREC", 3}, {"MAST_FREC", 1}, {"M_MAS_FREC", 4}},
       true},
      {"master folios short, its switch off",
       {{"F_MASTER_M", 0}},
       {{"MAST_FREC", 0}, {"M_MAS_FREC", 4}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables hold one record that all cases reuse. Zeroing every field first, counted from 1,
    // lets a case list only what it needs and keeps the switches of the case before from staying
    // on.
    for (int i = 1; i <= stats->FCount(); ++i) stats->FieldPut(i, xb::Value(0));
    for (int i = 1; i <= settings->FCount(); ++i) settings->FieldPut(i, xb::Value(0));
    for (const auto& [f, v] : c.guest) stats->FieldPut(f, xb::Value(v));
    for (const auto& [f, v] : c.rules) settings->FieldPut(f, xb::Value(v));
    EXPECT_EQ(ES_C_FRECUENTE(nullptr, stats, xb::Value(), settings), c.frequent);
  }
  KILLTABLA(settings);
  KILLTABLA(stats);
}

// The guest row belongs to OTRO but the history row must say DEMO: the company comes from the
// argument, while the other fields come from the guest.
TEST_F(FolioLibraryTest, GuestHistoryRowCopiesTheGuestForTheCompanyGiven) {
  dbf::Structure guest_fields = {{"NEGOCIO", 'C', 15}};
  for (const char* f : {"NOMBRE", "APELLIDO1", "APELLIDO2", "TELEFONO1", "TELEFONO2", "PAIS",
                        "ESTADO_GEO", "CIUDAD", "APARTADO", "REFERENCIA", "CEDULA", "EMAIL",
                        "PROFESION", "NAC_MES", "NAC_ANHO", "CLAS_HUE", "AEROLINEA", "AFILIADO",
                        "VIAJERO_F"}) {
    guest_fields.push_back({f, 'C', 30});
  }
  // The history table has every guest field plus the date, time and full name of the update.
  // NOMBRE_C is 61 wide: two 30-character names and the space between them.
  dbf::Structure history_fields = guest_fields;
  history_fields.push_back({"F_ACTUALIZ", 'D', 8});
  history_fields.push_back({"H_ACTUALIZ", 'C', 8});
  history_fields.push_back({"NOMBRE_C", 'C', 61});
  TableRef guest = own_table("HUESPED", guest_fields);
  TableRef history = own_table("H_HUESP", history_fields);
  guest->Append();
  guest->FieldPut("NEGOCIO", xb::Value("OTRO"));
  guest->FieldPut("NOMBRE", xb::Value("Ana  "));
  guest->FieldPut("APELLIDO1", xb::Value("Mora"));
  guest->FieldPut("CEDULA", xb::Value("1-234"));
  guest->FieldPut("VIAJERO_F", xb::Value("VF-9"));
  ADD_NEW_H_HUES("DEMO", history, guest);
  KILLTABLA(history);
  KILLTABLA(guest);
  const std::vector<Row> rows = table_rows(
      "H_HUESP", {"NEGOCIO", "NOMBRE", "APELLIDO1", "CEDULA", "VIAJERO_F", "NOMBRE_C", "F_ACTUALIZ"});
  ASSERT_EQ(rows.size(), 1u);
  // The full name is surname first, "Mora Ana": the blank second surname adds no extra space, and
  // the padding of the name fields is trimmed.
  EXPECT_EQ(rows[0], (Row{"DEMO", "Ana", "Mora", "1-234", "VF-9", "Mora Ana", xb::dtos(XDATE())}));
}

}  // namespace
