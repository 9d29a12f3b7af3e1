#include <algorithm>

#include "core/framework/app.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

constexpr int kCurrentRowWord = 65535;  // a row given in a message's low word as -1

}  // namespace

void KX_BROWSE::subclass_refresh_messages() {
  ui::subclass(list_, alive_,
               {fw::kMsgRecordChanged, fw::kMsgRecordDeletedShown, fw::kMsgRecordDeleted, kMsgGridRefreshPage,
                kMsgGridRowChanged},
               &KX_BROWSE::Refresh_Proc);
}

LRESULT KX_BROWSE::Refresh_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!ready_ || !nav_) return pass_on(nIndex, h, msg, w, l);
  switch (msg) {
    case fw::kMsgRecordChanged:
      if (own_area(w)) {
        nav_->refresh_record(std::uint32_t(l));
        show_current_row();
      }
      return 0;
    case fw::kMsgRecordDeleted:
      if (own_area(w) && record_on_page(std::uint32_t(l))) RefreshPage(nav_->current_row(), 0);
      return 0;
    case fw::kMsgRecordDeletedShown:
      // The count is fixed, so counting changes only the scroll bar's range.
      if (own_area(w)) ResetScrollRange();
      return 0;
    case kMsgGridRefreshPage:
      RefreshPage(int(short(LOWORD(w))), long(l));
      return 0;
    case kMsgGridRowChanged:
      SatzNr(int(w));
      return 0;
    default:
      return pass_on(nIndex, h, msg, w, l);
  }
}

bool KX_BROWSE::own_area(WPARAM area) const { return table_ && int(area) == table_->area(); }

// The records of the page as the table has them now, from the first row's record on: a record
// added since the page was made counts too.
bool KX_BROWSE::record_on_page(std::uint32_t recno) {
  const std::uint32_t first = nav_->row_recno(0);
  if (first == 0 || recno == 0) return false;
  table_->go_to(first);
  bool found = false;
  for (int i = 0; i < nav_->visible_rows() && !found && !nav_->after_last(); ++i) {
    found = table_->recno() == recno;
    table_->skip(1);
  }
  nav_->goto_current();
  return found;
}

void KX_BROWSE::RefreshRecord(std::uint32_t recno) {
  PostMessageA(list_, fw::kMsgRecordChanged, WPARAM(table_ ? table_->area() : 0), LPARAM(recno));
}

void KX_BROWSE::RefreshPage(int row, long record) {
  if (!nav_) return;
  if (row == -1 || row == kCurrentRowWord) row = nav_->current_row();
  nav_->refresh_all(std::max(row, 0), record < 0 ? -2 : record);
  show_current_row();
}

void KX_BROWSE::ResetScrollRange() {
  SetScrollRange(scroll_, SB_CTL, 1, int(grid::kLogicalCount), FALSE);
  SetScrollPos(scroll_, SB_CTL, int(nav_->position()), TRUE);
}

// The current row selected again after its item was replaced, without telling the dialog.
void KX_BROWSE::show_current_row() {
  SendMessageA(list_, LB_SETCURSEL, WPARAM(nav_->current_row()), 0);
  SetScrollPos(scroll_, SB_CTL, int(nav_->position()), TRUE);
  invalidate_nub();
}

}  // namespace ui
