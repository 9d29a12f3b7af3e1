// The frame the reconciliation windows' tests open them over: a demo company folder of the
// given tables as the session's, with the program's date settings, and every window a test
// kept closed again afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace bankbook_test {

class ReconciliationFrame : public uitest::FrameTest {
 protected:
  // The tables of the test's folder.
  virtual std::vector<std::string> tables() const = 0;

  void SetUp() override {
    uitest::FrameTest::SetUp();
    // The program's date settings (dd/mm/yy, epoch 1980), not the framework's defaults.
    xb::reset_settings();
    folder_ = std::make_unique<testsupport::DemoCompany>(tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    pump();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::vector<HWND> windows_;  // closed at the end of the test
};

}  // namespace bankbook_test
