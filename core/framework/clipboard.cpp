/*
 * Duplicates every copyable format into memory or handles the snapshot owns, then gives those
 * duplicates to the clipboard when the snapshot is destroyed. The kind of format decides how it is
 * copied, restored and freed, so the small format tests are used in the constructor, the
 * destructor and release() alike. Ownership is the thread through it all: a handle still stored in
 * a Format belongs to the snapshot, and a null one has been handed over or never existed. Each
 * clipboard access runs inside OpenClipboardScope, which closes only what it managed to open.
 */
#include "core/framework/clipboard.h"

#include <cstring>

namespace fw {

namespace {

bool is_bitmap(UINT f) { return f == CF_BITMAP || f == CF_DSPBITMAP; }
bool is_enhanced(UINT f) { return f == CF_ENHMETAFILE || f == CF_DSPENHMETAFILE; }
bool is_picture(UINT f) { return f == CF_METAFILEPICT || f == CF_DSPMETAFILEPICT; }

// Private and GDI-object formats carry handles only their owner understands; owner display
// carries no data.
bool copyable(UINT f) {
  if (f == CF_OWNERDISPLAY) return false;
  if (f >= CF_PRIVATEFIRST && f <= CF_PRIVATELAST) return false;
  if (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST) return false;
  return true;
}

HPALETTE copy_palette(HPALETTE p) {
  // A null buffer makes GetPaletteEntries return just the number of entries, which sizes the block
  // below.
  const UINT n = GetPaletteEntries(p, 0, 0, nullptr);
  if (n == 0) return nullptr;
  std::vector<char> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  GetPaletteEntries(p, 0, n, lp->palPalEntry);
  return CreatePalette(lp);
}

HGLOBAL global_of(const void* data, std::size_t size) {
  // A movable block of zero bytes cannot be locked, so empty data still gets one byte.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!g) return nullptr;
  if (void* p = GlobalLock(g)) {
    if (size) std::memcpy(p, data, size);
    GlobalUnlock(g);
  }
  return g;
}

// The clipboard opened for a scope.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != 0) {}
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

}  // namespace

ClipboardSnapshot::ClipboardSnapshot(HWND owner) : owner_(owner) {
  OpenClipboardScope open(owner_);
  if (!open) return;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    if (!copyable(f)) continue;
    // This handle stays the clipboard's property: it must not be freed here and may vanish once
    // the clipboard changes, hence the copies.
    HANDLE h = GetClipboardData(f);
    if (!h) continue;
    Format copy;
    copy.id = f;
    if (is_bitmap(f)) {
      copy.object = CopyImage(h, IMAGE_BITMAP, 0, 0, 0);
    } else if (is_enhanced(f)) {
      copy.object = CopyEnhMetaFile(static_cast<HENHMETAFILE>(h), nullptr);
    } else if (f == CF_PALETTE) {
      copy.object = copy_palette(static_cast<HPALETTE>(h));
    } else if (is_picture(f)) {
      // This format is nested: a global block holds the frame, and the frame holds a metafile
      // handle. Both levels need copying, because copying the bytes alone would keep a handle the
      // clipboard later deletes.
      const auto* mp = static_cast<const METAFILEPICT*>(GlobalLock(h));
      if (!mp) continue;
      copy.picture = *mp;
      copy.object = CopyMetaFileA(mp->hMF, nullptr);
      GlobalUnlock(h);
    } else {
      const SIZE_T size = GlobalSize(h);
      const void* p = GlobalLock(h);
      if (!p) continue;
      copy.bytes.assign(static_cast<const char*>(p), static_cast<const char*>(p) + size);
      GlobalUnlock(h);
    }
    // A handle format whose copy failed is dropped, while a memory format is kept even with zero
    // bytes.
    if (copy.object || !(is_bitmap(f) || is_enhanced(f) || is_picture(f) || f == CF_PALETTE)) {
      formats_.push_back(std::move(copy));
    }
  }
}

ClipboardSnapshot::~ClipboardSnapshot() {
  {
    OpenClipboardScope open(owner_);
    if (open) {
      EmptyClipboard();
      for (auto& f : formats_) {
        HANDLE data = nullptr;
        if (is_picture(f.id)) {
          // The stored frame still carries the old handle, so the owned metafile replaces it
          // before the block is built.
          METAFILEPICT mp = f.picture;
          mp.hMF = static_cast<HMETAFILE>(f.object);
          data = global_of(&mp, sizeof mp);
        } else if (f.object) {
          data = f.object;
        } else {
          data = global_of(f.bytes.data(), f.bytes.size());
        }
        // Once set, the clipboard owns the data.
        if (data && SetClipboardData(f.id, data)) {
          f.object = nullptr;
        } else if (data && data != f.object) {
          // Only a block made by global_of is freed here. A rejected object stays in f.object for
          // release(), which knows the right call for its kind.
          GlobalFree(data);
        }
      }
    }
  }
  release();
}

void ClipboardSnapshot::release() {
  for (auto& f : formats_) {
    if (!f.object) continue;
    if (is_enhanced(f.id)) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(f.object));
    else if (is_picture(f.id)) DeleteMetaFile(static_cast<HMETAFILE>(f.object));
    else DeleteObject(f.object);
    f.object = nullptr;
  }
}

std::vector<UINT> ClipboardSnapshot::formats() const {
  std::vector<UINT> ids;
  for (const auto& f : formats_) ids.push_back(f.id);
  return ids;
}

bool put_clipboard_text(HWND owner, const std::string& text) {
  OpenClipboardScope open(owner);
  if (!open) return false;
  EmptyClipboard();
  // The extra byte copies the terminating NUL that CF_TEXT requires.
  HGLOBAL g = global_of(text.c_str(), text.size() + 1);
  if (!g) return false;
  if (!SetClipboardData(CF_TEXT, g)) {
    GlobalFree(g);
    return false;
  }
  return true;
}

}  // namespace fw
