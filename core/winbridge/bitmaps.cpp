// Device-independent bitmaps from files, and the bitmap services that take several calls.
#include <cstring>
#include <vector>

#include "core/winbridge/drawing.h"
#include "core/winbridge/window_internal.h"

namespace wb {

using namespace detail;

namespace {

HDC dc(Handle h) { return as<HDC>(h); }

// Bytes between the 40-byte header and the pixel rows of a packed DIB block.
std::size_t table_bytes(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_BITFIELDS) return 12;
  std::size_t colours = h.biClrUsed & 0xFFFF;
  if (colours == 0) {
    switch (h.biBitCount) {
      case 1: colours = 2; break;
      case 4: colours = 16; break;
      case 8: colours = 256; break;
      default: colours = 0; break;
    }
  }
  return colours * 4;
}

// Keeps the wait cursor up while a file loads; the arrow comes back on every way out.
struct WaitCursor {
  WaitCursor() { SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); }
  ~WaitCursor() { SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))); }
};

// The packed DIB of a BMP file, or empty when the file is not a bitmap it can trust.
std::vector<char> packed_dib(const std::vector<char>& file) {
  const std::uint64_t size = file.size();
  if (size < 14 + 40 || file[0] != 'B' || file[1] != 'M') return {};
  std::uint32_t pixel_offset;
  std::memcpy(&pixel_offset, file.data() + 10, 4);
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, sizeof h);
  // The old 12-byte core header is refused; larger headers (V4, V5) are read as far as the
  // fields they share with the 40-byte one, and the colour table starts after them.
  if (h.biSize < 40 || 14 + std::uint64_t(h.biSize) > size) return {};
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return {};
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !rle) return {};
  if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return {};
  if ((h.biCompression == BI_RLE8 && bits != 8) || (h.biCompression == BI_RLE4 && bits != 4)) return {};

  // Only palette bitmaps carry a colour table; bit-field bitmaps carry three masks instead.
  std::uint64_t colours = 0;
  if (bits <= 8) {
    colours = h.biClrUsed ? h.biClrUsed : (1u << bits);
    if (colours > (1u << bits)) return {};
  }
  const std::uint64_t stride = ((std::uint64_t(bits) * std::uint64_t(h.biWidth) + 31) / 32) * 4;
  const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
  // Uncompressed rows are exactly this long, whatever the header claims.
  const std::uint64_t image = rle ? h.biSizeImage : stride * rows;
  if (image == 0 || image > size) return {};

  std::uint64_t table_in_file = 14 + std::uint64_t(h.biSize);
  std::vector<char> masks;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biSize >= 52) {
      // The masks are part of a larger header.
      masks.assign(file.data() + 14 + 40, file.data() + 14 + 52);
    } else {
      if (table_in_file + 12 > size) return {};
      masks.assign(file.data() + table_in_file, file.data() + table_in_file + 12);
      table_in_file += 12;
    }
  }
  const std::uint64_t table_size = colours * 4;
  if (table_in_file + table_size > size) return {};
  const std::uint64_t pixels_at = pixel_offset ? pixel_offset : table_in_file + table_size;
  if (pixels_at + image > size) return {};

  BITMAPINFOHEADER out = h;
  out.biSize = 40;
  out.biClrUsed = DWORD(colours);
  out.biSizeImage = DWORD(image);
  std::vector<char> dib(40 + masks.size() + table_size + image);
  std::memcpy(dib.data(), &out, 40);
  char* p = dib.data() + 40;
  if (!masks.empty()) std::memcpy(p, masks.data(), masks.size());
  p += masks.size();
  std::memcpy(p, file.data() + table_in_file, table_size);
  p += table_size;
  std::memcpy(p, file.data() + pixels_at, image);
  return dib;
}

// A locked DIB block: header and pixels.
class LockedDib {
 public:
  explicit LockedDib(Handle h) : block_(as<HGLOBAL>(h)) {
    if (block_) base_ = static_cast<char*>(GlobalLock(block_));
  }
  ~LockedDib() {
    if (base_) GlobalUnlock(block_);
  }
  bool ok() const { return base_ != nullptr && GlobalSize(block_) >= 40; }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(base_); }
  const void* pixels() const { return base_ + 40 + table_bytes(info()->bmiHeader); }

 private:
  HGLOBAL block_;
  char* base_ = nullptr;
};

}  // namespace

Handle LOADDIB(const std::string& cFile) {
  WaitCursor wait;
  HANDLE f = CreateFileA(cFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER length{};
  std::vector<char> file;
  if (GetFileSizeEx(f, &length) && length.QuadPart > 0 && length.QuadPart < (1LL << 30)) {
    file.resize(std::size_t(length.QuadPart));
    DWORD read = 0;
    if (!ReadFile(f, file.data(), DWORD(file.size()), &read, nullptr) || read != file.size()) file.clear();
  }
  CloseHandle(f);
  const std::vector<char> dib = packed_dib(file);
  if (dib.empty()) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  if (!block) return 0;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(p, dib.data(), dib.size());
  GlobalUnlock(block);
  return handle(block);
}

Handle BITMAPFROMDIB(Handle hDIB, Handle hDC) {
  if (hDIB == 0) return 0;
  LockedDib dib(hDIB);
  if (!dib.ok()) return 0;
  HPALETTE old = SelectPalette(dc(hDC), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  RealizePalette(dc(hDC));
  HBITMAP bitmap = CreateDIBitmap(dc(hDC), &dib.info()->bmiHeader, CBM_INIT, dib.pixels(), dib.info(), DIB_RGB_COLORS);
  if (old) SelectPalette(dc(hDC), old, FALSE);
  return handle(bitmap);
}

bool STRTCHDIBBLT(Handle hDC, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Handle hDIB,
                  std::int32_t xSrc, std::int32_t ySrc, std::int32_t nSrcWidth, std::int32_t nSrcHeight,
                  std::uint32_t nRop) {
  if (hDIB == 0) return PatBlt(dc(hDC), x, y, w, h, nRop) != FALSE;
  LockedDib dib(hDIB);
  if (!dib.ok()) return false;
  return StretchDIBits(dc(hDC), x, y, w, h, xSrc, ySrc, nSrcWidth, nSrcHeight, dib.pixels(), dib.info(),
                       DIB_RGB_COLORS, nRop) > 0;
}

void DRAWBITMAP(Handle hDC, Handle hBitmap, std::int32_t x, std::int32_t y) {
  if (!ISGDIOBJECT(hBitmap)) return;
  HDC memory = CreateCompatibleDC(dc(hDC));
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  HGDIOBJ old = SelectObject(memory, as<HBITMAP>(hBitmap));
  BitBlt(dc(hDC), x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void TRANSBMP(Handle hDC, Handle hBitmap, std::int32_t x, std::int32_t y, std::uint32_t nTransparentColor) {
  HDC target = dc(hDC);
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ source_old = SelectObject(source, as<HBITMAP>(hBitmap));
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  POINT size{bm.bmWidth, bm.bmHeight};
  DPtoLP(source, &size, 1);
  const int w = size.x, h = size.y;

  HDC back = CreateCompatibleDC(target), object = CreateCompatibleDC(target);
  HDC memory = CreateCompatibleDC(target), save = CreateCompatibleDC(target);
  HBITMAP back_bm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP object_bm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP memory_bm = CreateCompatibleBitmap(target, w, h);
  HBITMAP save_bm = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ back_old = SelectObject(back, back_bm);
  HGDIOBJ object_old = SelectObject(object, object_bm);
  HGDIOBJ memory_old = SelectObject(memory, memory_bm);
  HGDIOBJ save_old = SelectObject(save, save_bm);
  SetMapMode(source, GetMapMode(target));

  BitBlt(save, 0, 0, w, h, source, 0, 0, SRCCOPY);
  // The mask: set where the source has the transparent colour.
  const COLORREF old_bk = SetBkColor(source, nTransparentColor);
  BitBlt(object, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SetBkColor(source, old_bk);
  BitBlt(back, 0, 0, w, h, object, 0, 0, NOTSRCCOPY);
  BitBlt(memory, 0, 0, w, h, target, x, y, SRCCOPY);
  BitBlt(memory, 0, 0, w, h, object, 0, 0, SRCAND);
  BitBlt(source, 0, 0, w, h, back, 0, 0, SRCAND);
  BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCPAINT);
  BitBlt(target, x, y, w, h, memory, 0, 0, SRCCOPY);
  BitBlt(source, 0, 0, w, h, save, 0, 0, SRCCOPY);

  SelectObject(back, back_old);
  SelectObject(object, object_old);
  SelectObject(memory, memory_old);
  SelectObject(save, save_old);
  SelectObject(source, source_old);
  DeleteObject(back_bm);
  DeleteObject(object_bm);
  DeleteObject(memory_bm);
  DeleteObject(save_bm);
  DeleteDC(back);
  DeleteDC(object);
  DeleteDC(memory);
  DeleteDC(save);
  DeleteDC(source);
}

void CHBMPCOLOR(Handle hBitmap, std::uint32_t nOldColor, std::uint32_t nNewColor, const xb::Value& hPalette) {
  HDC screen = GetDC(nullptr);
  HDC image = CreateCompatibleDC(screen);
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  HGDIOBJ image_old = SelectObject(image, as<HBITMAP>(hBitmap));
  HPALETTE palette_old = nullptr;
  if (hPalette.is_number()) {
    palette_old = SelectPalette(image, as<HPALETTE>(to_handle(hPalette)), FALSE);
    RealizePalette(image);
  }
  if (!(bm.bmPlanes == 1 && bm.bmBitsPixel == 1) && image_old) {
    HDC mask = CreateCompatibleDC(screen);
    HBITMAP mask_bm = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HGDIOBJ mask_old = SelectObject(mask, mask_bm);
    HBRUSH brush = CreateSolidBrush(nNewColor);
    HGDIOBJ brush_old = SelectObject(image, brush);
    SetBkColor(image, nOldColor);
    BitBlt(mask, 0, 0, bm.bmWidth, bm.bmHeight, image, 0, 0, SRCCOPY);
    // Where the mask is set the brush colour is taken, elsewhere the pixel stays.
    SetBkColor(image, RGB(255, 255, 255));
    SetTextColor(image, RGB(0, 0, 0));
    BitBlt(image, 0, 0, bm.bmWidth, bm.bmHeight, mask, 0, 0, 0xE20746);
    SelectObject(image, brush_old);
    DeleteObject(brush);
    SelectObject(mask, mask_old);
    DeleteObject(mask_bm);
    DeleteDC(mask);
  }
  if (palette_old) SelectPalette(image, palette_old, FALSE);
  SelectObject(image, image_old);
  DeleteDC(image);
  ReleaseDC(nullptr, screen);
}

}  // namespace wb
