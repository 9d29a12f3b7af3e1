/*
 * Sends message boxes down one path: MESSAGE_BOX fills in the main window as owner, and
 * XMESSAGE_BOX calls the hook in force and hands the focus back. MessagesThroughMessageBox joins
 * data-layer messages to that path by holding a message sink for its lifetime.
 */
#include "core/ui/msgbox.h"

#include <memory>
#include <utility>

#include "core/data/messages.h"
#include "core/data/session.h"

namespace ui {

namespace {

int system_box(HWND owner, const std::string& text, const std::string& title, UINT type) {
  return MessageBoxA(owner, text.c_str(), title.c_str(), type);
}

// A function-local static is built on first use, so the hook is ready even for a caller that runs
// during static initialisation.
MessageBoxHook& current_hook() {
  static MessageBoxHook hook = system_box;
  return hook;
}

UINT icon_of(data::MessageIcon icon) {
  switch (icon) {
    case data::MessageIcon::Warning: return MB_ICONEXCLAMATION;
    case data::MessageIcon::Stop: return MB_ICONSTOP;
    case data::MessageIcon::Information: return MB_ICONINFORMATION;
    case data::MessageIcon::None: break;
  }
  return 0;
}

}  // namespace

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  return std::exchange(current_hook(), hook ? std::move(hook) : MessageBoxHook(system_box));
}

int MESSAGE_BOX(const std::string& cText, const std::string& cTitle, UINT nFlags) {
  return XMESSAGE_BOX(XAPPHANDLE, cText, cTitle, nFlags);
}

int XMESSAGE_BOX(HWND hOwner, const std::string& cText, const std::string& cTitle, UINT nType) {
  // Read before the box opens, because a modal box takes the focus; the window may be destroyed
  // while the box is up, hence the IsWindow test.
  HWND focus = GetFocus();
  const int answer = current_hook()(hOwner ? hOwner : GetForegroundWindow(), cText, cTitle, nType);
  if (focus && IsWindow(focus)) SetFocus(focus);
  return answer;
}

struct MessagesThroughMessageBox::Impl {
  data::ScopedMessageSink sink{[](const data::Message& m) {
    MESSAGE_BOX(m.text, m.title, MB_OK | icon_of(m.icon));
  }};
};

MessagesThroughMessageBox::MessagesThroughMessageBox() : impl_(std::make_unique<Impl>()) {}
MessagesThroughMessageBox::~MessagesThroughMessageBox() = default;

}  // namespace ui
