// The one message box of the program: modal, owned by the main window, with the focus given
// back afterwards. A hook replaces the system box (tests, unattended runs).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/data/hook_scope.h"
#include "platform/win32/windows.h"

namespace ui {

// Shows a box and answers the button pressed (IDOK, IDCANCEL, IDYES, ...).
using MessageBoxHook = std::function<int(HWND hOwner, const std::string& cText,
                                         const std::string& cTitle, UINT nType)>;
// Puts a hook in force and answers the one it replaces; an empty hook restores MessageBoxA.
MessageBoxHook set_message_box_hook(MessageBoxHook hook);
using ScopedMessageBoxHook = data::HookScope<MessageBoxHook, set_message_box_hook>;

// The box owned by the main window (XAPPHANDLE).
int MESSAGE_BOX(const std::string& cText, const std::string& cTitle = "", UINT nFlags = 0);
// The box owned by hOwner (the foreground window when null); the window that had the focus
// gets it back.
int XMESSAGE_BOX(HWND hOwner, const std::string& cText, const std::string& cTitle = "",
                 UINT nType = 0);
inline int MESSAGEBOX(HWND hOwner, const std::string& cText, const std::string& cTitle = "",
                      UINT nType = 0) {
  return XMESSAGE_BOX(hOwner, cText, cTitle, nType);
}

// Sends the messages of the layers below (data::show_message) through MESSAGE_BOX while it
// lives, so that every box of the program takes the one road.
class MessagesThroughMessageBox {
 public:
  MessagesThroughMessageBox();
  ~MessagesThroughMessageBox();
  MessagesThroughMessageBox(const MessagesThroughMessageBox&) = delete;
  MessagesThroughMessageBox& operator=(const MessagesThroughMessageBox&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
