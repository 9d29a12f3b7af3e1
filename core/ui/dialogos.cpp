/*
 * Shows a template dialog modally through the callback bridge, with a block that turns the
 * bridge's values into the window procedure's argument types.
 */
#include "core/ui/dialogos.h"

#include "core/data/session.h"
#include "core/ui/handles.h"
#include "core/winbridge/callbacks.h"

namespace ui {

std::int32_t Dialogos::ShowLogo(int) {
  const xb::Value callback(xb::Block([](const xb::Args& a) -> xb::Value {
    return CtrlShowLogo(win(wb::to_handle(a[0])), wb::to_uint32(a[1]), wb::to_wparam(a[2]), wb::to_lparam(a[3]));
  }));
  return wb::DIALOGBOX(xb::Value(), xb::Value("LOGOHOST"), num(XAPPHANDLE), callback);
}

}  // namespace ui
