// The demo company's tables for the shell's tests, the message boxes shown meanwhile and a
// script that drives a modal dialog from inside its own message loop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/kept_windows.h"
#include "app/shell/principal.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"
#include "platform/win32/windows.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace shelltest {

using testsupport::ModalScript;
using testsupport::type_into;

struct Box {
  std::string text, title;
  UINT type;
};

using testsupport::write_picture;

// The frame, noting how the program would end instead of ending the test program.
class TestFrame : public shell::Principal {
 public:
  std::vector<int> ends;

 protected:
  void end_process(int code) override { ends.push_back(code); }
};

// The login dialog while it is open (a dialog of this thread with its caption).
inline HWND find_login_dialog() {
  HWND h = FindWindowA("#32770", "Acceso a Korvanel");
  return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId() && IsWindowVisible(h) ? h
                                                                                                : nullptr;
}

class ShellTest : public ::testing::Test {
 public:
  void SetUp() override {
    rebuild();
    ui::reset_ui_state();
    hook_ = std::make_unique<ui::ScopedMessageBoxHook>(
        [this](HWND, const std::string& text, const std::string& title, UINT type) {
          boxes.push_back({text, title, type});
          return answer;
        });
  }
  // A fresh demo company (for each case of a table).
  void rebuild() {
    shell::session_log_row().reset();
    data::workspace().close_all();
    folder_.reset();
    std::vector<std::string> tables{"USUARIOS", "NEGOCIOS", "F_SYS",   "INT_LOG", "LOG_E_S", "SUBBASES",
                                    "ERROR",    "E_MSGS",   "LOG_ROLL", "ADASIPA", "LOG_DIAG", "TRADUCT",
                                    "MONEDAS",  "T_CAMBIO", "DEFMAIL",  "MENUS",    "PERFILES", "DET_PERF",
                                    "F_BROWSE", "DET_TRA2", "DERECHOS"};
    tables.insert(tables.end(), more_tables.begin(), more_tables.end());
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    testsupport::use_demo_company(*folder_);
    ini_ = folder_->str() + "KORVANEL.INI";
    boxes.clear();
  }
  // Appends a row to `table`.
  void add_row(const char* table, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
    TableRef t = USE(nullptr, table);
    data::workspace().select(t->Area);
    ADD_NEW_REC(t);
    for (const auto& [name, value] : fields) t->FieldPut(name, value);
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  void TearDown() override {
    hook_.reset();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }

  // Writes fields of a row of `table` found by `key` in `order`.
  void set_row(const char* table, const char* order, const std::string& key,
               std::initializer_list<std::pair<const char*, xb::Value>> fields) {
    TableRef t = USE(nullptr, table, order);
    ASSERT_TRUE(order[0] == 0 ? (t->GoTop(), !t->Eof()) : t->Seek(xb::Value(key))) << table << " " << key;
    data::workspace().select(t->Area);
    LOCK_FOR_MODIFY(t);
    for (const auto& [name, value] : fields) t->FieldPut(name, value);
    UNLOCK_FOR_MODIFY(t);
    KILLTABLA(t);
  }
  // A field of the user's row.
  xb::Value user_field(const std::string& name, const char* field) {
    data::ScopedTable t(USE(nullptr, "USUARIOS", "USUARIOS"));
    EXPECT_TRUE(t->Seek(xb::Value(user_key(name))));
    return t->FieldGet(field);
  }
  static std::string user_key(const std::string& name) {
    std::string k = "DEMO";
    k.resize(15, ' ');
    std::string n = name;
    n.resize(20, ' ');
    return k + n;
  }
  void set_user(const std::string& name, std::initializer_list<std::pair<const char*, xb::Value>> f) {
    set_row("USUARIOS", "USUARIOS", user_key(name), f);
  }
  // A data set not made by this program's builder: without the table of failed logins.
  void drop_failed_logins_table() {
    data::workspace().close_all();
    for (const char* file : {"INT_LOG.DBF", "INT_LOG.CDX"}) {
      std::filesystem::remove(folder_->path() / "BASES" / file);
    }
    ASSERT_FALSE(IS_FILE(nullptr, "INT_LOG"));
  }
  void write_lock_file(const std::string& text) {
    std::ofstream(folder_->path() / "BLOQUEAD.!", std::ios::binary) << text;
  }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> v;
    for (const auto& b : boxes) v.push_back(b.text);
    return v;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::vector<std::string> more_tables;  // built besides the session's, set before SetUp
  std::string ini_;
  std::vector<Box> boxes;
  int answer = IDOK;

 private:
  std::unique_ptr<ui::ScopedMessageBoxHook> hook_;
};

// A logged-in frame for the tests of the running session.
class FrameTest : public ShellTest {
 public:
  void TearDown() override {
    close_frame();
    ShellTest::TearDown();
  }
  // A new frame, logged in as `name` with password CLAVE1 through the real dialog; `prepare`
  // sees the frame before its Init.
  void log_in(const std::string& name, const std::function<void(TestFrame&)>& prepare = {}) {
    close_frame();
    frame_ = std::make_unique<TestFrame>();
    frame_->ini_file = ini_;
    if (prepare) prepare(*frame_);
    ModalScript script([&] {
      HWND dlg = find_login_dialog();
      if (!dlg) return false;
      SetDlgItemTextA(dlg, 500, name.c_str());
      SetDlgItemTextA(dlg, 501, "CLAVE1");
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    ASSERT_TRUE(frame_->Init());
    boxes.clear();
  }
  // The frame's end posts the quit message, which would end the next modal loop.
  void close_frame() {
    frame_.reset();
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  std::unique_ptr<TestFrame> frame_;
};

// The supervisor logged in, for the tests of the shell's windows; the windows they opened are
// closed afterwards.
class SupervisorTest : public FrameTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(log_in("SUPERVISOR"));
  }
  void TearDown() override {
    ui::close_kept_windows();
    FrameTest::TearDown();
  }
};

}  // namespace shelltest
