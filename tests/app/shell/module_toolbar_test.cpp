/*
 * Runs the module toolbar inside a real frame window: log_in starts a session, the tests send the
 * strip the messages a user's clicks would cause, and the results are read back from its controls,
 * the frame's members and session globals such as XU_COMP. Company switches go through
 * choose_company, whose ModalScript answers the password dialog while the selection message is
 * still being handled. Window openings are observed through OpenerScope callbacks, and the tests
 * pump messages before they count them. The cash-box tests use a second fixture that adds tables
 * and sets the module code at login.
 */
#include "app/shell/module_toolbar.h"

#include <gtest/gtest.h>

#include "app/shell/company_switch.h"
#include "app/shell/menu_bar.h"
#include "app/shell/rate_review.h"
#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/data/fields.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using namespace shelltest;
using ModuleToolbarTest = FrameTest;

// Returns at most 127 characters; the zeroed buffer makes an empty or absent control read as "".
std::string control_text(HWND dlg, int id) {
  char s[128] = {};
  GetDlgItemTextA(dlg, id, s, sizeof s);
  return s;
}

// CB_GETLBTEXT takes no buffer size, so entries have to stay under 128 bytes. A null combo gives
// an empty list, because SendMessage to no window returns 0.
std::vector<std::string> combo_items(HWND combo) {
  std::vector<std::string> v;
  for (int i = 0; i < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
    char s[128] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
    v.push_back(s);
  }
  return v;
}

TEST_F(ModuleToolbarTest, ModuleStripShowsTheCompaniesAndTheUserOnly) {
  log_in("AUXILIAR");
  shell::MToolBar* bar = frame_->Toolbar.get();
  ASSERT_TRUE(bar);
  EXPECT_EQ(frame_->TOOLBAR, bar);
  // The session reaches the strip as an object, and only while the frame lives.
  EXPECT_EQ(XTBARSELF.get(), static_cast<xb::Object*>(bar));
  EXPECT_EQ(frame_->ACT_USER, "AUXILIAR");
  HWND combo = GetDlgItem(bar->hwnd, shell::MToolBar::kCompanyCombo);
  EXPECT_EQ(combo_items(combo),
            (std::vector<std::string>{"Hotel Demostración S.A.", "Hotel Demostración Playa S.A."}));
  // Company codes are compared at their full width of 15: "DEMO" is expected with eleven trailing
  // blanks, and std::string equality counts them.
  EXPECT_EQ(bar->GET_NEGOCIO(), xb::padr("DEMO", 15));
  EXPECT_EQ(bar->CUR_NEG(), xb::padr("DEMO", 15));
  // The strip shows the user's abbreviation, while ACT_USER above holds the whole login name.
  EXPECT_EQ(control_text(bar->hwnd, shell::MToolBar::kUserField), "AUX");
  for (int id = shell::MToolBar::kFirstButton; id < shell::MToolBar::kFirstButton + shell::MToolBar::kButtonCount; ++id) {
    SCOPED_TRACE(id);
    // The style bit is read instead of calling IsWindowVisible, which also depends on the parents
    // being visible.
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(bar->hwnd, id), GWL_STYLE) & WS_VISIBLE);
  }
  // The strip lies at the top of the frame's client area, the MDI client below it.
  RECT strip{}, client{};
  GetWindowRect(bar->hwnd, &strip);
  GetWindowRect(frame_->hMDIClient, &client);
  // GetWindowRect answers in screen coordinates, so the frame's client origin has to be converted
  // before the two can be compared.
  POINT origin{0, 0};
  ClientToScreen(frame_->hwnd, &origin);
  EXPECT_EQ(strip.top, origin.y);
  EXPECT_GE(client.top, strip.bottom) << strip.top << " " << strip.bottom << " " << client.top;
  close_frame();
  EXPECT_EQ(XTBARSELF, nullptr);
}

// Picks company `entry` in the strip as the user does; the switch's dialog gets each name of
// `names` with CLAVE1 in turn (Enter in the password), and is cancelled when the names run out
// while it is still open.
void choose_company(shell::MToolBar& bar, int entry, std::vector<std::string> names) {
  std::size_t next = 0;
  // The script must exist before the selection is sent, since that SendMessage does not return
  // until the switch's dialog is finished. It returns false while there is more to do and true
  // once its work is done.
  ModalScript script([&] {
    HWND dlg = FindWindowA("#32770", "Acceso a Compañía");
    if (!dlg || !IsWindowVisible(dlg)) return false;
    // With no names the first visible dialog is cancelled. With three, next goes 0, 1, 2, 3; if
    // the dialog survives the third entry, the following call lands here and cancels it.
    if (next == names.size()) {
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    }
    SetDlgItemTextA(dlg, shell::CHANGE_NEGOCIO::kName, names[next++].c_str());
    SetDlgItemTextA(dlg, shell::CHANGE_NEGOCIO::kPassword, "CLAVE1");
    SetFocus(GetDlgItem(dlg, shell::CHANGE_NEGOCIO::kPassword));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    // Done when the last name has closed the dialog. A dialog that closes earlier leaves names
    // over, and one still open needs another round.
    return next == names.size() && !IsWindow(dlg);
  });
  HWND combo = GetDlgItem(bar.hwnd, shell::MToolBar::kCompanyCombo);
  // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would cause
  // is sent by hand afterwards.
  SendMessageA(combo, CB_SETCURSEL, WPARAM(entry), 0);
  SendMessageA(bar.hwnd, WM_COMMAND, MAKEWPARAM(shell::MToolBar::kCompanyCombo, CBN_SELCHANGE),
               LPARAM(combo));
}

// GetMenuState returns UINT(-1) for an id the menu lacks, and that value has the MF_GRAYED bit set
// too.
UINT item_state(HWND frame, int id) { return GetMenuState(GetMenu(frame), UINT(id), MF_BYCOMMAND); }

// Filters on exactly message 2220 and removes it, so one case's message cannot be counted in the
// next.
bool posted_password_age(HWND frame) {
  MSG m;
  return PeekMessageA(&m, frame, 2220, 2220, PM_REMOVE) != 0;
}

TEST_F(ModuleToolbarTest, SwitchChangesTheCompanyOnlyWhenTheLoginThereSucceeds) {
  // The user profiles window, as if built: only the rights grey its item.
  shell::OpenerScope profiles("USUARIOS", [](const shell::OpenArgs&) {});
  struct Case {
    const char* name;
    std::vector<std::string> names;
    bool switched;
  };
  // Three outcomes: no login attempt, three refused names, and one accepted name. In the first two
  // the session must stay on DEMO exactly as it was.
  const Case cases[] = {
      {"cancelled", {}, false},
      {"an unknown name up to the limit", {"NADIE", "NADIE", "NADIE"}, false},
      {"the branch's supervisor, typed in lower case", {"supervisor"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_in("AUXILIAR");
    shell::MToolBar& bar = *frame_->Toolbar;
    ASSERT_TRUE(item_state(frame_->hwnd, shell::kRightUserProfiles) & MF_GRAYED);
    // Combo entries count from 0, so entry 1 is the second company, PLAYA.
    choose_company(bar, 1, c.names);
    const std::string company = xb::padr(c.switched ? "PLAYA" : "DEMO", 15);
    EXPECT_EQ(XU_COMP, company);
    EXPECT_EQ(bar.CUR_NEG(), company);
    EXPECT_EQ(frame_->ACT_NEG, company);
    // The rights follow the login name the switch accepted.
    EXPECT_EQ(frame_->ACT_USER, c.switched ? "SUPERVISOR" : "AUXILIAR");
    EXPECT_EQ(bar.GET_NEGOCIO(), company);
    EXPECT_TRUE(bar.I_am_Out);
    // The item was greyed before the switch, so finding it enabled here shows that the menu was
    // updated, not just the user name.
    EXPECT_EQ((item_state(frame_->hwnd, shell::kRightUserProfiles) & MF_GRAYED) == 0, c.switched);
    EXPECT_EQ(control_text(bar.hwnd, shell::MToolBar::kUserField), c.switched ? "SPL" : "AUX");
    EXPECT_EQ(posted_password_age(frame_->hwnd), c.switched);
  }
}

TEST_F(ModuleToolbarTest, GreyedItemsButtonWorksOnceASwitchGrantsIt) {
  int opened = 0;
  shell::OpenerScope profiles("USUARIOS", [&](const shell::OpenArgs&) { ++opened; });
  log_in("AUXILIAR");
  // A strip with one button for the user profiles in place of the module's plain one.
  frame_->TOOLBAR = nullptr;
  // The assignment destroys the old bar, which is why the raw TOOLBAR pointer was cleared first;
  // it is set again once Init has succeeded.
  frame_->Toolbar = std::make_unique<shell::MToolBar>();
  shell::ToolbarButton button;
  button.id = shell::kRightUserProfiles;
  button.picture.cNormal = button.picture.cSelected = "C_CLOSE1";
  button.picture.cDisabled = "C_CLOSE3";
  ASSERT_TRUE(frame_->Toolbar->Init(*frame_, "Toolbar", {button}));
  frame_->TOOLBAR = frame_->Toolbar.get();
  shell::MToolBar& bar = *frame_->Toolbar;
  bar.SETNEGOCIO("DEMO");
  HWND b = GetDlgItem(bar.hwnd, shell::MToolBar::kFirstButton);
  ASSERT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE);
  const auto click = [&] {
    SendMessageA(bar.hwnd, WM_COMMAND, MAKEWPARAM(shell::MToolBar::kFirstButton, BN_CLICKED), LPARAM(b));
  };
  click();
  // The condition is never true, so this pumps for the full 200 ms and gives a wrongly queued
  // opening time to arrive before the count is checked.
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(opened, 0);
  choose_company(bar, 1, {"SUPERVISOR"});
  ASSERT_EQ(bar.CUR_NEG(), xb::padr("PLAYA", 15));
  // Same button window as before: the rights are looked up again at the click, with no need to
  // rebuild the strip after a switch.
  click();
  EXPECT_TRUE(testsupport::pump_until([&] { return opened == 1; }));
}

TEST_F(ModuleToolbarTest, ReminderAfterASwitchTakesCantMonZeroAsToday) {
  for (const char* code : {"01", "02"})
    add_row("MONEDAS", {{"NEGOCIO", xb::Value("PLAYA")}, {"CODIGO", xb::Value(code)},
                        {"DESCRIP", xb::Value(std::string(code) == "01" ? "Colones" : "Dólares")}});
  // Yesterday's dollar rate is older than today.
  add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("PLAYA")}, {"MONEDA1", xb::Value("02")},
                       {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(xb::add_days(XDATE(), -1))},
                       {"LIMITE", xb::Value(xb::make_date(2090, 1, 1))}, {"CAMBIO", xb::Value(500.0)}});
  const std::string line = "Debe actualizar la definición de tipos de cambio de Dólares a Colones";
  struct Case {
    const char* name;
    shell::RateReviewOptions options;
    std::vector<std::string> lines;
  };
  // Both cases read the same rows, with a rate dated yesterday. Default options report nothing,
  // while zero_means_today turns the same setting into a demand for a rate of today, giving one
  // line for dollars to colones.
  const Case cases[] = {{"the login's: no check", {}, {}},
                        {"the switch's: today", {.zero_means_today = true, .icon = MB_ICONSTOP}, {line}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::rate_review_lines(xb::padr("PLAYA", 15), c.options), c.lines);
  }
  log_in("AUXILIAR");
  choose_company(*frame_->Toolbar, 1, {"SUPERVISOR"});
  ASSERT_EQ(frame_->Toolbar->CUR_NEG(), xb::padr("PLAYA", 15));
  // One box after both the login and the switch, with the text and the stop icon of the second
  // case above.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, line);
  EXPECT_EQ(boxes[0].title, "Atención");
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONSTOP));
}

// The strip of the module codes that keep cash boxes, over the sales-point boxes.
class ModuleToolbarCashBoxTest : public FrameTest {
 public:
  // Set in the constructor because gtest runs it before SetUp.
  ModuleToolbarCashBoxTest() { more_tables = {"VCAJAS", "F_VENTAS"}; }
  // A login under the module code.
  void log_in_as(const char* code) {
    log_in("AUXILIAR", [code](TestFrame& f) { f.module_code = code; });
  }
};

TEST_F(ModuleToolbarCashBoxTest, TheModuleCodeDecidesTheCashBoxWindow) {
  std::vector<std::string> opened;
  // Each scope is held by pointer so that all the registrations last for the whole test. The
  // vector is declared after opened, so it is destroyed first and no callback outlives the list it
  // writes to.
  std::vector<std::unique_ptr<shell::OpenerScope>> openers;
  for (const char* name : {shell::kFrontDeskBoxes, shell::kSalesPointBoxes, shell::kReservationBoxes,
                           shell::kCasinoBoxes})
    openers.push_back(std::make_unique<shell::OpenerScope>(name, [&opened, name](const shell::OpenArgs& a) {
      // Records window and company together, for example "HCAJAS2 DEMO", so one comparison checks
      // both.
      opened.push_back(std::string(name) + " " + xb::alltrim(a.company));
    }));
  struct Case {
    const char* code;
    const char* opens;  // nullptr: no cash-box button
  };
  const Case cases[] = {{"CHK", nullptr},         {"CNT", nullptr},         {"HOTEL", "HCAJAS2"},
                        {"HOT_1", "HCAJAS2"},     {"HOT_2", "HCAJAS2"},     {"VENTAS", "V_CAJAS"},
                        {"RES", "RCAJAS2"},       {"DEPO", "RCAJAS2"},      {"CHICA", "MCAJAS3"},
                        {"CASINO", "MCAJAS3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    opened.clear();
    log_in_as(c.code);
    shell::MToolBar& bar = *frame_->Toolbar;
    // The button exists under every module code tested; codes without cash boxes, such as CHK,
    // merely hide it.
    HWND button = GetDlgItem(bar.hwnd, shell::MToolBar::kCashBoxButton);
    ASSERT_TRUE(button);
    EXPECT_EQ((GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) != 0, c.opens != nullptr);
    if (!c.opens) {
      // The state is -1 without a cash-box button, 0 for a closed box and 1 for an open one.
      EXPECT_EQ(bar.cash_box_state(), -1);
      continue;
    }
    EXPECT_EQ(bar.cash_box_state(), 0) << "no box open: the closed pictures";
    SendMessageA(bar.hwnd, WM_COMMAND, MAKEWPARAM(shell::MToolBar::kCashBoxButton, BN_CLICKED), LPARAM(button));
    EXPECT_TRUE(testsupport::pump_until([&] { return !opened.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(opened, std::vector<std::string>{std::string(c.opens) + " DEMO"});
    bar.CHANGE_CAJA(1);
    EXPECT_EQ(bar.cash_box_state(), 1);
    bar.CHANGE_CAJA(0);
    EXPECT_EQ(bar.cash_box_state(), 0);
  }
}

TEST_F(ModuleToolbarCashBoxTest, StationsDefaultSalesBoxBindsTheSessionWhenOpen) {
  // The two boxes differ in ESTADO: "A" is the one that may be bound, "C" is refused.
  add_row("VCAJAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("07")}, {"DESCRIP", xb::Value("Bar")},
                     {"ESTADO", xb::Value("A")}});
  add_row("VCAJAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("08")}, {"DESCRIP", xb::Value("Piscina")},
                     {"ESTADO", xb::Value("C")}});
  struct Case {
    const char* name;
    const char* code;
    const char* box;  // DEF_CAJA's value
    bool bound;
  };
  // The last case repeats the open box "07" under HOTEL, which shows that the module code matters
  // as well as the box's state.
  const Case cases[] = {
      {"an open box", "VENTAS", "07", true},      {"a closed box", "VENTAS", "08", false},
      {"not two characters", "VENTAS", "7", false}, {"blank", "VENTAS", "  ", false},
      {"another module's strip", "HOTEL", "07", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session's box is a global, so a box bound by the previous case would otherwise still be
    // there.
    XH_CAJAS = OpenCashBox{};
    // The key is the company code. It has to be written before the login, which is when the
    // default box is picked up.
    ASSERT_TRUE(WritePrivateProfileStringA("DEF_CAJA", "DEMO", c.box, ini_.c_str()));
    log_in_as(c.code);
    EXPECT_EQ(frame_->Toolbar->cash_box_state(), c.bound ? 1 : 0);
    if (!c.bound) {
      EXPECT_EQ(XH_CAJAS, OpenCashBox{});
      continue;
    }
    // No cashier is taken for authenticated: no cashier code, no kind.
    EXPECT_EQ(XH_CAJAS, (OpenCashBox{"Caja x Defecto", "Cajero x Defecto", 1, "07", "", "", 0}));
  }
}

}  // namespace
