#pragma once
// The one way this layer shows a message box: through a sink that the program points at a Win32
// message box and tests point at a recorder, so that retry warnings and errors need no window.

#include <functional>
#include <string>
#include <vector>

#include "core/data/hook_scope.h"

namespace data {

enum class MessageIcon { None, Warning, Stop, Information };

// One message box: its text, its title ("" = none) and its icon; every box has only "OK".
struct Message {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
  bool operator==(const Message&) const = default;
};

using MessageSink = std::function<void(const Message&)>;

// Shows a message through the current sink.
void show_message(const Message& message);
// The warning box of the retry loops: the text under the title "Alerta".
void show_alert(const std::string& text);

// Puts a sink in force and answers the one it replaces; an empty sink restores the Win32 message
// box.
MessageSink set_message_sink(MessageSink sink);
// A sink in force for a scope.
using ScopedMessageSink = HookScope<MessageSink, set_message_sink>;
// The Win32 message box sink (owner: the active window of the thread).
void win32_message_box(const Message& message);

// Records every message while it lives and restores the previous sink after (for tests and
// unattended runs).
class MessageRecorder {
 public:
  MessageRecorder() : sink_([this](const Message& m) { messages_.push_back(m); }) {}

  const std::vector<Message>& messages() const { return messages_; }

 private:
  std::vector<Message> messages_;
  ScopedMessageSink sink_;  // after messages_: restored before they go
};

}  // namespace data
