// The cash-box windows as windows: the grid of boxes with their state, the opening, reopening
// and closing through their password dialogs, the refusals, the casino's amounts and shifts,
// a picture of each kind, and the windows opened from the toolbar under other module codes.

#include "app/cashboxes/cash_box_windows.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include "core/data/cash_box.h"
#include "core/ui/grid/row_text.h"
#include "core/winbridge/handles.h"
#include "tests/app/cashboxes/box_count_fixture.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::kBoxPassword;
using cashbox_test::kCashierPassword;
using cashbox_test::kCompany;
using cashboxes::BoxKind;
using cashboxes::CashBoxWindow;

// What a password dialog gets: the cashier's entry (-1 none chosen), the passwords, the shift
// entry and the amounts of the casino.
struct Typed {
  // An index into the dialog's cashier list. The default 0 is Ana Cajera both in the opening
  // dialogs, which list C1 and C2, and in the closing ones, which list only C1, so an untouched
  // Typed{} logs in a valid cashier.
  int cashier = 0;
  std::string cashier_password = kCashierPassword;
  std::string box_password = kBoxPassword;
  // Used only by dialogs that have a shift list; -1 clears the choice, as it does for the cashier.
  int shift = 0;
  // Entry i goes into the edit kFirstAmount + i. Fill it only for the casino's opening; left
  // empty, no amount edit is touched.
  std::vector<std::string> amounts;
};

// Drives real cash-box windows over the demo folder. Each test adds its boxes, opens a window,
// selects a row and calls the window's action directly. An action that shows a modal dialog has to
// run inside through_dialog, which fills and ends the dialog; called bare, it would block the
// test.
class CashBoxWindowsTest : public cashbox_test::CashBoxTest {
 protected:
  // With the posting's tables: the sales point's closing posts its invoices.
  std::vector<std::string> tables() const override {
    // And the count's: a box closed by its count opens its count window.
    std::vector<std::string> t = cashbox_test::box_count_tables();
    // Names already taken from the count's list are skipped, so a table needed by both the count
    // and the posting is named once.
    for (const std::string& name : cashbox_test::sales_posting_tables())
      if (std::find(t.begin(), t.end(), name) == t.end()) t.push_back(name);
    return t;
  }
  void SetUp() override {
    // The base SetUp deletes every row of DIGITA, JOR_CIE and F_CASINO, so the rows below can only
    // be added after it.
    CashBoxTest::SetUp();
    // C1 carries the closing right (CIERRE 1) and C2 does not. The opening dialogs list both, the
    // closing ones only C1, and the tests below count on that difference.
    add_cashier("C1", "Ana Cajera", true);
    add_cashier("C2", "Beto Auxiliar", false);
    testsupport::add_row("JOR_CIE", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("D")},
                                     {"DESCRIP", xb::Value("Jornada de Día")}});
    testsupport::add_row("F_CASINO", {{"NEGOCIO", xb::Value(kCompany)}, {"MONEDA_1", xb::Value("01")},
                                      {"MONEDA_2", xb::Value("02")}});
  }
  // Opens the window of the kind and lets its pending messages run before handing it back. The
  // result can be null, so callers assert on it before use.
  CashBoxWindow* open(BoxKind kind) {
    CashBoxWindow* w = nullptr;
    switch (kind) {
      case BoxKind::SalesPoint: w = cashboxes::open_V_CAJAS(kCompany, ini_); break;
      case BoxKind::FrontDesk: w = cashboxes::open_HCAJAS2(kCompany, ini_); break;
      case BoxKind::Reservations: w = cashboxes::open_RCAJAS2(kCompany, ini_); break;
      case BoxKind::Casino: w = cashboxes::open_MCAJAS3(kCompany, ini_); break;
      case BoxKind::CasinoTable: w = cashboxes::open_MCAJAS2(kCompany); break;
    }
    // EXPECT and not ASSERT, since googletest's ASSERT macros can only leave a function that
    // returns void.
    EXPECT_NE(w, nullptr);
    drain();
    return w;
  }
  // The grid's rows as it shows them.
  static std::vector<std::vector<std::string>> shown(CashBoxWindow& w) {
    return cashbox_test::grid_rows(w.grid().hWnd());
  }
  static HWND dialog(const char* caption) {
    // #32770 is the Windows class of standard dialogs. FindWindowA looks through the whole
    // desktop, so the thread check keeps out a dialog with the same caption from another test
    // process, and the visibility check one that is not shown yet. Null makes the script look
    // again later.
    HWND h = FindWindowA("#32770", caption);
    if (!h || !IsWindowVisible(h) || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return nullptr;
    return h;
  }
  // Runs `action`, which shows the dialog `caption`; `each` fills it for every "Aceptar" (the
  // dialog stays open after a refusal) up to `tries` times, then it is cancelled. What the
  // dialog showed at the first look: its cashiers and whether one was preselected.
  struct Seen {
    bool shown = false;
    std::vector<std::string> cashiers;
    // CB_GETCURSEL gives -1 when nothing is selected, the same value as this default, so check
    // `shown` as well.
    int preselected = -1;
    // The shifts and the amount labels stay empty for a dialog that has no shift list.
    std::vector<std::string> shifts;
    std::vector<std::string> labels;
    std::string title;
  };
  // The script runs from the dialog's own message loop: false asks for another look, true ends it.
  // With tries = 1 and a refused entry, the first look types and sends OK, and the second finds
  // sent == tries and cancels. With tries = 0 the first look cancels without typing anything.
  Seen through_dialog(const char* caption, const std::function<void()>& action, const Typed& typed, int tries = 1,
                      const std::function<void(HWND)>& before_ok = {}) {
    Seen seen;
    int sent = 0;
    testsupport::ModalScript script([&] {
      HWND h = dialog(caption);
      if (!h) return false;
      // Recorded once, before anything is typed, so the preselection is the dialog's own and not
      // the one set further down.
      if (!seen.shown) {
        seen.shown = true;
        seen.title = wb::window_text(h);
        HWND combo = GetDlgItem(h, CashBoxWindow::kCashiers);
        for (int i = 0; i < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
          char s[128] = {};
          SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
          seen.cashiers.push_back(s);
        }
        seen.preselected = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
        // The shift list also tells the casino's dialogs from the others, so the four labels with
        // consecutive ids are read only where it exists.
        if (HWND shifts = GetDlgItem(h, CashBoxWindow::kShifts)) {
          for (int i = 0; i < int(SendMessageA(shifts, CB_GETCOUNT, 0, 0)); ++i) {
            char s[128] = {};
            SendMessageA(shifts, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
            seen.shifts.push_back(s);
          }
          for (int i = 0; i < 4; ++i)
            seen.labels.push_back(wb::window_text(GetDlgItem(h, CashBoxWindow::kFirstAmountLabel + i)));
        }
      }
      // Reached only while the dialog is still open after its last allowed try. Without this
      // cancel the modal loop would never end and action() would not return.
      if (sent == tries) {
        SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      // CB_SETCURSEL with -1 clears the selection, which is how a case enters no cashier at all.
      SendDlgItemMessageA(h, CashBoxWindow::kCashiers, CB_SETCURSEL, WPARAM(typed.cashier), 0);
      // Both edits are emptied on every try, so text left from a refused entry cannot mix with the
      // new one. A dialog with a single password edit skips the missing one.
      for (int id : {CashBoxWindow::kPassword1, CashBoxWindow::kPassword2})
        if (HWND e = GetDlgItem(h, id)) SetWindowTextA(e, "");
      // The two passwords swap edits between kinds. A stale flag would type the cashier's password
      // into the box's edit and turn a good entry into a refused one, so call cashier_in_503 for
      // the kind before the dialog opens.
      const int cashier_id = caption_takes_cashier_in_503_ ? CashBoxWindow::kPassword2 : CashBoxWindow::kPassword1;
      const int box_id = cashier_id == CashBoxWindow::kPassword2 ? CashBoxWindow::kPassword1 : CashBoxWindow::kPassword2;
      if (HWND e = GetDlgItem(h, cashier_id)) testsupport::type_into(e, typed.cashier_password);
      if (HWND e = GetDlgItem(h, box_id)) testsupport::type_into(e, typed.box_password);
      if (HWND shifts = GetDlgItem(h, CashBoxWindow::kShifts))
        SendMessageA(shifts, CB_SETCURSEL, WPARAM(typed.shift), 0);
      for (std::size_t i = 0; i < typed.amounts.size(); ++i)
        testsupport::type_into(GetDlgItem(h, CashBoxWindow::kFirstAmount + int(i)), typed.amounts[i]);
      // Called on every try, with the fields filled and before OK, the moment at which the dialog
      // pictures are taken.
      if (before_ok) before_ok(h);
      // Counted before the send, because SendMessage returns only after the dialog has handled OK,
      // and that handling may already show a message or close it.
      ++sent;
      SendMessageA(h, WM_COMMAND, IDOK, 0);
      // An accepted entry destroys the dialog and ends the script here. A refused one leaves it
      // open, and the next look retries or cancels.
      return !IsWindow(h);
    });
    // Blocks until the dialog has closed. The script writes to `seen` and `sent` by reference, so
    // both are complete when this returns.
    action();
    return seen;
  }
  // Which edit of the dialogs takes the cashier's password: 503 for the sales point's and the
  // front desk's, 502 for the others.
  void cashier_in_503(BoxKind kind) {
    caption_takes_cashier_in_503_ = kind == BoxKind::SalesPoint || kind == BoxKind::FrontDesk;
  }
  // Moves the cursor of the window's own rows, and the window's actions work on the row under it.
  // The record number comes from the add_box or add_row call that made the box.
  static void select(CashBoxWindow& w, std::uint32_t recno) { w.rows().go_to(recno); }
  static std::string text_of(CashBoxWindow& w, int id) { return wb::window_text(GetDlgItem(w.hwnd, id)); }


  // Keeps its value until the next cashier_in_503 call, so a test that goes through several kinds
  // has to set it in each pass.
  bool caption_takes_cashier_in_503_ = true;
};

// One kind of window: the name for the trace, the code of its first box and the name its pictures
// are saved under.
struct WindowCase {
  const char* name;
  BoxKind kind;
  const char* box;
  const char* picture;
};
// The code 01 can repeat because the kinds keep their boxes in separate header tables. CasinoTable
// is not listed here: its dialogs and its binding differ, and it has a test of its own.
const WindowCase kWindows[] = {
    {"sales point", BoxKind::SalesPoint, "01", "V_CAJAS"},
    {"front desk", BoxKind::FrontDesk, "01", "HCAJAS2"},
    {"reservations", BoxKind::Reservations, "01", "RCAJAS2"},
    {"casino", BoxKind::Casino, "M001", "MCAJAS3"},
};

TEST_F(CashBoxWindowsTest, EachWindowListsItsBoxesWithTheirState) {
  // A fixed frame size, so the pictures do not depend on the size the frame was created with.
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    add_box(c.kind, c.box, "Caja Principal", "C");
    add_box(c.kind, c.kind == BoxKind::Casino ? "M002" : "02", "Caja Segunda", "A");
    CashBoxWindow* w = open(c.kind);
    ASSERT_NE(w, nullptr);
    const std::string second = c.kind == BoxKind::Casino ? "M002" : "02";
    EXPECT_EQ(shown(*w), (std::vector<std::vector<std::string>>{{c.box, "Caja Principal", "Cerrada"},
                                                                 {second, "Caja Segunda", "Abierta"}}));
    // Box two is open in the table, yet the label says none: it shows the box bound to this login,
    // not the states in the grid.
    EXPECT_EQ(text_of(*w, CashBoxWindow::kOpenBox), "Ninguna...");
    // Compares two truth values: the front desk's window must have the count button and the other
    // three must not.
    EXPECT_EQ(GetDlgItem(w->hwnd, CashBoxWindow::kCount) != nullptr, c.kind == BoxKind::FrontDesk);
    if (c.kind == BoxKind::SalesPoint) {
      EXPECT_EQ(IsDlgButtonChecked(w->hwnd, CashBoxWindow::kPostInvoices), BST_CHECKED);
    }
    picture(w->hwnd, c.picture);
    // Destroyed before the next kind opens, so one pass's window cannot be mistaken for another's.
    DestroyWindow(w->hwnd);
    drain();
  }
}

TEST_F(CashBoxWindowsTest, OpeningThroughTheDialogBindsTheLoginAndClosesTheWindow) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    // The previous pass left this login bound to its box. Without the reset the binding checks
    // below could pass on old values.
    XH_CAJAS = OpenCashBox{};
    const std::uint32_t recno = add_box(c.kind, c.box, "Caja Principal");
    CashBoxWindow* w = open(c.kind);
    ASSERT_NE(w, nullptr);
    // The handle is copied now because the check after the closing must not go through w, which
    // may be gone with its window.
    HWND window = w->hwnd;
    select(*w, recno);
    cashier_in_503(c.kind);
    Typed typed;
    // Covers three forms of input: thousands separators, a plain number and an empty edit. They
    // are read back below as 1250, 30, 0 and 2000.5.
    if (c.kind == BoxKind::Casino) typed.amounts = {"1,250.00", "30", "", "2,000.50"};
    const Seen seen = through_dialog("Apertura de Caja", [&] { w->OPEN_CAJA(); }, typed, 1,
                                     [&](HWND h) { dialog_picture(h, std::string("apertura_") + c.picture); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.cashiers, (std::vector<std::string>{"Ana Cajera", "Beto Auxiliar"}));
    // The sales point's dialog preselects nobody; the others preselect only a single cashier.
    EXPECT_EQ(seen.preselected, -1);
    if (c.kind == BoxKind::Casino) {
      EXPECT_EQ(seen.labels, (std::vector<std::string>{"Fondo Caja ¢", "Fondo Caja $", "Monto Inicial ¢",
                                                      "Monto Inicial $"}));
    }
    // The recorded messages add up over the passes, so this also confirms that no earlier kind
    // showed one.
    EXPECT_EQ(message_texts(), std::vector<std::string>{});
    EXPECT_EQ(state_of(c.kind, c.box), "A");
    // An ASSERT, because the next line indexes the first session.
    ASSERT_EQ(sessions(c.kind, c.box).size(), 1u);
    EXPECT_EQ(sessions(c.kind, c.box)[0].cashier, "C1");
    EXPECT_EQ(XH_CAJAS.open, 1);
    EXPECT_EQ(XH_CAJAS.description, "Caja Principal");
    EXPECT_EQ(XH_CAJAS.cashier_name, "Ana Cajera");
    EXPECT_EQ(GET_CAJA_ABIERTA(), c.box);
    // The window need not be gone when OPEN_CAJA returns, so messages are pumped until it is.
    EXPECT_TRUE(pump_until([&] { return !IsWindow(window); })) << "the window closes after the opening";
    if (c.kind == BoxKind::Casino) {
      EXPECT_EQ(seen.shifts, std::vector<std::string>{"Jornada de Día"});
      data::ScopedTable s(USE(nullptr, "DET_CCAJ"));
      // The session's record number, taken from sessions(), leads straight to the row whose
      // amounts are checked.
      s->table().go_to(sessions(c.kind, c.box)[0].recno);
      EXPECT_EQ(s->table().get("FONDO_M1").number(), 1250);
      EXPECT_EQ(s->table().get("FONDO_M2").number(), 30);
      EXPECT_EQ(s->table().get("INICIO_M1").number(), 0);
      EXPECT_EQ(s->table().get("INICIO_M2").number(), 2000.5);
    }
  }
}

// Each refusal must show exactly its messages, leave the box closed without a session, leave the
// login unbound and keep the window open.
TEST_F(CashBoxWindowsTest, OpeningDialogRefusalsLeaveEverythingAsItWas) {
  struct Case {
    const char* name;
    BoxKind kind;
    Typed typed;
    int tries;
    std::vector<std::string> messages;
  };
  // Each variant spoils one entry and keeps the valid defaults for the rest, so the message can
  // only come from that entry.
  Typed no_cashier;
  no_cashier.cashier = -1;
  Typed wrong_cashier;
  wrong_cashier.cashier_password = "OTRA";
  Typed wrong_box;
  wrong_box.box_password = "OTRA";
  Typed no_shift;
  no_shift.shift = -1;
  const std::string kWrong = "Clave de Paso Errada";
  // In the case of three wrong passwords, tries = 5 is only an upper limit. The dialog closes
  // itself after the third refusal, so three messages are expected and not five. The other cases
  // send OK once and are then cancelled.
  const Case cases[] = {
      {"no cashier", BoxKind::FrontDesk, no_cashier, 1, {"Debe completar todos los datos básicos:\r\nDigitador"}},
      {"wrong cashier password", BoxKind::Reservations, wrong_cashier, 1, {kWrong}},
      {"wrong box password", BoxKind::SalesPoint, wrong_box, 1, {kWrong}},
      {"three wrong passwords close the dialog", BoxKind::FrontDesk, wrong_cashier, 5, {kWrong, kWrong, kWrong}},
      {"casino without a shift", BoxKind::Casino, no_shift, 1, {"Debe seleccionar una jornada válida"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string box = c.kind == BoxKind::Casino ? "M001" : "01";
    const std::uint32_t recno = add_box(c.kind, box, "Caja Principal");
    CashBoxWindow* w = open(c.kind);
    ASSERT_NE(w, nullptr);
    select(*w, recno);
    cashier_in_503(c.kind);
    // Messages of earlier cases stay in the list, so only those past this mark are compared.
    const std::size_t before = messages_.messages().size();
    ASSERT_TRUE(through_dialog("Apertura de Caja", [&] { w->OPEN_CAJA(); }, c.typed, c.tries).shown);
    const std::vector<std::string> texts = message_texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + std::ptrdiff_t(before), texts.end()), c.messages);
    EXPECT_EQ(state_of(c.kind, box), "C");
    EXPECT_TRUE(sessions(c.kind, box).empty());
    // Holds in every pass because no case gets as far as binding the login.
    EXPECT_EQ(XH_CAJAS, OpenCashBox{});
    EXPECT_TRUE(IsWindow(w->hwnd));
    DestroyWindow(w->hwnd);
    drain();
    // Each case on fresh boxes.
    data::ScopedTable rows(USE(nullptr, cashboxes::tables_of(c.kind).header));
    // The front desk comes up twice with box 01. Without this deletion its second pass would find
    // two rows with the same code. The deleted row stays in the file but is hidden by the
    // fixture's deleted setting.
    rows->table().go_to(recno);
    // The record is locked before it is deleted, and the assertion stops the test if the lock
    // cannot be had.
    ASSERT_TRUE(rows->table().rlock());
    rows->table().delete_record();
    rows->table().unlock_all();
  }
}

// Every action here runs without a dialog script, so a refusal that came too late, after a dialog
// had opened, would hang the test instead of failing it.
TEST_F(CashBoxWindowsTest, WindowRefusesBeforeTheDialog) {
  // With CHECK_CAJA on, a station may work a front-desk box only if its ini file has a key for it
  // in HDEF_CAJA. No key exists yet, so the first case is refused for the station and not for the
  // box's state.
  add_setting("F_HOTEL3", "CHECK_CAJA", 1);
  const std::uint32_t closed = add_box(BoxKind::FrontDesk, "01", "Recepción", "C");
  const std::uint32_t open_box = add_box(BoxKind::FrontDesk, "02", "Lobby", "A");
  CashBoxWindow* w = open(BoxKind::FrontDesk);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    std::uint32_t recno;
    void (CashBoxWindow::*action)();
    const char* message;
  } const cases[] = {
      {"this station may not open it", closed, &CashBoxWindow::OPEN_CAJA,
       "Esta estación no tiene autorizado la operación de esta caja"},
      {"reopening a closed box", closed, &CashBoxWindow::REOPEN_CAJA, nullptr},
      {"preliminary print of a closed box", closed, &CashBoxWindow::PRELIMINAR, "Esta Caja se encuentra cerrada."},
      {"count without an open box in this login", open_box, &CashBoxWindow::CONTEO, "Necesita primero abrir una caja"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = messages_.messages().size();
    select(*w, c.recno);
    (w->*c.action)();
    ASSERT_EQ(messages_.messages().size(), before + 1);
    if (c.message) {
      EXPECT_EQ(last_message().text, c.message);
    }
  }
  // Allowed at this station, a box that is open already is refused before any dialog.
  ASSERT_TRUE(WritePrivateProfileStringA("HDEF_CAJA", cashboxes::station_key(kCompany, "02").c_str(), "1", ini_.c_str()));
  // The window was opened before the key was written, so the permission has to be read when the
  // action runs. With the station check passed, the refusal now comes from state A.
  select(*w, open_box);
  w->OPEN_CAJA();
  EXPECT_EQ(last_message().text, "Actualmente, se encuentra abierta esta caja.");
  EXPECT_EQ(last_message().title, "ERROR");
  // Box 01 needs its own key too, or REOPEN_CAJA would stop at the station check and never reach
  // the closed state.
  ASSERT_TRUE(WritePrivateProfileStringA("HDEF_CAJA", cashboxes::station_key(kCompany, "01").c_str(), "1", ini_.c_str()));
  select(*w, closed);
  w->REOPEN_CAJA();
  EXPECT_EQ(last_message().text, "Actualmente, no se encuentra abierta esta caja.");
}

TEST_F(CashBoxWindowsTest, SalesPointPreliminaryPrintOpensTheOpenSessionsReport) {
  const std::uint32_t recno = add_box(BoxKind::SalesPoint, "01", "Caja Principal", "A");
  // A session without an end date, which together with the box's state A makes an open session for
  // the report to find.
  testsupport::add_row("DET_VCAJ", {{"NEGOCIO", xb::Value(kCompany)}, {"CAJA", xb::Value("01")},
                                    {"FECHA_INI", xb::Value(xb::today())}, {"HORA_INI", xb::Value("07:00:00")},
                                    {"AGENTE", xb::Value("C1")}});
  CashBoxWindow* w = open(BoxKind::SalesPoint);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w->hwnd, CashBoxWindow::kPreliminary)));
  select(*w, recno);
  // Box 01 is open in the table, but the print also needs a box bound to this login, so the first
  // call is refused and opens no report.
  XH_CAJAS = OpenCashBox{};
  w->PRELIMINAR();
  EXPECT_EQ(last_message().text, "No hay Caja Abierta...");
  EXPECT_EQ(cashbox_test::report_window(frame_.hwnd), nullptr);
  XH_CAJAS = OpenCashBox{"Caja Principal", "Ana Cajera", 1, "01", "C1", "", 1};
  w->PRELIMINAR();
  const HWND report = cashbox_test::report_window(frame_.hwnd);
  ASSERT_NE(report, nullptr);
  // The report's controls carry the session over: 500 the box, 503 the starting hour from
  // HORA_INI, 505 the ending hour.
  EXPECT_EQ(wb::window_text(GetDlgItem(report, 500)), "01");
  EXPECT_EQ(wb::window_text(GetDlgItem(report, 503)), "07:00:00");
  EXPECT_EQ(wb::window_text(GetDlgItem(report, 505)), "23:59:59") << "the session is still open";
  XH_CAJAS = OpenCashBox{};
  // The windows are closed first, and the button is then checked on a window opened after the
  // parameter was added.
  ui::close_kept_windows();
  // No preliminary print where the sales parameters say so.
  add_setting("F_VENTAS", "NO_PCIERRE", 1);
  w = open(BoxKind::SalesPoint);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w->hwnd, CashBoxWindow::kPreliminary)));
}

// Reopening attaches this login to a session that is already running. The session row keeps its
// first cashier C2, while the login takes C1, who typed the password.
TEST_F(CashBoxWindowsTest, ReopeningBindsTheLoginWithoutASecondSession) {
  const std::uint32_t recno = add_box(BoxKind::Reservations, "01", "Reservas");
  // Another station's opening, that station gone since.
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::Reservations, "01", "C2", "Beto Auxiliar")));
  CashBoxWindow* w = open(BoxKind::Reservations);
  ASSERT_NE(w, nullptr);
  select(*w, recno);
  cashier_in_503(BoxKind::Reservations);
  const Seen seen = through_dialog("Reabrir Caja", [&] { w->REOPEN_CAJA(); }, Typed{});
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(sessions(BoxKind::Reservations, "01").size(), 1u);
  EXPECT_EQ(sessions(BoxKind::Reservations, "01")[0].cashier, "C2") << "the session stays the first opening's";
  EXPECT_EQ(XH_CAJAS.cashier_code, "C1");
  EXPECT_EQ(GET_CAJA_ABIERTA(), "01");
  // 3 is the number the login's binding holds for the reservations kind.
  EXPECT_EQ(XH_CAJAS.kind, 3);
}

// Each box is opened and bound by C2, who may not close, so the closing needs the password of C1.
// A front-desk box with TIP_CIERRE 1 is not closed here: its count window opens and the session
// stays open.
TEST_F(CashBoxWindowsTest, ClosingAsksAnAuthorisingCashierThenCloses) {
  struct Case {
    const char* name;
    BoxKind kind;
    const char* box;
    int tip_cierre;
    bool closes;
  } const cases[] = {
      {"front desk", BoxKind::FrontDesk, "01", 0, true},
      {"front desk closed by its count", BoxKind::FrontDesk, "02", 1, false},
      {"reservations", BoxKind::Reservations, "01", 0, true},
      {"casino", BoxKind::Casino, "M001", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t recno = add_box(c.kind, c.box, "Caja Principal", "C", c.tip_cierre);
    const cashboxes::Opening o = opening_of(c.kind, c.box, "C2", "Beto Auxiliar");
    ASSERT_TRUE(cashboxes::open_box(o));
    cashboxes::bind_login(o, "Caja Principal", false);
    CashBoxWindow* w = open(c.kind);
    ASSERT_NE(w, nullptr);
    HWND window = w->hwnd;
    EXPECT_EQ(text_of(*w, CashBoxWindow::kOpenBox), "Caja Principal");
    select(*w, recno);
    cashier_in_503(c.kind);
    // The confirmation boxes of earlier cases are dropped, so the counts below are this closing's
    // alone.
    boxes_.clear();
    // Taken before the closing, so that the casino's report can be told from files printed
    // earlier.
    const auto printed_before = testsupport::printed_files();
    const Seen seen = through_dialog("Autorización de Cierre", [&] { w->CLOSE_CAJA(); }, Typed{});
    ASSERT_TRUE(seen.shown);
    // The casino's closing report prints at once.
    if (c.kind == BoxKind::Casino) {
      const auto pdf = testsupport::wait_for_printed(printed_before);
      ASSERT_FALSE(pdf.empty());
      EXPECT_NE(testsupport::pdf_text(pdf).find("FALTANTE/SOBRANTE"), std::string::npos);
    }
    // Only the cashier allowed to close, preselected as the only one.
    EXPECT_EQ(seen.cashiers, std::vector<std::string>{"Ana Cajera"});
    // With a single cashier in the list the dialog selects that one itself, unlike the opening,
    // where two are listed and none is selected.
    EXPECT_EQ(seen.preselected, 0);
    // A box closed by its count asks next whether to count it, and its count window opens.
    ASSERT_EQ(boxes_.size(), c.closes ? 1u : 2u);
    EXPECT_EQ(boxes_[0].text, cashboxes::kConfirmClose);
    if (!c.closes) {
      EXPECT_EQ(boxes_[1].text, cashboxes::kAskCount);
      EXPECT_NE(testsupport::find_shown_window("Arqueo y Cierre de Caja"), nullptr);
    }
    EXPECT_EQ(boxes_[0].title, "Advertencia");
    EXPECT_EQ(state_of(c.kind, c.box), c.closes ? "C" : "A");
    EXPECT_EQ(open_rows(c.kind, c.box), c.closes ? 0u : 1u);
    if (c.closes) {
      EXPECT_EQ(last_message().text, "Caja cerrada con Éxito");
      EXPECT_EQ(last_message().title, "Atención");
      // GET_CAJA_ABIERTA gives four question marks when no box is bound to the login.
      EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
      EXPECT_TRUE(pump_until([&] { return !IsWindow(window); }));
    } else {
      EXPECT_EQ(GET_CAJA_ABIERTA(), c.box);
      // The window did not close itself and the login is still bound, so both are cleared by hand
      // before the reservations case starts.
      DestroyWindow(window);
      drain();
      XH_CAJAS = OpenCashBox{};
    }
  }
}

// Closing depends on the binding: with no box bound it is refused, another box needs an
// authorising cashier, and the login's own box needs only the confirmation.
TEST_F(CashBoxWindowsTest, SalesPointClosesItsOwnBoxAndAsksForAnothers) {
  const std::uint32_t own = add_box(BoxKind::SalesPoint, "01", "Restaurante");
  const std::uint32_t other = add_box(BoxKind::SalesPoint, "02", "Bar");
  const cashboxes::Opening o = opening_of(BoxKind::SalesPoint, "01", "C2", "Beto Auxiliar");
  ASSERT_TRUE(cashboxes::open_box(o));
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::SalesPoint, "02", "C2", "Beto Auxiliar")));

  // No box bound to this login.
  CashBoxWindow* w = open(BoxKind::SalesPoint);
  ASSERT_NE(w, nullptr);
  select(*w, own);
  // Both boxes are open in the tables, but open_box alone does not bind this login, hence the
  // refusal.
  w->CLOSE_CAJA();
  EXPECT_EQ(last_message().text, "No hay Caja Abierta...");

  // Another box than the bound one: the authorisation comes first; cancelled, nothing closes.
  cashboxes::bind_login(o, "Restaurante", false);
  select(*w, other);
  cashier_in_503(BoxKind::SalesPoint);
  // With tries = 0 the dialog is cancelled at first sight and nothing is typed.
  ASSERT_TRUE(through_dialog("Autorización de Cierre", [&] { w->CLOSE_CAJA(); }, Typed{}, 0).shown);
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "02"), "A");
  // Authorised: it closes, and this login stays bound to its own box.
  boxes_.clear();
  ASSERT_TRUE(through_dialog("Autorización de Cierre", [&] { w->CLOSE_CAJA(); }, Typed{}).shown);
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "02"), "C");
  // Closing box 02 must not clear the binding, which still names box 01.
  EXPECT_EQ(GET_CAJA_ABIERTA(), "01");

  // The bound box closes after the confirmation alone, with the posting switch cleared.
  w = open(BoxKind::SalesPoint);
  ASSERT_NE(w, nullptr);
  CheckDlgButton(w->hwnd, CashBoxWindow::kPostInvoices, BST_UNCHECKED);
  select(*w, own);
  boxes_.clear();
  // The answer the next confirmation gets. CLOSE_CAJA runs twice on the same window: cancelled it
  // leaves state A, and with IDOK it closes the box.
  box_answer_ = IDCANCEL;
  w->CLOSE_CAJA();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "01"), "A") << "cancelled at the confirmation";
  box_answer_ = IDOK;
  // Called without a dialog script: if the login's own box asked for an authorising cashier, this
  // call would not return.
  w->CLOSE_CAJA();
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "01"), "C");
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  EXPECT_EQ(last_message().text, "Caja cerrada con Éxito");
}

TEST_F(CashBoxWindowsTest, DefaultBoxWithoutCashierDoesNotCloseHere) {
  const std::uint32_t recno = add_box(BoxKind::SalesPoint, "01", "Restaurante", "A");
  XH_CAJAS = OpenCashBox{"Caja x Defecto", "Cajero x Defecto", 1, "01", "", "", 0};
  CashBoxWindow* w = open(BoxKind::SalesPoint);
  ASSERT_NE(w, nullptr);
  // The bound box and the selected row are the same box 01, so the refusal concerns the cashier
  // and not the choice of box.
  select(*w, recno);
  w->CLOSE_CAJA();
  EXPECT_EQ(last_message().text, "No hay cajero...");
  EXPECT_EQ(state_of(BoxKind::SalesPoint, "01"), "A");
}

TEST_F(CashBoxWindowsTest, CasinoTablesOpenWithAShiftAndCloseWithoutBindingTheLogin) {
  // The number series for the sessions: the last number is 41 and the width 6, so the first
  // opening below gets 000042.
  testsupport::add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("CIE1")},
                                    {"DESCRIP", xb::Value("Cierres de mesas")}, {"INDENT", xb::Value(6)},
                                    {"NUMERO", xb::Value(41)}, {"NUMERO2", xb::Value(999999)}});
  // Ties the casino's parameter row, added in SetUp, to that series by its code.
  testsupport::put_setting("F_CASINO", kCompany, "SERIAL_CIE", xb::Value("CIE1"));
  std::uint32_t tables[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string code = "T" + std::to_string(i + 1);
    tables[i] = testsupport::add_row("MES_CAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)},
                                                 {"DESCRIP", xb::Value("Mesa " + code)}, {"ESTADO", xb::Value("C")}});
  }
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  CashBoxWindow* w = open(BoxKind::CasinoTable);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(shown(*w), (std::vector<std::vector<std::string>>{{"T1", "Mesa T1", "Cerrada"}, {"T2", "Mesa T2", "Cerrada"}}));
  EXPECT_EQ(text_of(*w, CashBoxWindow::kOpenBox), "Ninguna...");
  picture(w->hwnd, "MCAJAS2");
  cashier_in_503(BoxKind::CasinoTable);

  // The opening's refusals, the shift first: the dialog stays open, nothing is written.
  struct Refusal {
    const char* name;
    int shift, cashier;
    const char* password;
    const char* message;
  } const refusals[] = {
      {"no shift, no cashier", -1, -1, kCashierPassword, "Debe seleccionar una jornada válida"},
      {"no cashier", 0, -1, kCashierPassword, "Debe completar todos los datos básicos:\r\nDigitador"},
      {"a wrong password", 0, 0, "OTRA", "Clave de Paso Errada"},
  };
  // One window and one selected row serve all three refusals, since a cancelled dialog leaves both
  // as they were.
  select(*w, tables[0]);
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Typed typed;
    typed.shift = r.shift;
    typed.cashier = r.cashier;
    typed.cashier_password = r.password;
    const std::size_t before = messages_.messages().size();
    const Seen seen = through_dialog("Apertura de Mesa", [&] { w->OPEN_CAJA(); }, typed);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.shifts, std::vector<std::string>{"Jornada de Día"});
    ASSERT_EQ(messages_.messages().size(), before + 1);
    EXPECT_EQ(last_message().text, r.message);
    EXPECT_EQ(last_message().title, "ERROR");
    EXPECT_EQ(state_of(BoxKind::CasinoTable, "T1"), "C");
  }

  // Opened: the session with its shift and number; the login stays unbound; the window closes.
  HWND window = w->hwnd;
  ASSERT_TRUE(through_dialog("Apertura de Mesa", [&] { w->OPEN_CAJA(); }, Typed{}, 1,
                             [](HWND h) { dialog_picture(h, "ABRE_RMESA"); })
                  .shown);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(window); }));
  EXPECT_EQ(state_of(BoxKind::CasinoTable, "T1"), "A");
  // The program's tables are closed first, so the rows are read back from newly opened ones.
  data::workspace().close_all();
  EXPECT_EQ(testsupport::table_rows("DET_MCAJ", {"CAJA", "AGENTE", "JORNADA", "CONSECUT"}),
            (std::vector<testsupport::Row>{{"T1", "C1", "D", "000042"}}));
  // Unlike the other kinds, opening a casino table leaves the login without a bound box.
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");

  // Reopened: the same dialog, nothing written; a closed table is refused first.
  w = open(BoxKind::CasinoTable);
  ASSERT_NE(w, nullptr);
  select(*w, tables[1]);
  // T2 was never opened, so reopening and the preliminary print are refused before any dialog, and
  // no script is needed.
  w->REOPEN_CAJA();
  EXPECT_EQ(last_message().text, "Actualmente, no se encuentra abierta esta caja.");
  w->PRELIMINAR();
  EXPECT_EQ(last_message().text, "Esta Caja se encuentra cerrada.");
  select(*w, tables[0]);
  const Seen reopened = through_dialog("Reabrir Caja", [&] { w->REOPEN_CAJA(); }, Typed{});
  ASSERT_TRUE(reopened.shown);
  EXPECT_EQ(reopened.preselected, -1);
  // Still the one session from the opening: the reopening went through the password dialog but
  // added no row.
  EXPECT_EQ(testsupport::table_rows("DET_MCAJ", {"CAJA"}).size(), 1u);

  // Closed with an authorising cashier, after the confirmation.
  w = open(BoxKind::CasinoTable);
  ASSERT_NE(w, nullptr);
  // The handle of the new window; the old one belonged to the window that closed after the
  // opening.
  window = w->hwnd;
  select(*w, tables[0]);
  boxes_.clear();
  const Seen closing = through_dialog("Autorización de Cierre", [&] { w->CLOSE_CAJA(); }, Typed{});
  ASSERT_TRUE(closing.shown);
  EXPECT_EQ(closing.cashiers, std::vector<std::string>{"Ana Cajera"});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, cashboxes::kConfirmClose);
  EXPECT_EQ(last_message().text, "Caja cerrada con Éxito");
  EXPECT_TRUE(pump_until([&] { return !IsWindow(window); }));
  EXPECT_EQ(state_of(BoxKind::CasinoTable, "T1"), "C");
  EXPECT_EQ(open_rows(BoxKind::CasinoTable, "T1"), 0u);
}

// The windows opened by the toolbar's cash-box button of a frame under another module code.
class CashBoxWindowsToolbarTest : public shelltest::FrameTest {
 public:
  // Set in the constructor because googletest runs it before SetUp, so the list is in place when
  // the base fixture starts.
  CashBoxWindowsToolbarTest() { more_tables = cashbox_test::cash_box_tables(); }
};

TEST_F(CashBoxWindowsTest, SalesPointClosingPostsItsInvoicesWhenBothSwitchesSaySo) {
  struct Case {
    const char* box;
    bool post_switch;
    int no_linea;
    const char* posted;  // NO_PROCESA of the box's invoices afterwards
  };
  // Invoices are posted only when the window's switch is checked and NO_LINEA is 1. Box 01 has
  // both, so its NO_PROCESA goes from 1 to 0; box 02 lacks the switch and box 03 has NO_LINEA 0,
  // so theirs stay 1.
  const Case cases[] = {{"01", true, 1, "0"}, {"02", false, 1, "1"}, {"03", true, 0, "1"}};
  // Ledger and inventory off: the posted marks alone show that the posting ran.
  testsupport::add_row("F_VENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CONTA", xb::Value(0)},
                                    {"GENERA_INV", xb::Value(0)}});
  // Adds an invoice still waiting to be posted, with NO_PROCESA 1.
  auto invoice = [](const std::string& number, const std::string& box) {
    testsupport::add_row("DOCUMENT", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value(number)},
                                      {"FECHA", xb::Value(xb::make_date(2026, 12, 2))}, {"CAJA", xb::Value(box)},
                                      {"CONCEPTO", xb::Value("01")}, {"NO_PROCESA", xb::Value(1)},
                                      {"TIPO_DOC", xb::Value("1")}});
  };
  invoice("F900", "99");  // another box's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const std::string box = c.box;
    // Changed before the window opens, on the single F_VENTAS row that all passes share.
    testsupport::set_rows_field("F_VENTAS", "NEGOCIO", kCompany, "NO_LINEA", xb::Value(c.no_linea));
    // Two invoices for the box, so a posting that stopped after the first would be noticed.
    invoice("A" + box, box);
    invoice("B" + box, box);
    const std::uint32_t own = add_box(BoxKind::SalesPoint, box, "Restaurante " + box);
    const cashboxes::Opening o = opening_of(BoxKind::SalesPoint, box, "C2", "Beto Auxiliar");
    ASSERT_TRUE(cashboxes::open_box(o));
    cashboxes::bind_login(o, "Restaurante " + box, false);
    CashBoxWindow* w = open(BoxKind::SalesPoint);
    ASSERT_NE(w, nullptr);
    // The switch starts checked in a new window, so only the case without it has to touch it.
    if (!c.post_switch) CheckDlgButton(w->hwnd, CashBoxWindow::kPostInvoices, BST_UNCHECKED);
    select(*w, own);
    w->CLOSE_CAJA();
    EXPECT_EQ(state_of(BoxKind::SalesPoint, box), "C");
    EXPECT_EQ(last_message().text, "Caja cerrada con Éxito");
    // Boxes of earlier passes are passed over. The invoice of box 99 is checked every time, since
    // no closing may post another box's invoices.
    for (const auto& row : testsupport::table_rows("DOCUMENT", {"DOCUMENTO", "CAJA", "NO_PROCESA"})) {
      SCOPED_TRACE(row[0]);
      if (row[1] == box) EXPECT_EQ(row[2], c.posted);
      if (row[1] == "99") EXPECT_EQ(row[2], "1");
    }
  }
}

TEST_F(CashBoxWindowsToolbarTest, TheButtonOpensTheWindowOfTheModulesKind) {
  // The scopes are held until the test ends, so the openers are still registered when the button
  // is clicked.
  std::vector<std::unique_ptr<shell::OpenerScope>> openers;
  for (auto& [name, open] : cashboxes::cash_box_openers())
    openers.push_back(std::make_unique<shell::OpenerScope>(name, open));
  struct Case {
    const char* code;
    const char* caption;
  } const cases[] = {{"HOTEL", "Apertura/Cierre de Cajas de Recepción"},
                     {"VENTAS", "Apertura/Cierre de Cajas de Punto de Venta"},
                     {"DEPO", "Apertura/Cierre de Cajas de Reservaciones"},
                     {"CASINO", "Apertura/Cierre de Cajas de Casino"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Logs in again for each module code, so the toolbar is fetched afterwards from the frame then
    // in place.
    log_in("AUXILIAR", [&](shelltest::TestFrame& f) { f.module_code = c.code; });
    shell::MToolBar& bar = *frame_->Toolbar;
    HWND button = GetDlgItem(bar.hwnd, shell::MToolBar::kCashBoxButton);
    // The same notification a real click sends to the toolbar: the button's id with BN_CLICKED and
    // the button's handle.
    SendMessageA(bar.hwnd, WM_COMMAND, MAKEWPARAM(shell::MToolBar::kCashBoxButton, BN_CLICKED), LPARAM(button));
    // A child of the frame's MDI client (the frame of these tests is not shown).
    EXPECT_TRUE(testsupport::pump_until(
        [&] { return FindWindowExA(frame_->hMDIClient, nullptr, nullptr, c.caption) != nullptr; },
        std::chrono::seconds(5)))
        << boxes.size() << (boxes.empty() ? "" : " " + boxes.back().text);
    // Closed before the next login, so each pass starts without the previous module's window.
    ui::close_kept_windows();
  }
}

}  // namespace
