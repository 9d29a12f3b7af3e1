/*
 * Draws a strip for one room: its text and type on the left, then a coloured cell per day. Init
 * opens the tables, creates and subclasses a parked window and hands over to MoveTip, which looks
 * the room up, moves the window and calls OnPaint directly. HelpDlgProc runs the fade timer and
 * frees the tables, screen backup and font on WM_DESTROY. Place and text are kept between calls,
 * so a repeated request draws nothing; CHANGE_DATOS likewise only stores its values for the next
 * painting.
 */
#include "core/ui/room_tip.h"

#include <algorithm>

#include "core/data/company.h"
#include "core/data/session.h"
#include "core/framework/tip.h"
#include "core/ui/subclass.h"
#include "core/ui/toolbar.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/placement.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

constexpr int kCodeWidth = 15;  // NEGOCIO and CODIGO of the room tables
constexpr int kCellWidth = 34;
constexpr int kFirstCell = 3;  // cells n = 3 .. 18

HWND room_tip_owner = nullptr;

std::string field_text(const data::ScopedTable& t, const char* name) { return t->FieldGet(name).text_or(""); }
int field_number(const data::ScopedTable& t, const char* name) { return int(t->FieldGet(name).number_or(0)); }

}  // namespace

HWND XROOM_TIP_WND() { return room_tip_owner; }

// alive_ is cleared last because DestroyWindow sends WM_DESTROY through HelpDlgProc, which is
// reached only while alive_ still points here. The release() that follows covers a tip whose
// window was never created or has already gone.
ROOM_TIP::~ROOM_TIP() {
  if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
  release();
  if (alive_) *alive_ = nullptr;
}

bool ROOM_TIP::Init(const RoomTipOptions& o) {
  xTrans = xTrans_A = kStartOpacity;
  xTrans_f = kFadeStep;
  xTimer = 0;
  xOffset = o.nOffset;
  nLook = o.nLook;
  fInicio = o.dStart.empty() ? xb::today() : o.dStart;
  Negocio = o.cCompany;
  TAB_RESE = data::ScopedTable(USE(nullptr, "TAB_RESE", "TAB_RES2"));
  T_EST_HA = data::ScopedTable(USE(nullptr, "T_EST_HA", "T_EST_HA"));
  TIPO_ROM = data::ScopedTable(USE(nullptr, "TIPO_ROM", "TIPO_ROM"));
  ROOMS = data::ScopedTable(USE(nullptr, "ROOMS", "ROOMS"));

  HINSTANCE inst = GetModuleHandleA(nullptr);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &aScreen, 0);
  fw::register_tip_class(inst);
  // The IsWindow test makes a new owner when the old one has been destroyed, since the stored
  // handle is not cleared then.
  if (!room_tip_owner || !IsWindow(room_tip_owner)) {
    room_tip_owner = CreateWindowExA(0, fw::kTipClass, "", WS_POPUP, kParked, kParked, 0, 0, nullptr, nullptr, inst, nullptr);
  }
  hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, fw::kTipClass, "", WS_POPUP, kParked, kParked, 0, 0, room_tip_owner,
                         nullptr, inst, nullptr);
  if (!hWnd) {
    release();
    return false;
  }
  // Opacity is set only outside remote sessions; the same test guards both places that start a
  // fade.
  if (XREMOTE_SESSION == 0) SETTRANSPARENCY(hWnd, xTrans);
  // Must be set before subclass(), which copies the shared pointer into the handler; the
  // destructor nulls the shared value to detach it.
  alive_ = std::make_shared<ROOM_TIP*>(this);
  subclass(hWnd, alive_, {WM_ERASEBKGND, WM_DESTROY, WM_MOUSEMOVE, WM_TIMER}, &ROOM_TIP::HelpDlgProc);
  GetFont();
  ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  MoveTip(o.cText, o.x, o.y);
  return true;
}

void ROOM_TIP::CHANGE_DATOS(xb::Date dStart, const std::string& cCompany) {
  fInicio = dStart;
  Negocio = cCompany;
}

void ROOM_TIP::GetFont() {
  xb::Value font = XSTATUS_BAR::Standardfont(wb::WindowDC(hWnd).get());
  // Element 14 is the face name; the other elements stay as Standardfont gives them.
  font[14] = xb::Value("MS Sans Serif");
  hFont.reset(reinterpret_cast<HFONT>(std::uintptr_t(wb::CREATEFONT(font))));
}

// From 105 in steps of 3 the tip reaches 255 after 50 ticks, and the 51st tick stops the timer.
// xTimer tells WM_MOUSEMOVE that a fade is already running.
void ROOM_TIP::start_fade() {
  xTrans_A = kStartOpacity;
  SETTRANSPARENCY(hWnd, xTrans_A);
  SetTimer(hWnd, kFadeTimer, kFadeMilliseconds, nullptr);
  xTimer = 1;
}

LRESULT ROOM_TIP::HelpDlgProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_TIMER:
      if (wParam != kFadeTimer) break;
      if (xTrans_A >= 255) {
        KillTimer(h, kFadeTimer);
        xTimer = 0;
      } else {
        xTrans_A = std::min(255, xTrans_A + xTrans_f);
        SETTRANSPARENCY(h, xTrans_A);
      }
      return 0;
    case WM_MOUSEMOVE:
      // Touching a translucent tip fades it in.
      if (xTrans_A < 255 && xTimer == 0 && XREMOTE_SESSION == 0) {
        SetTimer(h, kFadeTimer, kFadeMilliseconds, nullptr);
        xTimer = 1;
      }
      return 0;
    case WM_ERASEBKGND:
      return 0;
    case WM_DESTROY:
      release();
      return 1;
    default:
      break;
  }
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

// Also runs when Init fails without a window, so the timer is killed only if hWnd is set.
void ROOM_TIP::release() {
  if (xTimer && hWnd) KillTimer(hWnd, kFadeTimer);
  xTimer = 0;
  TAB_RESE.close();
  T_EST_HA.close();
  TIPO_ROM.close();
  ROOMS.close();
  backup_.restore();
  hFont.reset();
}

// Takes the text up to the first space, or all of it without one, and drops the slashes: "10/1
// Suite" gives "101", padded to 15 characters behind the company key.
std::string ROOM_TIP::room_key(const std::string& text) const {
  std::string code = text.substr(0, text.find(' '));
  std::erase(code, '/');
  return data::company_key(Negocio) + xb::padr(code, kCodeWidth);
}

void ROOM_TIP::MoveTip(const std::string& text, int nx, int ny) {
  if (!hWnd || !IsWindow(hWnd)) return;
  const auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
  // Already parked with nothing to show: only the opacity value is reset, without a table look-up.
  if (x == kParked && y == kParked && nx == kParked && ny == kParked && blank(cText) && blank(text)) {
    xTrans_A = kStartOpacity;
    return;
  }
  std::string shown = text;
  // An unknown room goes to exactly -100, -100 without the offset, so that the parked test above
  // recognises it next time.
  if (!ROOMS || !ROOMS->Seek(xb::Value(room_key(text)))) {
    shown.clear();
    nx = ny = kParked;
  } else {
    nx += xOffset;
    ny += xOffset;
  }
  const bool moved = nx != x || ny != y;
  const bool retexted = shown != cText;
  if (retexted) {
    Tcx = 615;
    Tcy = 30;
    cx = 622;
    cy = 34;
  }
  if (!moved && !retexted) return;
  if (retexted && XREMOTE_SESSION == 0) start_fade();
  cText = shown;
  x = nx;
  y = ny;
  // The backup belongs to the old place, so it is put back before the window moves.
  backup_.restore();
  wb::SETMULTIWINCLIPPOS(wb::Handle(reinterpret_cast<std::uintptr_t>(hWnd)), 0, x, y, cx, cy,
                         SWP_NOZORDER | SWP_NOREDRAW);
  // Hides a parked tip, and any whose y is still negative after the offset. _Text on a parked tip
  // passes -110, which becomes -100 again, so it stays hidden.
  if (y < 0) {
    ShowWindow(hWnd, SW_HIDE);
    return;
  }
  ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  backup_.save(hWnd, cx, cy);
  OnPaint(wb::WindowDC(hWnd).get());
}

void ROOM_TIP::OnPaint(HDC dc) {
  fw::paint_tip_box(dc, 0, cx, cy);
  wb::Selected font(dc, hFont.get() ? hFont.get() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));

  std::string type_name;
  // Sought again here because OnPaint is public and may run without MoveTip having just placed
  // ROOMS on this room.
  if (ROOMS && ROOMS->Seek(xb::Value(room_key(cText)))) {
    const std::string room = field_text(ROOMS, "CODIGO");
    const std::string prefix = data::company_key(Negocio) + room;
    if (TIPO_ROM->Seek(xb::Value(data::company_key(Negocio) + field_text(ROOMS, "TIPO"))))
      type_name = field_text(TIPO_ROM, "DESCRIP").substr(0, 10);
    // A room without a row for the first day gets neither cells nor date labels, whatever later
    // days hold.
    if (TAB_RESE->Seek(xb::Value(prefix + xb::dtos(fInicio)))) {
      for (int n = kFirstCell; n < kFirstCell + kDays; ++n) {
        const xb::Date day(fInicio.day + (n - kFirstCell));
        // Cells are 29 pixels wide with a gap of 5: n = 3 spans x 70 to 99 and n = 18 spans 580 to
        // 609, inside the width of 622.
        RECT cell{2 + (n - 1) * kCellWidth, 16, 2 + n * kCellWidth - 5, cy - 3};
        // The order matters: the second look-up reads the status code from the row the first has
        // just found. If either fails, the day keeps its label but gets no colour.
        if (TAB_RESE->Seek(xb::Value(prefix + xb::dtos(day))) &&
            T_EST_HA->Seek(xb::Value(data::company_key(Negocio) + field_text(TAB_RESE, "T_EST_HA")))) {
          // A preassigned day takes the status's second colour set, COLOR21 to COLOR23.
          const bool preassigned = field_number(TAB_RESE, "PREASIGN") != 0;
          const COLORREF c = preassigned ? RGB(field_number(T_EST_HA, "COLOR21"), field_number(T_EST_HA, "COLOR22"),
                                               field_number(T_EST_HA, "COLOR23"))
                                         : RGB(field_number(T_EST_HA, "COLOR1"), field_number(T_EST_HA, "COLOR2"),
                                               field_number(T_EST_HA, "COLOR3"));
          HBRUSH b = CreateSolidBrush(c);
          FillRect(dc, &cell, b);
          DeleteObject(b);
        }
        const std::string label = xb::dtoc(day).substr(0, 5);
        TextOutA(dc, cell.left, 2, label.c_str(), int(label.size()));
      }
    }
  }
  TextOutA(dc, 3, cy - Tcy, type_name.c_str(), int(type_name.size()));
  TextOutA(dc, 3, 17, cText.c_str(), int(cText.size()));
}

}  // namespace ui
