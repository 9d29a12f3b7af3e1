/*
 * Sends real messages to real windows and dialogs and checks which callback answered, with what
 * result, and when its captures were released. The chain tests share a fixture whose window
 * answers key messages with 77, so 77 means a message went all the way down, and another number
 * shows where it stopped. Callbacks write to the same log as that original procedure, which makes
 * the order of calls visible. The dialog tests open a resource template or one built byte by byte,
 * and collect what their callbacks saw in locals captured by reference. Those locals must
 * therefore outlive the window.
 */
#include "core/winbridge/callbacks.h"

#include "platform/xbase/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/win_test.h"

namespace {

using wbtest::block;
using wbtest::handle_of;
using wbtest::hwnd_of;

// The procedure a window had before subclassing: answers key-downs with 77 and logs them.
std::vector<std::string>* original_log = nullptr;
LRESULT CALLBACK original_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_CHAR gets 77 as well as key-downs. The filter test depends on it, since it sends a message
  // that its callbacks do not list and expects this answer.
  if (msg == WM_KEYDOWN || msg == WM_CHAR) {
    // The log is null outside a running fixture, so the check lets the procedure work without one.
    if (original_log) original_log->push_back("original");
    return 77;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND window_with_original_proc() {
  // A static initialised by a lambda registers the class once per process. A second registration
  // under the same name would fail, and each fixture test comes through here.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &original_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WbTestOriginal";
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExA(0, "WbTestOriginal", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Gives each test a fresh window and an empty log. The global pointer refers to this object's log,
// so it is set before the window exists and cleared after the window is destroyed; messages sent
// during either step find a valid log.
class CallbacksChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_log = &log;
    hwnd = window_with_original_proc();
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    original_log = nullptr;
  }
  std::vector<std::string> log;
  HWND hwnd = nullptr;
};

// Two callbacks each pass the message on with their own index, or answer it themselves. Turning
// off one pass at a time shows how far the message travels: to 77, then 5, then 6.
TEST_F(CallbacksChainTest, NewestFirstThenDownToTheSavedProcedure) {
  std::int32_t first_index = 0, second_index = 0;
  bool first_passes = true, second_passes = true;
  // The callback captures the index by reference because the number is known only once
  // SUBCLASSWINDOW has returned.
  first_index = wb::SUBCLASSWINDOW(
      handle_of(hwnd), block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        log.push_back("first");
        return first_passes ? xb::Value(wb::CALLWINDOWPROC(first_index, h, m, w, l)) : xb::Value(5);
      }),
      xb::Value::new_array({256}));
  second_index = wb::SUBCLASSWINDOW(
      handle_of(hwnd), block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        log.push_back("second");
        return second_passes ? xb::Value(wb::CALLWINDOWPROC(second_index, h, m, w, l)) : xb::Value(6);
      }),
      xb::Value(-1));
  EXPECT_EQ(first_index, 1);
  EXPECT_EQ(second_index, 2);

  // WM_KEYDOWN is 256, so the first callback's list admits it. The 77 comes back through both
  // callbacks as their own result.
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 13, 0), 77);
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "original"}));

  // The log accumulates, so it is emptied before each send to hold the calls of that one message.
  log.clear();
  first_passes = false;
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 13, 0), 5);
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));

  log.clear();
  second_passes = false;
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 13, 0), 6);
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
}

TEST_F(CallbacksChainTest, FilterListThatLacksTheMessageIsSkipped) {
  wb::SUBCLASSWINDOW(handle_of(hwnd), block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) -> xb::Value {
                       log.push_back("keys only");
                       return 1;
                     }),
                     xb::Value::new_array({256, 257}));
  // A filter that is neither a number nor a list matches nothing.
  wb::SUBCLASSWINDOW(handle_of(hwnd), block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) -> xb::Value {
                       log.push_back("never");
                       return 1;
                     }),
                     xb::Value("all"));
  // WM_CHAR is 258, just past the listed 256 and 257. Both callbacks would return 1, so 77 also
  // shows that neither of them answered.
  EXPECT_EQ(SendMessageA(hwnd, WM_CHAR, 'a', 0), 77);
  EXPECT_EQ(log, (std::vector<std::string>{"original"}));
}

TEST_F(CallbacksChainTest, ResultsThatAreNotNumbersGiveZero) {
  xb::Value answer;
  // The callback returns whatever the captured variable holds at that moment, so one subclassing
  // serves all the values below.
  wb::SUBCLASSWINDOW(handle_of(hwnd),
                     block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) { return answer; }),
                     xb::Value::new_array({256}));
  // The text "12" counts as zero too: it is not converted to a number. A message handed on to the
  // original procedure would have given 77 instead.
  for (const xb::Value& v : {xb::Value(true), xb::Value(), xb::Value("12")}) {
    answer = v;
    EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), 0) << v.valtype();
  }
  // A number is taken at the target's width: all 32 bits set are -1 on i686 only.
  answer = xb::Value(4294967295.0);
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), sizeof(LRESULT) == 4 ? LRESULT(-1) : LRESULT(4294967295LL));
  answer = xb::Value(-1);
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), -1);
}

TEST_F(CallbacksChainTest, IndexOutOfRangeCallsNothing) {
  const auto index = wb::SUBCLASSWINDOW(
      handle_of(hwnd), block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) -> xb::Value {
        log.push_back("callback");
        return 1;
      }),
      xb::Value(-1));
  // The sole callback has index 1, so 2 lies past the end and 0 before the start. The result is 0
  // rather than 77: a bad index does not fall back to the original procedure.
  EXPECT_EQ(wb::CALLWINDOWPROC(index + 1, handle_of(hwnd), WM_KEYDOWN, 0, 0), 0);
  EXPECT_EQ(wb::CALLWINDOWPROC(0, handle_of(hwnd), WM_KEYDOWN, 0, 0), 0);
  EXPECT_TRUE(log.empty());
  // An index names the caller, not the target. Passing 1 continues below callback 1 and reaches
  // the original procedure.
  EXPECT_EQ(wb::CALLWINDOWPROC(index, handle_of(hwnd), WM_KEYDOWN, 0, 0), 77);
  // A missing callback is noted and never called.
  EXPECT_EQ(wb::SUBCLASSWINDOW(handle_of(hwnd), xb::Value(), xb::Value(-1)), 0);
  // The 1 comes from the callback installed earlier, so the refused registration left the chain as
  // it was.
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), 1);
}

TEST_F(CallbacksChainTest, LastParametersInsideACallback) {
  std::uint32_t seen_w = 0, nested_w = 0;
  std::int32_t seen_l = 0;
  std::int32_t index = 0;
  index = wb::SUBCLASSWINDOW(
      handle_of(hwnd), block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        if (m == WM_USER + 1) {
          seen_w = wb::GETLASTWPARAM();
          seen_l = wb::GETLASTLPARAM();
          // This message enters the same callback again, but its number differs from the one
          // tested above, so it goes down the chain and does not recurse.
          SendMessageA(hwnd_of(h), WM_USER + 2, 99, 0);
          nested_w = wb::GETLASTWPARAM();
          return 0;
        }
        return wb::CALLWINDOWPROC(index, h, m, w, l);
      }),
      xb::Value(-1));
  SendMessageA(hwnd, WM_USER + 1, 0xFFFFFFFF, -5);
  EXPECT_EQ(seen_w, 0xFFFFFFFFu);
  EXPECT_EQ(seen_l, -5);
  EXPECT_EQ(nested_w, 99u);  // the nested message overwrote it
}

TEST_F(CallbacksChainTest, ReleasedOnceAtNcDestroy) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  int destroy_seen = 0;
  std::int32_t index = 0;
  // The lambda holds its own copy of the shared pointer, so the weak pointer expires when the
  // stored callback is destroyed.
  index = wb::SUBCLASSWINDOW(
      handle_of(hwnd), block([&, alive](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        if (m == WM_NCDESTROY) ++destroy_seen;
        return wb::CALLWINDOWPROC(index, h, m, w, l);
      }),
      xb::Value(-1));
  // Dropping the test's own reference leaves the callback as the one owner. The assertion that
  // follows proves that subclassing keeps the callback alive.
  alive.reset();
  ASSERT_FALSE(watch.expired());
  DestroyWindow(hwnd);
  // Keeps TearDown from passing on a handle whose window is already gone.
  hwnd = nullptr;
  EXPECT_EQ(destroy_seen, 1);
  EXPECT_TRUE(watch.expired());
}

// The window's user-data slot is its maker's: whatever it holds, subclassing works and the
// slot keeps its value.
TEST_F(CallbacksChainTest, WindowsOwnUserDataIsLeftAlone) {
  int someone_elses = 5;
  struct Case {
    const char* name;
    LONG_PTR user_data;
  };
  const Case cases[] = {
      {"a small number", 0x1234},
      {"an address that is not mapped", LONG_PTR(0xDEADBEEF)},
      {"another program's object", reinterpret_cast<LONG_PTR>(&someone_elses)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = wbtest::make_window();
    ASSERT_NE(w, nullptr);
    // The slot is filled before subclassing, so code that took its content for its own data would
    // meet a foreign value or address.
    SetWindowLongPtrA(w, GWLP_USERDATA, c.user_data);
    int seen = 0;
    // The expected result is 1 for each new window: callbacks are numbered per window, not across
    // the process.
    EXPECT_EQ(wb::SUBCLASSWINDOW(handle_of(w), block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) -> xb::Value {
                                   ++seen;
                                   return 3;
                                 }),
                                 xb::Value::new_array({int(WM_USER)})),
              1);
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 3);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), c.user_data);
    DestroyWindow(w);
  }
  // One case stored this variable's address in the slot; the unchanged 5 shows that nothing was
  // written through it.
  EXPECT_EQ(someone_elses, 5);
}

TEST_F(CallbacksChainTest, ErrorsInACallbackStopAtTheDispatchBoundary) {
  int reported = 0;
  wb::set_dispatch_error_handler([&](std::exception_ptr e) {
    try {
      // Rethrowing is the way to look inside an exception_ptr. The count rises just for the error
      // code thrown below, so another kind of xb::Error would leave it at 0.
      std::rethrow_exception(e);
    } catch (const xb::Error& error) {
      if (error.gen_code == xb::EG_ZERODIV) ++reported;
    }
  });
  wb::SUBCLASSWINDOW(handle_of(hwnd), block([](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) -> xb::Value {
                       throw xb::Error(xb::EG_ZERODIV, "BASE", 1340, "/", "Zero divisor");
                     }),
                     xb::Value::new_array({256}));
  // The failed callback yields 0, not 77, so the message is not handed to the original procedure
  // after an error.
  EXPECT_EQ(SendMessageA(hwnd, WM_KEYDOWN, 0, 0), 0);
  EXPECT_EQ(reported, 1);
  // The handler refers to a local of this test, so it must be removed before the test returns.
  wb::set_dispatch_error_handler(nullptr);
}

TEST(CallbacksDialogsTest, ModelessSeesInitDialogOnceWithZeros) {
  struct Init { std::uint32_t w; std::int32_t l; bool window_exists; };
  std::vector<Init> inits;
  const auto dlg = wb::CREATEDIALOGEX(
      handle_of(GetModuleHandleA(nullptr)), xb::Value(101), 0,
      block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        // The window is taken from the callback's parameter because the message arrives before
        // CREATEDIALOGEX has returned the handle.
        if (m == WM_INITDIALOG) inits.push_back({w, l, IsWindow(hwnd_of(h)) != FALSE});
        return 0;
      }));
  ASSERT_NE(dlg, 0u);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].w, 0u);
  EXPECT_EQ(inits[0].l, 0);
  EXPECT_TRUE(inits[0].window_exists);
  DestroyWindow(hwnd_of(dlg));
}

TEST(CallbacksDialogsTest, MissingTemplateGivesZeroAndMinusOne) {
  const auto noop = block([](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) { return xb::Value(0); });
  EXPECT_EQ(wb::CREATEDIALOGEX(handle_of(GetModuleHandleA(nullptr)), xb::Value(999), 0, noop), 0u);
  // The modal call reports failure as -1, since 0 could also be a result given to ENDDIALOG.
  EXPECT_EQ(wb::DIALOGBOX(xb::Value(), xb::Value("NOSUCHDIALOG"), 0, noop), -1);
}

TEST(CallbacksDialogsTest, ModalSeesTheSystemsInitDialog) {
  int inits = 0;
  std::uint32_t init_w = 0;
  std::uint32_t focus_control = 0;
  const auto result = wb::DIALOGBOX(
      xb::Value(), xb::Value(101), 0,
      block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t) -> xb::Value {
        if (m == WM_INITDIALOG) {
          ++inits;
          init_w = w;
          focus_control = handle_of(GetDlgItem(hwnd_of(h), 201));
          // Posted, not sent, so it is handled by the dialog's own message loop after
          // initialisation has finished. That second message then closes the dialog with 42.
          PostMessageA(hwnd_of(h), WM_USER + 7, 0, 0);
          // A nonzero answer to WM_INITDIALOG lets the system set the focus to the control it
          // passed.
          return 1;
        }
        if (m == WM_USER + 7) wb::ENDDIALOG(h, 42);
        return 0;
      }));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(inits, 1);
  // Unlike the modeless dialog, whose callback gets zeros here, the modal one receives the
  // system's real parameter.
  EXPECT_NE(init_w, 0u);
  EXPECT_EQ(init_w, focus_control);  // the system passes the control that gets the focus
}

// An extended dialog template in memory: caption "Plantilla", one edit (id 301) showing
// "Importe".
std::string template_in_memory() {
  std::string t;
  // These helpers append a value's bytes as they lie in memory, which on Windows is the
  // little-endian order the template needs.
  auto word = [&](std::uint16_t v) { t.append(reinterpret_cast<const char*>(&v), 2); };
  auto dword = [&](std::uint32_t v) { t.append(reinterpret_cast<const char*>(&v), 4); };
  auto wide = [&](const char* s) {
    // Widens each byte to one UTF-16 unit, which is correct for the ASCII texts used here.
    for (; *s; ++s) word(std::uint16_t(static_cast<unsigned char>(*s)));
    word(0);
  };
  word(1);                    // version
  word(0xFFFF);               // extended template
  dword(0);                   // help id
  dword(0);                   // extended style
  // DS_SETFONT announces the font fields after the caption. Without it the system would take them
  // for the start of the first control.
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  // Must match the number of control entries that follow.
  word(1);                    // one control
  for (std::uint16_t v : {10, 10, 160, 60}) word(v);
  word(0);                    // no menu
  word(0);                    // the dialog class
  wide("Plantilla");
  word(8);                    // font: points, weight, italic and character set, face
  word(FW_NORMAL);
  word(0);
  wide("MS Sans Serif");
  while (t.size() % 4) t.push_back('\0');
  // Each control entry has to start on a four-byte boundary, hence the padding before it. With the
  // present caption and font name the header is 84 bytes long and needs none, but texts of another
  // length may.
  dword(0);                   // the edit control
  dword(0);
  dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  for (std::uint16_t v : {5, 5, 150, 12}) word(v);
  dword(301);
  // 0xFFFF says that the class is given as a predefined number in the next word, not as a string.
  word(0xFFFF);
  word(0x0081);               // the edit class
  wide("Importe");
  word(0);                    // no creation data
  return t;
}

// Dialogs from a template in memory show its caption and controls, and their callback gets
// WM_INITDIALOG.
TEST(CallbacksDialogsTest, InMemoryTemplatesShowTheirControls) {
  // Must stay alive through all the cases, because one of them passes the raw address of these
  // bytes.
  const std::string templ = template_in_memory();
  struct Seen {
    int inits = 0;
    std::string caption, control;
  };
  auto handler = [](Seen& seen, bool end) {
    // The flag is captured by copy because it is a parameter that ends with this call, while the
    // results are captured by reference so that the case can read them afterwards.
    return block([&seen, end](wb::Handle h, std::uint32_t m, std::uint32_t, std::int32_t) -> xb::Value {
      if (m != WM_INITDIALOG) return 0;
      ++seen.inits;
      char text[64] = {};
      GetWindowTextA(hwnd_of(h), text, sizeof text);
      seen.caption = text;
      GetDlgItemTextA(hwnd_of(h), 301, text, sizeof text);
      seen.control = text;
      // The modal case has to close itself, or its call would not return. The modeless cases are
      // destroyed by the test instead.
      if (end) wb::ENDDIALOG(h, 17);
      return 1;
    });
  };
  struct Case {
    const char* name;
    std::function<void(Seen&)> open;
  };
  const Case cases[] = {
      {"modeless from the text",
       [&](Seen& seen) {
         const wb::Handle dlg = wb::WDCREATEDIALOGINDIRECT(xb::Value(), templ, 0, handler(seen, false));
         EXPECT_NE(dlg, 0u);
         DestroyWindow(hwnd_of(dlg));
       }},
      {"modeless from an address",
       [&](Seen& seen) {
         const auto address = reinterpret_cast<wb::Handle>(templ.data());
         const wb::Handle dlg = wb::CREATEDIALOGINDIRECT(xb::Value(), address, 0, handler(seen, false));
         EXPECT_NE(dlg, 0u);
         DestroyWindow(hwnd_of(dlg));
       }},
      {"modal", [&](Seen& seen) { EXPECT_EQ(wb::DIALOGBOXINDIRECT(xb::Value(), templ, 0, handler(seen, true)), 17); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    c.open(seen);
    EXPECT_EQ(seen.inits, 1);
    EXPECT_EQ(seen.caption, "Plantilla");
    EXPECT_EQ(seen.control, "Importe");
  }
}

TEST(CallbacksDialogsTest, SubclassedDialogReleasedAfterItsProcedureSawNcDestroy) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  std::vector<std::string> order;
  const auto dlg = wb::CREATEDIALOGEX(
      handle_of(GetModuleHandleA(nullptr)), xb::Value(101), 0,
      block([&, alive](wb::Handle, std::uint32_t m, std::uint32_t, std::int32_t) -> xb::Value {
        // Testing the weak pointer inside the callback tells whether its captures still exist at
        // that moment, so a release that came too early would change the logged text.
        if (m == WM_NCDESTROY) order.push_back(watch.expired() ? "dialog after release" : "dialog");
        return 0;
      }));
  alive.reset();
  ASSERT_NE(dlg, 0u);
  std::int32_t index = 0;
  index = wb::SUBCLASSWINDOW(
      dlg, block([&](wb::Handle h, std::uint32_t m, std::uint32_t w, std::int32_t l) -> xb::Value {
        if (m == WM_NCDESTROY) order.push_back("chain");
        return wb::CALLWINDOWPROC(index, h, m, w, l);
      }),
      xb::Value(-1));
  DestroyWindow(hwnd_of(dlg));
  // The subclassing callback runs first and passes the message on; the dialog's own callback then
  // sees it, still intact.
  EXPECT_EQ(order, (std::vector<std::string>{"chain", "dialog"}));
  EXPECT_TRUE(watch.expired());
}

TEST(CallbacksDialogsTest, RegisteredClassUsesTheDefaultProcedure) {
  ASSERT_TRUE(wb::REGISTERCLASS(CS_DBLCLKS, handle_of(GetModuleHandleA(nullptr)), 0, 0, xb::Value(6),
                                "WbTestRegistered", xb::Value(), xb::Value(-1), xb::Value(2), 0, 0,
                                xb::Value()));
  // Creation itself needs a working procedure: one that answered 0 to WM_NCCREATE would make this
  // return null. The caption read back below was stored by the default handling.
  HWND w = CreateWindowExA(0, "WbTestRegistered", "Marco", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  // The brush number given at registration is stored in the class as it was passed.
  EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), 6);
  char text[16] = {};
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "Marco");
  DestroyWindow(w);
}

}  // namespace
