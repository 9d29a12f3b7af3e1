#include "core/framework/app.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/inifiles.h"
#include "core/framework/tip.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/framework/test_frame.h"
#include "tests/support/child_process.h"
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
  EXPECT_NE(app_.settings.hBLINTEP, nullptr);
  EXPECT_EQ(app_.aOldText.text, "Listo");
  EXPECT_TRUE(boxes_.messages().empty());
}

// The default driver is the runtime's: the one the start-up made the default, the engine's own
// before it has made one.
TEST_F(AppTest, DefaultDriverIsTheRuntimes) {
  struct Case {
    const char* name;
    std::string session_driver;  // DEF_RDD as the start-up left it
    std::string driver;
  };
  const Case cases[] = {
      {"before the start-up named one", "", "DBFCDX"},
      {"local tables", "DBFCDX", "DBFCDX"},
      {"the table server", "ADSCDX", "ADSCDX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DEF_RDD = c.session_driver;
    fwtest::TestFrame frame("QZTESTDRIVERS", "Controladores");
    ASSERT_TRUE(frame.ok);
    EXPECT_EQ(frame.app.cDBFNTX, c.driver);
    EXPECT_FALSE(frame.app.lDBFNTXAX);
  }
  DEF_RDD.clear();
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
  std::function<void()> on_app;  // what the window does on WM_APP, as a handler would
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && m >= fw::kMsgRecordChanged && m <= fw::kMsgRecordDeleted) self->got.push_back({m, w, l});
    if (self && m == WM_APP && self->on_app) self->on_app();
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

// Sends `text` to the frame as copied data, as another program's frame `sender` would.
void copy_data(HWND frame, HWND sender, UINT message, const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  COPYDATASTRUCT cds{message, DWORD(bytes.size()), bytes.data()};
  SendMessageA(frame, WM_COPYDATA, WPARAM(sender), reinterpret_cast<LPARAM>(&cds));
}

// A program that sends the dialog-list messages must be the verified peer, and its data comes
// as a copy: an address in the message is never read.
TEST_F(AppTest, InterProgramMessagesOnlyFromThePeer) {
  Listener listed;
  app_.AddDlgHandle(fw::DlgEntry{listed.hwnd, 0, "LISTA", true});
  const std::string entry = "12345;1;AJENO;1";
  SendMessageA(app_.hwnd, fw::kMsgAddDialog, WPARAM(entry.size()), reinterpret_cast<LPARAM>(entry.c_str()));
  SendMessageA(app_.hwnd, fw::kMsgRemoveDialog, WPARAM(listed.hwnd), 0);
  SendMessageA(app_.hwnd, fw::kMsgActiveDialog, 4321, 0);
  Listener stranger;  // a window of another class
  copy_data(app_.hwnd, stranger.hwnd, fw::kMsgAddDialog, entry);
  copy_data(app_.hwnd, stranger.hwnd, fw::kMsgRemoveDialog, std::to_string(std::uintptr_t(listed.hwnd)));
  ASSERT_EQ(app_.aDlgWnd.size(), 1u);
  EXPECT_EQ(app_.aDlgWnd[0].hwnd, listed.hwnd);
  EXPECT_NE(app_.hActive, reinterpret_cast<HWND>(4321));

  // The master of a slave is the peer: its copies are taken.
  HWND master = CreateWindowExA(0, kClass, "Maestro", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(master, nullptr);
  app_.hMasterWnd = master;
  copy_data(app_.hwnd, master, fw::kMsgAddDialog, entry);
  ASSERT_EQ(app_.aDlgWnd.size(), 2u);
  EXPECT_EQ(app_.aDlgWnd[1].hwnd, reinterpret_cast<HWND>(12345));
  EXPECT_EQ(app_.aDlgWnd[1].kind, 1);
  EXPECT_EQ(app_.aDlgWnd[1].name, "AJENO");
  copy_data(app_.hwnd, stranger.hwnd, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 2u);
  // A frame of the same class that is not the master is no peer of a slave.
  HWND impostor = CreateWindowExA(0, kClass, "Otro", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  copy_data(app_.hwnd, impostor, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 2u);
  DestroyWindow(impostor);
  copy_data(app_.hwnd, master, fw::kMsgRemoveDialog, "12345");
  EXPECT_EQ(app_.aDlgWnd.size(), 1u);
  app_.hMasterWnd = nullptr;
  DestroyWindow(master);
}

// A frame of the very class, shown by another program: a class name is anybody's to register,
// so the peer is known by its program file too. Its copies are refused whether this frame is
// its own master or takes that frame for its master, and a slave whose master turned out to be
// another program's frame closes.
TEST_F(AppTest, FrameOfAnotherProgramIsNoPeer) {
  testsupport::ChildProcess other(testsupport::program_beside("QZHELPER"), {"frame", kClass});
  ASSERT_TRUE(other.started());
  HWND foreign = nullptr;
  ASSERT_TRUE(testsupport::pump_until([&] { return (foreign = FindWindowA(kClass, "Marco ajeno")) != nullptr; }));
  const std::string entry = "12345;1;AJENO;1";
  struct Case {
    const char* name;
    bool slave;  // the foreign frame set as this frame's master
  };
  for (const Case& c : {Case{"own master", false}, Case{"slave of the foreign frame", true}}) {
    SCOPED_TRACE(c.name);
    app_.hMasterWnd = c.slave ? foreign : nullptr;
    copy_data(app_.hwnd, foreign, fw::kMsgAddDialog, entry);
    EXPECT_TRUE(app_.aDlgWnd.empty());
  }
  app_.TIMER();
  MSG msg{};
  EXPECT_TRUE(PeekMessageA(&msg, app_.hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE) && msg.wParam == SC_CLOSE)
      << "the slave of another program's frame closes";
  app_.hMasterWnd = nullptr;
  PostMessageA(foreign, WM_CLOSE, 0, 0);
  EXPECT_EQ(other.wait(), 0);
}

bool cursor_at(POINT p) {
  SetCursorPos(p.x, p.y);
  return testsupport::pump_until([&] {
    POINT at{};
    GetCursorPos(&at);
    return at.x == p.x && at.y == p.y;
  });
}

// The frame dragged to 6 pixels short of a listed window's left edge: it snaps there only
// with snapping on.
TEST_F(AppTest, FrameSnapsOnlyWithSticky) {
  HWND other = CreateWindowExA(0, "STATIC", "Otra", WS_POPUP | WS_VISIBLE, 800, 100, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
  app_.AddDlgHandle(fw::DlgEntry{other, 0, "OTRA", true});
  RECT frame{};
  GetWindowRect(app_.hwnd, &frame);
  const long width = frame.right - frame.left, height = frame.bottom - frame.top;
  struct Case {
    const char* name;
    bool sticky;
    long right;
  };
  const Case cases[] = {{"off", false, 794}, {"on", true, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sticky) app_.SetSticky();
    const POINT grab{frame.left + 50, frame.top + 10};
    ASSERT_TRUE(cursor_at(grab));
    SendMessageA(app_.hwnd, WM_NCLBUTTONDOWN, HTNOWHERE, MAKELPARAM(grab.x, grab.y));
    RECT proposed{794 - width, frame.top + 20, 794, frame.top + 20 + height};
    ASSERT_TRUE(cursor_at(POINT{proposed.left + 50, proposed.top + 10}));
    SendMessageA(app_.hwnd, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.right, c.right);
  }
  app_.DeleteDlgHandle(other);
  DestroyWindow(other);
}

TEST_F(AppTest, ConnectAndReconnect) {
  struct Case {
    const char* name;
    std::string path;
    bool answered;
  };
  const Case cases[] = {
      {"a data path that exists", dir_.str(), true},
      {"one that does not", (dir_.path() / "NOHAY").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app_.Connect(c.path, "ADSSYS", "clave", true), c.answered);
    EXPECT_TRUE(app_.lRepository);
    EXPECT_EQ(app_.adsRepPath, c.path);
    EXPECT_EQ(app_.adsUser, "ADSSYS");
    EXPECT_TRUE(app_.adsLocal);
    EXPECT_EQ(app_.Reconnect(), c.answered) << "again with the stored values";
  }
}

// The 3-D styling library comes from the system folder only: a copy beside the program, where
// the system's own search would look first, is never loaded; the styling is on only while the
// library is, and switched off the library is closed again.
TEST_F(AppTest, Ctl3dFromTheSystemFolderOnly) {
  char system_dir[MAX_PATH] = {};
  GetSystemDirectoryA(system_dir, MAX_PATH);
  const std::string planted = data::program_folder() + "ctl3d.dll";
  ASSERT_TRUE(CopyFileA((std::string(system_dir) + "\\version.dll").c_str(), planted.c_str(), FALSE));
  struct Removed {
    std::string file;
    ~Removed() { DeleteFileA(file.c_str()); }
  } removed{planted};
  app_._CTL3D(true);
  HMODULE loaded = GetModuleHandleA("ctl3d.dll");
  if (loaded) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(loaded, path, MAX_PATH);
    EXPECT_EQ(xb::upper(std::string(path)), xb::upper(std::string(system_dir) + "\\ctl3d.dll"));
  } else if (GetFileAttributesA((std::string(system_dir) + "\\ctl3d.dll").c_str()) ==
             INVALID_FILE_ATTRIBUTES) {
    // No copy in the system folder (64-bit Wine has none): the styling stays off, silently.
    EXPECT_TRUE(boxes_.messages().empty());
  } else {
    // The system folder's copy cannot be loaded here (under 32-bit Wine it is a 16-bit library).
    ASSERT_FALSE(boxes_.messages().empty());
    EXPECT_EQ(boxes_.messages().back(), (data::Message{"CTL3D.DLL not found", "FATAL", data::MessageIcon::Stop}));
  }
  EXPECT_EQ(app_.aEVars.ctl3d, loaded != nullptr) << "the styling is on only with the library";
  app_._CTL3D(false);
  EXPECT_EQ(GetModuleHandleA("ctl3d.dll"), nullptr);
  EXPECT_FALSE(app_.aEVars.ctl3d);
}

// Answers the learn-mode question box with the button given, once it shows.
WPARAM learn_mode_answer = IDYES;
bool learn_mode_answered = false;
void CALLBACK answer_box(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", "Modo de aprendizaje");
  if (HWND button = box ? GetDlgItem(box, int(learn_mode_answer)) : nullptr) {
    KillTimer(nullptr, id);
    PostMessageA(button, BM_CLICK, 0, 0);
    learn_mode_answered = true;
  }
}

// Closing the frame in learn mode asks first; Yes leaves the learn mode and closes its tip,
// and the frame stays either way.
TEST_F(AppTest, CloseInLearnModeAsksFirst) {
  struct Case {
    const char* name;
    WPARAM answer;
    bool learn_mode_after;
  };
  const Case cases[] = {{"No", IDNO, true}, {"Yes", IDYES, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_._Set_LearnMode(true);
    app_.oTip = std::make_unique<fw::QZ_Tip>();
    ASSERT_TRUE(app_.oTip->Init("Ayuda", 10, 10));
    HWND tip = app_.oTip->hWnd;
    learn_mode_answer = c.answer;
    learn_mode_answered = false;
    fwtest::drop_pending_quit();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &answer_box);
    SendMessageA(app_.hwnd, WM_CLOSE, 0, 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(learn_mode_answered) << "the question was shown";
    EXPECT_TRUE(IsWindow(app_.hwnd));
    EXPECT_EQ(app_.Get_LearnMode(), c.learn_mode_after);
    EXPECT_EQ(app_.oTip != nullptr, c.learn_mode_after);
    EXPECT_EQ(IsWindow(tip) != FALSE, c.learn_mode_after);
  }
}

// LocalExec leaves the waiting code's work area as it found it: selected, with its order and
// its record, whatever the handlers of the messages it dispatched did there; not when the area
// holds another table by then.
TEST_F(AppTest, LocalExecReselectsTheAreaWithItsOrderAndRecord) {
  dbf::Workspace& ws = data::workspace();
  auto make = [&](const std::string& name) {
    const std::string file = (dir_.path() / (name + ".DBF")).string();
    dbf::Workspace::create(file, {{"NAME", 'C', 10, 0, 0}});
    const int area = ws.use(file, {});
    dbf::Table& t = *ws.table(area);
    for (const char* v : {"C", "A", "B"}) {
      t.append_blank();
      t.put("NAME", xb::Value(std::string(v)));
      t.unlock_all();
    }
    t.create_tag("NAME", "NAME");
    t.commit();
    ws.close(area);
    return file;
  };
  const std::string main_file = make("PRINCIP"), other_file = make("OTRA");
  struct Case {
    const char* name;
    bool at_end;                                 // the area stands at the end of file
    std::function<void(int area, int other)> step;  // what a handler does meanwhile
    bool restored;
  };
  const Case cases[] = {
      {"another area, order and record", false,
       [&](int area, int other) {
         ws.table(area)->set_order(0);
         ws.table(area)->go_to(1);
         ws.select(other);
       },
       true},
      {"at the end, a record appended", true,
       [&](int area, int other) {
         dbf::Table& t = *ws.table(area);
         t.append_blank();
         t.unlock_all();
         t.commit();
         ws.select(other);
       },
       true},
      {"the area holds another table", false,
       [&](int area, int other) {
         ws.close(area);
         dbf::OpenOptions o;
         o.area = area;
         o.alias = "CAMBIADA";
         ws.use(other_file, o);
         ws.table(area)->go_to(3);
         ws.select(other);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.close_all();
    const int other = ws.use(other_file, {});
    const int area = ws.use(main_file, {});
    dbf::Table& t = *ws.table(area);
    t.set_order("NAME");
    if (c.at_end) {
      t.go_bottom();
      t.skip(1);
      ASSERT_TRUE(t.eof());
    } else {
      ASSERT_TRUE(t.seek(xb::Value(std::string("B"))));
    }
    const std::uint32_t recno = t.recno();
    Listener window;
    window.on_app = [&] { c.step(area, other); };
    PostMessageA(window.hwnd, WM_APP, 0, 0);
    app_.LocalExec();
    EXPECT_EQ(ws.current_area() == area, c.restored);
    dbf::Table& now = *ws.table(area);
    if (c.restored) {
      EXPECT_EQ(now.order_name(), "NAME");
      EXPECT_EQ(now.eof(), c.at_end);
      if (!c.at_end) {
        EXPECT_EQ(now.recno(), recno);
      }
    } else {
      EXPECT_EQ(now.alias(), "CAMBIADA");
      EXPECT_EQ(now.recno(), 3u);
    }
  }
  ws.close_all();
}

}  // namespace
