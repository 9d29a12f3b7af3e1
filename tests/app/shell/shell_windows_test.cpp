// The shell's windows opened as the menu opens them: each shows in the frame and is kept while
// it is open, freed once it has closed.
#include "app/shell/shell_windows.h"

#include <functional>

#include "core/ui/kept_windows.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using ShellWindowsTest = shelltest::SupervisorTest;

TEST_F(ShellWindowsTest, EachOpensInTheFrameAndIsKeptWhileOpen) {
  struct Case {
    const char* caption;
    std::function<ui::WDIAG*()> open;
  };
  const Case cases[] = {
      {"Acceso Fecha / Hora", [] { return shell::open_FEC_HORA(XU_COMP, XUSER_NUMBER.value_or(0)); }},
      {"email del Usuario", [] { return shell::open_U_EMAIL(XU_COMP, XUSER_NUMBER.value_or(0)); }},
      {"Accesos Registrados", [] { return shell::open_LOG_DIAG(2588); }},
      {"Log de Errores Registrados", shell::open_VIEW_ERRORS},
      {"Log de Entradas y Salidas", shell::open_VIEW_E_S},
      {"Rollbacks Transaccionales Efectuados", shell::open_VIEW_ROLLBACK},
  };
  std::vector<HWND> open;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    ui::WDIAG* w = c.open();
    ASSERT_NE(w, nullptr) << testing::PrintToString(box_texts());
    EXPECT_EQ(w->Text(), c.caption);
    EXPECT_TRUE(GetWindowLongPtrA(w->hwnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetParent(w->hwnd), frame_->hMDIClient);
    open.push_back(w->hwnd);
    EXPECT_EQ(ui::kept_window_count(), open.size());
  }
  // Closed by the user: freed at the next opening.
  for (HWND h : open) SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(ui::kept_window_count(), 0u);
  ASSERT_NE(shell::open_VIEW_ROLLBACK(), nullptr);
  EXPECT_EQ(ui::kept_window_count(), 1u);
  ui::close_kept_windows();
  EXPECT_EQ(ui::kept_window_count(), 0u);
}

}  // namespace
