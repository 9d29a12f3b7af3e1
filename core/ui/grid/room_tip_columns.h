// Special tooltip columns: cells whose tooltip is the room tip (a hotel room's reservation
// status for the days from a start date) instead of the framework tooltip, shown whether the
// cell is cut or not.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/dates.h"

namespace ui::grid {

struct RoomTipColumns {
  std::vector<int> columns;  // positions from 1
  xb::Date start;            // the room tip's first day; empty: today
  std::string company;       // the company of the rooms
};

}  // namespace ui::grid
