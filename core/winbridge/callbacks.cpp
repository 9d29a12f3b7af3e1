#include "core/winbridge/callbacks.h"

#include <memory>
#include <vector>

#include "core/winbridge/window_internal.h"

namespace wb {

namespace {

// One link of a handler chain: the saved window procedure (entry 1) or a callback with filter.
struct ChainEntry {
  WNDPROC saved_proc = nullptr;
  xb::Value handler;
  xb::Value filter;
};

// What a window of ours carries.
struct WindowRecord {
  xb::Value dialog_callback;  // NIL unless the window is a dialog of ours
  bool has_chain = false;
  std::vector<std::shared_ptr<ChainEntry>> chain;  // entry 1 at index 0
};

// The window holds a heap holder so that a walk can keep the record alive while a callback
// destroys the window underneath it.
struct RecordHolder {
  std::shared_ptr<WindowRecord> record;
};

MsgWord last_wparam = 0;
MsgLong last_lparam = 0;
bool park_used = false;
xb::Value parked_modal_callback;

using detail::resource_name;

HWND to_hwnd(Handle h) { return detail::hwnd(h); }

// The record hangs on a window property of ours: the window's GWLP_USERDATA belongs to whoever
// made the window and may hold anything.
const char kRecordProperty[] = "wb.WindowRecord";

std::shared_ptr<WindowRecord> record_of(HWND hwnd) {
  auto* holder = static_cast<RecordHolder*>(GetPropA(hwnd, kRecordProperty));
  return holder ? holder->record : nullptr;
}

std::shared_ptr<WindowRecord> attach_record(HWND hwnd) {
  auto holder = std::make_unique<RecordHolder>(RecordHolder{std::make_shared<WindowRecord>()});
  if (!SetPropA(hwnd, kRecordProperty, holder.get())) return nullptr;
  return holder.release()->record;
}

// Frees the record (chain and callbacks) once; the property goes.
void ReleaseWindowBlocks(HWND hwnd) {
  delete static_cast<RecordHolder*>(RemovePropA(hwnd, kRecordProperty));
}

bool filter_matches(const xb::Value& filter, std::uint32_t msg) {
  if (filter.is_number()) return true;
  if (!filter.is_array()) return false;
  for (const auto& m : *filter.array()) {
    if (m.is_number() && m.number() == double(msg)) return true;
  }
  return false;
}

// Calls a callback with the four message values; its answer as a number of the target's width,
// 0 for any other kind. Errors stop here: they may not unwind through the system's frames.
LRESULT call_handler(const xb::Value& handler, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    const xb::Value result =
        handler.call({handle_value(reinterpret_cast<Handle>(hwnd)), xb::Value(std::uint32_t(msg)),
                      wparam_value(wp), lparam_value(lp)});
    return result.is_number() ? to_lparam(result) : 0;
  } catch (...) {
    report_dispatch_error(std::current_exception());
    return 0;
  }
}

// Walks the chain from entry `from` (1-based) down to entry 1.
LRESULT walk_chain(const std::shared_ptr<WindowRecord>& record, std::size_t from, HWND hwnd,
                   UINT msg, WPARAM wp, LPARAM lp) {
  for (std::size_t i = from; i >= 1; --i) {
    if (i > record->chain.size()) continue;
    const std::shared_ptr<ChainEntry> entry = record->chain[i - 1];
    if (entry->saved_proc) return CallWindowProcA(entry->saved_proc, hwnd, msg, wp, lp);
    if (entry->handler.is_block() && filter_matches(entry->filter, msg)) {
      return call_handler(entry->handler, hwnd, msg, wp, lp);
    }
  }
  return 0;
}

LRESULT CALLBACK ChainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  last_wparam = wp;
  last_lparam = lp;
  const auto record = record_of(hwnd);
  if (!record) return 0;
  const LRESULT result = walk_chain(record, record->chain.size(), hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) ReleaseWindowBlocks(hwnd);
  return result;
}

INT_PTR CALLBACK BlockDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  last_wparam = wp;
  last_lparam = lp;
  auto record = record_of(hwnd);
  if (!record && park_used) {
    record = attach_record(hwnd);
    if (record) record->dialog_callback = parked_modal_callback;
    parked_modal_callback = xb::Value();
    park_used = false;
  }
  if (!record) return 0;
  const xb::Value callback = record->dialog_callback;
  const INT_PTR result = callback.is_block() ? call_handler(callback, hwnd, msg, wp, lp) : 0;
  if (msg == WM_NCDESTROY && !record->has_chain) ReleaseWindowBlocks(hwnd);
  return result;
}

HINSTANCE instance_or_program(const xb::Value& hInst) {
  return hInst.is_number() ? reinterpret_cast<HINSTANCE>(to_handle(hInst))
                           : GetModuleHandleA(nullptr);
}

// After a modeless dialog exists: store its record and replay WM_INITDIALOG for the callback.
Handle adopt_modeless(HWND dlg, const xb::Value& bHandler) {
  if (!dlg) return 0;
  const auto record = attach_record(dlg);
  if (!record) {
    DestroyWindow(dlg);
    return 0;
  }
  record->dialog_callback = bHandler;
  BlockDialogProc(dlg, WM_INITDIALOG, 0, 0);
  return Handle(reinterpret_cast<std::uintptr_t>(dlg));
}

// Gives a modal dialog's owner back the enabled state the dialog found: the dialog disables
// the top-level window it is owned by and the system enables it again on EndDialog, also when
// it was disabled before (a window that keeps its parent waiting while it is open).
class OwnerEnabledKept {
 public:
  explicit OwnerEnabledKept(HWND parent)
      : owner_(parent ? GetAncestor(parent, GA_ROOT) : nullptr), was_enabled_(!owner_ || IsWindowEnabled(owner_)) {}
  ~OwnerEnabledKept() {
    if (!was_enabled_ && IsWindow(owner_)) EnableWindow(owner_, FALSE);
  }
  OwnerEnabledKept(const OwnerEnabledKept&) = delete;
  OwnerEnabledKept& operator=(const OwnerEnabledKept&) = delete;

 private:
  HWND owner_;
  bool was_enabled_;
};

// Runs a modal dialog with its callback parked for the first message; a park nobody took
// (the template could not be loaded) is dropped so the next dialog does not inherit it.
template <class Run>
MsgLong run_modal(const xb::Value& bHandler, Handle hParent, Run run) {
  const OwnerEnabledKept owner(to_hwnd(hParent));
  parked_modal_callback = bHandler;
  park_used = true;
  const INT_PTR result = run();
  parked_modal_callback = xb::Value();
  park_used = false;
  return MsgLong(result);
}

}  // namespace

std::int32_t SUBCLASSWINDOW(Handle hwnd_number, const xb::Value& bHandler, const xb::Value& xFilter) {
  if (!bHandler.is_block()) {
    debug_note("ERROR: BLOCK=NULL!!!!");
    return 0;
  }
  HWND hwnd = to_hwnd(hwnd_number);
  if (!IsWindow(hwnd)) return 0;
  auto record = record_of(hwnd);
  if (!record) record = attach_record(hwnd);
  if (!record) return 0;
  if (!record->has_chain) {
    auto saved = std::make_shared<ChainEntry>();
    saved->saved_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChainWindowProc)));
    record->chain.push_back(saved);
    record->has_chain = true;
  }
  auto entry = std::make_shared<ChainEntry>();
  entry->handler = bHandler;
  entry->filter = xFilter;
  record->chain.push_back(entry);
  return std::int32_t(record->chain.size()) - 1;
}

MsgLong CALLWINDOWPROC(std::int32_t nIndex, Handle hwnd_number, std::uint32_t nMsg, MsgWord wParam,
                       MsgLong lParam) {
  HWND hwnd = to_hwnd(hwnd_number);
  if (!IsWindow(hwnd)) return 0;
  const auto record = record_of(hwnd);
  if (!record || nIndex < 1 || std::size_t(nIndex) > record->chain.size() - 1 ||
      record->chain.empty())
    return 0;
  return MsgLong(walk_chain(record, std::size_t(nIndex), hwnd, nMsg, wParam, lParam));
}

Handle CREATEDIALOGEX(Handle hInst, const xb::Value& xTemplate, Handle hParent,
                      const xb::Value& bHandler) {
  HWND dlg = CreateDialogParamA(reinterpret_cast<HINSTANCE>(std::uintptr_t(hInst)),
                                resource_name(xTemplate), to_hwnd(hParent), &BlockDialogProc, 0);
  return adopt_modeless(dlg, bHandler);
}

Handle WDCREATEDIALOGINDIRECT(const xb::Value& hInst, const std::string& cTemplate,
                              Handle hParent, const xb::Value& bHandler) {
  // The template must be DWORD-aligned; a string's buffer is.
  HWND dlg = CreateDialogIndirectParamA(
      instance_or_program(hInst), reinterpret_cast<LPCDLGTEMPLATEA>(cTemplate.data()),
      to_hwnd(hParent), &BlockDialogProc, 0);
  return adopt_modeless(dlg, bHandler);
}

Handle CREATEDIALOGINDIRECT(const xb::Value& hInst, Handle nTemplateAddress,
                            Handle hParent, const xb::Value& bHandler) {
  if (nTemplateAddress == 0) return 0;
  HWND dlg = CreateDialogIndirectParamA(
      instance_or_program(hInst), reinterpret_cast<LPCDLGTEMPLATEA>(nTemplateAddress),
      to_hwnd(hParent), &BlockDialogProc, 0);
  return adopt_modeless(dlg, bHandler);
}

MsgLong DIALOGBOX(const xb::Value& hInst, const xb::Value& xTemplate, Handle hParent,
                       const xb::Value& bHandler) {
  return run_modal(bHandler, hParent, [&] {
    return DialogBoxParamA(instance_or_program(hInst), resource_name(xTemplate), to_hwnd(hParent),
                           &BlockDialogProc, 0);
  });
}

MsgLong DIALOGBOXINDIRECT(const xb::Value& hInst, const std::string& cTemplate,
                               Handle hParent, const xb::Value& bHandler) {
  return run_modal(bHandler, hParent, [&] {
    return DialogBoxIndirectParamA(instance_or_program(hInst),
                                   reinterpret_cast<LPCDLGTEMPLATEA>(cTemplate.data()),
                                   to_hwnd(hParent), &BlockDialogProc, 0);
  });
}

bool register_class(const ClassArgs& a) {
  WNDCLASSA wc{};
  wc.style = a.style;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.cbClsExtra = a.class_extra;
  wc.cbWndExtra = a.window_extra;
  wc.hInstance = reinterpret_cast<HINSTANCE>(std::uintptr_t(a.instance));
  wc.hIcon = reinterpret_cast<HICON>(std::uintptr_t(a.icon));
  wc.hCursor = reinterpret_cast<HCURSOR>(std::uintptr_t(a.cursor));
  wc.hbrBackground =
      a.brush.is_number() ? reinterpret_cast<HBRUSH>(to_handle(a.brush)) : nullptr;
  wc.lpszMenuName = resource_name(a.menu);
  wc.lpszClassName = a.name.c_str();
  return RegisterClassA(&wc) != 0;
}

bool REGISTERCLASS(std::uint32_t nStyle, Handle hInst, Handle hIcon, Handle hCursor,
                   const xb::Value& nBrush, const std::string& cClassName, const xb::Value&,
                   const xb::Value&, const xb::Value&, std::int32_t nClsExtra,
                   std::int32_t nWndExtra, const xb::Value& xMenu) {
  return register_class({.name = cClassName, .style = nStyle, .instance = hInst, .icon = hIcon,
                         .cursor = hCursor, .brush = nBrush, .menu = xMenu, .class_extra = nClsExtra,
                         .window_extra = nWndExtra});
}

MsgWord GETLASTWPARAM() { return last_wparam; }
MsgLong GETLASTLPARAM() { return last_lparam; }

MsgLong DEFWINDOWPROC(Handle hwnd, std::uint32_t nMsg, MsgWord wParam, MsgLong lParam) {
  return DefWindowProcA(to_hwnd(hwnd), nMsg, wParam, lParam);
}

MsgLong DEFFRAMEPROC(Handle hwndFrame, Handle hwndMDIClient, std::uint32_t nMsg, MsgWord wParam,
                     MsgLong lParam) {
  return MsgLong(
      DefFrameProcA(to_hwnd(hwndFrame), to_hwnd(hwndMDIClient), nMsg, wParam, lParam));
}

MsgLong DEFMDICHILDPROC(Handle hwnd, const xb::Value&, std::uint32_t nMsg, MsgWord wParam,
                        MsgLong lParam) {
  return DefMDIChildProcA(to_hwnd(hwnd), nMsg, wParam, lParam);
}

bool ENDDIALOG(Handle hDlg, MsgLong nResult) { return EndDialog(to_hwnd(hDlg), nResult) != FALSE; }

bool DESTROYWINDOW(Handle hwnd) { return DestroyWindow(to_hwnd(hwnd)) != FALSE; }

}  // namespace wb
