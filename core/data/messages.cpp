/*
 * Keeps the sink in force in one function-local static, which show_message calls and
 * set_message_sink swaps.
 */
#include "core/data/messages.h"

#include <utility>

#include "platform/win32/windows.h"

namespace data {

namespace {

MessageSink& current_sink() {
  // Built on first use, so a message shown during another file's static initialisation still finds
  // a sink.
  static MessageSink sink = win32_message_box;
  return sink;
}

}  // namespace

void show_message(const Message& message) { current_sink()(message); }

void show_alert(const std::string& text) {
  show_message({text, "Alerta", MessageIcon::Warning});
}

MessageSink set_message_sink(MessageSink sink) {
  // Calling an empty std::function throws std::bad_function_call, so the Win32 box is stored in
  // its place.
  return std::exchange(current_sink(), sink ? std::move(sink) : MessageSink(win32_message_box));
}

void win32_message_box(const Message& message) {
  UINT style = MB_OK;
  switch (message.icon) {
    case MessageIcon::None: break;
    case MessageIcon::Warning: style |= MB_ICONEXCLAMATION; break;
    case MessageIcon::Stop: style |= MB_ICONSTOP; break;
    case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
  }
  MessageBoxA(GetActiveWindow(), message.text.c_str(), message.title.c_str(), style);
}

}  // namespace data
