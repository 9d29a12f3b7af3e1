// Device-independent bitmaps from files, and the bitmap services that take several calls.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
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

// What a bitmap file may ask GDI to decode. A logo never comes near them; a crafted header
// that claims more (a width of two thousand million pixels behind a short run-length stream)
// is refused before anything reaches GDI, whose decoders trust the header's sizes.
constexpr std::uint64_t kMaxSide = 0x7FFF;             // pixels per row, and rows
constexpr std::uint64_t kMaxDecodedBytes = 64u << 20;  // row stride × rows
// Pixels (width × rows): a device bitmap made from the file, at 32 bits a pixel, stays within
// the decoded bound too, whatever the file's own depth.
constexpr std::uint64_t kMaxPixels = kMaxDecodedBytes / 4;

// Header sizes of the info headers that share the 40-byte one's layout (40, with masks 52 and
// 56, V4 108, V5 124).
bool known_header_size(std::uint32_t n) { return n == 40 || n == 52 || n == 56 || n == 108 || n == 124; }

// Bit-field masks: each one set, contiguous, within the pixel and apart from the others.
bool sound_masks(const char* p, int bits) {
  std::uint32_t m[3], seen = 0;
  std::memcpy(m, p, sizeof m);
  for (std::uint32_t mask : m) {
    if (mask == 0 || (mask & seen) != 0) return false;
    if (bits == 16 && mask > 0xFFFF) return false;
    const std::uint32_t low = mask & (~mask + 1);
    if (((mask + low) & mask) != 0) return false;  // a gap in the run of bits
    seen |= mask;
  }
  return true;
}

// Whether every palette index of uncompressed rows names a colour of the table.
bool indices_in_table(const unsigned char* pixels, std::uint64_t stride, std::uint64_t width,
                      std::uint64_t rows, int bits, std::uint64_t colours) {
  if (colours >= (1u << bits)) return true;
  for (std::uint64_t y = 0; y < rows; ++y) {
    const unsigned char* row = pixels + y * stride;
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint64_t bit = x * std::uint64_t(bits);
      const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      if (v >= colours) return false;
    }
  }
  return true;
}

// A run-length stream (8 or 4 bits a pixel) over width × rows, checked: every run, delta and
// absolute block stays inside the bitmap and inside the data, every index names a colour of the
// table. The stream up to its end mark, with an end mark added when the data stops without
// one; empty when the stream is not sound.
std::vector<char> checked_runs(const unsigned char* p, std::uint64_t n, int bits, std::uint64_t width,
                               std::uint64_t rows, std::uint64_t colours) {
  auto index_ok = [&](unsigned byte, std::uint64_t count) {
    if (bits == 8) return byte < colours;
    return (byte >> 4) < colours && (count < 2 || (byte & 0x0F) < colours);
  };
  std::uint64_t x = 0, y = 0, at = 0;
  while (at + 2 <= n) {
    const unsigned count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {
      if (y >= rows || x + count > width || !index_ok(value, count)) return {};
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      if (++y > rows) return {};
      x = 0;
    } else if (value == 1) {  // end of the bitmap
      return std::vector<char>(p, p + at);
    } else if (value == 2) {  // delta
      if (at + 2 > n) return {};
      x += p[at];
      y += p[at + 1];
      at += 2;
      if (x > width || y > rows) return {};
    } else {  // absolute run of `value` pixels, padded to a word
      const std::uint64_t bytes = bits == 8 ? value : (value + 1) / 2;
      if (y >= rows || x + value > width || at + bytes > n) return {};
      for (std::uint64_t i = 0; i < bytes; ++i) {
        if (!index_ok(p[at + i], bits == 8 ? 1 : std::min<std::uint64_t>(2, value - 2 * i))) return {};
      }
      x += value;
      at += (bytes + 1) & ~std::uint64_t(1);
      if (at > n) return {};
    }
  }
  std::vector<char> runs(p, p + at);
  runs.push_back(0);
  runs.push_back(1);
  return runs;
}

// The packed DIB of a BMP file, or empty when the file is not a bitmap it can trust: header
// sizes, the colour table, the bit-field masks and the pixels (decoded size, run-length stream)
// are all checked against the file and the bitmap's size.
std::vector<char> packed_dib(const std::vector<char>& file) {
  const std::uint64_t size = file.size();
  if (size < 14 + 40 || file[0] != 'B' || file[1] != 'M') return {};
  std::uint32_t pixel_offset;
  std::memcpy(&pixel_offset, file.data() + 10, 4);
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, sizeof h);
  // The old 12-byte core header is refused; larger headers (V4, V5) are read as far as the
  // fields they share with the 40-byte one, and the colour table starts after them.
  if (!known_header_size(h.biSize) || 14 + std::uint64_t(h.biSize) > size) return {};
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return {};
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !rle) return {};
  if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return {};
  if ((h.biCompression == BI_RLE8 && bits != 8) || (h.biCompression == BI_RLE4 && bits != 4)) return {};
  if (rle && h.biHeight < 0) return {};  // run-length rows are stored bottom first only

  const std::uint64_t width = std::uint64_t(h.biWidth);
  const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
  if (width > kMaxSide || rows > kMaxSide) return {};
  const std::uint64_t stride = ((std::uint64_t(bits) * width + 31) / 32) * 4;
  if (stride * rows > kMaxDecodedBytes || width * rows > kMaxPixels) return {};

  // Only palette bitmaps carry a colour table; bit-field bitmaps carry three masks instead.
  std::uint64_t colours = 0;
  if (bits <= 8) {
    colours = h.biClrUsed ? h.biClrUsed : (1u << bits);
    if (colours > (1u << bits)) return {};
  }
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
    if (!sound_masks(masks.data(), bits)) return {};
  }
  const std::uint64_t table_size = colours * 4;
  if (table_in_file + table_size > size) return {};
  const std::uint64_t pixels_at = pixel_offset ? pixel_offset : table_in_file + table_size;
  if (pixels_at < 14 + std::uint64_t(h.biSize) || pixels_at + image > size) return {};
  const auto* pixels = reinterpret_cast<const unsigned char*>(file.data() + pixels_at);

  std::vector<char> runs;
  if (rle) {
    runs = checked_runs(pixels, image, bits, width, rows, colours);
    if (runs.empty()) return {};
  } else if (bits <= 8 && !indices_in_table(pixels, stride, width, rows, bits, colours)) {
    return {};
  }
  const std::uint64_t pixel_bytes = rle ? runs.size() : image;

  BITMAPINFOHEADER out = h;
  out.biSize = 40;
  out.biClrUsed = DWORD(colours);
  out.biSizeImage = DWORD(pixel_bytes);
  std::vector<char> dib(40 + masks.size() + table_size + pixel_bytes);
  std::memcpy(dib.data(), &out, 40);
  char* p = dib.data() + 40;
  if (!masks.empty()) std::memcpy(p, masks.data(), masks.size());
  p += masks.size();
  std::memcpy(p, file.data() + table_in_file, table_size);
  p += table_size;
  if (rle) {
    std::memcpy(p, runs.data(), runs.size());
  } else {
    std::memcpy(p, pixels, image);
  }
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
  SelectedPalette palette(dc(hDC), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), false);
  RealizePalette(dc(hDC));
  return handle(CreateDIBitmap(dc(hDC), &dib.info()->bmiHeader, CBM_INIT, dib.pixels(), dib.info(), DIB_RGB_COLORS));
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
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  MemoryDC memory(dc(hDC), as<HBITMAP>(hBitmap));
  BitBlt(dc(hDC), x, y, bm.bmWidth, bm.bmHeight, memory.get(), 0, 0, SRCCOPY);
}

void TRANSBMP(Handle hDC, Handle hBitmap, std::int32_t x, std::int32_t y, std::uint32_t nTransparentColor) {
  HDC target = dc(hDC);
  MemoryDC source_dc(target, as<HBITMAP>(hBitmap));
  HDC source = source_dc.get();
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  POINT size{bm.bmWidth, bm.bmHeight};
  DPtoLP(source, &size, 1);
  const int w = size.x, h = size.y;

  HBITMAP back_bm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP object_bm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP memory_bm = CreateCompatibleBitmap(target, w, h);
  HBITMAP save_bm = CreateCompatibleBitmap(target, w, h);
  // The four working contexts give their bitmaps back before the bitmaps go.
  {
    MemoryDC back_dc(target, back_bm), object_dc(target, object_bm);
    MemoryDC memory_dc(target, memory_bm), save_dc(target, save_bm);
    HDC back = back_dc.get(), object = object_dc.get(), memory = memory_dc.get(), save = save_dc.get();
    SetMapMode(source, GetMapMode(target));

    BitBlt(save, 0, 0, w, h, source, 0, 0, SRCCOPY);
    // The mask: set where the source has the transparent colour.
    {
      BkColorScope transparent(source, nTransparentColor);
      BitBlt(object, 0, 0, w, h, source, 0, 0, SRCCOPY);
    }
    BitBlt(back, 0, 0, w, h, object, 0, 0, NOTSRCCOPY);
    BitBlt(memory, 0, 0, w, h, target, x, y, SRCCOPY);
    BitBlt(memory, 0, 0, w, h, object, 0, 0, SRCAND);
    BitBlt(source, 0, 0, w, h, back, 0, 0, SRCAND);
    BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCPAINT);
    BitBlt(target, x, y, w, h, memory, 0, 0, SRCCOPY);
    BitBlt(source, 0, 0, w, h, save, 0, 0, SRCCOPY);
  }
  DeleteObject(back_bm);
  DeleteObject(object_bm);
  DeleteObject(memory_bm);
  DeleteObject(save_bm);
}

void CHBMPCOLOR(Handle hBitmap, std::uint32_t nOldColor, std::uint32_t nNewColor, const xb::Value& hPalette) {
  WindowDC screen(nullptr);
  BITMAP bm{};
  GetObjectA(as<HBITMAP>(hBitmap), sizeof bm, &bm);
  MemoryDC image_dc(screen.get(), as<HBITMAP>(hBitmap));
  HDC image = image_dc.get();
  // Whether the bitmap went in: not when it is in another context or is no bitmap.
  const bool held = hBitmap != 0 && GetCurrentObject(image, OBJ_BITMAP) == as<HBITMAP>(hBitmap);
  std::optional<SelectedPalette> palette;
  if (hPalette.is_number()) {
    palette.emplace(image, as<HPALETTE>(to_handle(hPalette)), false);
    RealizePalette(image);
  }
  if (!(bm.bmPlanes == 1 && bm.bmBitsPixel == 1) && held) {
    HBITMAP mask_bm = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HBRUSH brush = CreateSolidBrush(nNewColor);
    {
      MemoryDC mask(screen.get(), mask_bm);
      Selected brush_in_image(image, brush);
      SetBkColor(image, nOldColor);
      BitBlt(mask.get(), 0, 0, bm.bmWidth, bm.bmHeight, image, 0, 0, SRCCOPY);
      // Where the mask is set the brush colour is taken, elsewhere the pixel stays.
      SetBkColor(image, RGB(255, 255, 255));
      SetTextColor(image, RGB(0, 0, 0));
      BitBlt(image, 0, 0, bm.bmWidth, bm.bmHeight, mask.get(), 0, 0, 0xE20746);
    }
    DeleteObject(brush);
    DeleteObject(mask_bm);
  }
}

}  // namespace wb
