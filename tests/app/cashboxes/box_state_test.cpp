// The cash-box state on the shared tables: opening, closing and the login's binding per kind,
// the station settings, the stored passwords, and two stations opening one box.

#include "app/cashboxes/box_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/data/cash_box.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/table_rows.h"

namespace {

using cashbox_test::kCashierPassword;
using cashbox_test::kCompany;
using cashboxes::BoxKind;

class BoxStateTest : public cashbox_test::CashBoxTest {};

// One kind of box with what differs between the kinds after binding and after closing; the test's
// steps are the same for the four.
struct KindCase {
  const char* name;
  BoxKind kind;
  const char* box;
  // The number that XH_CAJAS.kind must hold once the login is bound to a box of this kind.
  int session_kind;
  bool stamp;  // the session table keeps the closing stamp
};
// Casino tables are missing here because they need a shift and a number series; they have their
// own test further down.
constexpr KindCase kKinds[] = {
    {"sales point", BoxKind::SalesPoint, "01", 1, false},
    {"front desk", BoxKind::FrontDesk, "02", 2, true},
    {"reservations", BoxKind::Reservations, "03", 3, true},
    {"casino", BoxKind::Casino, "M001", 4, true},
};

// Takes a box of each kind through the whole cycle: open, refused second opening, bind, close,
// refused second closing, open again. The closing also unbinds the login, so the next kind starts
// clean.
TEST_F(BoxStateTest, EachKindOpensOnceClosesAndUnbinds) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    add_box(c.kind, c.box, "Caja de prueba");
    const cashboxes::Opening o = opening_of(c.kind, c.box);
    ASSERT_TRUE(cashboxes::open_box(o));
    EXPECT_EQ(state_of(c.kind, c.box), "A");
    ASSERT_EQ(sessions(c.kind, c.box).size(), 1u);
    EXPECT_EQ(sessions(c.kind, c.box)[0].cashier, "C1");
    EXPECT_TRUE(sessions(c.kind, c.box)[0].fecha_fin.empty());
    // Nonzero while the box has an open session; the same call gives 0 after the closing below.
    EXPECT_NE(cashboxes::open_session(c.kind, kCompany, c.box), 0u);

    // A second opening is refused and writes no second session.
    EXPECT_FALSE(cashboxes::open_box(o));
    EXPECT_EQ(last_message().text, cashboxes::kAlreadyOpen);
    EXPECT_EQ(last_message().title, "ERROR");
    EXPECT_EQ(sessions(c.kind, c.box).size(), 1u);

    // Binding the login is a separate step after the opening and takes the same Opening; false
    // says that this is not a reopening.
    cashboxes::bind_login(o, "Caja de prueba", false);
    EXPECT_EQ(XH_CAJAS.kind, c.session_kind);
    EXPECT_EQ(GET_CAJA_ABIERTA(), c.box);
    // The sales point is the one kind of the four that keeps the cashier's code in this field.
    EXPECT_EQ(XH_CAJAS.cashier_id, c.kind == BoxKind::SalesPoint ? "C1" : "");
    EXPECT_TRUE(cashboxes::bound_to(c.kind, c.box));

    ASSERT_TRUE(cashboxes::close_box(c.kind, kCompany, c.box));
    EXPECT_EQ(state_of(c.kind, c.box), "C");
    ASSERT_EQ(sessions(c.kind, c.box).size(), 1u);
    EXPECT_EQ(sessions(c.kind, c.box)[0].fecha_fin, XDATE());
    // The session of a sales point gets its closing date but no user, since its table keeps no
    // stamp.
    EXPECT_EQ(sessions(c.kind, c.box)[0].ctrl_usr, c.stamp ? "SUP" : "");
    EXPECT_EQ(cashboxes::open_session(c.kind, kCompany, c.box), 0u);
    EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
    // The whole binding goes back to its default value, not just the box code, so nothing of the
    // closed box remains with the login.
    EXPECT_EQ(XH_CAJAS, OpenCashBox{});

    // Closed already: nothing to close.
    EXPECT_FALSE(cashboxes::close_box(c.kind, kCompany, c.box));
    // And it opens again with a new session.
    ASSERT_TRUE(cashboxes::open_box(o));
    // The closed session stays as history beside the new one, and just one of the two is open.
    EXPECT_EQ(sessions(c.kind, c.box).size(), 2u);
    EXPECT_EQ(open_rows(c.kind, c.box), 1u);
  }
}

TEST_F(BoxStateTest, ReopeningKeepsTheCashierApartForReservationsAndCasino) {
  struct Case {
    BoxKind kind;
    const char* box;
    const char* cashier_code;  // XH_CAJAS.cashier_code after a reopening
  } const cases[] = {{BoxKind::SalesPoint, "01", ""},
                     {BoxKind::FrontDesk, "02", ""},
                     {BoxKind::Reservations, "03", "C1"},
                     {BoxKind::Casino, "M001", "C1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Cleared in each round, so that a field which the binding leaves alone shows as empty and not
    // with the value of the round before.
    XH_CAJAS = OpenCashBox{};
    // True marks a reopening. The test opens no box: what is checked is filled from the Opening
    // and the given name.
    cashboxes::bind_login(opening_of(c.kind, c.box), "Caja", true);
    EXPECT_EQ(XH_CAJAS.cashier_code, c.cashier_code);
    EXPECT_EQ(XH_CAJAS.cashier_name, "Ana Cajera");
    EXPECT_EQ(XH_CAJAS.open, 1);
  }
}

// Two boxes are open and the login is bound to one. Closing the other, or a box of another kind
// with the same code, must leave that binding as it is.
TEST_F(BoxStateTest, ClosingAnotherStationsBoxKeepsThisLoginsBinding) {
  add_box(BoxKind::FrontDesk, "01", "Recepción");
  add_box(BoxKind::FrontDesk, "02", "Lobby");
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::FrontDesk, "01")));
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::FrontDesk, "02")));
  cashboxes::bind_login(opening_of(BoxKind::FrontDesk, "01"), "Recepción", false);
  // A copy of the whole binding, so the comparisons below also notice a change in a field other
  // than the box code.
  const OpenCashBox bound = XH_CAJAS;
  ASSERT_TRUE(cashboxes::close_box(BoxKind::FrontDesk, kCompany, "02"));
  EXPECT_EQ(XH_CAJAS, bound);
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A");
  // A box of another kind with the same code is another box.
  add_box(BoxKind::Reservations, "01", "Reservas");
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::Reservations, "01")));
  // The code "01" equals that of the bound box and the kind alone differs, so a closing that
  // compared codes only would unbind the login here.
  ASSERT_TRUE(cashboxes::close_box(BoxKind::Reservations, kCompany, "01"));
  EXPECT_EQ(XH_CAJAS, bound);
}

// A setting in the company's table decides whether stations are checked at all. If it asks, the
// station's ini file must hold 1 for the box; a missing entry and 0 both refuse.
TEST_F(BoxStateTest, StationSettingsDecideWhoMayOperateABox) {
  struct Case {
    const char* name;
    BoxKind kind;
    const char* table;
    const char* field;
    // The value written to the setting field: 1 demands an entry in the station's file, 0 lets the
    // station through without one.
    double asked;
    const char* ini;  // the station's value, nullptr none
    bool allowed;
  };
  const Case cases[] = {
      {"sales point, not asked", BoxKind::SalesPoint, "F_VENTAS", "AUT_CAJA", 0, nullptr, true},
      {"sales point, asked, no entry", BoxKind::SalesPoint, "F_VENTAS", "AUT_CAJA", 1, nullptr, false},
      {"sales point, asked, entry 0", BoxKind::SalesPoint, "F_VENTAS", "AUT_CAJA", 1, "0", false},
      {"sales point, asked, entry 1", BoxKind::SalesPoint, "F_VENTAS", "AUT_CAJA", 1, "1", true},
      {"front desk, asked, no entry", BoxKind::FrontDesk, "F_HOTEL3", "CHECK_CAJA", 1, nullptr, false},
      {"front desk, asked, entry 1", BoxKind::FrontDesk, "F_HOTEL3", "CHECK_CAJA", 1, "1", true},
      {"reservations, asked, no entry", BoxKind::Reservations, "F_RESER", "CHECK_CAJA", 1, nullptr, false},
      {"reservations, asked, entry 1", BoxKind::Reservations, "F_RESER", "CHECK_CAJA", 1, "1", true},
      {"casino: never asked", BoxKind::Casino, "F_CASINO", "NEGOCIO", 1, nullptr, true},
  };
  // Indexed by the number of the BoxKind, so the order must follow that enumeration. The last
  // place is not read, because the casino case has no ini value.
  const char* sections[] = {"AUT_VCAJA", "HDEF_CAJA", "AUT_RCAJA", ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings of the case before must go, or a row that asks for the check would still apply. The
    // tables are shared, so each record is locked before it is deleted and the locks are released
    // after the loop.
    for (const char* t : {"F_VENTAS", "F_HOTEL3", "F_RESER"}) {
      data::ScopedTable rows(USE(nullptr, t));
      for (rows->table().go_top(); !rows->table().eof(); rows->table().skip(1)) {
        ASSERT_TRUE(rows->table().rlock());
        rows->table().delete_record();
      }
      rows->table().unlock_all();
    }
    if (c.kind != BoxKind::Casino) add_setting(c.table, c.field, c.asked);
    // Removes entries written by an earlier case; the cases without an entry depend on it. A file
    // that does not exist is no error here.
    std::filesystem::remove(ini_);
    if (c.ini) {
      ASSERT_TRUE(WritePrivateProfileStringA(sections[int(c.kind)], cashboxes::station_key(kCompany, "01").c_str(),
                                             c.ini, ini_.c_str()));
    }
    EXPECT_EQ(cashboxes::station_allowed(c.kind, kCompany, "01", ini_), c.allowed);
  }
  EXPECT_STREQ(cashboxes::station_refusal(BoxKind::SalesPoint), "Esta Caja no está autorizado para Uso en esta Estación");
  EXPECT_STREQ(cashboxes::station_refusal(BoxKind::FrontDesk), "Esta estación no tiene autorizado la operación de esta caja");
}

// Sets up three cashiers to separate the ways a password can fail: C1 is stored normally, C2 has
// an empty password, and C3 has its password stored in plain form.
TEST_F(BoxStateTest, PasswordsCompareInTheStoredScrambledForm) {
  add_cashier("C1", "Ana Cajera", true);
  add_cashier("C2", "Sin Clave", false, "");
  // Written straight into the table instead of through add_cashier, so CLAVE holds the plain text.
  // Typing exactly that text must fail, which shows that the comparison is made in the scrambled
  // form.
  testsupport::add_row("DIGITA", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("C3")},
                                  {"NOMBRE", xb::Value("En Claro")}, {"CLAVE", xb::Value(kCashierPassword)}});
  add_box(BoxKind::FrontDesk, "01", "Recepción");
  struct Case {
    const char* cashier;
    const char* typed;
    bool ok;
  } const cases[] = {
      {"C1", kCashierPassword, true}, {"C1", "caja77", false}, {"C1", "", false},      {"C1", "CAJA7", false},
      {"C2", "", false},              {"C3", kCashierPassword, false},                  {"XX", kCashierPassword, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cashier) + " " + c.typed);
    // An empty entry is refused even for C2, whose password is empty, and an unknown cashier is
    // refused although the password typed is that of another.
    EXPECT_EQ(cashboxes::cashier_password_ok(kCompany, c.cashier, c.typed), c.ok);
  }
  EXPECT_TRUE(cashboxes::box_password_ok(BoxKind::FrontDesk, kCompany, "01", cashbox_test::kBoxPassword));
  EXPECT_FALSE(cashboxes::box_password_ok(BoxKind::FrontDesk, kCompany, "01", kCashierPassword));
  // The password is right but there is no box "09", and a missing box is refused.
  EXPECT_FALSE(cashboxes::box_password_ok(BoxKind::FrontDesk, kCompany, "09", cashbox_test::kBoxPassword));
  // Casino boxes have no password of their own.
  EXPECT_TRUE(cashboxes::box_password_ok(BoxKind::Casino, kCompany, "M001", ""));
  // The closing list keeps the cashiers allowed to close.
  ASSERT_EQ(cashboxes::cashiers(kCompany, true).size(), 1u);
  EXPECT_EQ(cashboxes::cashiers(kCompany, true)[0].name, "Ana Cajera");
  EXPECT_EQ(cashboxes::cashiers(kCompany, false).size(), 3u);
}

// Another workstation's opening of a box of company DEMO.
std::unique_ptr<testsupport::ChildProcess> other_station(const testsupport::DemoCompany& folder, BoxKind kind,
                                                         const std::string& box, const std::string& cashier,
                                                         const std::string& go = "") {
  // The helper program takes its arguments by position: the command, the data folder, the kind as
  // a number, the box and the cashier.
  std::vector<std::string> args{"open", folder.path().string(), std::to_string(int(kind)), box, cashier};
  // The path of the signal file comes last and is left out when no common start is wanted.
  if (!go.empty()) args.push_back(go);
  return std::make_unique<testsupport::ChildProcess>(testsupport::program_beside("cash_box_helper"), args);
}

TEST_F(BoxStateTest, OpeningAfterAnotherStationOpenedTheBoxIsRefused) {
  add_box(BoxKind::SalesPoint, "01", "Restaurante");
  // This station's list shows the box closed; then the other station opens it.
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "01"), "C");
  auto other = other_station(*folder_, BoxKind::SalesPoint, "01", "C9");
  // Waiting for the other process to end with 0 makes sure that its opening is complete before
  // this station tries.
  ASSERT_EQ(other->wait(), 0) << other->output();
  // The state read above is out of date by now, so the refusal depends on the opening looking at
  // the shared table again.
  EXPECT_FALSE(cashboxes::open_box(opening_of(BoxKind::SalesPoint, "01")));
  EXPECT_EQ(message_texts(), std::vector<std::string>{cashboxes::kAlreadyOpen});
  ASSERT_EQ(sessions(BoxKind::SalesPoint, "01").size(), 1u);
  EXPECT_EQ(sessions(BoxKind::SalesPoint, "01")[0].cashier, "C9");
}

// Two real processes compete for one box. Which of them wins is left open; what is fixed is that
// one opens it, the other is refused, and a single session is written.
TEST_F(BoxStateTest, TwoStationsOpeningOneBoxAtOnceOneSucceeds) {
  add_box(BoxKind::FrontDesk, "01", "Recepción");
  const std::string go = folder_->str() + "GO.SIG";
  auto first = other_station(*folder_, BoxKind::FrontDesk, "01", "C1", go);
  auto second = other_station(*folder_, BoxKind::FrontDesk, "01", "C2", go);
  // The temporary stream creates the empty file and closes it at once. Both processes have been
  // started by then, so they are released together and their openings can overlap.
  std::ofstream{go};
  const int a = first->wait(), b = second->wait();
  // The helper ends with 0 for an opened box and with 3 for a refused one. Two zeros would mean
  // that both stations opened it.
  EXPECT_TRUE((a == 0 && b == 3) || (a == 3 && b == 0)) << a << " " << b << "\n" << first->output() << second->output();
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A");
  EXPECT_EQ(sessions(BoxKind::FrontDesk, "01").size(), 1u);
  EXPECT_EQ(open_rows(BoxKind::FrontDesk, "01"), 1u);
}

TEST_F(BoxStateTest, CasinoBindingIsCheckedAgainstTheCasinosBoxes) {
  struct Toolbar : xb::Object {
    std::string class_name() const override { return "TOOLBAR"; }
  };
  // A bare object stands in XTBARSELF while the test runs; the variable is global, so it is
  // emptied again at the end.
  XTBARSELF = std::make_shared<Toolbar>();
  // The record number of the box, kept to go straight to its row when the other station's closing
  // is imitated.
  const std::uint32_t casino = add_box(BoxKind::Casino, "M1", "Casino");
  // A closed reservation box of the same code is another box.
  add_box(BoxKind::Reservations, "M1", "Reservas", "C");
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::Casino, "M1")));
  cashboxes::bind_login(opening_of(BoxKind::Casino, "M1"), "Casino", false);
  // A closed reservation box has the same code, so this would be false if the state were looked up
  // among the boxes of the wrong kind.
  EXPECT_TRUE(CAJA_ABIERTA());
  // Another station closes it.
  {
    data::ScopedTable boxes(USE(nullptr, "ENC_CCAJ"));
    boxes->GoTo(casino);
    const data::RecordLock lock(boxes);
    // The state is written directly to the table instead of through close_box, which would unbind
    // this login itself. This way the login still believes that the box is open.
    boxes->FieldPut("ESTADO", xb::Value("C"));
  }
  // The check reads the table again, finds the box closed and also drops the outdated binding, as
  // the next line shows.
  EXPECT_FALSE(CAJA_ABIERTA());
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  XTBARSELF.reset();
}

// Opening a casino table needs a shift and a cashier and takes a number from the series named in
// F_CASINO. The test follows that number through refused and successful openings.
TEST_F(BoxStateTest, CasinoTableSessionsAreNumberedFromTheCasinosSeries) {
  // NUMERO is the last number given, so the first session gets 42, filled with zeros to the six
  // digits of INDENT: 000042.
  testsupport::add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("CIE1")},
                                    {"DESCRIP", xb::Value("Cierres de mesas")}, {"INDENT", xb::Value(6)},
                                    {"NUMERO", xb::Value(41)}, {"NUMERO2", xb::Value(999999)}});
  testsupport::add_row("F_CASINO", {{"NEGOCIO", xb::Value(kCompany)}, {"SERIAL_CIE", xb::Value("CIE1")}});
  for (const char* code : {"T1", "T2"})
    testsupport::add_row("MES_CAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)},
                                     {"DESCRIP", xb::Value(std::string("Mesa ") + code)}, {"ESTADO", xb::Value("C")}});
  auto opening = [](const char* table, const char* shift, const char* cashier) {
    cashboxes::Opening o;
    o.kind = BoxKind::CasinoTable;
    o.company = kCompany;
    o.box = table;
    o.shift = shift;
    o.cashier.code = cashier;
    return o;
  };
  // No shift is refused before the cashier is looked at; then no cashier.
  EXPECT_FALSE(cashboxes::open_box(opening("T1", "", "")));
  EXPECT_FALSE(cashboxes::open_box(opening("T1", "D", "")));
  // The first attempt lacks both shift and cashier and reports the shift, which fixes the order of
  // the two checks.
  EXPECT_EQ(message_texts(), (std::vector<std::string>{cashboxes::kNoShift, cashboxes::kNoCashierChosen}));
  EXPECT_EQ(last_message().title, "ERROR");
  EXPECT_EQ(state_of(BoxKind::CasinoTable, "T1"), "C");

  // Two openings of different tables take consecutive numbers; a table open already takes none.
  ASSERT_TRUE(cashboxes::open_box(opening("T1", "D", "C1")));
  // Refused because T1 is open. It must not use up a number: the opening of T2 that follows gets
  // 000043 and not 000044.
  EXPECT_FALSE(cashboxes::open_box(opening("T1", "N", "C2")));
  EXPECT_EQ(last_message().text, cashboxes::kAlreadyOpen);
  ASSERT_TRUE(cashboxes::open_box(opening("T2", "N", "C2")));
  data::workspace().close_all();
  EXPECT_EQ(testsupport::table_rows("DET_MCAJ", {"CAJA", "AGENTE", "JORNADA", "CONSECUT", "LIMITE", "H_LIMITE",
                                                 "MONTO_INI"}),
            (std::vector<testsupport::Row>{{"T1", "C1", "D", "000042", "20900101", "24:60:60", "0"},
                                           {"T2", "C2", "N", "000043", "20900101", "24:60:60", "0"}}));
  EXPECT_EQ(state_of(BoxKind::CasinoTable, "T2"), "A");
  // The login stays unbound; closing completes the session with its stamp.
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  ASSERT_TRUE(cashboxes::close_box(BoxKind::CasinoTable, kCompany, "T1"));
  EXPECT_EQ(state_of(BoxKind::CasinoTable, "T1"), "C");
  const auto rows = sessions(BoxKind::CasinoTable, "T1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].fecha_fin.empty());
  EXPECT_EQ(rows[0].ctrl_usr, "SUP");
  // Closing T1 completes the session of that table alone; the one of T2 is still open.
  EXPECT_EQ(open_rows(BoxKind::CasinoTable, "T2"), 1u);
}

}  // namespace
