// The frame's menu items reach their windows: a supervisor's command of each item of
// "&Archivo" that this build opens shows the window the item names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

// The windows of this thread that are visible now: top-level ones and the MDI client's children.
std::set<HWND> visible_windows(HWND mdi_client) {
  std::set<HWND> seen;
  struct Walk {
    static BOOL CALLBACK add(HWND h, LPARAM l) {
      if (IsWindowVisible(h)) reinterpret_cast<std::set<HWND>*>(l)->insert(h);
      return TRUE;
    }
  };
  EnumThreadWindows(GetCurrentThreadId(), &Walk::add, LPARAM(&seen));
  if (mdi_client) {
    for (HWND c = GetWindow(mdi_client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (IsWindowVisible(c)) seen.insert(c);
    }
  }
  return seen;
}

class MenuItemsTest : public shelltest::SupervisorTest {
 public:
  MenuItemsTest() {
    more_tables = {"F_FAC", "F_INV", "F_PAGAR", "F_CHEQUE", "CUEN_LIB", "CONCEPT5", "PREDET_P", "EDIT_PRI"};
  }
};

TEST_F(MenuItemsTest, ArchivoItemsOpenTheirWindows) {
  struct Case {
    int id;
    const char* caption;  // of the window the item opens
  };
  const Case cases[] = {
      {2915, "Meses Activos Módulos"},
      {2782, "Impresoras Predeterminadas"},
      {4660, "Acceso Fecha/Hora"},
      {4696, "Cambio email Usuario"},
      {2152, "Fuente Despliegue de Datos"},
      {2539, "Parámetros Manipulación DB"},
      {3814, "Optimización de Archivo"},
      {2588, "Log de Errores Registrados"},
      {2590, "Log de Entradas y Salidas"},
      {4146, "Rollbacks Transaccionales Efectuados"},
      {2987, "Parámetros Globales"},
  };
  HWND frame = frame_->hwnd;
  HWND client = frame_->hMDIClient;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const std::set<HWND> before = visible_windows(client);
    // The new window's caption, read from inside its own loop when it is modal, then closed.
    std::string shown;
    testsupport::ModalScript script([&] {
      for (HWND h : visible_windows(client)) {
        if (before.count(h)) continue;
        shown = ui::window_text(h);
        PostMessageA(h, WM_CLOSE, 0, 0);
        return true;
      }
      return false;
    });
    PostMessageA(frame, WM_COMMAND, WPARAM(c.id), 0);
    EXPECT_TRUE(testsupport::pump_until([&] { return !shown.empty(); })) << box_texts().size();
    EXPECT_EQ(shown, c.caption);
    // Closed again before the next item.
    EXPECT_TRUE(testsupport::pump_until([&] { return visible_windows(client) == before; }));
    ui::forget_closed_windows();
    for (const auto& b : boxes) ADD_FAILURE() << b.title << ": " << b.text;
    boxes.clear();
  }
}

}  // namespace
