/*
 * Holds a single export callback for the whole program, empty until set; setting one hands back
 * its predecessor.
 */
#include "core/ui/grid/grid_export.h"

#include <utility>

namespace ui {

namespace {

GridExport& registered() {
  static GridExport exporter;
  return exporter;
}

}  // namespace

GridExport set_grid_export(GridExport exporter) { return std::exchange(registered(), std::move(exporter)); }

const GridExport& grid_export() { return registered(); }

}  // namespace ui
