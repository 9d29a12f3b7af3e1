// A printing frame over the cash-flow tables of flow_rows.h with the worked example in them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/printers.h"
#include "core/print/xls_generator.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace flowtest {

class FlowFrameTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(tables());
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    chart();
    worked_example();
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) SendMessageA(window_, WM_CLOSE, 0, 0);
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }

  // A click on a button of the window under test: BM_CLICK checks a radio as the mouse does,
  // then tells the window.
  void click(int id) { SendMessageA(GetDlgItem(window_, id), BM_CLICK, 0, 0); }

  // The window under test, in the frame's top left corner and drawn, as a picture of that name
  // under pictures\ to look at after a run.
  void picture(HWND window, const std::string& name) {
    SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(50));
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".bmp");
    ASSERT_TRUE(testsupport::write_window_picture(window, file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "picture: " << file.string() << "\n";
  }
  // A report run in spreadsheet mode; the workbooks it handed to be opened.
  static std::vector<std::string> workbooks_of(const std::function<bool(prn::PrinterFunction&)>& report) {
    std::vector<std::string> written;
    const prn::ScopedWorkbookOpener opener([&](const std::string& path) {
      written.push_back(path);
      return true;
    });
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    p.T_Print = "META";
    p.To_Excel = true;
    EXPECT_TRUE(report(p));
    return written;
  }

  HWND window_ = nullptr;  // the window under test, closed at the end
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

}  // namespace flowtest
