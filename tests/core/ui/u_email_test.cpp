/*
 * Drives the e-mail dialog with window messages over a demo USUARIOS table, then reads the table
 * back to see what was kept. A test opens the dialog with New for one user number, may put text in
 * the address field, and clicks a button. The outcome is judged by the stored row, the messages
 * shown and whether the window still exists. The company is put in place before the frame is set
 * up and released after the frame is gone.
 */
#include "core/ui/u_email.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ui/handles.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"

namespace {

class UEmailTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    // A fresh company each time: the tests change the users' rows.
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"USUARIOS"});
    testsupport::use_demo_company(*company_);
    // A fatal failure inside the base SetUp would only leave that function; the wrapper ends this
    // one as well.
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
  }
  void TearDown() override {
    FrameTest::TearDown();
    company_.reset();
  }
  static std::string stored(int user) {
    TableRef t = USE(nullptr, "USUARIOS", "USUARIO3");
    std::string email;
    // The key is DEMO padded to 15, three spaces and the number: for user 2, 15 + 3 + 1 = 19
    // characters. A key that is not found gives an empty address, the same as a blank field.
    if (t->Seek(xb::Value(xb::padr("DEMO", 15) + "   " + std::to_string(user))))
      email = xb::alltrim(t->FieldGet("EMAIL").text());
    KILLTABLA(t);
    return email;
  }
  static void click(ui::U_EMAIL& w, int id) {
    // Sent, not posted: the handler has finished when this returns, so callers check the result
    // without pumping.
    SendMessageA(w.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w.hwnd, id)));
  }
  std::unique_ptr<testsupport::DemoCompany> company_;
};

TEST_F(UEmailTest, ShowsTheUsersAddress) {
  struct Case {
    int user;
    std::string shown;
  };
  const Case cases[] = {{1, "supervisor@hoteldemo.example"}, {2, "bancos@hoteldemo.example"}, {9, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ui::U_EMAIL w;
    ASSERT_TRUE(w.New("DEMO", c.user));
    EXPECT_EQ(w.Text(), "email del Usuario");
    EXPECT_EQ(ui::window_text(GetDlgItem(w.hwnd, ui::U_EMAIL::kAddress)), c.shown);
    click(w, IDCANCEL);
  }
}

TEST_F(UEmailTest, AceptarStoresOnlyAValidAddress) {
  struct Case {
    std::string typed;
    bool stored;
  };
  const Case cases[] = {
      {"nueva@hoteldemo.example", true},
      {"  otra@hoteldemo.example ", true},
      {"sin-arroba.example", false},
      {"dos palabras@hoteldemo.example", false},
      {"a@hoteldemo.example\r\nBcc: x@y.example", false},
      {"a@hoteldemo.example\nBcc: x@y.example", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    const std::string before = stored(2);
    const std::size_t shown = messages_.messages().size();
    ui::U_EMAIL w;
    ASSERT_TRUE(w.New("DEMO", 2));
    SetDlgItemTextA(w.hwnd, ui::U_EMAIL::kAddress, c.typed.c_str());
    click(w, IDOK);
    if (c.stored) {
      EXPECT_EQ(stored(2), xb::alltrim(c.typed));
      EXPECT_FALSE(IsWindow(w.hwnd));
      EXPECT_EQ(messages_.messages().size(), shown);
    } else {
      EXPECT_EQ(stored(2), before);
      EXPECT_TRUE(IsWindow(w.hwnd));
      ASSERT_EQ(messages_.messages().size(), shown + 1);
      EXPECT_EQ(messages_.messages().back().text, "email inválido");
      click(w, IDCANCEL);
    }
    EXPECT_EQ(stored(1), "supervisor@hoteldemo.example");
  }
}

TEST_F(UEmailTest, SalirClosesWithoutStoring) {
  ui::U_EMAIL w;
  ASSERT_TRUE(w.New("DEMO", 1));
  SetDlgItemTextA(w.hwnd, ui::U_EMAIL::kAddress, "cambiada@hoteldemo.example");
  click(w, IDCANCEL);
  EXPECT_FALSE(IsWindow(w.hwnd));
  EXPECT_EQ(stored(1), "supervisor@hoteldemo.example");
  EXPECT_EQ(w.open_tables(), 0u);
}

}  // namespace
