// The deposit windows on the frame of the dialog-library tests, over a fresh demo company with
// the box open at this workstation and the station's right granted; every message recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/app/masters/cell_typing.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"

namespace deposit_test {

class DepositFrameTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    HWND frame = XAPPHANDLE;
    std::vector<std::string> tables = deposit_tables();
    for (const char* t : {"CLIENTES", "TMP_HLI1", "TMP_HLI2", "TMP_HLI3"}) tables.push_back(t);
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    open_box_session(*folder_);
    XAPPHANDLE = frame;
    // The station's right is read from the workstation's settings file: this folder's.
    ini_ = station_ini(*folder_, true);
    // No receipt: its printer dialog would wait for a hand.
    testsupport::set_rows_field("CON_HLIB", "CONCEPTO", "DB", "IMP_COMP", xb::Value(0));
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // A window that opened, destroyed at the end of the test.
  void keep(HWND h) {
    if (h) windows_.push_back(h);
    drain();
  }
  static std::string text_of(HWND dialog, int id) { return xb::rtrim(wb::window_text(GetDlgItem(dialog, id))); }
  // The texts of the recorded messages, and none recorded from here on.
  std::vector<std::string> said() {
    std::vector<std::string> out;
    for (const data::Message& m : messages_->messages()) out.push_back(m.text);
    messages_.reset();
    messages_ = std::make_unique<data::MessageRecorder>();
    return out;
  }
  // The window on top, drawn, written as a picture to look at after a run (pictures/<name>.bmp).
  void write_picture(HWND window, const std::string& name) {
    SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drain();
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".bmp");
    ASSERT_TRUE(testsupport::write_window_picture(window, file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "picture: " << file.string() << "\n";
  }
  // Types into the cell of `field` on work line `line` of a window's account-line grid.
  template <class W>
  static void type_in_line(W& w, std::uint32_t line, const char* field, const std::string& text) {
    w.work().go_to(line);
    w.grid().show_current_first();
    masters_test::type_in_cell(w.grid(), w.lines_grid().editcell(), w.lines_grid().position_of(field), text);
    drain();
  }
  // A key on the grid with the cursor on work line `line`.
  template <class W>
  static void key_on_line(W& w, std::uint32_t line, WPARAM key) {
    w.work().go_to(line);
    w.grid().show_current_first();
    SendMessageA(w.grid().hWnd(), WM_KEYDOWN, key, 1);
    drain();
  }
  // The field of every work line the grid keeps (deleted ones left out).
  template <class W>
  static std::vector<std::string> work_column(W& w, const char* field) {
    std::vector<std::string> out;
    dbf::Table& t = w.work();
    for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
      t.go_to(r);
      if (!t.deleted()) out.push_back(testsupport::field_text(t, field));
    }
    return out;
  }
  // Saves the deposit through the posting (failing the test when it is refused); its record.
  std::uint32_t save(deposits::DepositDocument doc) {
    deposits::DepositForm form;
    form.ini_file = ini_;
    bool saved = false;
    {
      deposits::DepositPosting posting(form);
      saved = posting.PROCESAR(doc).has_value();
    }
    const std::vector<std::string> refusal = said();
    EXPECT_TRUE(saved) << (refusal.empty() ? "" : refusal.back());
    return std::uint32_t(testsupport::table_rows("ENC_HLIB", {"MOVIMIENTO"}).size());
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  std::unique_ptr<data::MessageRecorder> messages_;
  std::vector<HWND> windows_;
};

}  // namespace deposit_test
