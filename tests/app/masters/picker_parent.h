// A form that opens pickers, for the picker tests: a window of its own that records what a
// picker writes into it and posts to it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/masters/pickers.h"

namespace masters_test {

// A form that opens pickers: a window of its own that records what is posted to it.
class TestParent : public masters::PickerParent {
 public:
  TestParent() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TestParent::proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PICKERPARENT";
    RegisterClassA(&wc);  // already registered by an earlier test: kept
    hwnd_ = CreateWindowExA(0, "PICKERPARENT", "Padre", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TestParent() override { DestroyWindow(hwnd_); }
  HWND picker_window() const override { return hwnd_; }
  void picked(const std::string& property, const std::optional<std::string>& code) override {
    writes.emplace_back(property, code);
  }
  void clear() {
    writes.clear();
    posted.clear();
    arguments.clear();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> writes;
  std::vector<UINT> posted;
  std::vector<std::pair<WPARAM, LPARAM>> arguments;

 private:
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<TestParent*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && msg >= WM_USER) {
      self->posted.push_back(msg);
      self->arguments.emplace_back(w, l);
      return 0;
    }
    return DefWindowProcA(h, msg, w, l);
  }
  HWND hwnd_ = nullptr;
};

}  // namespace masters_test
