// The grid's export to a spreadsheet (menu items 1 and 2 of a list's right-click menu). The
// export window lives in its own module, which registers itself here; without it the menu
// shows the item greyed.
#pragma once

#include <functional>

#include "core/data/hook_scope.h"

namespace ui {

class ADD2BROWSE;
class KX_BROWSE;

// item: the menu item chosen (1 or 2).
using GridExport = std::function<void(ADD2BROWSE& mixin, KX_BROWSE& grid, int item)>;

// Registers the export and answers the one registered before.
GridExport set_grid_export(GridExport exporter);
const GridExport& grid_export();
using ScopedGridExport = data::HookScope<GridExport, set_grid_export>;

}  // namespace ui
