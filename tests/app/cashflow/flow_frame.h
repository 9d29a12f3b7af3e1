// A printing frame over the cash-flow tables of flow_rows.h with the worked example in them.
#pragma once

#include <memory>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"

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

  HWND window_ = nullptr;  // the window under test, closed at the end
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

}  // namespace flowtest
