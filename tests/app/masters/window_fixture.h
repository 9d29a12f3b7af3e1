// The master windows on the frame of the dialog-library tests, over the master tables of a
// fresh demo folder: rows read back from the grid as it shows them, the "Editar" entries, and
// a modal edit dialog driven from inside its loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/masters/master_list.h"
#include "core/winbridge/handles.h"
#include "tests/app/masters/masters_fixture.h"
#include "tests/core/ui/frame_fixture.h"
#include "platform/xbase/text.h"
#include "tests/support/grid_rows.h"
#include "tests/support/modal_script.h"

namespace masters_test {

class MastersWindowTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(master_tables());
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame_.hwnd;
    XU_COMP = kCompany;
    XUSER_ABREVIA = "SUP";
  }
  void TearDown() override {
    for (HWND h : opened_)
      if (IsWindow(h)) DestroyWindow(h);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // A window that opened, closed at the end of the test.
  template <class T>
  T* opened(T* window) {
    EXPECT_NE(window, nullptr) << "boxes: " << boxes_.size() << (boxes_.empty() ? "" : " " + boxes_.back().text)
                               << " messages: " << messages_.messages().size()
                               << (messages_.messages().empty() ? "" : " " + messages_.messages().back().text);
    if (window) opened_.push_back(window->hwnd);
    drain();
    return window;
  }
  // The cells of every row the grid shows.
  static std::vector<std::vector<std::string>> shown(masters::MasterList& w) { return shown(w.grid().hWnd()); }
  static std::vector<std::vector<std::string>> shown(HWND list) {
    return testsupport::grid_rows(list, testsupport::CellTrim::Right);
  }
  // The first cell of each shown row.
  static std::vector<std::string> shown_codes(masters::MasterList& w) { return shown_codes(w.grid().hWnd()); }
  static std::vector<std::string> shown_codes(HWND list) {
    std::vector<std::string> codes;
    for (const auto& r : shown(list)) codes.push_back(r.empty() ? "" : r[0]);
    return codes;
  }
  // The visible dialog of this thread with that caption, none yet.
  static HWND dialog(const char* caption) {
    HWND h = FindWindowA("#32770", caption);
    if (!h || !IsWindowVisible(h) || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return nullptr;
    return h;
  }
  // Runs the modal dialog `caption` that `action` opens: `fill_in` works on it, then
  // "Aceptar"; a dialog still open after that was refused and is cancelled. Whether it ended by
  // the save.
  static bool through_dialog(const char* caption, const std::function<void()>& action,
                             const std::function<void(HWND)>& fill_in) {
    bool sent = false, refused = false, seen = false, saving = false;
    testsupport::ModalScript script([&] {
      HWND h = dialog(caption);
      // While "Aceptar" runs the wait window pumps messages: not a refusal yet.
      if (!h || saving) return false;
      seen = true;
      if (sent) {
        refused = true;
        SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      fill_in(h);
      sent = saving = true;
      SendMessageA(h, WM_COMMAND, IDOK, 0);
      saving = false;
      return false;
    });
    action();
    EXPECT_TRUE(seen) << caption << " never showed";
    return sent && !refused;
  }
  // The same with texts typed into controls.
  static bool through_dialog(const char* caption, const std::function<void()>& action,
                             const std::vector<std::pair<int, std::string>>& typed) {
    return through_dialog(caption, action, [&](HWND h) {
      for (const auto& [id, text] : typed) testsupport::type_into(GetDlgItem(h, id), text);
    });
  }
  static std::vector<std::string> texts(const std::vector<data::Message>& messages) {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::vector<HWND> opened_;
  // What the message boxes are answered with.
  int answer_ = IDOK;
  ui::ScopedMessageBoxHook answering_{[this](HWND owner, const std::string& text, const std::string& title, UINT type) {
    boxes_.push_back(uitest::Box{owner, text, title, type});
    return answer_;
  }};
};

}  // namespace masters_test
