#include "core/winbridge/handles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// A popup of the class `cls` with the text `text`, destroyed with the object.
class Popup {
 public:
  Popup(const char* cls, const std::string& text)
      : hwnd_(CreateWindowExA(0, cls, text.c_str(), WS_POPUP, 0, 0, 200, 30, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr)) {}
  ~Popup() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// A window class of its own name, unregistered with the object.
class WindowClass {
 public:
  explicit WindowClass(std::string name) : name_(std::move(name)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name_.c_str();
    registered_ = RegisterClassA(&wc) != 0;
  }
  ~WindowClass() {
    if (registered_) UnregisterClassA(name_.c_str(), GetModuleHandleA(nullptr));
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  bool registered() const { return registered_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool registered_ = false;
};

// The text comes back whole however long it is, past the fixed buffers it was once read into.
TEST(HandlesTest, WindowTextComesBackWhole) {
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"short", "Depósito bancario"},
      {"256 characters", std::string(256, 'x')},
      {"longer than 256", std::string(300, 'a') + "fin"},
      {"longer than 1024", std::string(1500, 'b') + "ñ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Popup edit("EDIT", c.text);
    ASSERT_NE(edit.hwnd(), nullptr);
    EXPECT_EQ(wb::window_text(edit.hwnd()), c.text);
  }
  EXPECT_EQ(wb::window_text(nullptr), "");
}

// The class name comes back whole, also past the 64 bytes it was once read into, up to the
// longest name a class may have.
TEST(HandlesTest, ClassNameComesBackWhole) {
  struct Case {
    const char* name;
    std::string cls;
  } const cases[] = {
      {"short", "QZHANDLESTEST"},
      {"longer than 64", "QZHANDLESTEST_" + std::string(90, 'L')},
      {"the longest a class may have (255)", "QZ" + std::string(253, 'M')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowClass cls(c.cls);
    ASSERT_TRUE(cls.registered());
    Popup w(cls.name().c_str(), "");
    ASSERT_NE(w.hwnd(), nullptr);
    EXPECT_EQ(wb::class_name(w.hwnd()), c.cls);
  }
  Popup edit("Edit", "");
  EXPECT_EQ(wb::class_name(edit.hwnd()), "Edit");
  EXPECT_EQ(wb::class_name(nullptr), "");
}

}  // namespace

// A handle written by `num` comes back whole at the target's width, also one above 32 bits on
// the x86-64 build, where reading it into 32 bits would address another window.
TEST(HandlesTest, AHandleReadFromItsNumberKeepsTheTargetsWidth) {
  const std::uintptr_t wide = sizeof(void*) > 4 ? std::uintptr_t(0x1234567890ull) : std::uintptr_t(0x89abcdefu);
  struct Case {
    std::string text;
    HWND expected;
    std::size_t end;
  } const cases[] = {
      {std::to_string(wide), wb::hwnd_of(wide), std::to_string(wide).size()},
      {std::to_string(wide) + "\t17", wb::hwnd_of(wide), std::to_string(wide).size()},
      {"-2", wb::hwnd_of(std::uintptr_t(0) - 2), 2},
      {"0", nullptr, 1},
      {"", nullptr, 0},
      {"NIL", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t end = 99;
    EXPECT_EQ(wb::hwnd_from_text(c.text, &end), c.expected);
    EXPECT_EQ(end, c.end);
  }
  Popup popup("STATIC", "x");
  EXPECT_EQ(wb::hwnd_from_text(std::to_string(wb::num(popup.hwnd()))), popup.hwnd());
}
