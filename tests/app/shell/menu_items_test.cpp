// The frame's menu items reach their windows: a supervisor's command of each item of
// "&Archivo" that this build opens shows the window the item names.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <utility>

#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/picture_file.h"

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
    const char* caption;  // of the window the item opens, as the window has it
  };
  const Case cases[] = {
      {2915, "Definición de Mes Y Año Activo"},
      {2782, "Impresoras Pre-Definidas en Red"},
      {2000, "Definición de Usuarios y Perfiles"},
      {2904, "Cambio de Clave de Acceso"},
      {4660, "Acceso Fecha / Hora"},
      {4696, "email del Usuario"},
      {2152, "Fuente para Despliegue de Datos"},
      {2539, "Parametrización Acceso a DB"},
      {3814, "Optimización de Archivo"},
      {2588, "Log de Errores Registrados"},
      {2590, "Log de Entradas y Salidas"},
      {4146, "Rollbacks Transaccionales Efectuados"},
      {2987, "Parámetros Globales Mail-Server"},
  };
  HWND frame = frame_->hwnd;
  HWND client = frame_->hMDIClient;
  ShowWindow(frame, SW_SHOW);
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

// A picture of the frame with "&Archivo > Mantenimientos" open, written beside the test program
// (pictures/FRAME_MENU.BMP) to look at after a run.
TEST_F(MenuItemsTest, PictureOfTheFrameWithItsMenuOpen) {
  HWND frame = frame_->hwnd;
  SetWindowPos(frame, HWND_TOP, 0, 0, 900, 600, SWP_SHOWWINDOW);
  UpdateWindow(frame);
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "FRAME_MENU.BMP";
  std::filesystem::remove(file);
  // Inside the menu's own loop: the submenu opened with the keyboard, then the picture taken
  // once both popups show, and the menu closed.
  int popups = 0;
  HWND first = nullptr;
  bool entered = false, taken = false;
  testsupport::ModalScript script([&] {
    popups = 0;
    for (HWND h = FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = FindWindowExA(nullptr, h, "#32768", nullptr)) {
      if (IsWindowVisible(h) && ++popups == 1) first = h;
    }
    if (popups == 0) return false;
    if (popups == 1) {
      // "Mantenimientos" is the first line; one Enter only, a second would run its first item.
      if (!std::exchange(entered, true)) PostMessageA(first, WM_KEYDOWN, VK_RETURN, 0);
      return false;
    }
    taken = testsupport::write_window_picture(GetDesktopWindow(), file);
    EndMenu();
    return true;
  });
  SetForegroundWindow(frame);
  PostMessageA(frame, WM_SYSCOMMAND, SC_KEYMENU, 'a');
  ASSERT_TRUE(testsupport::pump_until([&] { return taken; }, std::chrono::seconds(20))) << popups;
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
