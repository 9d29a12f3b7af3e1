/*
 * Binds control objects to the child windows of a dialog and turns their calls into window
 * messages. An object finds its child by id in the constructor if the dialog already has a window;
 * otherwise hWnd stays null until OnInitDialog looks the id up. Edit positions are 1-based here
 * and 0-based in the messages, so the edit methods shift by one. Radio buttons work out their
 * group from the order of the dialog's children.
 */
#include "core/ui/controls.h"

#include <algorithm>

#include "core/ui/handles.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"
#include "core/ui/wdialog.h"

namespace ui {

std::string WWindowBase::Text() const { return window_text(hWnd); }

MissingControl::MissingControl(int control_id)
    : std::runtime_error("Child window does not exist: Id " + std::to_string(control_id)), id(control_id) {}

WControlWindow::WControlWindow(WDIALOG* oDlg, int id, std::optional<std::string> cText, bool lCreate) {
  oParent = oDlg;
  nId = id;
  if (lCreate) {
    Create(cText.value_or(""), id);
    return;
  }
  if (!oDlg || !oDlg->hwnd) return;  // bound when the dialog's window arrives
  hWnd = GetDlgItem(oDlg->hwnd, id);
  if (!hWnd) throw MissingControl(id);
  if (cText) _Text(*cText);
}

void WControlWindow::Create(const std::string& cText, int id) {
  if (id == 0) id = ++SNID;
  nId = id;
  hWnd = CreateWindowExA(0, WndClass(), cText.c_str(), WndStyle(), CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, oParent ? oParent->hwnd : nullptr,
                         reinterpret_cast<HMENU>(std::intptr_t(id)), GetModuleHandleA(nullptr), nullptr);
  if (!hWnd) MESSAGE_BOX("Out of resources/memory");
}

void WControlWindow::OnInitDialog() {
  // An object that is already bound is left alone, so on_bound runs only for late bindings.
  if (hWnd || !oParent || !oParent->hwnd) return;
  hWnd = GetDlgItem(oParent->hwnd, nId);
  if (!hWnd) throw MissingControl(nId);
  on_bound();
}

// The end is exclusive: with the 2nd to 4th characters selected, Selection gives {2, 5} and substr
// takes 3 characters from offset 1.
std::string WEdit::CurItem() const {
  const auto [start, end] = Selection();
  return window_text(hWnd).substr(std::size_t(start - 1), std::size_t(end - start));
}

void WEdit::_CurItem(const std::string& text) {
  SendMessageA(hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

std::pair<int, int> WEdit::Selection() const {
  DWORD start = 0, end = 0;
  SendMessageA(hWnd, 0x00B0 /* EM_GETSEL */, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {int(start) + 1, int(end) + 1};
}

void WEdit::_Selection(std::optional<std::pair<int, int>> sel) {
  // The selection's start goes in wParam and its end in lParam.
  if (!sel) SendMessageA(hWnd, EM_SETSEL, 0, -1);
  else SendMessageA(hWnd, EM_SETSEL, WPARAM(sel->first - 1), LPARAM(sel->second - 1));
}

void WMLEdit::GoTo(int nLine) {
  const int at = int(SendMessageA(hWnd, EM_LINEINDEX, WPARAM(nLine - 1), 0));
  if (at >= 0) SendMessageA(hWnd, EM_SETSEL, WPARAM(at), LPARAM(at));
}

int WMLEdit::RecNo() const { return int(SendMessageA(hWnd, EM_LINEFROMCHAR, WPARAM(-1), 0)) + 1; }

// Collects radio ids afresh at each WS_GROUP until this button has been seen; the next WS_GROUP
// then ends its group. The result is cached.
const std::vector<int>& WRadioButton::group() {
  if (!anGroupIds.empty() || !oParent || !oParent->hwnd) return anGroupIds;
  std::vector<int> members;
  bool found = false;
  for (HWND c = GetWindow(oParent->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongA(c, GWL_STYLE) & WS_GROUP) {
      if (found) break;
      members.clear();
    }
    if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) members.push_back(GetDlgCtrlID(c));
    if (c == hWnd) found = true;
  }
  if (!found) members = {nId};
  std::sort(members.begin(), members.end());
  anGroupIds = members;
  return anGroupIds;
}

void WRadioButton::_Checked(bool l) {
  if (l) {
    for (int id : group()) {
      if (id != nId) SendDlgItemMessageA(oParent->hwnd, id, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  SendMessageA(hWnd, BM_SETCHECK, l ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace ui
