/*
 * Checks bitmap, metafile, text and font calls of wb by drawing with them and reading the result
 * back through plain GDI. Drawing lands on a Canvas, whose pixels are then compared with literal
 * colours. The bitmap file tests build a file in memory with Bmp, often from a Picture, write it
 * into the fixture's temporary directory, load it with LOADDIB, then draw it through a device
 * bitmap or stretch it directly. Loaded blocks are global memory which the tests free themselves.
 * Files with damaged, oversized or randomly changed headers go down the same path.
 */
#include "core/winbridge/drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/winbridge/packing.h"
#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace {

using wbtest::handle_of;
using xb::Value;

// A memory context with a 32-bit colour bitmap selected, filled with one colour.
class Canvas {
 public:
  // A DIB section of 32 bits keeps the exact colour whatever the screen's depth, so tests can
  // compare pixels for equality. The memory context and the bitmap belong to the Canvas. The
  // previous bitmap is kept in old_ because the destructor has to select it again.
  Canvas(int w, int h, COLORREF fill) : w_(w), h_(h) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // The negative height makes the rows run from the top down. BI_RGB at 32 bits needs no masks
    // and no colour table, so the bare header is enough.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // The order matters: a bitmap still selected into a context cannot be deleted, so the old one
    // goes back first and the context goes last.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  wb::Handle dc() const { return handle_of(dc_); }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A device bitmap of the screen's format painted with the given rows of colours.
HBITMAP colour_bitmap(const std::vector<std::vector<COLORREF>>& rows) {
  // Needs at least one row, and rows as long as the first, since rows[0] gives the width. The
  // caller owns the returned bitmap and must delete it.
  HDC screen = GetDC(nullptr);
  const int h = int(rows.size()), w = int(rows[0].size());
  // Made compatible with the screen and not with a memory context: a new memory context holds a
  // monochrome bitmap, and a bitmap compatible with it would lose the colours.
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bm);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(memory, x, y, rows[std::size_t(y)][std::size_t(x)]);
  // Deselected before it is returned, because GDI lets a bitmap be selected into only one memory
  // context at a time and the code under test has to select it itself.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bm;
}

// Reads one pixel through a temporary context. The bitmap must not be selected anywhere else at
// that moment, or the selection fails and the pixel read is not the bitmap's.
COLORREF pixel_of(HBITMAP bm, int x, int y) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bm);
  const COLORREF c = GetPixel(memory, x, y);
  SelectObject(memory, old);
  DeleteDC(memory);
  return c;
}

TEST(DrawingBitmapsTest, TransparentColourIsLeftOut) {
  // The key 65793 equals RGB(1, 1, 1), close to black but different from the colours painted here,
  // so only the pixels meant to be left out match it.
  const COLORREF key = 65793, red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  HBITMAP bm = colour_bitmap({{red, key, white}, {key, red, key}});
  Canvas canvas(8, 6, RGB(0, 0, 255));
  // Drawn at (2, 1), so bitmap pixel (x, y) lands on canvas pixel (2 + x, 1 + y). Bitmap pixel (1,
  // 0) holds the key, so canvas pixel (3, 1) must still show the blue background.
  wb::TRANSBMP(canvas.dc(), handle_of(bm), 2, 1, key);
  const std::vector<std::vector<COLORREF>> expected = {
      {red, RGB(0, 0, 255), white}, {RGB(0, 0, 255), red, RGB(0, 0, 255)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.at(2 + x, 1 + y), expected[std::size_t(y)][std::size_t(x)]) << x << "," << y;
  // The pixel just left of the drawn area stays blue, which shows that nothing spills over the
  // edge.
  EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 255));
  // The bitmap itself is put back as it was.
  EXPECT_EQ(pixel_of(bm, 1, 0), key);
  DeleteObject(bm);
}

TEST(DrawingBitmapsTest, ColourReplacedPixelExact) {
  // near_red differs from red by one step in one channel. It must survive the replacement, so the
  // match has to be exact and without tolerance.
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 128, 0), near_red = RGB(254, 0, 0);
  HBITMAP bm = colour_bitmap({{red, green}, {near_red, red}});
  wb::CHBMPCOLOR(handle_of(bm), red, RGB(255, 255, 0));
  EXPECT_EQ(pixel_of(bm, 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(pixel_of(bm, 1, 0), green);
  EXPECT_EQ(pixel_of(bm, 0, 1), near_red);
  EXPECT_EQ(pixel_of(bm, 1, 1), RGB(255, 255, 0));
  DeleteObject(bm);

  // Each row takes two bytes, with the leftmost pixel in the highest bit: 0x80 sets pixel (0, 0)
  // and 0x40 sets pixel (1, 1).
  const BYTE mono_bits[4] = {0x80, 0, 0x40, 0};  // 2 rows, word-aligned
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_bits);
  // The colour to replace is read from the bitmap itself, so it certainly matches a pixel. An
  // unchanged result therefore means that a monochrome bitmap is left alone, not that the colour
  // was not found.
  const COLORREF before = pixel_of(mono, 0, 0);
  wb::CHBMPCOLOR(handle_of(mono), before, RGB(255, 0, 0));
  EXPECT_EQ(pixel_of(mono, 0, 0), before);
  DeleteObject(mono);
}

TEST(DrawingBitmapsTest, ObjectDescriptionHasTheRealLayout) {
  // Width and height differ, so swapped fields would show. The pixels may stay uninitialised
  // because only the description is read.
  HBITMAP bm = CreateBitmap(7, 5, 1, 1, nullptr);
  const std::string bytes = wb::XGETOBJECT(handle_of(bm));
  ASSERT_GE(bytes.size(), 22u);
  // The format string follows the start of the Windows BITMAP structure: four 32-bit numbers for
  // type, width, height and bytes per row, then two words. Fields count from 1, so width is field
  // 2, height field 3 and the two words are fields 5 and 6.
  const Value fields = wb::BIN2A(bytes, "int[4],word[2],long");
  EXPECT_EQ(fields[2].number(), 7);
  EXPECT_EQ(fields[3].number(), 5);
  EXPECT_EQ(fields[5].number(), 1);  // planes
  EXPECT_EQ(fields[6].number(), 1);  // bits per pixel
  EXPECT_TRUE(wb::ISGDIOBJECT(handle_of(bm)));
  DeleteObject(bm);
  EXPECT_FALSE(wb::ISGDIOBJECT(handle_of(bm)));
  // A handle that no longer names an object gives an empty string, not stale bytes.
  EXPECT_EQ(wb::XGETOBJECT(handle_of(bm)), "");
}

TEST(DrawingTest, MetafileRecordedAndPlayed) {
  testsupport::TempDir dir;
  const std::string file = (dir / "vista.wmf").string();
  // The handle returned here is a recording context, and drawing on it goes into the file. Closing
  // it turns it into a metafile handle, which has to be released separately.
  const wb::Handle rec = wb::CREATEMETAFILE(file);
  ASSERT_NE(rec, 0u);
  const wb::Handle brush = wb::CREATESOLIDBRUSH(RGB(0, 200, 0));
  EXPECT_NE(wb::FILLRECT(rec, 2, 2, 6, 6, brush), 0);
  const wb::Handle recorded = wb::CLOSEMETAFILE(rec);
  ASSERT_NE(recorded, 0u);
  // Releasing the handle does not remove the file on disk, which is why the same path can be
  // opened again below.
  EXPECT_TRUE(wb::DELETEMETAFILE(recorded));
  wb::DELETEOBJECT(brush);

  const wb::Handle played = wb::GETMETAFILE(file);
  ASSERT_NE(played, 0u);
  Canvas canvas(10, 10, RGB(255, 255, 255));
  EXPECT_TRUE(wb::PLAYMETAFILE(canvas.dc(), played));
  // The filled rectangle runs from 2 up to but not including 6. Pixel (3, 3) therefore lies inside
  // and takes the brush colour, while (7, 7) lies outside and keeps the background.
  EXPECT_EQ(canvas.at(3, 3), RGB(0, 200, 0));
  EXPECT_EQ(canvas.at(7, 7), RGB(255, 255, 255));
  wb::DELETEMETAFILE(played);
}

TEST(DrawingTest, TextMeasuresAndFonts) {
  Canvas canvas(50, 50, RGB(255, 255, 255));
  // The extent packs the width into the low word and the height into the high word. An empty text
  // has no width but still has the height of the font, which must equal the first text metric.
  const std::int32_t empty = wb::GETTEXTEXTENT(canvas.dc(), "");
  EXPECT_EQ(wb::GUX_LOWORD(empty), 0);
  Value metrics;
  ASSERT_TRUE(wb::GETTEXTMETRICS(canvas.dc(), metrics));
  ASSERT_EQ(metrics.array()->size(), 20u);
  EXPECT_EQ(wb::GUX_HIWORD(empty), metrics[1].number());
  EXPECT_GT(wb::GUX_LOWORD(wb::GETTEXTEXTENT(canvas.dc(), "Cheque")), 0);

  const Value tip = wb::GETTIPFONT();
  ASSERT_EQ(tip.array()->size(), 15u);
  ASSERT_TRUE(tip[14].is_text());
  EXPECT_NE(tip[14].text(), "ERROR");
  const wb::Handle font = wb::CREATEFONT(-11, 0, 0, 0, 700, false, true, 0, 0, 4, 2, 1, 34, "Tahoma");
  ASSERT_NE(font, 0u);
  const wb::Handle old = wb::SELECTOBJECT(canvas.dc(), font);
  // The text passed in has the 32 characters announced to the call. It must come back holding just
  // the face name, without the spaces that filled it.
  Value face = std::string(32, ' ');
  EXPECT_GT(wb::GETTEXTFACE(canvas.dc(), 32, face), 0);
  EXPECT_EQ(face.text(), "Tahoma");
  wb::SELECTOBJECT(canvas.dc(), old);
  wb::DELETEOBJECT(font);
}

// Runs on a timer while the font dialog is open. A tick that finds no dialog returns with the
// timer still running, so the next tick tries again. Once a dialog is found the timer is stopped,
// and the cancel command is posted, so this callback returns before the dialog handles it.
void CALLBACK cancel_font_dialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = wbtest::own_dialog();
  if (!dlg) return;
  KillTimer(nullptr, id);
  PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}

TEST(DrawingTest, FontChoiceCancelledChangesNothing) {
  const Value font = Value::new_array({-11, 0, 0, 0, 400, false, false, false, 0, 4, 2, 1, 34, "Tahoma"});
  Value size = 100, colour = Value(), style = Value(), type = Value(), lo = Value(), hi = Value();
  // The timer has to start before the call below, which does not return until the dialog closes.
  // The timer belongs to no window, so its ticks are delivered by the dialog's own message loop.
  SetTimer(nullptr, 0, 50, &cancel_font_dialog);
  // Cancelling gives -1. The font description and the size passed in must keep their values, 400
  // and 100 among them.
  EXPECT_EQ(wb::CHOOSE_FON(0, font, size, Value(), colour, style, type, lo, hi), -1);
  EXPECT_EQ(font[5].number(), 400);
  EXPECT_EQ(font[14].text(), "Tahoma");
  EXPECT_EQ(size.number(), 100);
}

// A BMP file: 14-byte file header, a 40-byte (or larger) info header, the colour table and
// rows of palette indices or colours.
struct Bmp {
  int bits = 24;
  int width = 2, height = 2;
  std::uint32_t header_size = 40;
  std::uint32_t clr_used = 0;
  std::uint32_t compression = BI_RGB;
  bool top_down = false;                 // rows stored top first, with a negative height
  std::vector<std::uint32_t> masks;      // red, green and blue masks after the header
  std::vector<std::uint32_t> palette;
  std::vector<std::vector<std::uint32_t>> rows;  // top row first; indices, 0x00RRGGBB or raw values
  std::string encoded;                   // compressed pixels, used instead of rows when set

  // Lays out file header, info header, masks, colour table and pixels in that order. Without
  // encoded pixels, rows must hold at least height rows of width values. The header must be at
  // least 36 bytes long, because the last field is written at offset 32.
  std::string bytes() const {
    // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits: (72 + 31)
    // / 32 is 3, times 4 gives 12 bytes for 9 bytes of colour.
    const int stride = ((bits * width + 31) / 32) * 4;
    std::string pixels = encoded;
    for (int i = 0; encoded.empty() && i < height; ++i) {
      // A bottom-up file stores the last row first: with a height of 2, the first row written is
      // row 1 of the picture.
      const int y = top_down ? i : height - 1 - i;
      std::string row(std::size_t(stride), '\0');
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = rows[std::size_t(y)][std::size_t(x)];
        if (bits >= 16) {
          // Copies the low bytes of the value in little-endian order, so 0x00RRGGBB at 24 bits
          // becomes blue, green, red, as the format stores it.
          std::memcpy(&row[std::size_t(x * bits / 8)], &v, std::size_t(bits / 8));
        } else {
          const int bit = x * bits;
          // Packs pixels from the high bits down. At 4 bits, pixel 0 is shifted by 4 and pixel 1
          // by 0 within the same byte; at 1 bit, pixel 2 is shifted by 5.
          row[std::size_t(bit / 8)] = char(row[std::size_t(bit / 8)] | char(v << (8 - bits - bit % 8)));
        }
      }
      pixels += row;
    }
    std::string info(header_size, '\0');
    const std::int32_t w = width, h = top_down ? -height : height;
    const std::uint16_t planes = 1, bit_count = std::uint16_t(bits);
    // An image size of zero is allowed for uncompressed rows, whose size follows from the header.
    // A run-length stream has to state its length.
    const std::uint32_t image = encoded.empty() ? 0 : std::uint32_t(encoded.size());
    std::memcpy(&info[0], &header_size, 4);
    std::memcpy(&info[4], &w, 4);
    std::memcpy(&info[8], &h, 4);
    std::memcpy(&info[12], &planes, 2);
    std::memcpy(&info[14], &bit_count, 2);
    std::memcpy(&info[16], &compression, 4);
    std::memcpy(&info[20], &image, 4);
    std::memcpy(&info[32], &clr_used, 4);
    std::vector<std::uint32_t> after = masks;
    after.insert(after.end(), palette.begin(), palette.end());
    std::string table(after.size() * 4, '\0');
    std::memcpy(table.data(), after.data(), table.size());
    // The pixel offset counts from the start of the file, so it covers the 14 bytes of the file
    // header, the info header, and the masks with the colour table.
    const std::uint32_t offset = std::uint32_t(14 + info.size() + table.size());
    const std::uint32_t total = offset + std::uint32_t(pixels.size());
    std::string file = "BM";
    file.append(reinterpret_cast<const char*>(&total), 4);
    file.append(4, '\0');
    file.append(reinterpret_cast<const char*>(&offset), 4);
    return file + info + table + pixels;
  }
};

// One kind of picture as a BMP file of `width` pixels a row: its depth, compression, order of
// rows, masks, colour table and rows (or compressed pixels).
struct Picture {
  const char* name;
  int bits;
  std::uint32_t compression;
  bool top_down;
  std::vector<std::uint32_t> masks, palette;
  std::vector<std::vector<std::uint32_t>> rows;
  std::string encoded;

  // Header size and colours used keep the defaults of Bmp, 40 and 0. The width and height given
  // must fit the rows or the encoded stream of this picture.
  Bmp bmp(int width, int height) const {
    Bmp b;
    b.bits = bits;
    b.width = width;
    b.height = height;
    b.compression = compression;
    b.top_down = top_down;
    b.masks = masks;
    b.palette = palette;
    b.rows = rows;
    b.encoded = encoded;
    return b;
  }
};

class DrawingDibFilesTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    // Binary mode keeps bytes equal to a newline from being expanded. The stream is a temporary,
    // so the file is closed at the end of this statement and complete before a test loads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The pixels the loaded file shows, drawn through a device bitmap.
  std::vector<COLORREF> shown(wb::Handle dib, int w, int h) {
    // The fill RGB(1, 2, 3) occurs in none of the expected pictures, so a pixel that was never
    // drawn fails the comparison. The block stays the caller's to free.
    Canvas canvas(w, h, RGB(1, 2, 3));
    const wb::Handle bm = wb::BITMAPFROMDIB(dib, canvas.dc());
    EXPECT_NE(bm, 0u);
    wb::DRAWBITMAP(canvas.dc(), bm, 0, 0);
    wb::DELETEOBJECT(bm);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(canvas.at(x, y));
    return pixels;
  }
  // Loads a file and draws what loads as a logo is drawn: through a device bitmap, and
  // stretched whole (half-tone) onto a memory context. Whether the file loaded.
  static bool loaded_and_drawn(const std::string& path) {
    const wb::Handle dib = wb::LOADDIB(path);
    if (dib == 0) return false;
    // The copied header supplies the source size for the stretch, so the drawing works with what
    // the loader accepted and not with what the test meant to write.
    const BITMAPINFOHEADER h = header_of(dib);
    Canvas canvas(8, 8, 0);
    const wb::Handle bm = wb::BITMAPFROMDIB(dib, canvas.dc());
    // A mutated file may load and still give no device bitmap. That is accepted here, because this
    // helper only reports whether the file loaded.
    if (bm) wb::DELETEOBJECT(bm);
    HDC dc = reinterpret_cast<HDC>(std::uintptr_t(canvas.dc()));
    const int old_mode = SetStretchBltMode(dc, HALFTONE);
    // A block with top-down rows has a negative height, while the source rectangle needs the
    // number of rows, so the sign is dropped.
    wb::STRTCHDIBBLT(canvas.dc(), 0, 0, 8, 8, dib, 0, 0, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight,
                     SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
    return true;
  }
  // Needs a block that loaded, since the lock of a zero handle gives nothing to copy from. The
  // header is copied out, so it stays valid after the block is unlocked or freed.
  static BITMAPINFOHEADER header_of(wb::Handle dib) {
    BITMAPINFOHEADER h{};
    void* p = GlobalLock(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
    std::memcpy(&h, p, sizeof h);
    GlobalUnlock(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
    return h;
  }
  testsupport::TempDir dir;
};

TEST_F(DrawingDibFilesTest, EveryDepthLoadsWithItsColours) {
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), black = 0;
  // Colour table entries have red in the third byte, while a COLORREF has it in the lowest.
  // 0xFF0000 in the file must therefore come out as RGB(255, 0, 0), and a loader that mixed the
  // two up would show blue.
  const std::vector<std::uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0x00RRGGBB quads
  struct Case {
    int bits;
    std::vector<std::uint32_t> palette;
    std::vector<std::vector<std::uint32_t>> rows;
    std::uint32_t clr_used_after;
  };
  std::vector<std::uint32_t> pal16 = pal, pal256 = pal;
  pal16.resize(16);
  pal256.resize(256);
  const std::vector<Case> cases = {
      {1, {0x000000, 0xFF0000}, {{1, 0, 1}, {0, 1, 0}}, 2},
      {4, pal16, {{1, 2, 3}, {0, 3, 1}}, 16},
      {8, pal256, {{1, 2, 3}, {0, 3, 1}}, 256},
      {24, {}, {{0xFF0000, 0x00FF00, 0x0000FF}, {0, 0x0000FF, 0xFF0000}}, 0},
      {32, {}, {{0xFF0000, 0x00FF00, 0x0000FF}, {0, 0x0000FF, 0xFF0000}}, 0},
  };
  const std::vector<COLORREF> one_bit = {red, black, red, black, red, black};
  const std::vector<COLORREF> coloured = {red, green, blue, black, blue, red};
  for (const auto& c : cases) {
    Bmp bmp;
    bmp.bits = c.bits;
    bmp.width = 3;
    bmp.palette = c.palette;
    bmp.rows = c.rows;
    const wb::Handle dib = wb::LOADDIB(write("b" + std::to_string(c.bits) + ".bmp", bmp.bytes()));
    ASSERT_NE(dib, 0u) << c.bits;
    // The files leave the number of colours at zero, which stands for a full table. The loaded
    // header must spell it out as 2, 16 or 256, and keep 0 for depths without a table.
    EXPECT_EQ(header_of(dib).biClrUsed, c.clr_used_after) << c.bits;
    EXPECT_EQ(shown(dib, 3, 2), c.bits == 1 ? one_bit : coloured) << c.bits << " bits";
    Canvas stretched(6, 4, 0);
    EXPECT_TRUE(wb::STRTCHDIBBLT(stretched.dc(), 0, 0, 6, 4, dib, 0, 0, 3, 2, SRCCOPY));
    // The picture of 3 by 2 is doubled to 6 by 4, so pixel (5, 3) comes from source pixel (2, 1),
    // the last one: black in the one-bit picture and red in the others.
    EXPECT_EQ(stretched.at(5, 3), c.bits == 1 ? black : red);
    GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
  }
}

// Bit-field masks, rows stored top first and run-length compressed rows: each file shows the
// same picture, through a device bitmap and stretched onto a device.
TEST_F(DrawingDibFilesTest, MasksTopDownRowsAndCompressedRowsShowTheirPixels) {
  const std::vector<std::uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<std::uint32_t> pal16 = pal, pal256 = pal;
  pal16.resize(16);
  pal256.resize(256);
  const std::vector<std::vector<std::uint32_t>> indices = {{1, 2, 3}, {0, 3, 1}};
  const std::vector<std::vector<std::uint32_t>> rgb = {{0xFF0000, 0x00FF00, 0x0000FF}, {0, 0x0000FF, 0xFF0000}};
  // Bottom row first: runs of one pixel, an end of line, the top row in absolute mode (padded
  // to a word), the end of the bitmap.
  const std::string rle8("\x01\x00\x01\x03\x01\x01\x00\x00" "\x00\x03\x01\x02\x03\x00" "\x00\x01", 16);
  // Here an index takes half a byte: 0x30 with a count of 1 draws index 3, and the absolute bytes
  // 0x12 0x30 hold 1, 2, 3 and an unused half.
  const std::string rle4("\x01\x00\x01\x30\x01\x10\x00\x00" "\x00\x03\x12\x30" "\x00\x01", 14);
  const std::vector<Picture> cases = {
      {"16 bits, 5-6-5 masks", 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}, {},
       {{0xF800, 0x07E0, 0x001F}, {0, 0x001F, 0xF800}}, ""},
      {"32 bits, red in the low byte", 32, BI_BITFIELDS, false, {0x0000FF, 0x00FF00, 0xFF0000}, {},
       {{0x0000FF, 0x00FF00, 0xFF0000}, {0, 0xFF0000, 0x0000FF}}, ""},
      {"24 bits, top row first", 24, BI_RGB, true, {}, {}, rgb, ""},
      {"8 bits, top row first", 8, BI_RGB, true, {}, pal256, indices, ""},
      {"16 bits, masks, top row first", 16, BI_BITFIELDS, true, {0xF800, 0x07E0, 0x001F}, {},
       {{0xF800, 0x07E0, 0x001F}, {0, 0x001F, 0xF800}}, ""},
      {"8-bit runs", 8, BI_RLE8, false, {}, pal256, {}, rle8},
      {"4-bit runs", 4, BI_RLE4, false, {}, pal16, {}, rle4},
  };
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), black = 0;
  const std::vector<COLORREF> picture = {red, green, blue, black, blue, red};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wb::Handle dib = wb::LOADDIB(write("c.bmp", c.bmp(3, 2).bytes()));
    ASSERT_NE(dib, 0u);
    // The block keeps the file's compression and the sign of its height. Rows are neither unpacked
    // nor turned over while loading, so the drawing calls have to cope with these forms.
    EXPECT_EQ(header_of(dib).biCompression, c.compression);
    EXPECT_EQ(header_of(dib).biHeight, c.top_down ? -2 : 2);
    EXPECT_EQ(shown(dib, 3, 2), picture);
    Canvas stretched(6, 4, RGB(1, 2, 3));
    EXPECT_TRUE(wb::STRTCHDIBBLT(stretched.dc(), 0, 0, 6, 4, dib, 0, 0, 3, 2, SRCCOPY));
    // Three corners are enough to catch a picture turned over: the top row runs from red to blue,
    // while the bottom row ends in red.
    EXPECT_EQ(stretched.at(0, 0), red);
    EXPECT_EQ(stretched.at(5, 0), blue);
    EXPECT_EQ(stretched.at(5, 3), red);
    GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
  }
}

TEST_F(DrawingDibFilesTest, LargerHeaderAndIgnoredTableAbove8Bits) {
  Bmp v4;
  v4.header_size = 108;
  v4.rows = {{0x0000FF, 0xFF0000}, {0x00FF00, 0}};
  const wb::Handle dib = wb::LOADDIB(write("v4.bmp", v4.bytes()));
  ASSERT_NE(dib, 0u);
  // The file's header of 108 bytes must be cut to the plain 40 in the block, with the pixels
  // following at the right place, as the colours below confirm.
  EXPECT_EQ(header_of(dib).biSize, 40u);
  EXPECT_EQ(shown(dib, 2, 2), (std::vector<COLORREF>{RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0), 0}));
  GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));

  // A 24-bit file announcing colours gets no colour table in the block.
  Bmp listed;
  listed.clr_used = 2;
  listed.palette = {0x123456, 0x654321};
  listed.rows = {{0xFF0000, 0xFF0000}, {0xFF0000, 0xFF0000}};
  const wb::Handle dib24 = wb::LOADDIB(write("listed.bmp", listed.bytes()));
  ASSERT_NE(dib24, 0u);
  EXPECT_EQ(header_of(dib24).biClrUsed, 0u);
  // Index 3 is the last pixel of the bottom row, which is stored first. A table left in the block
  // would take up 8 bytes, exactly one padded row, and this pixel would be read from the table
  // instead.
  EXPECT_EQ(shown(dib24, 2, 2)[3], RGB(255, 0, 0));
  GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib24)));
}

// The logo a company record names may be any file: a run-length bitmap whose header claims a
// width of two thousand million pixels behind a short stream, and thousands of mutations of
// each kind of bitmap, are refused or drawn; none crashes the drawing.
TEST_F(DrawingDibFilesTest, CraftedAndMutatedFilesNeverCrashTheDrawing) {
  std::vector<std::uint32_t> pal16(16, 0x00FF00), pal256(256, 0x0000FF);
  Bmp crafted;
  crafted.bits = 8;
  crafted.compression = BI_RLE8;
  crafted.palette = pal256;
  crafted.encoded = std::string("\x02\x01\x00\x00\x02\x01\x00\x00\x00\x01", 10);
  std::string crafted_bytes = crafted.bytes();
  // 14 and 40 bytes of headers, 1024 of colour table and 10 of stream make 1088. This pins the
  // layout, so that the write at offset 18 below hits the width.
  ASSERT_EQ(crafted_bytes.size(), 1088u);
  // Eight times this width no longer fits in 32 bits, so a row size worked out in 32-bit
  // arithmetic would wrap to a far smaller number.
  const std::int32_t huge = 1895825410;
  std::memcpy(&crafted_bytes[18], &huge, 4);
  EXPECT_FALSE(loaded_and_drawn(write("crafted.bmp", crafted_bytes)));

  const std::vector<std::vector<std::uint32_t>> indices = {{1, 2, 3, 0, 1}, {0, 3, 1, 2, 2}, {3, 3, 0, 1, 0}};
  const std::vector<std::vector<std::uint32_t>> rgb = {
      {0xFF0000, 0x00FF00, 0x0000FF, 0, 0x123456}, {0, 0x0000FF, 0xFF0000, 0x00FF00, 0}, {1, 2, 3, 4, 5}};
  // Runs: a run of two, an absolute run of three padded to a word, an end of line, a delta,
  // a run, an end of line and the end of the bitmap.
  const std::string rle8("\x02\x01\x00\x03\x01\x02\x03\x00\x00\x00\x00\x02\x01\x01\x02\x03\x00\x00\x00\x01", 20);
  const std::string rle4("\x02\x12\x00\x03\x12\x30\x00\x00\x00\x02\x01\x01\x02\x31\x00\x00\x00\x01", 18);
  const std::vector<Picture> kinds = {
      {"palette rows", 8, BI_RGB, false, {}, pal256, indices, ""},
      {"8-bit runs", 8, BI_RLE8, false, {}, pal256, {}, rle8},
      {"4-bit runs", 4, BI_RLE4, false, {}, pal16, {}, rle4},
      {"bit fields", 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}, {}, indices, ""},
      {"top-down colour rows", 24, BI_RGB, true, {}, {}, rgb, ""},
  };
  // Header fields a mutation sets to a value that tests a bound: width, height, bit count,
  // compression, image size, colours used, pixel offset, header size.
  const std::size_t fields[] = {18, 22, 28, 30, 34, 46, 10, 14};
  const std::uint32_t values[] = {0, 1, 2, 3, 4, 8, 12, 40, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF,
                                  0x80000000, 0xFFFFFFFF, std::uint32_t(huge)};
  constexpr int kMutations = 3000;
  const std::string path = (dir / "mutated.bmp").string();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k].name);
    const std::string original = kinds[k].bmp(5, 3).bytes();
    // The unchanged file has to load first. Otherwise the mutations would start from a file
    // already refused and would exercise nothing beyond the first check.
    const wb::Handle sound = wb::LOADDIB(write("sound.bmp", original));
    ASSERT_NE(sound, 0u) << "the unmutated file loads";
    GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(sound)));
    std::mt19937 random(std::uint32_t(1000 + k));  // fixed seeds: a failure comes back
    int loaded = 0;
    for (int m = 0; m < kMutations; ++m) {
      std::string b = original;
      const int changes = 1 + int(random() % 4);
      for (int c = 0; c < changes; ++c) {
        switch (random() % 4) {
          case 0: {  // a header field set to a bound
            const std::size_t at = fields[random() % std::size(fields)];
            const std::uint32_t v = values[random() % std::size(values)];
            std::memcpy(&b[at], &v, at == 28 ? 2 : 4);
            break;
          }
          case 1:  // any byte
            b[random() % b.size()] = char(random());
            break;
          case 2:  // a byte of the pixels or the runs
            b[b.size() - 1 - random() % std::min<std::size_t>(b.size(), 24)] = char(random());
            break;
          default:  // cut short
            b.resize(random() % b.size());
            break;
        }
        // A cut can leave no bytes at all, and the next change would then take a remainder by
        // zero.
        if (b.empty()) break;
      }
      std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
      if (loaded_and_drawn(path)) ++loaded;
    }
    // Guards the test itself: if no mutation loaded, the drawing code would never have been
    // reached.
    EXPECT_GT(loaded, 0) << "some mutations are still bitmaps, and are drawn";
  }
}

// Sides and pixels are bounded whatever the file's own size: a run-length file of a few bytes
// may claim any size.
TEST_F(DrawingDibFilesTest, SidesAndPixelsAreBounded) {
  struct Case {
    int width, height;
    bool loads;
  } cases[] = {
      {4096, 4096, true},    // the most pixels
      {4097, 4096, false},
      {32767, 512, true},    // the widest, as many rows as the pixels allow
      {32767, 513, false},
      {32768, 1, false},
      {1, 32768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Bmp empty;
    empty.bits = 8;
    empty.width = c.width;
    empty.height = c.height;
    empty.compression = BI_RLE8;
    empty.palette.resize(256);
    empty.encoded = std::string("\x00\x01", 2);  // the end of the bitmap: every pixel left as is
    const wb::Handle dib = wb::LOADDIB(write("sized.bmp", empty.bytes()));
    EXPECT_EQ(dib != 0, c.loads);
    if (dib) GlobalFree(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib)));
  }
}

TEST_F(DrawingDibFilesTest, DamagedFilesAreRefused) {
  Bmp good;
  good.rows = {{0, 0}, {0, 0}};
  const std::string ok = good.bytes();
  // Returns a changed copy, so the cases do not affect each other. Offsets count from the start of
  // the file: 10 is the pixel offset, 14 the header size, 18 the width and 28 the bit count, which
  // is only two bytes wide.
  auto patched = [&](std::size_t at, std::uint32_t value, std::size_t width = 4) {
    std::string b = ok;
    std::memcpy(&b[at], &value, width);
    return b;
  };
  Bmp eight;
  eight.bits = 8;
  eight.clr_used = 300;  // more colours than 8 bits can index
  // The table really holds 300 entries, so the file is consistent in itself and the number of
  // colours is the only reason to refuse it.
  eight.palette.resize(300);
  eight.rows = {{0, 0}, {0, 0}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not a bitmap", "XY" + ok.substr(2)},
      {"core header", patched(14, 12)},
      {"cut pixels", ok.substr(0, ok.size() - 3)},
      {"cut header", ok.substr(0, 30)},
      {"pixels beyond the end", patched(10, 0x7FFFFFF0)},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"header past the end", patched(14, 0x7FFFFFF0)},
      {"odd bit count", patched(28, 7, 2)},
      {"too many colours", eight.bytes()},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_EQ(wb::LOADDIB(write("damaged.bmp", bytes)), 0u) << what;
    // A refused load must also leave this system cursor in place, so an early return in the loader
    // may not skip putting the cursor back.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))) << what;
  }
  EXPECT_EQ(wb::LOADDIB((dir / "missing.bmp").string()), 0u);
  EXPECT_EQ(wb::BITMAPFROMDIB(0, 0), 0u);
}

}  // namespace
