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
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

}  // namespace flowtest
