/*
 * The grid owns at most one room tip, built on the first show and then moved or parked instead of
 * being rebuilt. The settings in Spec_Tip_Cols feed a new tip, and replacing them also updates a
 * tip that already exists.
 */
#include "core/ui/grid/room_tip_columns.h"

#include <algorithm>

#include "core/ui/grid/kx_browse.h"
#include "core/ui/room_tip.h"

namespace ui {

void KX_BROWSE::_Set_Spec_Tip_Cols(grid::RoomTipColumns cols) {
  Spec_Tip_Cols = std::move(cols);
  if (room_tip_) room_tip_->CHANGE_DATOS(Spec_Tip_Cols.start.empty() ? xb::today() : Spec_Tip_Cols.start,
                                         Spec_Tip_Cols.company);
}

bool KX_BROWSE::IN_TIP_COLS(int position) const {
  const auto& c = Spec_Tip_Cols.columns;
  return std::find(c.begin(), c.end(), position) != c.end();
}

void KX_BROWSE::show_room_tip(const std::string& text, int x, int y) {
  // Only a tip whose Init succeeded is kept, so after a failure the next call tries again.
  if (!room_tip_) {
    auto tip = std::make_unique<ROOM_TIP>();
    RoomTipOptions o;
    o.cText = text;
    o.x = x;
    o.y = y;
    o.dStart = Spec_Tip_Cols.start;
    o.cCompany = Spec_Tip_Cols.company;
    if (tip->Init(o)) room_tip_ = std::move(tip);
    return;
  }
  room_tip_->MoveTip(text, x, y);
}

void KX_BROWSE::park_room_tip() {
  if (room_tip_ && room_tip_->y != ROOM_TIP::kParked) room_tip_->MoveTip("", ROOM_TIP::kParked, ROOM_TIP::kParked);
}

const ROOM_TIP* KX_BROWSE::room_tip() const { return room_tip_.get(); }

}  // namespace ui
