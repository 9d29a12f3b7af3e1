/*
 * Drives the program's message loop and the handlers around it with real windows. Most tests post
 * their messages, then call PostQuitMessage and run Exec22; Windows hands out the quit only when
 * the posted messages are used up, so the loop treats them all and then returns. What happened is
 * read afterwards from the keys the frame kept, the focus, the menu actions that ran and the boxes
 * shown. The wheel and the library tests call their functions directly, without the loop.
 */
#include "core/ui/app.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/framework/dllcall.h"

#include "core/ui/menus.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/callbacks.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using AppTest = uitest::FrameTest;

using Window = uitest::TemplateDialog;

// A null handle stands for the running program. The buffer starts zeroed, so a failed call gives
// an empty path.
std::string module_path(HMODULE m) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(m, path, MAX_PATH);
  return path;
}

std::filesystem::path program_folder() { return std::filesystem::path(module_path(nullptr)).parent_path(); }

// A library of the given name beside the program (a copy of the framework's resource module),
// removed with the object.
class PlantedLibrary {
 public:
  explicit PlantedLibrary(const char* name) : path_(program_folder() / name) {
    // FALSE lets the copy replace a file of that name left by an earlier run.
    CopyFileA((program_folder() / "BLINTEP32.DLL").string().c_str(), path_.string().c_str(), FALSE);
  }
  ~PlantedLibrary() {
    // With an error code, remove reports a failure here instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};


// Windows sends F10 as a system key even without Alt. Only that pair of message and key is
// dropped; F10 as WM_KEYDOWN and other system keys must still reach the frame.
TEST_F(AppTest, LoopDropsSystemF10) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM key;
    bool arrives;
  };
  const Case cases[] = {
      {"F10 (alone or with Alt)", WM_SYSKEYDOWN, VK_F10, false},
      {"another system key", WM_SYSKEYDOWN, 'A', true},
      {"F10 as an ordinary key-down", WM_KEYDOWN, VK_F10, true},
  };
  for (const auto& c : cases) PostMessageA(frame_.hwnd, c.message, c.key, 0);
  PostQuitMessage(5);
  // The loop's result is the code given to PostQuitMessage.
  EXPECT_EQ(frame_.Exec22(), 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool arrived = std::find(frame_.keys.begin(), frame_.keys.end(), std::pair{c.message, c.key}) != frame_.keys.end();
    EXPECT_EQ(arrived, c.arrives);
  }
}

TEST_F(AppTest, ActiveDialogTakesItsKeys) {
  Window dlg;
  ASSERT_TRUE(dlg.open("VENTANA"));
  HWND first = GetDlgItem(dlg.hwnd, 101), second = GetDlgItem(dlg.hwnd, 102);
  int keys_seen = 0;
  // The block counts the WM_KEYDOWN messages that reach the first control, so a Tab that is both
  // used by the dialog and passed on would show.
  wb::SUBCLASSWINDOW(wb::Handle(reinterpret_cast<std::uintptr_t>(first)),
                     xb::Value(xb::Block([&](const xb::Args&) -> xb::Value {
                       ++keys_seen;
                       return 0;
                     })),
                     xb::Value::new_array({xb::Value(int(WM_KEYDOWN))}));
  SetFocus(first);
  // The loop offers keys to the dialog named here; the Tab is posted to the control, not to the
  // dialog.
  frame_.hglobal = dlg.hwnd;
  PostMessageA(first, WM_KEYDOWN, VK_TAB, 0);
  PostQuitMessage(0);
  frame_.Exec22();
  // The dialog moved the focus and the key went no further.
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(keys_seen, 0);
}

TEST_F(AppTest, MenuCommandsRunTheirItems) {
  std::vector<int> ran;
  // The id is captured by value, so each item records its own number in the shared list.
  const auto action = [&ran](int id) { return [&ran, id] { ran.push_back(id); }; };
  auto bar = ui::_MENUBEGIN(false, frame_.hwnd);
  ui::_POPUPBEGIN("&Archivo");
  ui::_MENUAPPEND("Abrir", nullptr, 2001, action(2001));
  ui::_POPUPBEGIN("Bancos");
  ui::WPopup* deepest = ui::_POPUPBEGIN("Cuentas");
  ui::_MENUAPPEND("Crear", nullptr, 2002, action(2002));
  ui::_MENUAPPEND("Sin derecho", nullptr, 2003, action(2003), {.grayed = true});
  ui::_MENUAPPEND("Apagado", nullptr, 2004, action(2004), {.disabled = true});
  ui::_POPUPEND();
  ui::_POPUPEND();
  ui::_POPUPEND();
  ui::_MENUEND();
  // Ctrl+G belongs to the greyed item and Ctrl+H to an enabled one, so the two show that an
  // accelerator obeys the state of its item.
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'G', 2003}, {FVIRTKEY | FCONTROL, 'H', 2002}};
  HACCEL table = CreateAcceleratorTableA(keys, 2);
  frame_.aVars.accelerators = table;

  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<int> ran;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"a posted command of an item three deep", [&] { PostMessageA(frame_.hwnd, WM_COMMAND, 2002, 0); }, {2002}, 0},
      {"a greyed item (no right)", [&] { PostMessageA(frame_.hwnd, WM_COMMAND, 2003, 0); }, {}, 0},
      {"a disabled item", [&] { PostMessageA(frame_.hwnd, WM_COMMAND, 2004, 0); }, {}, 0},
      {"the greyed item's accelerator", [&] { PostMessageA(frame_.hwnd, WM_KEYDOWN, 'G', 0); }, {}, 0},
      {"an enabled item's accelerator", [&] { PostMessageA(frame_.hwnd, WM_KEYDOWN, 'H', 0); }, {2002}, 0},
      {"an id of a popup", [&] { PostMessageA(frame_.hwnd, WM_COMMAND, WPARAM(LOWORD(reinterpret_cast<std::uintptr_t>(deepest->hMenu))), 0); }, {}, 0},
      {"an unknown id", [&] { PostMessageA(frame_.hwnd, WM_COMMAND, 4242, 0); }, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    boxes_.clear();
    BYTE state[256] = {};
    GetKeyboardState(state);
    // A posted key message does not change the keyboard state, and accelerators read Ctrl from
    // that state. The high bit marks the key as held; it is cleared again after the loop.
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    c.send();
    PostQuitMessage(0);
    frame_.Exec22();
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    EXPECT_EQ(ran, c.ran);
    ASSERT_EQ(boxes_.size(), c.boxes);
  }
  // boxes_ is emptied before each case, so this reads the box of the last one. The unknown id must
  // stay at the end of the table.
  EXPECT_EQ(boxes_[0].text, "Menuitem no encontrado:       4242");
  // The frame lets go of the table before it is destroyed, so it never holds a dead handle.
  frame_.aVars.accelerators = nullptr;
  DestroyAcceleratorTable(table);
}

TEST_F(AppTest, WheelStepsADateEdit) {
  xb::settings().date_format = "dd/mm/yy";
  xb::settings().century = false;
  // With two-digit years and this epoch, 11 is read as 2011.
  xb::settings().epoch = 1980;
  Window dlg;
  ASSERT_TRUE(dlg.open("VENTANA"));
  HWND edit = GetDlgItem(dlg.hwnd, 101);
  RECT r{};
  GetWindowRect(edit, &r);
  struct Case {
    const char* name;
    short delta;
    const char* shown;
  };
  // One notch forward goes a day back, from 15/03/11 to 14/03/11, and one backward goes a day on.
  const Case cases[] = {{"forward", WHEEL_DELTA, "14/03/11"}, {"backward", -WHEEL_DELTA, "16/03/11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextA(edit, "15/03/11");
    MSG m{};
    m.hwnd = edit;
    m.message = WM_MOUSEWHEEL;
    // The delta travels in the high word: -120 is stored as 65416 and must be read back as a
    // signed short.
    m.wParam = MAKEWPARAM(0, c.delta);
    // Left of the edit's right end, so that the probe to the right stays on it.
    m.lParam = MAKELPARAM(r.left + 2, r.top + 3);
    EXPECT_EQ(ui::WHEELMESSAGE(m), nullptr);
    char text[32] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, c.shown);
  }
}

TEST_F(AppTest, NoThreeDControlsWithoutTheSystemLibrary) {
  // The system folder holds no ctl3d.dll here; one beside the program is not taken.
  PlantedLibrary planted("ctl3d.dll");
  EXPECT_FALSE(fw::CTL3DOPEN());
  // Checks that the planted library was not even loaded, which the false result alone would not
  // prove.
  EXPECT_EQ(GetModuleHandleA("ctl3d.dll"), nullptr);
  EXPECT_FALSE(frame_.aEVars.ctl3d);
}

}  // namespace
