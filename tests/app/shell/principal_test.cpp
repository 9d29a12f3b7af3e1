/*
 * Drives the main frame and its login through real windows and checks what they leave in the
 * tables, the shared globals and the message queue. A modal dialog blocks its caller, so a
 * ModalScript is set up first and works the dialog from inside its loop, after which the results
 * are compared. Message boxes are collected in boxes and answered with answer. Most frame tests
 * start with log_in, and those that run a table of cases and need a clean state call new_frame for
 * each one, because a session row, a posted message or a global would otherwise carry over.
 */
#include "app/shell/menu_bar.h"
#include "app/shell/principal.h"
#include "app/shell/password_change.h"

#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ModalScript;
using shelltest::ShellTest;
using shelltest::TestFrame;

// Control ids of the login dialog; they must agree with its template, since the scripts reach the
// controls by number.
enum Control { kCompany = 601, kName = 500, kPassword = 501 };

class PrincipalTest : public ShellTest {
 public:
  void SetUp() override {
    // A fatal failure in the base set-up returns here, so no frame is built on a company that is
    // not there.
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    frame_ = std::make_unique<TestFrame>();
    frame_->ini_file = ini_;
  }
  // The frame's end posts the quit message, which would end the next test's modal dialog.
  void close_frame() {
    frame_.reset();
    MSG m;
    // WM_QUIT belongs to the thread and not to a window, so the filter passes a null window. The
    // loop empties the queue of it even if more than one was posted.
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // A fresh demo company and a frame not yet logged in (for each case of a table).
  void new_frame() {
    close_frame();
    // The old frame is closed before the tables are rebuilt, and the new one is created
    // afterwards, so neither frame lives across the change.
    rebuild();
    frame_ = std::make_unique<TestFrame>();
    frame_->ini_file = ini_;
  }
  void TearDown() override {
    // The frame goes first, while the base fixture is still up. The globals are cleared next
    // because a login leaves the frame's window handle in KORVANEL_APP, and that handle is dead
    // once the frame is gone.
    close_frame();
    XAPPHANDLE = nullptr;
    KORVANEL_APP = nullptr;
    ShellTest::TearDown();
  }
  // Logs in through the real dialog: name and password typed, "&Ok" from the password field.
  bool log_in(const std::string& name, const std::string& password) {
    // The script returns false until the dialog exists and is then called again; true means its
    // work is done. It has to be in place before Init, which does not return while the dialog is
    // open.
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      SetDlgItemTextA(dlg, kName, name.c_str());
      SetDlgItemTextA(dlg, kPassword, password.c_str());
      // With the focus still in the name field, IDOK would only move to the password and the
      // dialog would stay open.
      SetFocus(GetDlgItem(dlg, kPassword));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    return frame_->Init();
  }
  // The table is opened anew at each call, so the count shows what the frame has written by then.
  // Rows are only appended in these tests, which makes the last record number the row count.
  std::uint32_t session_rows() {
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    return log->LastRec();
  }
  // A filled date is returned as "date" and an empty one as "", so a test can ask whether it was
  // written without depending on the day it runs. Other fields keep their padding blanks, as in
  // "CHK   ".
  std::string session_field(std::uint32_t recno, const char* field) {
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    log->GoTo(recno);
    const xb::Value v = log->FieldGet(field);
    return v.is_date() ? (v.date().empty() ? "" : "date") : data::field_text(log, field);
  }
  std::unique_ptr<TestFrame> frame_;
};

TEST_F(PrincipalTest, LoginDialogListsCompaniesWithTheLastOnePreselected) {
  // ALFA is listed before DEMO, which puts DEMO at index 1. A preselected DEMO can then be told
  // apart from the fallback to index 0.
  add_row("NEGOCIOS", {{"CODIGO", xb::Value("ALFA")}, {"DESCRIP", xb::Value("Alfa Servicios")}});
  struct Case {
    const char* name;
    const char* last;  // LAST_NEG in the INI, none when null
    int selected;
  };
  const Case cases[] = {
      {"the last company", "DEMO", 1},
      {"no last company: the first", nullptr, 0},
      {"an unknown last company: the first", "OTRA", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null value deletes the key, so the second case does not inherit the "DEMO" written by the
    // first.
    WritePrivateProfileStringA("LAST_NEG", "LAST_NEG", c.last, ini_.c_str());
    std::vector<std::string> items;
    // Starts at -1, which is no valid index, so a script that never reached the dialog cannot pass
    // for a selection of the first company.
    int selected = -1;
    shell::UserLogin login;
    login.ini_file = ini_;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      const int n = int(SendDlgItemMessageA(dlg, kCompany, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char text[128] = {};
        SendDlgItemMessageA(dlg, kCompany, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        items.push_back(text);
      }
      selected = int(SendDlgItemMessageA(dlg, kCompany, CB_GETCURSEL, 0, 0));
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_FALSE(login.Login());
    // The order is not that of the descriptions: "Playa S.A." stands after "S.A.".
    EXPECT_EQ(items, (std::vector<std::string>{"Alfa Servicios", "Hotel Demostración S.A.",
                                               "Hotel Demostración Playa S.A."}));
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(PrincipalTest, EnterInTheNameFieldMovesToThePassword) {
  HWND focus = nullptr, password = nullptr;
  shell::UserLogin login;
  login.ini_file = ini_;
  ModalScript script([&] {
    HWND dlg = shelltest::find_login_dialog();
    if (!dlg) return false;
    // IDOK is what Enter sends, and the dialog decides by the focused control what it means. Both
    // handles are taken while the dialog is open; afterwards only their values are compared.
    SetFocus(GetDlgItem(dlg, kName));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    focus = GetFocus();
    password = GetDlgItem(dlg, kPassword);
    // Enter left the dialog open, so it still has to be cancelled for Login to return.
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(login.Login());
  EXPECT_EQ(focus, password);
  // No message appears because the empty name and password were not yet checked.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrincipalTest, CancelledLoginEndsWithoutSessionRow) {
  ModalScript script([&] {
    HWND dlg = shelltest::find_login_dialog();
    if (!dlg) return false;
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  // A cancelled login makes Init fail and ends the frame with code 0. Nothing is written to the
  // log, and XREC_E_S stays 0, which stands for no session row.
  EXPECT_FALSE(frame_->Init());
  EXPECT_EQ(frame_->ends, std::vector<int>{0});
  EXPECT_EQ(session_rows(), 0u);
  EXPECT_FALSE(XREC_E_S);
}

TEST_F(PrincipalTest, LoginOpensTheFrameWithItsSessionRow) {
  ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
  EXPECT_TRUE(frame_->ends.empty());
  char title[128] = {};
  GetWindowTextA(frame_->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Entida/Cheques Korvanel");
  char cls[64] = {};
  GetClassNameA(frame_->hwnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "KORVANEL32");
  EXPECT_EQ(KORVANEL_APP, frame_->hwnd);

  ASSERT_TRUE(frame_->StatusBar && frame_->StatusBar->hWnd);
  // The style bit is read because IsWindowVisible would also require the frame itself to be shown.
  EXPECT_TRUE(GetWindowLongA(frame_->StatusBar->hWnd, GWL_STYLE) & WS_VISIBLE);
  std::vector<std::string> cells;
  // A cell's content is a variant; cells that hold something other than text are passed over.
  for (const auto& cell : frame_->StatusBar->aText)
    if (const auto* t = std::get_if<std::string>(&cell.content)) cells.push_back(*t);
  // The framework's resource texts for Ready, OVR, NUM and CAPS.
  EXPECT_EQ(cells, (std::vector<std::string>{"Listo", "SOB", "NUM", "MAYÚS"}));
  std::vector<int> keys;
  for (const auto& k : frame_->StatusBar->aShowKey) keys.push_back(k.vkey);
  EXPECT_EQ(keys, (std::vector<int>{VK_INSERT, VK_NUMLOCK, VK_CAPITAL}));

  ASSERT_EQ(session_rows(), 1u);
  // XREC_E_S keeps the record number of the session's row, which the logout later needs to find it
  // again.
  ASSERT_EQ(XREC_E_S, 1u);
  // Fields come back at full width, so the expected values are padded: 40 characters for the user,
  // 6 for the module and 10 for the id. The typed "auxiliar" is replaced by the user's full name
  // and id.
  EXPECT_EQ(session_field(1, "USUARIO"), xb::padr("Auxiliar de Bancos", 40));
  EXPECT_EQ(session_field(1, "MODULO"), "CHK   ");
  EXPECT_EQ(session_field(1, "ID_USUARIO"), "AUX       ");
  EXPECT_EQ(session_field(1, "FECHA"), "date");
  EXPECT_EQ(session_field(1, "FECHA_SAL"), "");
}

TEST_F(PrincipalTest, ExitQuestionWritesTheLogoutIntoTheSessionRow) {
  struct Case {
    const char* name;
    int answer;
    bool ends;
  };
  const Case cases[] = {
      {"OK leaves and writes the logout", IDOK, true},
      {"Cancel stays", IDCANCEL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    ASSERT_TRUE(log_in("SUPERVISOR", "CLAVE1"));
    // Boxes shown during the login are dropped, so that the count below covers the exit question
    // alone.
    boxes.clear();
    answer = c.answer;
    // SendMessage returns after the question has been answered and the close handled, so the row
    // can be read at once.
    SendMessageA(frame_->hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "¿Desea salir de la aplicación?");
    EXPECT_EQ(boxes[0].title, "Cierre de Aplicación");
    EXPECT_EQ(frame_->ends, c.ends ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(session_rows(), 1u);
    EXPECT_EQ(session_field(1, "FECHA_SAL"), c.ends ? "date" : "");
    // An unwritten hour may read as an empty string or as eight blanks, the width of "00:00:01";
    // both count as no logout.
    EXPECT_EQ(!session_field(1, "HORA_SAL").empty() && session_field(1, "HORA_SAL") != "        ", c.ends);
    close_frame();
    // The answer is shared by every later box, so Cancel must not leak into the next login.
    answer = IDOK;
  }
}

TEST_F(PrincipalTest, LogoutSkipsARowThatIsNoLongerTheSessions) {
  ASSERT_TRUE(log_in("SUPERVISOR", "CLAVE1"));
  // Another program put a different session at that record number.
  set_row("LOG_E_S", "", "", {{"HORA", xb::Value("00:00:01")}});
  // XREC_E_S still points at row 1, and only HORA differs from what the login wrote. LOGOUT_USER
  // therefore has to compare the row's content with the session and not rely on the record number;
  // otherwise it would stamp a logout on somebody else's session.
  frame_->LOGOUT_USER();
  EXPECT_EQ(session_field(1, "FECHA_SAL"), "");
}

}  // namespace

namespace {

TEST_F(PrincipalTest, LoginLoadsTheCaptionsAndRemindsOfStaleRates) {
  struct Case {
    const char* name;
    int cant_mon;  // days, 0 = no reminder
    bool reminded;
  };
  const Case cases[] = {{"rates checked by days", 1, true}, {"no check", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    // The company row, the caption and the rate are written before the login, because they are
    // read during it. The key is padded to 15 characters to match the index. CHECK_MON is on in
    // both cases, so CANT_MON alone decides: the rate is 2 days old, which is over a limit of 1,
    // while a limit of 0 turns the reminder off.
    set_row("NEGOCIOS", "NEGOCIOS", xb::padr("DEMO", 15),
            {{"CHECK_MON", xb::Value(1.0)}, {"CANT_MON", xb::Value(double(c.cant_mon))}});
    add_row("TRADUCT", {{"NEGOCIO", xb::Value("DEMO")}, {"SEQUENCE1", xb::Value("Cheque")},
                        {"SEQUENCE2", xb::Value("Talón")}});
    // The demo's newest dollar rate is older than a day.
    add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("DEMO")}, {"MONEDA1", xb::Value("02")},
                         {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(xb::add_days(XDATE(), -2))},
                         {"LIMITE", xb::Value(xb::make_date(2090, 1, 1))}, {"CAMBIO", xb::Value(500.0)}});
    ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
    EXPECT_EQ(XTRADUCT, (std::vector<std::pair<std::string, std::string>>{{"Cheque", "Talón"}}));
    bool reminded = false;
    // Other boxes may appear during the login, so the reminder is searched for by title and text
    // instead of by position.
    for (const auto& b : boxes)
      if (b.title == "Atención" &&
          b.text == "Debe actualizar la definición de tipos de cambio de Dólares a Colones")
        reminded = true;
    EXPECT_EQ(reminded, c.reminded);
  }
}

}  // namespace

namespace {

// Takes the menu commands the frame posted to itself, leaving the rest queued.
std::vector<UINT> posted_commands(HWND frame) {
  std::vector<UINT> ids;
  MSG m;
  while (PeekMessageA(&m, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(LOWORD(m.wParam));
  return ids;
}

// Handles every message already queued for this thread.
void drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is already off the queue here; skipping it keeps it from ending the modal
    // loop of a later dialog.
    if (m.message == WM_QUIT) continue;
    DispatchMessageA(&m);
  }
}

TEST_F(PrincipalTest, StartPostsTheFirstWindowOfSiblingCodesOnly) {
  struct Case {
    const char* code;
    bool posted;
  };
  const Case cases[] = {{"CHK", false}, {"TEL", true}, {"HOTEL", true}, {"XYZ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    new_frame();
    // The code must be set before the login, since Init decides from it whether to post the
    // message.
    frame_->module_code = c.code;
    ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
    MSG m;
    // The message is taken off the queue without being handled, so this checks only that it was
    // posted. HOTEL shows the difference: it gets the message, although the handler then has no
    // command for it.
    EXPECT_EQ(PeekMessageA(&m, frame_->hwnd, shell::Principal::kMsgFirstWindow,
                           shell::Principal::kMsgFirstWindow, PM_REMOVE) != 0,
              c.posted);
  }
}

TEST_F(PrincipalTest, FirstWindowMessagePostsTheCodesCommand) {
  ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
  struct Case {
    const char* code;
    std::vector<UINT> commands;
    bool minimised;
  };
  const Case cases[] = {
      {"CHK", {}, false},           {"HOTEL", {}, false},         {"KX_SERVER", {}, false},
      {"TEL", {3636}, false},       {"PDA_REST", {3764}, false},  {"C_TEL", {4369}, false},
      {"C_R_TEL", {4369}, false},   {"CONTROL", {3727}, false},   {"MAILSERVER", {2984}, true},
      {"INTERFAZ", {3532}, true},   {"WEBSERV", {3686}, true},    {"STATSERV", {3956}, true},
      {"HANDPUNCH", {4562}, true},  {"GETUP", {4607}, true},      {"QOV", {4735}, true},
      {"PESKO", {4735}, true},      {"TROQ", {4804}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // An earlier case may have left the frame minimised, and commands may still be queued from the
    // login. Both are reset so that each case sees only its own effect.
    ShowWindow(frame_->hwnd, SW_SHOWNORMAL);
    posted_commands(frame_->hwnd);
    frame_->module_code = c.code;
    // The handler runs inside SendMessage but posts the command, so the command is still in the
    // queue when posted_commands reads it. Codes may share one: C_TEL and C_R_TEL both give 4369.
    SendMessageA(frame_->hwnd, shell::Principal::kMsgFirstWindow, 0, 0);
    EXPECT_EQ(posted_commands(frame_->hwnd), c.commands);
    EXPECT_EQ(IsIconic(frame_->hwnd) != 0, c.minimised);
  }
}

TEST_F(PrincipalTest, PasswordAgeMessageForcesTheChangeOrEnds) {
  struct Case {
    const char* name;
    int age;              // days since the last change
    bool change;          // the dialog saves a new password (else it is cancelled)
    bool opened;          // "Cambio de Clave de Acceso" was shown
    std::vector<int> ends;
  };
  const Case cases[] = {
      {"not expired: nothing", 30, false, false, {}},
      {"expired and cancelled: the session ends", 31, false, true, {0}},
      {"expired and changed: the session goes on", 31, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
    // The limit and the date of the last change are set after the login and before the message, so
    // the handler has to look at them when it runs. With a limit of 30 days, an age of 30 is still
    // accepted and 31 is not.
    set_row("NEGOCIOS", "NEGOCIOS", xb::padr("DEMO", 15), {{"DIAS_CLAVE", xb::Value(30.0)}});
    XFECHA_CLAVE = xb::add_days(XDATE(), -c.age);
    bool opened = false;
    ModalScript script([&] {
      HWND change = FindWindowA("#32770", "Cambio de Clave de Acceso");
      // FindWindow searches the whole desktop, so a dialog with the same title in another process
      // must be ruled out by its thread.
      if (!change || GetWindowThreadProcessId(change, nullptr) != GetCurrentThreadId()) return false;
      // A change that was refused leaves the dialog open: cancel it on the next tick.
      if (opened) {
        SendMessageA(change, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      opened = true;
      if (c.change) {
        SetDlgItemTextA(change, shell::ACT_CLAVE::kCurrent, "CLAVE1");
        SetDlgItemTextA(change, shell::ACT_CLAVE::kNew, "NUEVA1");
        SetDlgItemTextA(change, shell::ACT_CLAVE::kVerify, "NUEVA1");
        SetFocus(GetDlgItem(change, IDOK));
        SendMessageA(change, WM_COMMAND, IDOK, 0);
        return false;
      }
      SendMessageA(change, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    SendMessageA(frame_->hwnd, shell::Principal::kMsgPasswordAge, 0, 0);
    EXPECT_EQ(opened, c.opened);
    // Cancelling the forced change ends the frame with code 0, whereas a saved one leaves ends
    // empty.
    EXPECT_EQ(frame_->ends, c.ends);
  }
}

TEST_F(PrincipalTest, CaptureModeRightClickTogglesTheItemsCheckMark) {
  // Each step is paired with a menu id that only kSelect uses; the others carry 0.
  // kCaptureOnOtherParam sends the same message as kCaptureOn, but with lParam 0 in place of 99.
  enum Step { kSelect, kRightDown, kRightUp, kCaptureOn, kCaptureOff, kCaptureOnOtherParam };
  struct Case {
    const char* name;
    const char* user;
    std::vector<std::pair<Step, UINT>> steps;
    bool checked;  // item 2001 afterwards
  };
  const Case cases[] = {
      {"a clerk outside capture: nothing", "auxiliar", {{kSelect, 2001}, {kRightDown, 0}}, false},
      {"capture on: right button down toggles", "auxiliar",
       {{kCaptureOn, 0}, {kSelect, 2001}, {kRightDown, 0}}, true},
      {"capture on: right button up on the menu toggles", "auxiliar",
       {{kCaptureOn, 0}, {kSelect, 2001}, {kRightUp, 0}}, true},
      {"two clicks toggle back", "auxiliar",
       {{kCaptureOn, 0}, {kSelect, 2001}, {kRightDown, 0}, {kRightDown, 0}}, false},
      {"capture off again: nothing", "auxiliar",
       {{kCaptureOn, 0}, {kCaptureOff, 0}, {kSelect, 2001}, {kRightDown, 0}}, false},
      {"1030 without lParam 99: no capture", "auxiliar",
       {{kCaptureOnOtherParam, 0}, {kSelect, 2001}, {kRightDown, 0}}, false},
      {"the last selection is no menu item: nothing", "auxiliar",
       {{kCaptureOn, 0}, {kSelect, 2001}, {kSelect, 9999}, {kRightDown, 0}}, false},
      {"a supervisor outside capture: no check mark", "SUPERVISOR",
       {{kSelect, 2001}, {kRightDown, 0}}, false},
  };
  // A supervisor's right click outside capture opens "Accesos Registrados", whose activation
  // would put the frame's own bar in place of this test's: here it opens nothing.
  const shell::OpenerScope no_usage_log(shell::kUsageLogAction, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    ASSERT_TRUE(log_in(c.user, "CLAVE1"));
    // A small menu of its own gives each case known ids and an unchecked start. Item 2002 is never
    // selected and must stay unchecked, which shows that the toggle touches the selected item
    // alone.
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 2001, "Bancos");
    AppendMenuA(popup, MF_STRING, 2002, "Cheques");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(popup), "Archivo");
    SetMenu(frame_->hwnd, bar);
    for (const auto& [step, id] : c.steps) {
      HWND f = frame_->hwnd;
      switch (step) {
        // The click messages carry no item id. The frame has to remember the id from the last
        // WM_MENUSELECT, which is why selecting 9999 after 2001 leaves nothing to toggle.
        case kSelect: SendMessageA(f, WM_MENUSELECT, MAKEWPARAM(id, MF_STRING), LPARAM(popup)); break;
        case kRightDown: SendMessageA(f, WM_RBUTTONDOWN, 0, 0); break;
        case kRightUp: SendMessageA(f, WM_MENURBUTTONUP, 0, LPARAM(popup)); break;
        case kCaptureOn: SendMessageA(f, shell::Principal::kMsgCaptureOn, 0, 99); break;
        case kCaptureOff: SendMessageA(f, shell::Principal::kMsgCaptureOff, 0, 99); break;
        case kCaptureOnOtherParam: SendMessageA(f, shell::Principal::kMsgCaptureOn, 0, 0); break;
      }
      // Work that a step only posted is finished here, before the next step or the final check.
      drain();
    }
    EXPECT_EQ((GetMenuState(bar, 2001, MF_BYCOMMAND) & MF_CHECKED) != 0, c.checked);
    EXPECT_EQ(GetMenuState(bar, 2002, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // The bar is detached before it is destroyed, so the window does not keep a dead menu.
    // DestroyMenu also frees the popup attached to it.
    SetMenu(frame_->hwnd, nullptr);
    DestroyMenu(bar);
  }
}

}  // namespace

namespace {

TEST_F(PrincipalTest, AboutBoxShowsTheUserTheVersionAndTheSeries) {
  ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
  std::vector<std::string> texts;
  bool closed_by_ok = false;
  ModalScript script([&] {
    HWND dlg = FindWindowA("#32770", "Acerca de...");
    if (!dlg || GetWindowThreadProcessId(dlg, nullptr) != GetCurrentThreadId()) return false;
    // The three texts are copied while the box is open, because its controls no longer exist once
    // AboutBox returns.
    for (int id : {300, 301, 302}) {
      char text[128] = {};
      GetDlgItemTextA(dlg, id, text, sizeof text);
      texts.push_back(text);
    }
    char ok[32] = {};
    GetDlgItemTextA(dlg, IDOK, ok, sizeof ok);
    // True when the button behind IDOK carries the label "&Ok"; the box is then closed through
    // that same button.
    closed_by_ok = std::string(ok) == "&Ok";
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    return true;
  });
  frame_->AboutBox();
  EXPECT_EQ(texts, (std::vector<std::string>{"Auxiliar de Bancos", "3.2.01 (30/04/2008)", "Serie Korvanel"}));
  EXPECT_TRUE(closed_by_ok);
}

}  // namespace

namespace {

// The session as if it ran on the table server at `folder`, for the scope's life.
class OnTheServer {
 public:
  // The old values are taken in the initialisers, before the body overwrites the globals, and the
  // destructor puts them back. Copying is ruled out because a copy would restore them a second
  // time, possibly after another scope had changed them.
  explicit OnTheServer(const std::string& folder) : rdd_(DEF_RDD), dir_(XADSDIRECTORY) {
    DEF_RDD = "ADSCDX";
    XADSDIRECTORY = folder;
  }
  ~OnTheServer() {
    DEF_RDD = rdd_;
    XADSDIRECTORY = dir_;
  }
  OnTheServer(const OnTheServer&) = delete;
  OnTheServer& operator=(const OnTheServer&) = delete;

 private:
  std::string rdd_, dir_;
};

TEST_F(PrincipalTest, ServerInformationNamesTheServersState) {
  ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
  struct Case {
    const char* name;
    bool server;
    int locking;  // the server's locking mode
    std::string text, title;
  };
  // The session count is asked of the same folder that the server cases use, so the expected text
  // follows the actual number and not a fixed one.
  const std::string sessions =
      "Sesiones: " + std::to_string(tableserver::management_info(folder_->str())->sessions);
  const Case cases[] = {
      {"local tables", false, 1, "Servidor Advantage no disponible...", ""},
      {"on the server, compatible locking", true, 0,
       sessions + "\rServer Versión: 6.0 (tabla local)\rLocking Scheme: Compatible\rRecord Cache: 25",
       "Versión Advantage Database Server"},
      {"on the server, proprietary locking", true, 1,
       sessions + "\rServer Versión: 6.0 (tabla local)\rLocking Scheme: Propietario\rRecord Cache: 25",
       "Versión Advantage Database Server"},
  };
  // The locking mode is global state that outlives the test, so it is kept here and put back after
  // each call.
  const int locking = tableserver::locking_mode();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty in the local case, so the globals are swapped only when the case asks for the
    // server.
    std::optional<OnTheServer> server;
    if (c.server) server.emplace(folder_->str());
    XADSCACHERECORDS = 25;
    tableserver::set_locking_mode(c.locking);
    boxes.clear();
    frame_->ADS_xINFO();
    // Both settings are restored before the assertion below, which leaves the test at once when it
    // fails.
    tableserver::set_locking_mode(locking);
    server.reset();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, c.title);
  }
}

}  // namespace

namespace {

TEST_F(PrincipalTest, LoginDialogShowsTheServersSessionsAndVersion) {
  struct Case {
    const char* name;
    bool server;
    std::string sessions, version;
  };
  const std::string sessions =
      "Sesiones: " + std::to_string(tableserver::management_info(folder_->str())->sessions);
  const Case cases[] = {
      {"local tables", false, "", "Servidor Advantage no disponible"},
      {"on the server", true, sessions, "Versión: 6.0 (tabla local)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<OnTheServer> server;
    if (c.server) server.emplace(folder_->str());
    std::string shown_sessions, shown_version;
    // The dialog is opened while the server scope is alive, because it reads the state when it is
    // shown. Control 1010 shows the sessions and stays empty with local tables; 1111 shows the
    // version or says that there is no server.
    shell::UserLogin login;
    login.ini_file = ini_;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      char text[128] = {};
      GetDlgItemTextA(dlg, 1010, text, sizeof text);
      shown_sessions = text;
      GetDlgItemTextA(dlg, 1111, text, sizeof text);
      shown_version = text;
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_FALSE(login.Login());
    server.reset();
    EXPECT_EQ(shown_sessions, c.sessions);
    EXPECT_EQ(shown_version, c.version);
  }
}

}  // namespace
