/*
 * Exercises small desktop helpers on real windows, fonts, keyboard state and message queues of the
 * test's own thread. The font dialog truly opens and a thread timer presses its button, and the
 * exit test closes a real frame and pumps messages until it is gone. Since such resources belong
 * to the thread or the process, the tests put back or destroy what they change before they end.
 */
#include "core/framework/desktop.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/framework/statusbar.h"
#include "core/winbridge/types.h"
#include "platform/xbase/error.h"
#include "tests/core/framework/test_frame.h"
#include "tests/support/win_test.h"

namespace {

struct WithWindow {
  HWND hwnd = nullptr;
};
// Has no hwnd member at all; NOWINDOW must still accept it and answer that there is no window.
struct WithoutWindow {
  int n = 0;
};

HWND make_popup(DWORD style = WS_POPUP | WS_VISIBLE) {
  return CreateWindowExA(0, "STATIC", "x", style, 0, 0, 100, 30, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// An object's window counts only while it lives; asking NOWINDOW about a live one brings it
// back from an icon and gives it the focus.
TEST(DesktopTest, AnObjectsWindowCountsWhileItLives) {
  WithWindow o{make_popup(WS_POPUP | WS_VISIBLE | WS_MINIMIZE)};
  ASSERT_TRUE(IsIconic(o.hwnd));
  EXPECT_TRUE(fw::ISOBJWINDOW(&o));
  EXPECT_EQ(fw::GETOBJWINDOW(&o), o.hwnd);
  EXPECT_FALSE(fw::NOWINDOW(&o));
  EXPECT_FALSE(IsIconic(o.hwnd));
  EXPECT_EQ(GetFocus(), o.hwnd);

  DestroyWindow(o.hwnd);
  // The object still holds the old handle, so the answer has to come from the window itself and
  // not from a non-null hwnd.
  EXPECT_FALSE(fw::ISOBJWINDOW(&o));
  EXPECT_TRUE(fw::NOWINDOW(&o));
  const WithoutWindow plain;
  EXPECT_TRUE(fw::NOWINDOW(&plain));
  EXPECT_EQ(fw::GETOBJWINDOW(static_cast<const WithWindow*>(nullptr)), nullptr);
}

TEST(DesktopTest, DrawingObjectsAndKeys) {
  const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_TRUE(fw::DELETE_OBJECT(brush));
  EXPECT_FALSE(fw::DELETE_OBJECT(nullptr));
  EXPECT_FALSE(fw::DESTROY_ICON(nullptr));
  // The stock icon is shared and must not be destroyed, hence the copy.
  EXPECT_TRUE(fw::DESTROY_ICON(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION))));

  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE saved = keys[VK_SHIFT];
  // The high bit means the key is down, the low bit that it is toggled: 0x81 counts as pressed,
  // 0x01 does not.
  for (const BYTE state : {BYTE(0x80), BYTE(0x81), BYTE(0x01), BYTE(0)}) {
    SCOPED_TRACE(int(state));
    keys[VK_SHIFT] = state;
    SetKeyboardState(keys);
    EXPECT_EQ(fw::ISKEYPRESSED(VK_SHIFT), (state & 0x80) != 0);
    EXPECT_EQ(fw::ISTTASTEGEDRUECKT(VK_SHIFT), (state & 0x80) != 0);
  }
  keys[VK_SHIFT] = saved;
  SetKeyboardState(keys);
}

TEST(DesktopTest, FieldWidthIsTimesTheAverageCharacterOfTheWindowsFont) {
  const HWND a = make_popup();
  const HWND b = make_popup();
  const HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(b, WM_SETFONT, WPARAM(big), FALSE);
  auto average = [](HWND h) {
    const HDC dc = GetDC(h);
    // Window a never got a font, so WM_GETFONT answers null, SelectObject changes nothing and the
    // device context's default font is measured.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(h, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return int(tm.tmAveCharWidth);
  };
  // With equal averages the checks below could not tell whose font was used.
  ASSERT_NE(average(a), average(b));
  EXPECT_EQ(fw::GETFIELDWIDTH(a), 10 * average(a));
  EXPECT_EQ(fw::GETFIELDWIDTH(a, 3), 3 * average(a));
  // A count of 0 or less falls back to the default of 10 characters.
  EXPECT_EQ(fw::GETFIELDWIDTH(b, 0), 10 * average(b));
  EXPECT_EQ(fw::GETFIELDWIDTH(b, -2), 10 * average(b));
  DestroyWindow(a);
  DestroyWindow(b);
  DeleteObject(big);
}

// The font dialog of this thread, pressed with `button` as soon as it shows (callbacks of the
// system's convention, which lambdas do not have on the 32-bit build).
struct DialogPress {
  static inline int button = IDOK;
  static BOOL CALLBACK press(HWND w, LPARAM) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    // A dialog not yet visible is passed over and found again at a later tick. The click is
    // posted, so the timer callback returns before the dialog ends.
    if (std::string(cls) != "#32770" || !IsWindowVisible(w)) return TRUE;
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(w, button)));
    return FALSE;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), &press, 0); }
};

int CALLBACK take_truetype(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM found) {
  // Faces with a leading @ are the variants for vertical writing. Returning 1 goes on to the next
  // font, 0 stops at the one found.
  if (!(type & TRUETYPE_FONTTYPE) || lf->lfFaceName[0] == '@') return 1;
  *reinterpret_cast<std::string*>(found) = lf->lfFaceName;
  return 0;
}

// The first scalable font the dialog lists.
std::string a_truetype_face() {
  std::string face;
  const HDC dc = GetDC(nullptr);
  LOGFONTA any{};
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &any, &take_truetype, reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, dc);
  return face;
}

TEST(DesktopTest, TheFontDialogGivesTheChoiceOnOkAndLeavesItOnCancel) {
  // A WM_QUIT still waiting would end the dialog's message loop before the button is pressed.
  fwtest::drop_pending_quit();
  const HWND owner = make_popup();
  // The dialog's own message loop delivers the timer, so the press works while CHOOSEFONT blocks.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &DialogPress::tick);
  const std::string face = a_truetype_face();
  ASSERT_FALSE(face.empty());
  fw::FontChoice font;
  font.face = face;
  font.size = 12;
  font.weight = FW_BOLD;
  font.italic = true;

  DialogPress::button = IDOK;
  EXPECT_EQ(fw::CHOOSEFONT(owner, font), owner);
  EXPECT_EQ(font.face, face);
  EXPECT_EQ(font.size, 12);
  EXPECT_EQ(font.weight, FW_BOLD);
  EXPECT_TRUE(font.italic);

  DialogPress::button = IDCANCEL;
  font.face = "Arial";
  EXPECT_EQ(fw::CHOOSEFONT(owner, font), nullptr);
  EXPECT_EQ(font.face, "Arial");
  KillTimer(nullptr, timer);
  DestroyWindow(owner);
}

TEST(DesktopTest, LeavingASequenceAndTheSystemsFamily) {
  EXPECT_THROW(fw::KILLTASK(), xb::Break);
  EXPECT_TRUE(fw::ISWINNT());
}

// The status cell shows the text and the frame keeps what it showed; EXITAPP closes the frame
// through its message queue.
TEST(DesktopTest, StatusCellAndExitGoThroughTheFrame) {
  fwtest::drop_pending_quit();
  fwtest::TestFrame frame("QZTESTDESKTOP", "Marco");
  ASSERT_TRUE(frame.ok);
  fw::STATBAR("sin barra");  // no bar yet: nothing happens
  fw::QZ_StatusBar bar;
  bar.Init(frame.app.hwnd);
  frame.app.oStatusBar = &bar;
  bar.SetText(1, std::string("Listo"));
  fw::STATBAR("Procesando");
  // Called without a text, SetText gives back what the cell holds.
  EXPECT_EQ(bar.SetText(1).text(), "Procesando");
  EXPECT_EQ(frame.app.aOldText.text, "Listo");

  frame.app.lAppReady = false;
  fw::EXITAPP();
  EXPECT_TRUE(frame.app.lAppReady);
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(frame.app.hwnd); }, std::chrono::seconds(5)));
  // The bar is declared after the frame and goes first, so the frame must not keep pointing at it.
  frame.app.oStatusBar = nullptr;
  wb::set_dispatch_error_handler(nullptr);
  fwtest::drop_pending_quit();
}

}  // namespace
