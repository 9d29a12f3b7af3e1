// A script that drives a modal dialog from inside its own message loop, and typing into an edit
// as the keyboard does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win32/windows.h"

namespace testsupport {

// Runs `step` from a thread timer until it answers true: the modal loop of a dialog dispatches
// the timer, so the step sees the dialog while it runs. A step that waits on the message queue
// itself (a window pumping messages while it closes, a modal box it opens) sees the timer come
// back inside it; the call that ends the script then leaves the running step whole.
class ModalScript {
 public:
  explicit ModalScript(std::function<bool()> step) {
    current() = std::make_shared<std::function<bool()>>(std::move(step));
    timer_ = SetTimer(nullptr, 0, 30, &ModalScript::tick);
  }
  ~ModalScript() {
    KillTimer(nullptr, timer_);
    current() = nullptr;
  }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

 private:
  using Step = std::shared_ptr<std::function<bool()>>;
  static Step& current() {
    static Step f;
    return f;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    // Held for the call: a tick inside it may end the script and drop the step.
    const Step step = current();
    if (step && (*step)()) {
      if (current() == step) current() = nullptr;
      KillTimer(nullptr, id);
    }
  }
  UINT_PTR timer_ = 0;
};

// Types the text into the edit control as the keyboard does, one WM_CHAR a character, and
// answers what the control then holds.
inline std::string type_into(HWND edit, const std::string& text) {
  SetWindowTextA(edit, "");
  for (unsigned char c : text) SendMessageA(edit, WM_CHAR, WPARAM(c), 0);
  char held[128] = {};
  GetWindowTextA(edit, held, sizeof held);
  return held;
}

// The visible window of this thread, top-level or a child of one, whose text is `caption`;
// null when none is shown.
inline HWND find_shown_window(const std::string& caption) {
  struct Search {
    const std::string& caption;
    HWND found = nullptr;
  } search{caption};
  struct Match {
    static BOOL CALLBACK each(HWND h, LPARAM l) {
      auto* s = reinterpret_cast<Search*>(l);
      const int n = GetWindowTextLengthA(h);
      std::string text(std::size_t(n) + 1, '\0');
      GetWindowTextA(h, text.data(), n + 1);
      text.resize(std::size_t(n));
      if (text == s->caption && IsWindowVisible(h)) s->found = h;
      if (!s->found) EnumChildWindows(h, &Match::each, l);
      return s->found ? FALSE : TRUE;
    }
  };
  EnumThreadWindows(GetCurrentThreadId(), &Match::each, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first window under `parent` (at any depth) that `match` takes; null when none does.
// (The enumeration wants a CALLBACK function: a lambda does not convert to one on i686.)
inline HWND find_child_window(HWND parent, const std::function<bool(HWND)>& match) {
  struct Search {
    const std::function<bool(HWND)>& match;
    HWND found = nullptr;
  } search{match};
  struct Each {
    static BOOL CALLBACK test(HWND h, LPARAM l) {
      auto* s = reinterpret_cast<Search*>(l);
      if (!s->match(h)) return TRUE;
      s->found = h;
      return FALSE;
    }
  };
  EnumChildWindows(parent, &Each::test, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace testsupport
