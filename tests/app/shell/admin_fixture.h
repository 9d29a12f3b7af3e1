// The administration windows' tests: a demo company with the tables a test names, a frame with
// its MDI client for the windows, the message boxes and data-layer messages shown meanwhile, and
// another program holding a table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/open_windows.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/inifiles.h"
#include "core/ui/app.h"
#include "core/ui/menus.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"
#include "core/ui/wdialog.h"
#include "platform/win32/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace shelltest {

class AdminTest : public ::testing::Test {
 public:
  struct Shown {
    std::string text, title;
  };

  explicit AdminTest(std::vector<std::string> tables) : tables_(std::move(tables)) {}

  void SetUp() override {
    company_ = std::make_unique<testsupport::DemoCompany>(tables_);
    testsupport::use_demo_company(*company_);
    ui::reset_ui_state();
    ui::reset_menus();
    // The usage log a frame test may have installed writes to a table these tests do not build.
    saved_log_ = ui::set_dialog_log(nullptr);
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME(company_->str() + "BANCOS.INI");
    ui::MDIFrameOptions o;
    o.class_name = "ADMINTESTFRAME";
    o.caption = "Marco de pruebas";
    ASSERT_TRUE(frame_.Init(o));
    ShowWindow(frame_.hwnd, SW_SHOW);
    SetWindowPos(frame_.hwnd, nullptr, 640, 540, 640, 480, SWP_NOZORDER);
    XAPPHANDLE = frame_.hwnd;
  }
  void TearDown() override {
    // What the program said, to read a failure by.
    if (HasFailure()) {
      for (const auto& s : shown) std::cerr << "shown: " << s.title << ": " << s.text << "\n";
    }
    ui::close_kept_windows();
    // The frame's end posts the quit message, which would end the next test's modal loop.
    DestroyWindow(frame_.hwnd);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    XAPPHANDLE = nullptr;
    ui::reset_menus();
    fw::DLGSETCENTINIFILENAME(saved_ini_);
    ui::set_dialog_log(saved_log_);
    data::workspace().close_all();
    data::reset_session_globals();
    holder_.reset();
    company_.reset();
  }

  // Appends a row to the table.
  static void add_row(const char* table, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
    TableRef t = USE(nullptr, table);
    data::workspace().select(t->Area);
    ADD_NEW_REC(t);
    for (const auto& [name, value] : fields) t->FieldPut(name, value);
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  // Writes fields of the table's first row (appended when the table is empty).
  static void set_first(const char* table, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
    TableRef t = USE(nullptr, table);
    data::workspace().select(t->Area);
    t->GoTop();
    if (t->Eof()) {
      KILLTABLA(t);
      add_row(table, fields);
      return;
    }
    LOCK_FOR_MODIFY(t);
    for (const auto& [name, value] : fields) t->FieldPut(name, value);
    UNLOCK_FOR_MODIFY(t);
    KILLTABLA(t);
  }

  // A click on button `id` of the window.
  static void click(HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  static std::string text_of(HWND window, int id) {
    char text[512] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
  }
  // Every box and data-layer message shown, in order.
  std::vector<std::string> shown_texts() const {
    std::vector<std::string> v;
    for (const auto& s : shown) v.push_back(s.text);
    return v;
  }

  // Another program opens the table of BASES\ exclusively and keeps it until let_go().
  ::testing::AssertionResult hold_elsewhere(const std::string& table) {
    const std::string file = PATH + "BASES\\" + table + ".DBF";
    ready_ = PATH + "TEMP\\held.ready";
    release_ = PATH + "TEMP\\held.release";
    holder_.emplace(testsupport::program_beside("data_helper"),
                    std::vector<std::string>{"exclusive", file, ready_, release_});
    if (!holder_->started()) return ::testing::AssertionFailure() << "the helper did not start";
    if (!testsupport::pump_until([&] { return std::filesystem::exists(ready_); })) {
      return ::testing::AssertionFailure() << "the helper did not open " << file;
    }
    return ::testing::AssertionSuccess();
  }
  int let_go() {
    std::ofstream(release_) << "go";
    const int code = holder_->wait();
    holder_.reset();
    return code;
  }

  std::filesystem::path bases() const { return company_->path() / "BASES"; }

  std::vector<Shown> shown;
  int answer_ = IDOK;  // what every message box answers

 protected:
  std::vector<std::string> tables_;
  std::unique_ptr<testsupport::DemoCompany> company_;

 private:
  std::string saved_ini_, ready_, release_;
  ui::DialogLog saved_log_;
  std::optional<testsupport::ChildProcess> holder_;
  ui::MDIFrame frame_;
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string& title, UINT) {
    shown.push_back({text, title});
    return answer_;
  }};
  data::ScopedMessageSink sink_{[this](const data::Message& m) { shown.push_back({m.text, m.title}); }};
};

}  // namespace shelltest
