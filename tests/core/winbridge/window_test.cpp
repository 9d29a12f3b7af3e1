/*
 * Exercises the bridge's window calls on real windows, controls, dialogs and message boxes, and
 * checks the answers against Win32 itself or against what the receiving window saw. Texts and
 * by-reference variables travel in message parameters as addresses. Where the receiving end
 * matters, a block attached with SUBCLASSWINDOW reads or writes at that address while the message
 * is being handled. Several of these blocks capture the test's locals by reference, so the window
 * is destroyed before the test returns. The dialog, string and template cases depend on resources
 * linked into the test program.
 */
#include "core/winbridge/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/winbridge/callbacks.h"
#include "core/winbridge/packing.h"
#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/win_test.h"

namespace {

using wbtest::block;
using wbtest::handle_of;
using wbtest::hwnd_of;
using xb::Value;

TEST(WindowMessagesTest, GetTextIntoABlankBufferPassedByReference) {
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 200, 30, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(wb::SENDMESSAGE(handle_of(edit), WM_SETTEXT, 0, "Depósito bancario"), 1);
  Value buffer = std::string(255, ' ');
  // The 256 counts the closing zero, so it matches a 255-byte buffer plus one. The answer of 17
  // leaves that zero out, and it holds only while the accented letter is a single byte in the
  // compiled text.
  const auto copied = wb::SENDMESSAGE(handle_of(edit), WM_GETTEXT, 256, wb::ref(buffer));
  EXPECT_EQ(copied, 17);
  EXPECT_EQ(buffer.text(), "Depósito bancario");  // cut at the first zero byte
  EXPECT_EQ(wb::GETWINDOWTEXT(handle_of(edit)), "Depósito bancario");

  // Selects from position 2 up to 5; the pair comes back as an array with the start at index 1 and
  // the end at index 2.
  wb::SENDMESSAGE(handle_of(edit), EM_SETSEL, 2, 5);
  const Value sel = wb::EM_GETSEL(handle_of(edit));
  EXPECT_EQ(sel[1].number(), 2);
  EXPECT_EQ(sel[2].number(), 5);
  DestroyWindow(edit);
}

// A by-reference text shorter than what the message writes: the answer comes back whole, up to
// its first zero byte, and nothing past the variable's own bytes is overwritten.
TEST(WindowMessagesTest, AnswerLongerThanTheVariableComesBackWhole) {
  const auto noop = block([](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) { return Value(0); });
  // Template 101 must be in the program's resources and hold the edit control 201 that the dialog
  // cases write to.
  const wb::Handle dlg = wb::CREATEDIALOGEX(handle_of(GetModuleHandleA(nullptr)), Value(101), 0, noop);
  ASSERT_NE(dlg, 0u);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(list, nullptr);
  const std::string long_text(300, 'Z');
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(long_text.c_str()));

  struct Case {
    const char* name;
    bool dialog_item;  // through SENDDLGITEMMESSAGE to the dialog's edit 201
    UINT message;
    std::string shown;  // the control's text before the call (edit cases)
    int wparam;
    std::string variable;
    std::string expected;
  };
  // WM_GETTEXT is told its room in wParam: 256 gives 255 letters and a zero, far more than the 10
  // bytes of the variable. LB_GETTEXT is told no size at all; its wParam of 0 is the item's index,
  // and it writes 300 letters and a zero for a variable of 5. The short answers check that
  // leftover blanks or dashes do not survive behind the text.
  const Case cases[] = {
      {"text past a 10-byte variable", false, WM_GETTEXT, long_text, 256, std::string(10, ' '),
       std::string(255, 'Z')},
      {"dialog item past a 10-byte variable", true, WM_GETTEXT, long_text, 256,
       std::string(10, ' '), std::string(255, 'Z')},
      {"shorter answer ends at its zero", false, WM_GETTEXT, "Saldo", 256, std::string(10, ' '),
       "Saldo"},
      {"dialog item, shorter answer", true, WM_GETTEXT, "Saldo", 64, std::string(40, '-'), "Saldo"},
      {"list item past a 5-byte variable", false, LB_GETTEXT, "", 0, "abcde", long_text},
  };
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 30, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, EM_LIMITTEXT, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since the call replaces its contents.
    Value variable = c.variable;
    if (c.dialog_item) {
      SendDlgItemMessageA(wbtest::hwnd_of(dlg), 201, EM_LIMITTEXT, 0, 0);
      SetDlgItemTextA(wbtest::hwnd_of(dlg), 201, c.shown.c_str());
      wb::SENDDLGITEMMESSAGE(dlg, 201, c.message, c.wparam, wb::ref(variable));
    } else {
      SetWindowTextA(edit, c.shown.c_str());
      wb::SENDMESSAGE(handle_of(c.message == LB_GETTEXT ? list : edit), c.message, c.wparam,
                      wb::ref(variable));
    }
    EXPECT_EQ(variable.text(), c.expected);
  }
  DestroyWindow(edit);
  DestroyWindow(list);
  DestroyWindow(wbtest::hwnd_of(dlg));
}

// A text passed by value to a dialog item goes up to its first zero byte (SENDMESSAGE passes
// every byte): the item sees the zero, then the copy's own end.
TEST(WindowMessagesTest, DialogItemGetsTheTextUpToItsZero) {
  const auto noop = block([](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) { return Value(0); });
  const wb::Handle dlg = wb::CREATEDIALOGEX(handle_of(GetModuleHandleA(nullptr)), Value(101), 0, noop);
  ASSERT_NE(dlg, 0u);
  // How many bytes the block reads at the address it gets. The loop sets it to the expected length
  // before sending, because the block cannot tell the length from the message.
  std::size_t peek = 0;
  std::string received;
  // The block stands in for the edit control for WM_USER alone, and its return value of 4 comes
  // back as the result of the send.
  wb::SUBCLASSWINDOW(wb::GETDLGITEM(dlg, 201), block([&](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t l) -> Value {
                       received = wb::GUX_PEEK(std::uint32_t(l), std::uint32_t(peek));
                       return 4;
                     }),
                     Value::new_array({int(WM_USER)}));
  struct Case {
    const char* name;
    std::string sent;
    std::string received;  // the bytes read at the address the item got
  };
  // "Saldo", a zero and "basura" are 12 bytes. The item sees the 5 letters, the zero from the text
  // and the zero that ends the copy, 7 bytes in all, and nothing of "basura".
  const Case cases[] = {
      {"plain text", "Cheque 12", std::string("Cheque 12\0", 10)},
      {"text with a zero inside", std::string("Saldo\0basura", 12), std::string("Saldo\0\0", 7)},
      {"empty text", "", std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peek = c.received.size();
    EXPECT_EQ(wb::SENDDLGITEMMESSAGE(dlg, 201, WM_USER, 0, Value(c.sent)), 4);
    EXPECT_EQ(received, c.received);
  }
  // Must come before the locals that the block refers to go out of scope.
  DestroyWindow(wbtest::hwnd_of(dlg));
}

// A window whose callback records what arrives in wParam and lParam.
class WindowReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd = wbtest::make_window();
    ASSERT_NE(hwnd, nullptr);
    // Reads a fixed 3 bytes from wParam and 6 from lParam, so a text sent here needs at least that
    // many, its closing zero included. A parameter of 0 is recorded as "" without reading memory.
    wb::SUBCLASSWINDOW(handle_of(hwnd), block([this](wb::Handle, std::uint32_t m, std::uint32_t w, std::int32_t l) -> Value {
                         if (m != WM_USER) return 0;
                         wparam_text = w ? wb::GUX_PEEK(w, 3) : "";
                         lparam_bytes = l ? wb::GUX_PEEK(std::uint32_t(l), 6) : "";
                         return 9;
                       }),
                       Value::new_array({int(WM_USER)}));
    // A receiver writing through a by-reference number.
    wb::SUBCLASSWINDOW(handle_of(hwnd), block([](wb::Handle, std::uint32_t m, std::uint32_t, std::int32_t l) -> Value {
                         if (m != WM_USER + 1) return 0;
                         *reinterpret_cast<std::int32_t*>(std::intptr_t(l)) += 5;
                         return 1;
                       }),
                       Value::new_array({int(WM_USER + 1)}));
  }
  void TearDown() override { DestroyWindow(hwnd); }
  HWND hwnd = nullptr;
  std::string wparam_text, lparam_bytes;
};

TEST_F(WindowReceiverTest, ValueTextsPassEveryByteAndTheirOwnText) {
  // The explicit length keeps the inner zero; a plain literal would stop at "ab". With the closing
  // zero, the 5 bytes make the 6 that the receiver reads.
  const std::string with_zero("ab\0cd", 5);
  EXPECT_EQ(wb::SENDMESSAGE(handle_of(hwnd), WM_USER, "xyz", Value(with_zero)), 9);
  EXPECT_EQ(wparam_text, "xyz");
  EXPECT_EQ(lparam_bytes, std::string("ab\0cd\0", 6));
}

TEST_F(WindowReceiverTest, NumbersAndLogicalsByReferenceComeBack) {
  // The receiver adds 5 to the 32-bit number at the address: 10 becomes 15. False travels as 0 and
  // returns as 5, and a result other than zero reads as true.
  Value n = 10;
  wb::SENDMESSAGE(handle_of(hwnd), WM_USER + 1, 0, wb::ref(n));
  EXPECT_EQ(n.number(), 15);
  Value flag = false;
  wb::SENDMESSAGE(handle_of(hwnd), WM_USER + 1, 0, wb::ref(flag));
  EXPECT_TRUE(flag.logical());
}

TEST(WindowMessagesTest, CopyDataCarriesTheTextWithItsZero) {
  HWND target = wbtest::make_window();
  std::string received;
  std::uint32_t sender = 0;
  wb::SUBCLASSWINDOW(handle_of(target), block([&](wb::Handle, std::uint32_t, std::uint32_t w, std::int32_t l) -> Value {
                       const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(std::intptr_t(l));
                       // The structure and its data are valid only while the message is being
                       // handled, so the bytes are copied here. The 12 characters and their zero
                       // make 13.
                       received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                       sender = w;
                       return 1;
                     }),
                     Value::new_array({int(WM_COPYDATA)}));
  wb::COPYDATA(1234, handle_of(target), "F12: Aceptar");
  EXPECT_EQ(received, std::string("F12: Aceptar\0", 13));
  EXPECT_EQ(sender, 1234u);
  DestroyWindow(target);
}

TEST(WindowMessagesTest, GetMessageOnQuitFillsTheList) {
  // The quit message is also taken off the queue by the call below; left there, it would end a
  // later message loop on this thread.
  wb::POSTQUITMESSAGE(3);
  // Starts as an empty value, not an array, so the call has to build the seven-element list
  // itself.
  Value msg;
  EXPECT_FALSE(wb::GETMESSAGE(msg, 0, 0, 0));
  ASSERT_TRUE(msg.is_array());
  ASSERT_EQ(msg.array()->size(), 7u);
  EXPECT_EQ(msg[2].number(), WM_QUIT);
  EXPECT_EQ(msg[3].number(), 3);
  // Where the cursor was when the message was taken (the cursor itself may have moved since:
  // other tests share the desktop).
  const DWORD pos = GetMessagePos();
  // Screen coordinates can be negative, left of or above the primary monitor, so each half is read
  // as a signed 16-bit number.
  EXPECT_EQ(msg[6].number(), static_cast<short>(LOWORD(pos)));
  EXPECT_EQ(msg[7].number(), static_cast<short>(HIWORD(pos)));
}

TEST(WindowMessagesTest, PeekAndDispatchCarryTheSevenFields) {
  HWND w = wbtest::make_window();
  std::int32_t seen_l = 0;
  // With -1 in place of a message list, the block picks out its own message number, since others
  // may arrive too.
  wb::SUBCLASSWINDOW(handle_of(w), block([&](wb::Handle, std::uint32_t m, std::uint32_t, std::int32_t l) -> Value {
                       if (m == WM_USER + 3) seen_l = l;
                       return 0;
                     }),
                     Value(-1));
  ASSERT_TRUE(wb::POSTMESSAGE(handle_of(w), WM_USER + 3, 1, -77));
  Value msg = Value::new_array(7);
  // Both ends of the range are the same number, so other queued messages are left alone. PM_REMOVE
  // takes the message off the queue, which is why the same peek fails after the dispatch.
  ASSERT_TRUE(wb::PEEKMESSAGE(msg, handle_of(w), WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg[1].number(), handle_of(w));
  EXPECT_EQ(msg[4].number(), -77);
  wb::DISPATCHMESSAGE(msg);
  EXPECT_EQ(seen_l, -77);
  EXPECT_FALSE(wb::PEEKMESSAGE(msg, handle_of(w), WM_USER + 3, WM_USER + 3, PM_REMOVE));
  DestroyWindow(w);
}

TEST(WindowMessagesTest, MessageQueueSizes) {
  EXPECT_EQ(wb::SET_MESSAGEQUEUE(121), -1);
  EXPECT_EQ(wb::SET_MESSAGEQUEUE(96), 1);
}

TEST(WindowDialogItemsTest, ShortIdSwitch) {
  HWND parent = wbtest::make_window();
  // For a child window the menu argument carries the control's id. 65535 fills 16 bits, so read as
  // a signed short it is -1, which is what the switch changes.
  HWND child = CreateWindowExA(0, "STATIC", "x", WS_CHILD, 0, 0, 10, 10, parent,
                               reinterpret_cast<HMENU>(std::uintptr_t(65535)), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(wb::GETDLGCTRLID(handle_of(child)), 65535);
  wb::SETSHORTIDS(true);
  EXPECT_EQ(wb::GETDLGCTRLID(handle_of(child)), -1);
  // The switch names no window, so it outlasts this one. It is put back before the id is used
  // again and before other tests run.
  wb::SETSHORTIDS(false);
  EXPECT_TRUE(wb::SETDLGITEMTEXT(handle_of(parent), 65535, "Saldo"));
  EXPECT_EQ(wb::GETDLGITMTEXT(handle_of(parent), 65535), "Saldo");
  DestroyWindow(parent);
}

TEST(WindowRectanglesTest, PointsAndInvalidation) {
  HWND w = wbtest::make_window(120, 80, 300, 200, WS_POPUP | WS_VISIBLE);
  // Waits until the first painting is over. With an update region still pending, the check after
  // INVALIDATERECT would pass even if that call did nothing.
  ASSERT_TRUE(testsupport::pump_until([&] { return GetUpdateRect(w, nullptr, FALSE) == FALSE; }));
  const Value client = wb::GETCLIENTRECT(handle_of(w));
  // A popup without a border has a client area as large as the window, so the right edge is at
  // 300.
  EXPECT_EQ(client[3].number(), 300);
  EXPECT_EQ(wb::GETWINDOWRECT(handle_of(w))[1].number(), 120);

  // The client area starts at the window's corner, 120, 80, so 5, 6 becomes 125, 86 and converts
  // back. The array is changed in place.
  Value point = Value::new_array({5, 6});
  EXPECT_TRUE(wb::CLIENTTOSCREEN(handle_of(w), point));
  EXPECT_EQ(point[1].number(), 125);
  EXPECT_EQ(point[2].number(), 86);
  EXPECT_TRUE(wb::SCREENTOCLIENT(handle_of(w), point));
  EXPECT_EQ(point[1].number(), 5);

  // Without a rectangle the whole client area is marked, hence the 300 by 200 checked below.
  EXPECT_TRUE(wb::INVALIDATERECT(handle_of(w)));
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.right - update.left, 300);
  EXPECT_EQ(update.bottom - update.top, 200);
  EXPECT_TRUE(wb::VALIDATERECT(handle_of(w)));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  DestroyWindow(w);
}

// Every creation entry point hands each of its arguments to the window it makes.
TEST(WindowsTest, CreationArgumentsReachTheWindow) {
  struct Case {
    const char* name;
    std::function<wb::Handle(const std::string& title)> create;
    RECT rect;
    DWORD ex_style;
  };
  const wb::Handle inst = wb::_GETINSTANCE();
  // Creation takes a size, while the expected rectangle holds edges: 11 plus 133 gives 144, and 22
  // plus 144 gives 166. Position and size values differ within a case, so swapped arguments would
  // show.
  const Case cases[] = {
      {"CREATEWINDOWEX",
       [&](const std::string& t) {
         return wb::CREATEWINDOWEX(WS_EX_TOOLWINDOW, "STATIC", t, WS_POPUP, 11, 22, 133, 144, 0, 0, inst, 0);
       },
       {11, 22, 144, 166}, WS_EX_TOOLWINDOW},
      {"CREWINEX",
       [&](const std::string& t) {
         return wb::CREWINEX(WS_EX_TOPMOST, "STATIC", t, WS_POPUP, 31, 42, 53, 64, 0, 0, inst, 0);
       },
       {31, 42, 84, 106}, WS_EX_TOPMOST},
      {"CREATEWINDOW",
       [&](const std::string& t) { return wb::CREATEWINDOW("STATIC", t, WS_POPUP, 5, 6, 70, 80, 0, 0, inst); },
       {5, 6, 75, 86}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Creada por ") + c.name + " " + std::to_string(GetCurrentProcessId());
    const wb::Handle w = c.create(title);
    ASSERT_NE(w, 0u);
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(std::uintptr_t(w)), &r);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    EXPECT_EQ(wb::GETWINDOWTEXT(w), title);
    // The system may set further extended styles by itself, so only the two under test are
    // compared.
    EXPECT_EQ(DWORD(wb::GETWINDOWLONG(w, GWL_EXSTYLE)) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), c.ex_style);
    wb::DESTROYWINDOW(w);
  }
}

TEST(WindowsTest, CreateFindAndState) {
  // The process id keeps the title this program's own while other test programs run.
  const std::string title = "Ventana de prueba única " + std::to_string(GetCurrentProcessId());
  const wb::Handle w = wb::CREATEWINDOWEX(0, "STATIC", title, WS_POPUP, 1, 2, 30, 40, 0, 0,
                                          wb::_GETINSTANCE(), 0);
  ASSERT_NE(w, 0u);
  // With no class given, the window is found by title alone, which is why the title has to be
  // unique.
  EXPECT_EQ(wb::FINDWINDOW(Value(), title), w);
  EXPECT_EQ(wb::GETCLASSNAME(w), "Static");
  EXPECT_FALSE(wb::ISWINDOWVISIBLE(w));
  wb::SHOWWINDOW(w, SW_SHOWNA);
  EXPECT_TRUE(wb::ISWINDOWVISIBLE(w));
  EXPECT_FALSE(wb::ENABLEWINDOW(w, false));  // it was enabled
  EXPECT_FALSE(wb::ISWINDOWENABLED(w));
  // The answer tells whether the window was disabled before the call, so it is true here.
  EXPECT_TRUE(wb::ENABLEWINDOW(w, true));
  EXPECT_TRUE(wb::SETWINDOWTEXT(w, "Otro"));
  EXPECT_EQ(wb::GETWINDOWTEXT(w), "Otro");
  EXPECT_TRUE(wb::DESTROYWINDOW(w));
  EXPECT_FALSE(wb::ISWINDOW(w));
  // Asking a destroyed window for its text gives an empty string.
  EXPECT_EQ(wb::GETWINDOWTEXT(w), "");
}

TEST(WindowResourcesTest, StringsAndSystemCursors) {
  // String 301 comes from the program's own resources; an id that is not there gives an empty
  // text.
  EXPECT_EQ(wb::LOADSTRING(wb::_GETINSTANCE(), 301), "Cheque número %s");
  EXPECT_EQ(wb::LOADSTRING(wb::_GETINSTANCE(), 9999), "");
  EXPECT_NE(wb::LOADCURSOR(Value(), 32512), 0u);
  EXPECT_NE(wb::LOADICON(Value(), 32512), 0u);
  EXPECT_NE(wb::FINDRESOURCE(wb::_GETINSTANCE(), 101, 5), 0u);  // RT_DIALOG
  EXPECT_EQ(wb::FINDRESOURCE(wb::_GETINSTANCE(), 999, 5), 0u);
}

// Reads the message box's text and title, then closes it.
std::string alert_text, alert_title;
// Runs from the message loop of the open box, because ALERT does not return until the box closes.
// If the box or its text control is not there yet, it returns and the next tick tries again.
void CALLBACK read_and_close_alert(HWND, UINT, UINT_PTR id, DWORD) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  // The box is titled with the program's full path, so that path is what to search for.
  HWND box = wbtest::own_window_titled(program);
  if (!box || GetDlgItem(box, 0xFFFF) == nullptr) return;
  char text[256] = {}, title[300] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  GetWindowTextA(box, title, sizeof title);
  alert_text = text;
  alert_title = title;
  // The timer belongs to no window, so its id is known here only from the argument. It is stopped
  // first, so no further tick handles the same box; the click is posted, and the box closes after
  // this function returns.
  KillTimer(nullptr, id);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

std::string shown_by_alert(const Value& v) {
  // A marker that no case expects, so an empty text read from a box differs from a box that was
  // never read.
  alert_text = "(not shown)";
  // Must be set before ALERT, which blocks; the 1 it returns is the OK button's id.
  SetTimer(nullptr, 0, 30, &read_and_close_alert);
  EXPECT_EQ(wb::ALERT(v), 1);
  return alert_text;
}

TEST(WindowAlertTest, ShowsValuesAsText) {
  EXPECT_EQ(shown_by_alert(12), "12");
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  EXPECT_EQ(alert_title, program);
  EXPECT_EQ(shown_by_alert("Aviso"), "Aviso");
  // A logical still opens a box, but with an empty text.
  EXPECT_EQ(shown_by_alert(true), "");
}


// Templates of two resource files whose names mix "_" and letters are all found by name: the
// program's resource directories are put in the loader's order after linking.
TEST(WindowTest, NamedTemplatesOfMergedResourceFilesAreFound) {
  // The loader searches resource names by halving a sorted list, so one name out of order can hide
  // others. "_" sorts after the capital letters and before the small ones, so names such as
  // "D_GR_ORDEN" and "DGR_ORDEN" change places with the letter case used for sorting. Type 5 is a
  // dialog template.
  for (const char* name : {"DEF_ORDEN", "MANTZ", "D_GR_ORDEN", "MANT_ORDEN", "DGR_ORDEN"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), name, MAKEINTRESOURCEA(5)), nullptr);
  }
}

}  // namespace
