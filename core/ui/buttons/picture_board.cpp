/*
 * Makes a board of an existing window by subclassing it: the window paints itself first, then the
 * objects touching the update area are drawn over it. An object holds indexes into a picture list
 * that only grows, so they stay valid when objects go. Object numbers are positions in the list,
 * so a deletion moves the later ones down by one. With a drop callback set, a press picks an
 * object up in Repos_Image, moves carry it and the release drops it; without one, presses run the
 * click callbacks.
 */
#include "core/ui/buttons/picture_board.h"

#include <optional>
#include <utility>

#include "core/ui/handles.h"
#include "core/ui/pictures.h"
#include "core/ui/subclass.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

constexpr COLORREF kCaptionColour = RGB(40, 75, 110);

// The types are compared first, so the number 1 and the text "1" are different ids.
bool same_id(const xb::Value& a, const xb::Value& b) {
  return a.type() == b.type() && xb::exact_equal(a, b);
}

}  // namespace

IMAGE::IMAGE(HWND oWindow, COLORREF nTransparentColour)
    : old_parent(oWindow), Trans_RGB(nTransparentColour), alive_(std::make_shared<IMAGE*>(this)) {
  subclass(old_parent, alive_,
           {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_PAINT},
           &IMAGE::BoardProc);
}

// Holders of the shared pointer given to subclass() find null from here on. The window is not
// owned and stays.
IMAGE::~IMAGE() { *alive_ = nullptr; }

int IMAGE::picture(const std::string& name) {
  const std::string n = xb::alltrim(name);
  if (n.empty()) return -1;
  for (std::size_t i = 0; i < v_Bmp.size(); ++i)
    if (v_Bmp[i].name == n) return int(i);
  // A picture that fails to load is stored too, with size 0, so its file is not tried again for
  // the next object. Only a blank name gives -1.
  Picture p;
  p.name = n;
  p.bmp.reset(load_program_picture(n + ".BMP"));
  if (p.bmp.get()) {
    BITMAP info{};
    GetObjectA(p.bmp.get(), sizeof info, &info);
    p.cx = info.bmWidth;
    p.cy = info.bmHeight;
  }
  v_Bmp.push_back(std::move(p));
  return int(v_Bmp.size()) - 1;
}

void IMAGE::ADD_OBJECT(const Object& o) {
  Item item;
  static_cast<Object&>(item) = o;
  for (std::size_t i = 0; i < 4; ++i) item.pictures[i] = picture(o.bmp[i]);
  // The first picture alone sets the object's rectangle, whatever state is shown: 32 by 32 gives
  // 36 by 36. Without a first picture it stays 4 by 4.
  if (item.pictures[0] >= 0) {
    item.cx = v_Bmp[std::size_t(item.pictures[0])].cx + 4;
    item.cy = v_Bmp[std::size_t(item.pictures[0])].cy + 4;
  }
  objects_.push_back(std::move(item));
  PAINT(COUNT());
}

bool IMAGE::DEL_OBJECT(const xb::Value& id) {
  const int n = GET_REF(id);
  if (n == -1) return false;
  // Taken before the erase, after which number n means the next object or none.
  const RECT r = rect(n);
  objects_.erase(objects_.begin() + (n - 1));
  if (Repos_Image == n) Repos_Image = -1;
  invalidate(r);
  return true;
}

int IMAGE::GET_REF(const xb::Value& id) const {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (same_id(objects_[i].id, id)) return int(i) + 1;
  return -1;
}

int IMAGE::NEW_NUM_ID(int n) const {
  while (IS_ID(xb::Value(n))) ++n;
  return n;
}

int IMAGE::GET_FREE_Y(int x, int y, int step) const {
  for (;;) {
    bool taken = false;
    for (const Item& o : objects_) taken = taken || (o.x == x && o.y == y);
    // With objects at (5, 10) and (5, 30), asking for x 5, y 10, step 20 gives 50. Step 0 returns
    // y even if taken, as the loop could not end otherwise.
    if (!taken || step == 0) return y;
    y += step;
  }
}

RECT IMAGE::rect(int n) const {
  const Item& o = at(n);
  return RECT{o.x, o.y, o.x + o.cx, o.y + o.cy};
}

void IMAGE::invalidate(const RECT& r) { InvalidateRect(old_parent, &r, TRUE); }

// The old rectangle is invalidated before the coordinates change, and UpdateWindow repaints that
// place at once; only then is the object drawn at its new one.
void IMAGE::SET_POS(int n, int x, int y) {
  invalidate(rect(n));
  at(n).x = x;
  at(n).y = y;
  UpdateWindow(old_parent);
  PAINT(n);
}

void IMAGE::SET_STATE(int n, int state) {
  at(n).nState = state;
  REFRESH(n);
}

void IMAGE::PAINT(int n, HDC hDC) {
  // at() throws std::out_of_range for a number outside 1 to COUNT().
  const Item& o = at(n);
  std::optional<wb::WindowDC> own_dc;
  if (!hDC) own_dc.emplace(old_parent);
  HDC dc = own_dc ? own_dc->get() : hDC;
  // States outside 1-4 show nothing.
  const int pic = o.nState >= 1 && o.nState <= 4 ? o.pictures[std::size_t(o.nState - 1)] : -1;
  if (pic >= 0 && v_Bmp[std::size_t(pic)].bmp.get()) {
    const Picture& p = v_Bmp[std::size_t(pic)];
    wb::TRANSBMP(num(dc), num(p.bmp.get()), o.x, o.y, Trans_RGB);
    const std::string title = xb::alltrim(o.cTitle);
    if (!title.empty()) {
      const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
      fw::GdiObject<HFONT> font(
          CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman"));
      wb::Selected in_dc(dc, font.get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, kCaptionColour);
      // For a 32 by 32 picture at (10, 10) the box is left 13, top 27, right 85, bottom 59: the
      // caption starts 15 pixels above the picture's lower edge and may run 43 past its right.
      RECT r{o.x + 3, o.y + p.cy - 15, o.x + p.cx + 43, o.y + 2 * p.cy - 15};
      DrawTextA(dc, title.c_str(), int(title.size()), &r, DT_LEFT | DT_TOP);
    }
  }
}

void IMAGE::REFRESH(int n) {
  invalidate(rect(n));
  UpdateWindow(old_parent);
  PAINT(n);
}

void IMAGE::REFRESHALL() {
  for (int n = 1; n <= COUNT(); ++n) REFRESH(n);
}

// Where objects overlap, the lowest number wins.
int IMAGE::ON_OBJECT(POINT screen) const {
  for (int n = 1; n <= COUNT(); ++n) {
    RECT r = rect(n);
    MapWindowPoints(old_parent, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // Edges included.
    if (screen.x >= r.left && screen.x <= r.right && screen.y >= r.top && screen.y <= r.bottom) return n;
  }
  return -1;
}

void IMAGE::press(bool left, POINT client) {
  POINT screen = client;
  ClientToScreen(old_parent, &screen);
  const int n = ON_OBJECT(screen);
  // While a drop callback is set, presses only pick up and no click callback runs.
  if (mBlock) {
    Repos_Image = n;
    return;
  }
  DWORD& last = left ? L_lastClick : R_LastClick;
  bool& pending = left ? l_clicked_ : r_clicked_;
  const DWORD now = GetTickCount();
  // The single callback runs at once, without waiting for a second press. Presses at 0, 200 and
  // 400 ms give single, double, single, because the double clears the pending mark. The two
  // presses need not hit the same object. The unsigned difference stays right when the tick count
  // wraps.
  if (pending && now - last <= kClickSpeed) {
    pending = false;
    if (n != -1) {
      const ClickBlock& b = left ? at(n).bLeftDouble : at(n).bRightDouble;
      if (b) b(n, at(n).xCargo, at(n).xCargo2);
    }
    return;
  }
  pending = true;
  last = now;
  if (n != -1) {
    const ClickBlock& b = left ? at(n).bLeftSingle : at(n).bRightSingle;
    if (b) b(n, at(n).xCargo, at(n).xCargo2);
  }
}

LRESULT IMAGE::BoardProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  const POINT at_{short(LOWORD(lParam)), short(HIWORD(lParam))};
  switch (nMsg) {
    case WM_LBUTTONDOWN:
    // Windows whose class reports double clicks send this in place of the second press; press()
    // does its own timing, so it counts as an ordinary one.
    case WM_LBUTTONDBLCLK:
      press(true, at_);
      return 0;
    case WM_RBUTTONDOWN:
      press(false, at_);
      return 0;
    case WM_MOUSEMOVE:
      if (Repos_Image != -1) {
        invalidate(rect(Repos_Image));
        at(Repos_Image).x = at_.x;
        at(Repos_Image).y = at_.y;
        UpdateWindow(old_parent);
        PAINT(Repos_Image);
      }
      return pass();
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (Repos_Image != -1) {
        // The drag is ended before the callback runs, so moves handled during it no longer shift
        // the object.
        const int n = std::exchange(Repos_Image, -1);
        if (mBlock) mBlock(at(n).xCargo, at(n).x, at(n).y);
      }
      return pass();
    case WM_PAINT: {
      // A paint that arrives while one is running goes straight to the window.
      if (in_Paint) return pass();
      in_Paint = true;
      RECT update{};
      // Asked before the window paints, because painting empties the update region.
      const bool any = GetUpdateRect(h, &update, FALSE) != FALSE;
      const LRESULT r = pass();  // the window paints itself first
      if (any)
        for (int n = 1; n <= COUNT(); ++n) {
          RECT o = rect(n), meet{};
          if (IntersectRect(&meet, &o, &update)) PAINT(n);
        }
      in_Paint = false;
      return r;
    }
    default: return pass();
  }
}

}  // namespace ui
