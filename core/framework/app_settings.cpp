/*
 * Lends the framework's utilities one settings object through a plain pointer, and supplies
 * defaults, built on first use, while that pointer is null.
 */
#include "core/framework/app_settings.h"

#include "platform/resmodule/module.h"

namespace fw {

namespace {

const AppSettings* handed_down = nullptr;

}  // namespace

const AppSettings& app_settings() {
  static const AppSettings defaults = [] {
    AppSettings s;
    s.cBLINTEP = resmodule::kFileName;
    return s;
  }();
  return handed_down ? *handed_down : defaults;
}

void hand_down_settings(const AppSettings* settings) { handed_down = settings; }

}  // namespace fw
