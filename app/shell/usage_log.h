#pragma once
// The usage log LOG_DIAG: one row each time a window or dialog opens, with the menu item that
// opened it. Rows older than 240 days are reused instead of letting the table grow.

#include <string>

namespace shell {

// Writes the row for the window `dialog` (none for the login, search, wait and print-progress
// windows) and clears XID_MENU.
void NEW_LOG_DIAG(const std::string& dialog);

// Puts NEW_LOG_DIAG behind the dialog library's log of opened windows.
void install_usage_log();

}  // namespace shell
