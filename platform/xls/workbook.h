#pragma once
// A workbook in the binary spreadsheet format (BIFF8 records in a compound file): fonts, cell
// formats with custom number formats, sheets of typed cells (text, number, blank), column
// widths. Text is code page 1252 and goes through the shared string table; dates are numbers
// (1900 system serials, date_pack) shown by a date number format.
//
// Pictures (BMP files) are stored once in the book and placed on sheets anchored to cells.
//
// Memory follows the file: a written cell is kept as the record the file will hold, and a text
// as its encoded form in the string table, so a workbook costs about its file's size until it
// is saved. Fonts, formats and sheets are owned by the book; the pointers the add_* calls answer
// stay valid as long as the book.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/xls/compound.h"
#include "platform/xls/drawing.h"

namespace xls {

// Limits of the format.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr std::size_t kMaxTextLength = 32767;
inline constexpr std::size_t kMaxSheetNameLength = 31;

enum class Border : std::uint8_t { None = 0, Thin = 1, Medium = 2 };

// Palette index of the automatic (window text) colour.
inline constexpr int kAutoColor = 64;

struct Font {
  std::string name = "Arial";
  double points = 10;
  bool bold = false;
  int index = 0;  // the font's number in the file; set by the book
};

struct Format {
  const Font* font = nullptr;  // nullptr: the book's default font
  int num_format = 0;          // 0: general; a built-in number or an add_custom_num_format id
  Border left = Border::None, right = Border::None, top = Border::None, bottom = Border::None;
  int fill_pattern = 0;              // 0 none, 1 solid
  int pattern_color = kAutoColor;    // palette index of the pattern's foreground
  int index = 0;                     // the cell format's number in the file; set by the book

  void set_border(Border b) { left = right = top = bottom = b; }
};

class Workbook;

class Sheet {
 public:
  const std::string& name() const { return name_; }
  // Any text becomes a valid sheet name (valid_sheet_name).
  void set_name(const std::string& name);

  // Cells by zero-based row and column; a cell written again replaces the earlier one. Each
  // answers false, writing nothing, for a position outside the format's grid. A text longer
  // than kMaxTextLength is cut to it.
  bool write_text(int row, int column, const std::string& text, const Format* format = nullptr);
  bool write_number(int row, int column, double value, const Format* format = nullptr);
  bool write_blank(int row, int column, const Format* format = nullptr);
  // Width in characters of the columns first to last (zero-based).
  bool set_column_width(int first, int last, double width);

  // Places the book's picture `id` (add_picture) with its top left corner at the cell, `width`
  // by `height` pixels; false for an unknown picture or a cell outside the grid.
  bool set_picture(int row, int column, int id, int width, int height);

  // Rows refused because they lie past the format's last row.
  std::size_t rows_refused() const { return rows_refused_; }

 private:
  friend class Workbook;
  explicit Sheet(Workbook& book, const std::string& name);
  bool place(int row, int column, unsigned type, const std::string& body);
  std::string head() const;
  std::string tail(bool first, int drawing) const;
  int column_pixels(int column) const;
  std::uint64_t size(bool first, int drawing) const;

  Workbook& book_;
  std::string name_;
  std::vector<std::string> rows_;  // each row's cell records, ordered by column
  std::uint64_t cell_bytes_ = 0;
  int first_column_ = kMaxColumns, last_column_ = -1;
  struct ColumnWidth {
    int first, last;
    double width;
  };
  std::vector<ColumnWidth> widths_;
  std::vector<drawing::Placement> pictures_;
  std::size_t rows_refused_ = 0;
};

class Workbook {
 public:
  Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  Font* add_font();
  Format* add_format();
  // Registers a number format ("#,##0.00", "dd/mm/yyyy") and answers its id for
  // Format::num_format; the same text answers the same id.
  int add_custom_num_format(const std::string& format_text);
  Sheet* add_sheet(const std::string& name);
  // Stores a picture (the bytes of a BMP file, or the file at `path`) once for every sheet of
  // the book; its id, -1 when the bytes are no BMP file or the file cannot be read.
  int add_picture(const std::string& bmp);
  int add_picture_file(const std::string& path);
  std::size_t sheet_count() const { return sheets_.size(); }
  Sheet* sheet(std::size_t index) { return index < sheets_.size() ? sheets_[index].get() : nullptr; }

  // The 1900-system serial of a date and time (day 1 is 1 January 1900, with the format's
  // phantom 29 February 1900 counted); 0 for a date the format cannot hold (before 1900).
  static double date_pack(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int msec = 0);

  // Writes the whole file to the sink, or to a new or emptied file; false when a write failed.
  bool save(const Sink& out) const;
  bool save(const std::string& path) const;

 private:
  friend class Sheet;
  std::uint32_t add_string(const std::string& text);
  std::string globals_head() const;
  std::uint64_t sst_size() const;
  // The drawing number of each sheet (from 1; 0 for a sheet without pictures).
  std::vector<int> drawings() const;
  bool write_sst(std::uint64_t at, const Sink& out) const;
  bool write_stream(const Sink& out) const;

  std::deque<Font> fonts_;
  std::deque<Format> formats_;
  std::vector<std::pair<int, std::string>> num_formats_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::string> pictures_;  // bitmaps as the file stores them
  std::string strings_;  // the string table's entries, encoded as the file holds them
  std::uint32_t string_count_ = 0;
};

// The name as a sheet may carry it: at most kMaxSheetNameLength characters, none of
// [ ] * ? / \ : (each becomes "-"), no quote at either end, never empty ("Hoja" then).
std::string valid_sheet_name(const std::string& name);

// A code page 1252 character as UTF-16.
std::uint16_t cp1252_to_utf16(unsigned char c);

}  // namespace xls
