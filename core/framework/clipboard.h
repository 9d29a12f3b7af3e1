// A copy of everything the clipboard holds, put back when the copy goes: the helper protocol
// borrows the clipboard for its request and must leave the user's contents as they were.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace fw {

class ClipboardSnapshot {
 public:
  // Copies every format the clipboard holds now; `owner` opens the clipboard.
  explicit ClipboardSnapshot(HWND owner);
  // Puts every copied format back (an empty clipboard stays empty).
  ~ClipboardSnapshot();
  ClipboardSnapshot(const ClipboardSnapshot&) = delete;
  ClipboardSnapshot& operator=(const ClipboardSnapshot&) = delete;

  // The formats copied, in the clipboard's order.
  std::vector<UINT> formats() const;

 private:
  struct Format {
    UINT id = 0;
    std::vector<char> bytes;        // memory formats
    HANDLE object = nullptr;        // bitmap, palette or metafile formats: an owned copy
    METAFILEPICT picture{};         // the old metafile formats: the picture's frame
  };
  void release();

  HWND owner_;
  std::vector<Format> formats_;
};

// Empties the clipboard and puts `text` on it as CF_TEXT; false when it could not be opened.
bool put_clipboard_text(HWND owner, const std::string& text);

}  // namespace fw
