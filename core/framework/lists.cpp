/*
 * Reads and changes the entries of list boxes and combo boxes by window messages, and converts and
 * tests rectangles. Two helpers do the work for both kinds of control: they take a table of
 * message numbers, and the exported functions pass the table for their kind. A position below zero
 * stands for the current selection.
 */
#include "core/framework/lists.h"

namespace fw {

namespace {

// The messages of a list box or of a combo box.
struct ListMessages {
  UINT get_selection, get_text_length, get_text, delete_entry;
};
constexpr ListMessages kList{LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT, LB_DELETESTRING};
constexpr ListMessages kCombo{CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_DELETESTRING};

// The selection query answers -1 when nothing is selected, so the callers test the result once
// more.
int entry_of(HWND h, const ListMessages& m, int n) {
  return n >= 0 ? n : int(SendMessageA(h, m.get_selection, 0, 0));
}

std::string text_of(HWND hDlg, int nId, int n, const ListMessages& m) {
  HWND h = GetDlgItem(hDlg, nId);
  const int entry = entry_of(h, m, n);
  if (!h || entry < 0) return "";
  const LRESULT length = SendMessageA(h, m.get_text_length, WPARAM(entry), 0);
  if (length < 0) return "";
  // The control writes a closing zero behind the text, so 3 characters need 4 bytes; the resize
  // below takes the extra one off again.
  std::string text(std::size_t(length) + 1, '\0');
  SendMessageA(h, m.get_text, WPARAM(entry), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::size_t(length));
  return text;
}

int remove_of(HWND hDlg, int nId, int n, const ListMessages& m) {
  HWND h = GetDlgItem(hDlg, nId);
  const int entry = entry_of(h, m, n);
  if (!h || entry < 0) return -1;
  return int(SendMessageA(h, m.delete_entry, WPARAM(entry), 0));
}

}  // namespace

std::vector<int> LBGETSELITEMS(HWND hDlg, int nId) {
  HWND h = GetDlgItem(hDlg, nId);
  std::vector<int> items;
  if (!h) return items;
  const LRESULT n = SendMessageA(h, LB_GETSELCOUNT, 0, 0);
  if (n == LB_ERR) {  // a list with one selection
    const LRESULT one = SendMessageA(h, LB_GETCURSEL, 0, 0);
    if (one >= 0) items.push_back(int(one));
    return items;
  }
  items.resize(std::size_t(n));
  if (n > 0) SendMessageA(h, LB_GETSELITEMS, WPARAM(n), reinterpret_cast<LPARAM>(items.data()));
  return items;
}

void LB_HOR(HWND hDlg, int nId, const xb::Value& aCols) {
  int width = 0;
  if (aCols.is_array()) {
    for (const xb::Value& col : *aCols.array()) {
      // A column without a numeric fourth element adds nothing; widths of 50 and 70 give an extent
      // of 120.
      if (col.is_array() && col.array()->size() >= 4 && (*col.array())[3].is_number()) {
        width += int((*col.array())[3].number());
      }
    }
  }
  SETHORIZONTALEXTEND(GetDlgItem(hDlg, nId), width);
}

std::string GETLBTEXT(HWND hDlg, int nId, int n) { return text_of(hDlg, nId, n, kList); }
std::string GETCBTEXT(HWND hDlg, int nId, int n) { return text_of(hDlg, nId, n, kCombo); }
int REMOVELBTEXT(HWND hDlg, int nId, int n) { return remove_of(hDlg, nId, n, kList); }
int REMOVECBTEXT(HWND hDlg, int nId, int n) { return remove_of(hDlg, nId, n, kCombo); }

void CLEARLB(HWND hList) { SendMessageA(hList, LB_RESETCONTENT, 0, 0); }

void SETHORIZONTALEXTEND(HWND hList, int n) { SendMessageA(hList, LB_SETHORIZONTALEXTENT, WPARAM(n), 0); }

bool LBCHECKIFDOUBLE(const std::string& cText, HWND hList) {
  // Starting at -1 searches from the first entry. The comparison ignores case, so "ab" is found by
  // an entry "ABC".
  return SendMessageA(hList, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(cText.c_str())) >= 0;
}

RECT RECTTOCLIENT(HWND hWnd, const RECT& aRect) {
  RECT r = aRect;
  // A null source window means the screen. The rectangle is handed over as two points, its
  // opposite corners.
  MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool PTINRECT(const RECT& r, const POINT& p) { return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom; }

}  // namespace fw
