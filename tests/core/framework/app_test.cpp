#include "core/framework/app.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/framework/inifiles.h"
#include "platform/xbase/settings.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

const char kClass[] = "QZTESTFRAME";

// A frame made for one test, with the central settings file in a folder of its own.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    ini_ = (dir_.path() / "BANCOS.INI").string();
    fw::DLGSETCENTINIFILENAME(ini_);
    fw::AppOptions o;
    o.class_name = kClass;
    o.caption = "Prueba del marco";
    o.multi = true;
    ASSERT_TRUE(app_.Init(o));
  }
  void TearDown() override {
    xb::reset_settings();
    fw::DLGSETCENTINIFILENAME(saved_ini_);
  }
  testsupport::TempDir dir_;
  std::string saved_ini_, ini_;
  data::MessageRecorder boxes_;
  fw::QZ_APP app_;
};

TEST_F(AppTest, FrameCreatedWithItsClassAndStyle) {
  ASSERT_TRUE(IsWindow(app_.hwnd));
  EXPECT_EQ(fw::oApp, &app_);
  char name[64] = {};
  GetClassNameA(app_.hwnd, name, sizeof name);
  EXPECT_STREQ(name, kClass);
  const LONG style = GetWindowLongA(app_.hwnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  RECT r{};
  GetWindowRect(app_.hwnd, &r);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  EXPECT_EQ(GetClassLongA(app_.hwnd, GCL_STYLE), LONG(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
  EXPECT_EQ(GetClassLongPtrA(app_.hwnd, GCLP_HBRBACKGROUND), LONG_PTR(COLOR_APPWORKSPACE + 1));
  EXPECT_NE(app_.hBLINTEP, nullptr);
  EXPECT_EQ(app_.aOldText.text, "Listo");
  EXPECT_TRUE(boxes_.messages().empty());
}

TEST_F(AppTest, CommandIdsBelowOneHundredEchoToTheChild) {
  std::vector<int> echoed;
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, app_.hwnd, HMENU(7), nullptr, nullptr);
  HWND far_child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, app_.hwnd, HMENU(100), nullptr, nullptr);
  SendMessageA(app_.hwnd, WM_COMMAND, 7, 0);
  SendMessageA(app_.hwnd, WM_COMMAND, 100, 0);
  SendMessageA(app_.hwnd, WM_COMMAND, 0, 0);
  MSG m;
  int to_child = 0, to_far = 0;
  while (PeekMessageA(&m, nullptr, fw::kMsgFrameCommand, fw::kMsgFrameCommand, PM_REMOVE)) {
    if (m.hwnd == child && m.wParam == 7) ++to_child;
    if (m.hwnd == far_child) ++to_far;
  }
  EXPECT_EQ(to_child, 1);
  EXPECT_EQ(to_far, 0);
}

// A window that stands for a dialog of the list and records the framework messages it gets.
struct Listener {
  HWND hwnd = nullptr;
  struct Got {
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Got> got;
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && m >= fw::kMsgRecordChanged && m <= fw::kMsgRecordDeleted) self->got.push_back({m, w, l});
    return DefWindowProcA(h, m, w, l);
  }
  Listener() {
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "QzTestListener";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExA(0, "QzTestListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
  }
  ~Listener() { DestroyWindow(hwnd); }
};

TEST_F(AppTest, RecordChangeNoticesActOnEveryNewPair) {
  const auto table = (dir_.path() / "cheques.dbf").string();
  dbf::Workspace::create(table, {{"NUMERO", 'C', 10, 0, 0}});
  dbf::OpenOptions open;
  open.alias = "CHEQUES0001";
  const int area = data::workspace().use(table, open);
  Listener dialog;
  app_.AddDlgHandle(fw::DlgEntry{dialog.hwnd, 0, "CHEQUES1", true});
  app_._NetworkRefresh(true);
  const std::string own = app_.aEVars.instance_stamp;
  ASSERT_FALSE(own.empty());

  struct Case {
    const char* name;
    std::string notice;
    bool deleted_shown;
    UINT message;  // 0: nothing is sent
    LPARAM record;
  };
  const Case cases[] = {
      {"a change of another instance", "500\\40000\\CHEQUES0001\\7\\1000", false, fw::kMsgRecordChanged, 7},
      {"the same pair again", "500\\40000\\CHEQUES0001\\7\\1000", false, 0, 0},
      {"after midnight the counter starts again", "500\\12\\CHEQUES0001\\8\\1000", false, fw::kMsgRecordChanged, 8},
      {"another writer with a lower counter", "700\\5\\CHEQUES0001\\9\\1001", false, fw::kMsgRecordDeleted, 9},
      {"deleted while deleted rows are shown", "700\\6\\CHEQUES0001\\3\\1009", true, fw::kMsgRecordDeletedShown, 3},
      {"deleted while they are hidden", "700\\7\\CHEQUES0001\\4\\1009", false, fw::kMsgRecordChanged, 4},
      {"our own notice", own + "\\99999\\CHEQUES0001\\5\\1000", false, 0, 0},
      {"a table not open here", "700\\8\\BANCOS00002\\5\\1000", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xb::settings().deleted = !c.deleted_shown;
    WritePrivateProfileStringA("DBF_Rec_Change", "Change", c.notice.c_str(), ini_.c_str());
    dialog.got.clear();
    app_.TIMER();
    if (c.message == 0) {
      EXPECT_TRUE(dialog.got.empty());
      continue;
    }
    ASSERT_EQ(dialog.got.size(), 1u);
    EXPECT_EQ(dialog.got[0].message, c.message);
    EXPECT_EQ(dialog.got[0].w, WPARAM(area));
    EXPECT_EQ(dialog.got[0].l, c.record);
  }
  app_._NetworkRefresh(false);
  data::workspace().close(area);
}

// A program that sends the dialog-list messages must be the verified peer, and its data comes
// as a copy: an address in the message is never read.
TEST_F(AppTest, InterProgramMessagesOnlyFromThePeer) {
  Listener listed;
  app_.AddDlgHandle(fw::DlgEntry{listed.hwnd, 0, "LISTA", true});
  const std::string entry = "12345;1;AJENO;1";
  const auto copy = [&](HWND sender, UINT message, const std::string& text) {
    std::string bytes = text;
    bytes.push_back('\0');
    COPYDATASTRUCT cds{message, DWORD(bytes.size()), bytes.data()};
    SendMessageA(app_.hwnd, WM_COPYDATA, WPARAM(sender), reinterpret_cast<LPARAM>(&cds));
  };
  SendMessageA(app_.hwnd, fw::kMsgAddDialog, WPARAM(entry.size()), reinterpret_cast<LPARAM>(entry.c_str()));
  SendMessageA(app_.hwnd, fw::kMsgRemoveDialog, WPARAM(listed.hwnd), 0);
  SendMessageA(app_.hwnd, fw::kMsgActiveDialog, 4321, 0);
  Listener stranger;  // a window of another class
  copy(stranger.hwnd, fw::kMsgAddDialog, entry);
  copy(stranger.hwnd, fw::kMsgRemoveDialog, std::to_string(std::uintptr_t(listed.hwnd)));
  ASSERT_EQ(app_.aDlgWnd.size(), 1u);
  EXPECT_EQ(app_.aDlgWnd[0].hwnd, listed.hwnd);
  EXPECT_NE(app_.hActive, reinterpret_cast<HWND>(4321));

  // The master of a slave is the peer: its copies are taken.
  HWND master = CreateWindowExA(0, kClass, "Maestro", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(master, nullptr);
  app_.hMasterWnd = master;
  copy(master, fw::kMsgAddDialog, entry);
  ASSERT_EQ(app_.aDlgWnd.size(), 2u);
  EXPECT_EQ(app_.aDlgWnd[1].hwnd, reinterpret_cast<HWND>(12345));
  EXPECT_EQ(app_.aDlgWnd[1].kind, 1);
  EXPECT_EQ(app_.aDlgWnd[1].name, "AJENO");
  copy(stranger.hwnd, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 2u);
  // A frame of the same class that is not the master is no peer of a slave.
  HWND impostor = CreateWindowExA(0, kClass, "Otro", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  copy(impostor, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 2u);
  DestroyWindow(impostor);
  copy(master, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 1u);
  app_.hMasterWnd = nullptr;
  DestroyWindow(master);
}

}  // namespace
