/*
 * Tests the window base class through Cuentas, a small window that opens two tables and notes each
 * step it is called for. Open leads from the tables to the controls, the columns and the browse
 * set-up, and TERMINAR leads back to closed tables and an empty XFILES_AREA. Further tests cover
 * what an open window does: colours, menu, fonts, company name and anchored controls. The last one
 * repeats the whole cycle to see that no GDI objects or windows pile up.
 */
#include "core/ui/wdiag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/data/session.h"
#include "core/ui/controls.h"
#include "core/ui/handles.h"
#include "core/ui/state.h"
#include "platform/xbase/error.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/core/ui/gui_objects.h"
#include "tests/support/demo_company.h"

namespace {

class WDiagTest : public uitest::FrameTest {
 protected:
  // No test here writes to the tables, so one company serves the whole suite; SetUp makes it the
  // current one again before each test.
  static void SetUpTestSuite() { company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"NEGOCIOS", "MONEDAS"}); }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
  }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> WDiagTest::company_;

using Trace = std::vector<std::string>;

// An application window with two tables, noting its steps; told where to fail.
class Cuentas : public ui::WDIAG {
 public:
  // Table fails while there is no window yet but two tables are open; Control fails once the
  // window exists as well.
  enum class Fail { None, Table, Control };
  Cuentas(Trace& trace, Fail fail = Fail::None) : trace_(trace), fail_(fail) {}
  void ABRIRBASES() override {
    // The suffix records the state at the moment of the call, so the trace proves the order of
    // window and step, not just the order of steps.
    trace_.push_back(std::string("ABRIRBASES") + (hwnd ? " with a window" : ""));
    negocios = Use("NEGOCIOS", "NEGOCIOS");
    monedas = Use("MONEDAS");
    if (fail_ == Fail::Table) Use("NOEXISTE");
  }
  void BindControls() override {
    trace_.push_back(std::string("BindControls") + (hwnd ? " with a window" : ""));
    // Controls are optional members because they can only be bound once the window exists, which
    // is later than the constructor.
    salir.emplace(this, 2);
    Add(&*salir);
    if (fail_ == Fail::Control) edit.emplace(this, 999);
  }
  void MONTARCOLUMNAS() override {
    trace_.push_back(std::string("MONTARCOLUMNAS") + (IsWindowVisible(hwnd) ? " shown" : ""));
  }
  void CONFIGBROW() override { trace_.push_back("CONFIGBROW"); }
  void CERRARBASES() override {
    trace_.push_back("CERRARBASES");
    // The override only notes the call; closing is left to the base.
    WDIAG::CERRARBASES();
  }
  TableRef negocios, monedas;
  std::optional<ui::WPushButton> salir;
  std::optional<ui::WEdit> edit;

 private:
  // Held by reference: the caller's trace must outlive the window, so tests declare it first.
  Trace& trace_;
  Fail fail_;
};

TEST_F(WDiagTest, LifeCycleInOrder) {
  Trace trace;
  Cuentas w(trace);
  ASSERT_TRUE(w.Open("VENTANA"));
  // No suffix on ABRIRBASES means the tables were opened before the window was created; "shown"
  // means the columns are mounted on a visible window.
  EXPECT_EQ(trace, (Trace{"ABRIRBASES", "BindControls with a window", "MONTARCOLUMNAS shown", "CONFIGBROW"}));
  EXPECT_EQ(w.open_tables(), 2u);
  EXPECT_EQ(XFILES_AREA.size(), 2u);
  EXPECT_TRUE(w.negocios->Used());
  trace.clear();
  w.TERMINAR();
  EXPECT_FALSE(IsWindow(w.hwnd));
  EXPECT_EQ(trace, Trace{"CERRARBASES"});
  EXPECT_TRUE(XFILES_AREA.empty());
}

TEST_F(WDiagTest, TablesClosedOnEveryPath) {
  struct Case {
    const char* name;
    Cuentas::Fail fail;
    const char* dialog;
    // Null where the case has nothing to do after opening, or where opening is meant to fail.
    std::function<void(Cuentas&)> end;  // after a successful opening
  };
  const Case cases[] = {
      {"TERMINAR", Cuentas::Fail::None, "VENTANA", [](Cuentas& w) { w.TERMINAR(); }},
      {"Esc", Cuentas::Fail::None, "VENTANA", [](Cuentas& w) { SendMessageA(w.hwnd, WM_COMMAND, IDCANCEL, 0); }},
      {"the close box", Cuentas::Fail::None, "VENTANA", [](Cuentas& w) {
         // The window may go later than this call returns, hence the pumping until it is gone.
         SendMessageA(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
         pump_until([&] { return !IsWindow(w.hwnd); });
       }},
      {"the object goes with its window open", Cuentas::Fail::None, "VENTANA", nullptr},
      {"a table that is missing", Cuentas::Fail::Table, "VENTANA", nullptr},
      {"a control that is missing", Cuentas::Fail::Control, "VENTANA", nullptr},
      {"a template that is missing", Cuentas::Fail::None, "NOHAYTAL", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Trace trace;
    HWND h = nullptr;
    {
      // The inner block destroys the window object before the checks below, so they also cover
      // what its destructor cleans up. The handle is copied out for the same reason.
      Cuentas w(trace, c.fail);
      bool opened = false;
      // An opening may fail by an exception or by returning false; either way the case only asks
      // what is left open afterwards.
      try {
        opened = w.Open(c.dialog);
      } catch (const xb::Break&) {
      } catch (const ui::MissingControl&) {
      }
      h = w.hwnd;
      if (opened && c.end) {
        c.end(w);
        EXPECT_EQ(trace.back(), "CERRARBASES");
      }
    }
    EXPECT_TRUE(XFILES_AREA.empty());
    EXPECT_FALSE(h && IsWindow(h));
  }
}

TEST_F(WDiagTest, ControlColoursByTheirMessage) {
  Trace trace;
  Cuentas w(trace);
  ASSERT_TRUE(w.Open("VENTANA", {.colors = true}));
  // One control serves for all the messages: it is the message, not the kind of control, that
  // picks the default colours.
  HWND control = GetDlgItem(w.hwnd, 101);
  // A memory DC is enough, since text and background colours are attributes of the DC and nothing
  // is drawn.
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    const char* name;
    UINT message;
    std::optional<COLORREF> text, back;
    COLORREF expected_text, expected_back;
  };
  const Case cases[] = {
      {"button", WM_CTLCOLORBTN, {}, {}, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE)},
      {"scroll bar", WM_CTLCOLORSCROLLBAR, {}, {}, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_SCROLLBAR)},
      {"static", WM_CTLCOLORSTATIC, {}, {}, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE)},
      {"edit", WM_CTLCOLOREDIT, {}, {}, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)},
      {"list", WM_CTLCOLORLISTBOX, {}, {}, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)},
      {"static with its own colours", WM_CTLCOLORSTATIC, RGB(1, 2, 3), RGB(200, 100, 50), RGB(1, 2, 3), RGB(200, 100, 50)},
      {"edit with a text colour only", WM_CTLCOLOREDIT, RGB(9, 8, 7), {}, RGB(9, 8, 7), GetSysColor(COLOR_WINDOW)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each call replaces the colours of the case before. The last case relies on it: with no
    // background given it expects COLOR_WINDOW, not the RGB(200, 100, 50) set just before.
    w.ADD_COLOR(control, c.text, c.back);
    // Marker colours, so that a handler that left the DC untouched would not pass by leftovers
    // from the previous case.
    SetBkColor(dc, RGB(0, 0, 1));
    SetTextColor(dc, RGB(0, 0, 1));
    const LRESULT brush = SendMessageA(w.hwnd, c.message, WPARAM(dc), LPARAM(control));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetBkColor(dc), c.expected_back);
    EXPECT_EQ(GetTextColor(dc), c.expected_text);
    LOGBRUSH lb{};
    GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb);
    // The brush fills the area around the text, so it must match the background colour set in the
    // DC.
    EXPECT_EQ(lb.lbColor, c.expected_back);
  }
  DeleteDC(dc);
}

TEST_F(WDiagTest, MenuFollowsActivation) {
  int menus = 0;
  // The hook counts into a local by reference, so the former one has to be back before this test
  // returns.
  const auto previous = ui::set_menu_set([&](ui::WDIAG&) { ++menus; });
  struct Case {
    const char* name;
    int constructing;
    int menus;
    bool active;
  };
  const Case cases[] = {{"an activated window sets its menu", 0, 1, true},
                        {"not while a menu is being built", 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    menus = 0;
    ui::XCONSTRUCTINGMENU = c.constructing;
    Trace trace;
    Cuentas w(trace);
    ASSERT_TRUE(w.Open("VENTANA"));
    // Lets messages still queued by the opening run before the menus are counted.
    drain();
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(w.ISACTIVE(), c.active);
    ui::XCONSTRUCTINGMENU = 0;
  }
  ui::set_menu_set(previous);
}

TEST_F(WDiagTest, FontsSharedPerWindow) {
  Trace trace;
  Cuentas w(trace);
  ASSERT_TRUE(w.Open("VENTANA"));
  w.CHANGE_FONT(101, "Times Roman", 10, true);
  // Both spellings must lead to one HFONT: the short name stands for "Times New Roman" and case
  // does not matter. Size is part of the match, as the 12 point call below shows.
  w.CHANGE_FONT(102, "TIMES NEW ROMAN", 10, true);
  HFONT a = reinterpret_cast<HFONT>(SendDlgItemMessageA(w.hwnd, 101, WM_GETFONT, 0, 0));
  HFONT b = reinterpret_cast<HFONT>(SendDlgItemMessageA(w.hwnd, 102, WM_GETFONT, 0, 0));
  EXPECT_EQ(a, b);
  LOGFONTA lf{};
  GetObjectA(a, sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  w.CHANGE_FONT(102, "Times New Roman", 12, true);
  EXPECT_NE(reinterpret_cast<HFONT>(SendDlgItemMessageA(w.hwnd, 102, WM_GETFONT, 0, 0)), a);
}

// A control with an id past 32767 takes its font by the id either way the system reads it.
TEST_F(WDiagTest, ChangeFontReachesAControlByTheLowWordOfItsId) {
  // Both values have the same low word: 65536 - 51 = 65485 = 0xFFCD.
  for (int id : {-51, 0xFFCD}) {
    SCOPED_TRACE(id);
    ui::WDIAG w;
    ASSERT_TRUE(w.Open("NEGATIVOS"));
    w.CHANGE_FONT(id, "Times New Roman", 12, true);
    const auto face = [&](const char* text) {
      // The controls are found by their text, because finding them by id is the very thing under
      // test.
      for (HWND c = GetWindow(w.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ui::window_text(c) != text) continue;
        LOGFONTA lf{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)), sizeof lf, &lf);
        return std::string(lf.lfFaceName);
      }
      return std::string("no control");
    };
    EXPECT_EQ(face("Uno"), "Times New Roman");
    EXPECT_NE(face("Dos"), "Times New Roman");
  }
}

TEST_F(WDiagTest, ShowCompany) {
  ui::WDIAG w;
  ASSERT_TRUE(w.Open("EMPRESA"));
  ui::WDIAG::SHOW_COMPANY(w, "DEMO");
  char text[128] = {};
  GetDlgItemTextA(w.hwnd, -100, text, sizeof text);
  std::string name = text;
  // For a text of blanks only, find_last_not_of gives npos, npos + 1 wraps to 0 and the whole
  // string is erased.
  name.erase(name.find_last_not_of(' ') + 1);  // the field's width
  EXPECT_EQ(name, "Hotel Demostración S.A.");
  EXPECT_TRUE(XFILES_AREA.empty());  // NEGOCIOS is closed again
}

TEST_F(WDiagTest, AnchorsFollowTheSize) {
  struct Case {
    int mode;
    int dx, dy, dw, dh;  // what the control moves and grows when the window grows by 100 x 50
  };
  // Mode 3, for instance, moves the control by 100 and 50 and keeps its size, while mode 1 keeps
  // its place and grows by both. Mode 5 widens it by the 100 plus the width of a vertical scroll
  // bar.
  const Case cases[] = {{1, 0, 0, 100, 50}, {2, 0, 50, 0, 0}, {3, 100, 50, 0, 0}, {4, 100, 0, 0, 0},
                        {5, 0, 0, 100 + GetSystemMetrics(SM_CXVSCROLL), 0}, {6, 0, 50, 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Trace trace;
    Cuentas w(trace);
    ASSERT_TRUE(w.Open("VENTANA"));
    HWND edit = GetDlgItem(w.hwnd, 101);
    const auto place = [&] {
      RECT r{};
      GetWindowRect(edit, &r);
      // In the window's client coordinates; the count of 2 converts the RECT as its two corner
      // points.
      MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    const RECT before = place();
    // The first place was taken before this call, so a change made by FIX_OBJ itself counts in the
    // differences too.
    w.FIX_OBJ(101, c.mode);
    RECT window{};
    GetWindowRect(w.hwnd, &window);
    // SWP_NOMOVE makes the two zeros ignored. The borders keep their width, so the client area
    // grows by the same 100 x 50.
    SetWindowPos(w.hwnd, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT after = place();
    EXPECT_EQ(after.left - before.left, c.dx);
    EXPECT_EQ(after.top - before.top, c.dy);
    EXPECT_EQ((after.right - after.left) - (before.right - before.left), c.dw);
    EXPECT_EQ((after.bottom - after.top) - (before.bottom - before.top), c.dh);
  }
}

TEST_F(WDiagTest, HundredWindowsLeaveNoObjects) {
  const auto counts = [] { return std::pair{uitest::gdi_objects(), uitest::thread_windows()}; };
  const auto cycle = [] {
    Trace trace;
    Cuentas w(trace);
    // A failed ASSERT leaves only this lambda, which must return void for it to compile.
    ASSERT_TRUE(w.Open("BOTONES", {.colors = true}));
    w.CHANGE_FONT(101, "Arial", 9);
    w.ADD_COLOR(GetDlgItem(w.hwnd, 101), RGB(1, 2, 3), RGB(4, 5, 6));
    // Draining here lets the window paint, so objects made for drawing are part of the cycle; the
    // second drain clears what closing left queued before anything is counted.
    drain();
    w.TERMINAR();
    drain();
  };
  cycle();  // the first window loads what stays for the session (classes, stock objects)
  const auto before = counts();
  for (int i = 0; i < 100; ++i) cycle();
  const auto after = counts();
  // Two counts of zero would also be equal, so the counters are first shown to work.
  EXPECT_GT(before.first, 0u);
  EXPECT_GT(before.second, 0u);
  // Exact equality: one object lost per window would show as 100 more.
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.second, before.second);
}

}  // namespace
