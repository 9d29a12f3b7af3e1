// Notes the messages a grid sends its dialog (or its list), and passes them on.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "core/ui/subclass.h"
#include "platform/win32/windows.h"

namespace gridtest {

class MessageRecorder {
 public:
  struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  MessageRecorder(HWND h, const std::vector<int>& messages) { ui::subclass(h, alive_, messages, &MessageRecorder::Proc); }
  // Empties the shared holder, so that whatever still shares it finds null instead of a destroyed
  // recorder.
  ~MessageRecorder() { *alive_ = nullptr; }
  // A copy would share alive_, and its destructor would clear the holder for the original too.
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  LRESULT Proc(std::int32_t n, HWND h, UINT m, WPARAM w, LPARAM l) {
    // Noted before passing on, so messages sent while this one is being handled come after it in
    // the list.
    seen.push_back({m, w, l});
    return ui::pass_on(n, h, m, w, l);
  }
  int count(UINT msg) const {
    return int(std::count_if(seen.begin(), seen.end(), [msg](const Seen& s) { return s.msg == msg; }));
  }
  std::vector<Seen> seen;

 private:
  std::shared_ptr<MessageRecorder*> alive_ = std::make_shared<MessageRecorder*>(this);
};

}  // namespace gridtest
