// List, combo box and rectangle helpers of the framework.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// The positions (from 0) of the selected entries of list nId.
std::vector<int> LBGETSELITEMS(HWND hDlg, int nId);
// The list's horizontal extent: the sum of element 4 (the width) of the column descriptors.
void LB_HOR(HWND hDlg, int nId, const xb::Value& aCols);
// Entry n (the selection by default); "" when there is no selection or no such entry.
std::string GETLBTEXT(HWND hDlg, int nId, int n = -1);
std::string GETCBTEXT(HWND hDlg, int nId, int n = -1);
// Removes entry n (the selection by default): the entries left, -1 when nothing is selected.
int REMOVELBTEXT(HWND hDlg, int nId, int n = -1);
int REMOVECBTEXT(HWND hDlg, int nId, int n = -1);
void CLEARLB(HWND hList);
void SETHORIZONTALEXTEND(HWND hList, int n);
// Whether an entry of the list begins with cText.
bool LBCHECKIFDOUBLE(const std::string& cText, HWND hList);
// The screen rectangle in hWnd's client coordinates.
RECT RECTTOCLIENT(HWND hWnd, const RECT& aRect);
// Whether the point lies strictly inside the rectangle.
bool PTINRECT(const RECT& aRect, const POINT& aPoint);

}  // namespace fw
