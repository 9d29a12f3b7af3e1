#include "app/shell/principal.h"

#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ModalScript;
using shelltest::ShellTest;
using shelltest::TestFrame;

enum Control { kCompany = 601, kName = 500, kPassword = 501 };

class PrincipalTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    frame_ = std::make_unique<TestFrame>();
    frame_->ini_file = ini_;
  }
  // The frame's end posts the quit message, which would end the next test's modal dialog.
  void close_frame() {
    frame_.reset();
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // A fresh demo company and a frame not yet logged in (for each case of a table).
  void new_frame() {
    close_frame();
    rebuild();
    frame_ = std::make_unique<TestFrame>();
    frame_->ini_file = ini_;
  }
  void TearDown() override {
    close_frame();
    XAPPHANDLE = nullptr;
    KORVANEL_APP = nullptr;
    ShellTest::TearDown();
  }
  // Logs in through the real dialog: name and password typed, "&Ok" from the password field.
  bool log_in(const std::string& name, const std::string& password) {
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      SetDlgItemTextA(dlg, kName, name.c_str());
      SetDlgItemTextA(dlg, kPassword, password.c_str());
      SetFocus(GetDlgItem(dlg, kPassword));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    return frame_->Init();
  }
  std::uint32_t session_rows() {
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    return log->LastRec();
  }
  std::string session_field(std::uint32_t recno, const char* field) {
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    log->GoTo(recno);
    const xb::Value v = log->FieldGet(field);
    return v.is_date() ? (v.date().empty() ? "" : "date") : data::field_text(log, field);
  }
  std::unique_ptr<TestFrame> frame_;
};

TEST_F(PrincipalTest, LoginDialogListsCompaniesWithTheLastOnePreselected) {
  add_row("NEGOCIOS", {{"CODIGO", xb::Value("ALFA")}, {"DESCRIP", xb::Value("Alfa Servicios")}});
  struct Case {
    const char* name;
    const char* last;  // LAST_NEG in the INI, none when null
    int selected;
  };
  const Case cases[] = {
      {"the last company", "DEMO", 1},
      {"no last company: the first", nullptr, 0},
      {"an unknown last company: the first", "OTRA", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringA("LAST_NEG", "LAST_NEG", c.last, ini_.c_str());
    std::vector<std::string> items;
    int selected = -1;
    shell::UserLogin login;
    login.ini_file = ini_;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      const int n = int(SendDlgItemMessageA(dlg, kCompany, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char text[128] = {};
        SendDlgItemMessageA(dlg, kCompany, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        items.push_back(text);
      }
      selected = int(SendDlgItemMessageA(dlg, kCompany, CB_GETCURSEL, 0, 0));
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_FALSE(login.Login());
    EXPECT_EQ(items, (std::vector<std::string>{"Alfa Servicios", "Hotel Demostración S.A."}));
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(PrincipalTest, EnterInTheNameFieldMovesToThePassword) {
  HWND focus = nullptr, password = nullptr;
  shell::UserLogin login;
  login.ini_file = ini_;
  ModalScript script([&] {
    HWND dlg = shelltest::find_login_dialog();
    if (!dlg) return false;
    SetFocus(GetDlgItem(dlg, kName));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    focus = GetFocus();
    password = GetDlgItem(dlg, kPassword);
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(login.Login());
  EXPECT_EQ(focus, password);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrincipalTest, CancelledLoginEndsWithoutSessionRow) {
  ModalScript script([&] {
    HWND dlg = shelltest::find_login_dialog();
    if (!dlg) return false;
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(frame_->Init());
  EXPECT_EQ(frame_->ends, std::vector<int>{0});
  EXPECT_EQ(session_rows(), 0u);
  EXPECT_FALSE(XREC_E_S);
}

TEST_F(PrincipalTest, LoginOpensTheFrameWithItsSessionRow) {
  ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
  EXPECT_TRUE(frame_->ends.empty());
  char title[128] = {};
  GetWindowTextA(frame_->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Entida/Cheques Korvanel");
  char cls[64] = {};
  GetClassNameA(frame_->hwnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "KORVANEL32");
  EXPECT_EQ(KORVANEL_APP, frame_->hwnd);

  ASSERT_TRUE(frame_->StatusBar && frame_->StatusBar->hWnd);
  EXPECT_TRUE(GetWindowLongA(frame_->StatusBar->hWnd, GWL_STYLE) & WS_VISIBLE);
  std::vector<std::string> cells;
  for (const auto& cell : frame_->StatusBar->aText)
    if (const auto* t = std::get_if<std::string>(&cell.content)) cells.push_back(*t);
  // The framework's resource texts for Ready, OVR, NUM and CAPS.
  EXPECT_EQ(cells, (std::vector<std::string>{"Listo", "SOB", "NUM", "MAYÚS"}));
  std::vector<int> keys;
  for (const auto& k : frame_->StatusBar->aShowKey) keys.push_back(k.vkey);
  EXPECT_EQ(keys, (std::vector<int>{VK_INSERT, VK_NUMLOCK, VK_CAPITAL}));

  ASSERT_EQ(session_rows(), 1u);
  ASSERT_EQ(XREC_E_S, 1u);
  EXPECT_EQ(session_field(1, "USUARIO"), xb::padr("Auxiliar de Bancos", 40));
  EXPECT_EQ(session_field(1, "MODULO"), "CHK   ");
  EXPECT_EQ(session_field(1, "ID_USUARIO"), "AUX       ");
  EXPECT_EQ(session_field(1, "FECHA"), "date");
  EXPECT_EQ(session_field(1, "FECHA_SAL"), "");
}

TEST_F(PrincipalTest, ExitQuestionWritesTheLogoutIntoTheSessionRow) {
  struct Case {
    const char* name;
    int answer;
    bool ends;
  };
  const Case cases[] = {
      {"OK leaves and writes the logout", IDOK, true},
      {"Cancel stays", IDCANCEL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    ASSERT_TRUE(log_in("SUPERVISOR", "CLAVE1"));
    boxes.clear();
    answer = c.answer;
    SendMessageA(frame_->hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "¿Desea salir de la aplicación?");
    EXPECT_EQ(boxes[0].title, "Cierre de Aplicación");
    EXPECT_EQ(frame_->ends, c.ends ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(session_rows(), 1u);
    EXPECT_EQ(session_field(1, "FECHA_SAL"), c.ends ? "date" : "");
    EXPECT_EQ(!session_field(1, "HORA_SAL").empty() && session_field(1, "HORA_SAL") != "        ", c.ends);
    close_frame();
    answer = IDOK;
  }
}

TEST_F(PrincipalTest, LogoutSkipsARowThatIsNoLongerTheSessions) {
  ASSERT_TRUE(log_in("SUPERVISOR", "CLAVE1"));
  // Another program put a different session at that record number.
  set_row("LOG_E_S", "", "", {{"HORA", xb::Value("00:00:01")}});
  frame_->LOGOUT_USER();
  EXPECT_EQ(session_field(1, "FECHA_SAL"), "");
}

}  // namespace

namespace {

TEST_F(PrincipalTest, LoginLoadsTheCaptionsAndRemindsOfStaleRates) {
  struct Case {
    const char* name;
    int cant_mon;  // days, 0 = no reminder
    bool reminded;
  };
  const Case cases[] = {{"rates checked by days", 1, true}, {"no check", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_frame();
    set_row("NEGOCIOS", "NEGOCIOS", xb::padr("DEMO", 15),
            {{"CHECK_MON", xb::Value(1.0)}, {"CANT_MON", xb::Value(double(c.cant_mon))}});
    add_row("TRADUCT", {{"NEGOCIO", xb::Value("DEMO")}, {"SEQUENCE1", xb::Value("Cheque")},
                        {"SEQUENCE2", xb::Value("Talón")}});
    // The demo's newest dollar rate is older than a day.
    add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("DEMO")}, {"MONEDA1", xb::Value("02")},
                         {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(xb::add_days(XDATE(), -2))},
                         {"LIMITE", xb::Value(xb::make_date(2090, 1, 1))}, {"CAMBIO", xb::Value(500.0)}});
    ASSERT_TRUE(log_in("auxiliar", "CLAVE1"));
    EXPECT_EQ(XTRADUCT, (std::vector<std::pair<std::string, std::string>>{{"Cheque", "Talón"}}));
    bool reminded = false;
    for (const auto& b : boxes)
      if (b.title == "Atención" &&
          b.text == "Debe actualizar la definición de tipos de cambio de Dólares a Colones")
        reminded = true;
    EXPECT_EQ(reminded, c.reminded);
  }
}

}  // namespace
