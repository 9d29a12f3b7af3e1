// "Acceso Fecha / Hora" in the logged-in frame: the box shows the session's clock setting and
// "Aceptar" stores it; "Salir" keeps it.
#include "app/shell/clock_switch.h"

#include "core/ui/kept_windows.h"
#include "app/shell/shell_windows.h"
#include "core/ui/handles.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

class ClockSwitchTest : public shelltest::SupervisorTest {
 public:
  void TearDown() override {
    // The setting is a global that outlives the window, so a case that stops halfway would
    // otherwise pass its clock on to the next test.
    XFEC_HORA_LOCAL = 0;
    SupervisorTest::TearDown();
  }
  // The box is clicked as the mouse clicks it; the buttons send their command.
  static void click(HWND dialog, int id) {
    if (id == shell::FEC_HORA::kLocalClock) {
      // BM_CLICK runs the control's own click handling, which changes the tick; a bare WM_COMMAND
      // would only notify the dialog and leave the box as it was.
      SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    } else {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
  }
  static bool ticked(HWND dialog) {
    return SendDlgItemMessageA(dialog, shell::FEC_HORA::kLocalClock, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
};

TEST_F(ClockSwitchTest, TheBoxShowsAndAceptarStoresTheSessionsClock) {
  struct Case {
    const char* name;
    int before;
    bool toggle;  // the user clicks the box
    int button;
    int after;
  };
  const Case cases[] = {
      {"server clock, ticked and accepted", 0, true, IDOK, 1},
      {"local clock, unticked and accepted", 1, true, IDOK, 0},
      {"local clock, accepted as it is", 1, false, IDOK, 1},
      {"ticked, then Salir", 0, true, IDCANCEL, 0},
      {"unticked, then Salir", 1, true, IDCANCEL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XFEC_HORA_LOCAL = c.before;
    ui::WDIAG* w = shell::open_FEC_HORA(XU_COMP, XUSER_NUMBER.value_or(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text(), "Acceso Fecha / Hora");
    EXPECT_EQ(ui::window_text(GetDlgItem(w->hwnd, shell::FEC_HORA::kLocalClock)),
              "Utilizar Fecha / Hora Local para presente Sesión");
    EXPECT_EQ(ticked(w->hwnd), c.before == 1);
    if (c.toggle) click(w->hwnd, shell::FEC_HORA::kLocalClock);
    // A click inverts the tick: with before 1 and toggle true this is true != true, so the box
    // must be clear. Without a click it still shows the stored setting.
    EXPECT_EQ(ticked(w->hwnd), (c.before == 1) != c.toggle);
    // The tick alone must not reach the global; otherwise Salir would have nothing to keep and
    // both IDCANCEL cases would end with the wrong value.
    EXPECT_EQ(XFEC_HORA_LOCAL, c.before) << "changed before Aceptar";
    click(w->hwnd, c.button);
    EXPECT_EQ(XFEC_HORA_LOCAL, c.after);
    EXPECT_EQ(ui::kept_window_count(), 0u) << "the window stayed open";
    EXPECT_EQ(w->open_tables(), 0u);
  }
}

}  // namespace
