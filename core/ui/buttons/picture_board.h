// IMAGE, the picture board: it turns the client area of an existing window into a board of
// objects, each a picture (one of four, chosen by its state) with a caption under it, answering
// left and right clicks and double clicks with callbacks, and draggable when a drop callback is
// set. Objects are numbered 1 ... COUNT() in insertion order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

class IMAGE {
 public:
  // Click callbacks get (object number, cargo, cargo2).
  using ClickBlock = std::function<void(int n, const xb::Value& cargo, const xb::Value& cargo2)>;
  // The drop callback gets (cargo, x, y) of the dragged object.
  using DropBlock = std::function<void(const xb::Value& cargo, int x, int y)>;

  // One object, as ADD_OBJECT takes it.
  struct Object {
    xb::Value id;
    int x = 0, y = 0;                 // top left, client coordinates
    std::array<std::string, 4> bmp;   // pictures of states 1-4, files "BMP\" + name + ".BMP"
    ClickBlock bLeftDouble, bRightDouble, bLeftSingle, bRightSingle;
    xb::Value xCargo, xCargo2;
    std::string cTitle;
    int nState = 1;
  };

  IMAGE(HWND oWindow, COLORREF nTransparentColour);
  ~IMAGE();
  IMAGE(const IMAGE&) = delete;
  IMAGE& operator=(const IMAGE&) = delete;

  void ADD_OBJECT(const Object& o);
  // False when no object has the id.
  bool DEL_OBJECT(const xb::Value& id);
  int GET_REF(const xb::Value& id) const;  // -1 none
  bool IS_ID(const xb::Value& id) const { return GET_REF(id) != -1; }
  // The first number from n upward that no object uses as id.
  int NEW_NUM_ID(int n) const;
  int COUNT() const { return int(objects_.size()); }
  xb::Value GET_ID(int n) const { return at(n).id; }
  POINT GET_POS(int n) const { return {at(n).x, at(n).y}; }
  void SET_POS(int n, int x, int y);
  // The first of y, y + step, ... where no object stands at exactly (x, that y).
  int GET_FREE_Y(int x, int y, int step) const;
  int GET_STATE(int n) const { return at(n).nState; }
  void SET_STATE(int n, int state);
  xb::Value GET_CARGO(int n) const { return at(n).xCargo; }
  void SET_CARGO(int n, const xb::Value& v) { at(n).xCargo = v; }
  xb::Value GET_CARGO2(int n) const { return at(n).xCargo2; }
  void SET_CARGO2(int n, const xb::Value& v) { at(n).xCargo2 = v; }
  // Pictures loaded, each once however many objects show it.
  int GET_N_BMP() const { return int(v_Bmp.size()); }
  void _FREE_POS_BLOCK(DropBlock b) { mBlock = std::move(b); }
  // Paints object n (into the window's own device context when none is given).
  void PAINT(int n, HDC hDC = nullptr);
  void REFRESH(int n);
  void REFRESHALL();
  void AXIT() { objects_.clear(); }
  // The object under the screen point, -1 none.
  int ON_OBJECT(POINT screen) const;
  // Object n's rectangle in client coordinates.
  RECT rect(int n) const;

  static constexpr DWORD kClickSpeed = 300;  // ms within which a second press is a double click

 private:
  struct Item : Object {
    std::array<int, 4> pictures{-1, -1, -1, -1};  // into v_Bmp
    int cx = 4, cy = 4;                           // the first picture's size plus 4
  };
  LRESULT BoardProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  Item& at(int n) { return objects_.at(std::size_t(n - 1)); }
  const Item& at(int n) const { return objects_.at(std::size_t(n - 1)); }
  int picture(const std::string& name);
  void press(bool left, POINT client);
  void invalidate(const RECT& r);

  HWND old_parent;
  COLORREF Trans_RGB;
  DWORD L_lastClick = 0, R_LastClick = 0;
  bool l_clicked_ = false, r_clicked_ = false;  // a single click is pending for the double
  bool in_Paint = false;
  int Repos_Image = -1;
  DropBlock mBlock;
  struct Picture {
    std::string name;
    fw::GdiObject<HBITMAP> bmp;
    int cx = 0, cy = 0;
  };
  std::vector<Picture> v_Bmp;
  std::vector<Item> objects_;
  std::shared_ptr<IMAGE*> alive_;
};

}  // namespace ui
