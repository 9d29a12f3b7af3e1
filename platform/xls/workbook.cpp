/*
 * Turns fonts, formats, sheets, texts and pictures into one BIFF8 stream and hands it to a sink.
 * Cells are encoded when they are written: a sheet keeps finished records by row, while a text
 * goes into the book's string table and the cell holds its number. Saving runs the same stream
 * writer twice, first to count bytes, then to write them. The stream gives the offset of each
 * sheet ahead of the sheets, so sizes are worked out first, and Sheet::size must agree to the byte
 * with what write_stream sends. Fonts and cell formats are numbered by position.
 */
#include "platform/xls/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/xls/bytes.h"

namespace xls {
namespace {

// Record types.
constexpr unsigned kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D,
                   kDateMode = 0x0022, kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0,
                   kStyle = 0x0293, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                   kExtSst = 0x00FF, kDimensions = 0x0200, kColInfo = 0x007D, kWindow2 = 0x023E,
                   kLabelSst = 0x00FD, kNumber = 0x0203, kBlank = 0x0201;

constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kRecordHeader = 4;
constexpr unsigned kDefaultFonts = 4;      // fonts 0 to 3; the format has no font 4
// The four default fonts are numbered 0 to 3, and the next font record in the file counts as 5, so
// the first add_font answers index 5.
constexpr unsigned kFirstOwnFont = 5;
constexpr unsigned kDefaultXfs = 16;       // 15 style formats and the default cell format
constexpr unsigned kDefaultCellXf = 15;
constexpr int kFirstCustomNumFormat = 164;
constexpr unsigned kUtf16CodePage = 1200;
// Screen sizes of the grid, for placing pictures: a character of the default font and the
// default column and row, in pixels.
constexpr double kPixelsPerCharacter = 7;
constexpr int kDefaultColumnPixels = 64, kDefaultRowPixels = 17;

void record(std::string& out, unsigned type, const std::string& body) {
  bytes::put16(out, type);
  bytes::put16(out, unsigned(body.size()));
  out += body;
}

std::string bof(unsigned kind) {
  std::string b;
  bytes::put16(b, 0x0600);  // BIFF8
  bytes::put16(b, kind);
  bytes::put16(b, 0x0DBB);  // build
  bytes::put16(b, 1996);    // year
  bytes::put32(b, 0);       // file history
  bytes::put32(b, 6);       // lowest version that reads it
  std::string out;
  record(out, kBof, b);
  return out;
}

std::string eof() {
  std::string out;
  record(out, kEof, "");
  return out;
}

// True when no byte falls in 0x80 to 0x9F, the range where code page 1252 and Latin-1 differ. An
// accented 0xE9 stays narrow; a euro sign, 0x80, makes the whole text wide.
bool latin1_only(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80 && c < 0xA0) return false;
  return true;
}

// The characters of a text: one byte each when all are Latin-1, else two (flag bit 0 set).
void put_chars(std::string& out, const std::string& text, bool wide) {
  if (!wide) {
    out += text;
    return;
  }
  for (unsigned char c : text) bytes::put16(out, cp1252_to_utf16(c));
}

// A text with its count of characters in one byte (sheet and font names).
void put_short_string(std::string& out, const std::string& text) {
  // text.size() is the character count even for a wide text, since the input has one byte per
  // character. Callers keep it within the one-byte count: 31 for sheet names, 255 for font names.
  bool wide = !latin1_only(text);
  bytes::put8(out, unsigned(text.size()));
  bytes::put8(out, wide ? 1 : 0);
  put_chars(out, text, wide);
}

std::string xf(unsigned font, unsigned num_format, bool style, unsigned used, std::uint32_t borders,
               std::uint32_t border_colours_and_fill, unsigned pattern_colours) {
  std::string b;
  bytes::put16(b, font);
  bytes::put16(b, num_format);
  // locked; a style format has no parent (0xFFF), a cell format's parent is style 0
  bytes::put16(b, style ? 0xFFF5 : 0x0001);
  bytes::put8(b, 0x20);  // general alignment, bottom
  bytes::put8(b, 0);     // no rotation
  bytes::put8(b, 0);     // no indent
  bytes::put8(b, used);
  bytes::put32(b, borders);
  bytes::put32(b, border_colours_and_fill);
  bytes::put16(b, pattern_colours);
  std::string out;
  record(out, kXf, b);
  return out;
}

// Row, column and format number, two bytes each, open the body of a cell record. Sheet::place
// reads the column back from this layout, so the order must not change.
std::string cell_head(int row, int column, const Format* format) {
  std::string b;
  bytes::put16(b, unsigned(row));
  bytes::put16(b, unsigned(column));
  bytes::put16(b, format ? unsigned(format->index) : kDefaultCellXf);
  return b;
}

}  // namespace

std::uint16_t cp1252_to_utf16(unsigned char c) {
  static const std::uint16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}

std::string valid_sheet_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (out.size() == kMaxSheetNameLength) break;
    // The cast matters where char is signed: an accented letter would be negative there and be
    // refused as a control character.
    bool refused = c == '[' || c == ']' || c == '*' || c == '?' || c == '/' || c == '\\' ||
                   c == ':' || (unsigned char)c < 0x20;
    out.push_back(refused ? '-' : c);
  }
  // The quotes are checked after the cut to 31 characters, because the cut can bring an inner
  // quote to the end.
  if (!out.empty() && out.front() == '\'') out.front() = '-';
  if (!out.empty() && out.back() == '\'') out.back() = '-';
  return out.empty() ? "Hoja" : out;
}

// ---- Sheet -------------------------------------------------------------------------------

Sheet::Sheet(Workbook& book, const std::string& name) : book_(book), name_(valid_sheet_name(name)) {}

void Sheet::set_name(const std::string& name) { name_ = valid_sheet_name(name); }

bool Sheet::place(int row, int column, unsigned type, const std::string& body) {
  if (column < 0 || column >= kMaxColumns || row < 0) return false;
  if (row >= kMaxRows) {
    ++rows_refused_;
    return false;
  }
  // Rows skipped over stay as empty strings. The vector's size is thus the last used row plus one,
  // which head() writes as the sheet's extent.
  if (std::size_t(row) >= rows_.size()) rows_.resize(std::size_t(row) + 1);
  std::string& cells = rows_[std::size_t(row)];
  // Find the cell's place among the row's records (ordered by column), dropping an earlier
  // record of the same cell.
  std::size_t at = 0;
  // Walks from record to record by their stored lengths. With columns 1 and 3 present, writing
  // column 2 stops at the record of column 3, and the new record goes in before it.
  while (at < cells.size()) {
    std::size_t length = kRecordHeader + bytes::get16(cells, at + 2);
    int col = int(bytes::get16(cells, at + kRecordHeader + 2));
    if (col == column) {
      // After the erase `at` points to where the old record stood, so the insert below keeps the
      // column order; cell_bytes_ must follow, since the sheet's size is computed from it.
      cells.erase(at, length);
      cell_bytes_ -= length;
      break;
    }
    if (col > column) break;
    at += length;
  }
  std::string rec;
  record(rec, type, body);
  cells.insert(at, rec);
  cell_bytes_ += rec.size();
  first_column_ = std::min(first_column_, column);
  last_column_ = std::max(last_column_, column);
  return true;
}

bool Sheet::write_text(int row, int column, const std::string& text, const Format* format) {
  // Checked before add_string, so that a refused text leaves no entry in the string table.
  if (column < 0 || column >= kMaxColumns || row < 0 || row >= kMaxRows)
    return place(row, column, kLabelSst, "");  // counts the refusal, writes nothing
  std::string body = cell_head(row, column, format);
  bytes::put32(body, book_.add_string(text.substr(0, kMaxTextLength)));
  return place(row, column, kLabelSst, body);
}

bool Sheet::write_number(int row, int column, double value, const Format* format) {
  std::string body = cell_head(row, column, format);
  bytes::put_double(body, value);
  return place(row, column, kNumber, body);
}

bool Sheet::write_blank(int row, int column, const Format* format) {
  return place(row, column, kBlank, cell_head(row, column, format));
}

bool Sheet::set_column_width(int first, int last, double width) {
  // Written as !(width >= 0) so that a NaN is refused along with negative widths.
  if (first < 0 || last < first || last >= kMaxColumns || !(width >= 0)) return false;
  widths_.push_back({first, last, std::min(width, 255.0)});
  return true;
}

std::string Sheet::head() const {
  std::string out = bof(0x0010);
  std::string d;
  // Until a cell is stored first_column_ holds 256, so an empty sheet gets zeros instead.
  // Otherwise the ends are exclusive: cells in rows 0 and 4, columns 2 and 5, give rows 0 to 5 and
  // columns 2 to 6.
  bool empty = last_column_ < 0;
  bytes::put32(d, 0);
  bytes::put32(d, empty ? 0 : std::uint32_t(rows_.size()));
  bytes::put16(d, empty ? 0 : unsigned(first_column_));
  bytes::put16(d, empty ? 0 : unsigned(last_column_ + 1));
  bytes::put16(d, 0);
  record(out, kDimensions, d);
  for (const ColumnWidth& w : widths_) {
    std::string c;
    bytes::put16(c, unsigned(w.first));
    bytes::put16(c, unsigned(w.last));
    bytes::put16(c, unsigned(std::lround(w.width * 256)));
    bytes::put16(c, kDefaultCellXf);
    bytes::put16(c, 0);  // shown
    bytes::put16(c, 0);
    record(out, kColInfo, c);
  }
  return out;
}

bool Sheet::set_picture(int row, int column, int id, int width, int height) {
  if (id < 0 || std::size_t(id) >= book_.pictures_.size() || row < 0 || row >= kMaxRows || column < 0 ||
      column >= kMaxColumns || width <= 0 || height <= 0)
    return false;
  pictures_.push_back({row, column, std::size_t(id), width, height});
  return true;
}

int Sheet::column_pixels(int column) const {
  // Searched from the latest entry back, so the last width set for a column wins. A width of 10
  // characters gives 70 pixels.
  for (auto w = widths_.rbegin(); w != widths_.rend(); ++w)
    if (column >= w->first && column <= w->last) return int(std::lround(w->width * kPixelsPerCharacter));
  return kDefaultColumnPixels;
}

std::string Sheet::tail(bool first, int drawing) const {
  std::string out =
      drawing::sheet_records(drawing, pictures_, [this](int c) { return column_pixels(c); }, kDefaultRowPixels);
  std::string w;
  // grid lines, headers, zeros, default header colour, outline symbols; the first sheet selected
  bytes::put16(w, 0x06B6 & (first ? 0xFFFF : ~0x0600u));
  bytes::put16(w, 0);
  bytes::put16(w, 0);
  bytes::put32(w, kAutoColor);
  bytes::put16(w, 0);
  bytes::put16(w, 0);
  bytes::put32(w, 0);
  record(out, kWindow2, w);
  return out + eof();
}

// Must add up the same parts that write_stream sends for a sheet; a record sent there but missing
// here would shift the offsets of the sheets that follow.
std::uint64_t Sheet::size(bool first, int drawing) const {
  return head().size() + cell_bytes_ + tail(first, drawing).size();
}

// ---- Workbook ----------------------------------------------------------------------------

Workbook::Workbook() = default;

Font* Workbook::add_font() {
  // Growing a deque at its end leaves its elements in place, which keeps earlier pointers valid.
  fonts_.emplace_back();
  fonts_.back().index = int(kFirstOwnFont + fonts_.size() - 1);
  return &fonts_.back();
}

Format* Workbook::add_format() {
  formats_.emplace_back();
  formats_.back().index = int(kDefaultXfs + formats_.size() - 1);
  return &formats_.back();
}

int Workbook::add_custom_num_format(const std::string& format_text) {
  for (const auto& [id, text] : num_formats_)
    if (text == format_text) return id;
  int id = kFirstCustomNumFormat + int(num_formats_.size());
  num_formats_.emplace_back(id, format_text);
  return id;
}

Sheet* Workbook::add_sheet(const std::string& name) {
  // Sheet's constructor is private and open to Workbook as a friend, which std::make_unique is
  // not.
  sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(*this, name)));
  return sheets_.back().get();
}

int Workbook::add_picture(const std::string& bmp) {
  std::string dib = drawing::dib_of_bmp(bmp);
  if (dib.empty()) return -1;
  pictures_.push_back(std::move(dib));
  return int(pictures_.size() - 1);
}

int Workbook::add_picture_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  bool read = !std::ferror(f);
  std::fclose(f);
  return read ? add_picture(bytes) : -1;
}

std::vector<int> Workbook::drawings() const {
  std::vector<int> numbers;
  int next = 1;
  // Sheets without pictures take no number: picture counts of 2, 0, 1 give drawings 1, 0, 2.
  // write_stream gathers its counts in the same order.
  for (const auto& s : sheets_) numbers.push_back(s->pictures_.empty() ? 0 : next++);
  return numbers;
}

double Workbook::date_pack(int year, int month, int day, int hour, int minute, int second, int msec) {
  // The day is checked against 31, not against the month, so 31 April counts on to the serial of 1
  // May.
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  // Days from 1 January 1900 by the civil calendar, then one more from 1 March 1900 on for the
  // day the format counts that never was.
  auto days_from_civil = [](int y, unsigned m, unsigned d) {
    // January and February count to the year before, so a year begins in March and a leap day is
    // its last.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Months run from March as 0 to February as 11. The fraction gives the days before the month:
    // for April, (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int(doe) - 719468;
  };
  int serial = days_from_civil(year, unsigned(month), unsigned(day)) - days_from_civil(1900, 1, 1) + 1;
  // 28 February 1900 is 59 and is left alone; 1 March comes out as 60 and becomes 61.
  if (serial >= 60) ++serial;
  return serial + (hour * 3600.0 + minute * 60.0 + second + msec / 1000.0) / 86400.0;
}

std::uint32_t Workbook::add_string(const std::string& text) {
  bool wide = !latin1_only(text);
  bytes::put16(strings_, unsigned(text.size()));
  bytes::put8(strings_, wide ? 1 : 0);
  put_chars(strings_, text, wide);
  return string_count_++;
}

// Font and cell format records carry no number of their own, so the default blocks must come first
// and keep their counts.
std::string Workbook::globals_head() const {
  std::string out = bof(0x0005);
  std::string b;
  bytes::put16(b, kUtf16CodePage);
  record(out, kCodePage, b);
  b.clear();
  bytes::put16(b, 0x0168);  // position and size of the window, in twips
  bytes::put16(b, 0x001E);
  bytes::put16(b, 0x3A5C);
  bytes::put16(b, 0x2328);
  bytes::put16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
  bytes::put16(b, 0);       // active sheet
  bytes::put16(b, 0);       // first tab shown
  bytes::put16(b, 1);       // selected sheets
  bytes::put16(b, 0x0258);  // tab bar width
  record(out, kWindow1, b);
  b.clear();
  bytes::put16(b, 0);  // 1900 date system
  record(out, kDateMode, b);

  auto font = [&](const std::string& name, double points, bool bold) {
    std::string f;
    bytes::put16(f, unsigned(std::lround(points * 20)));
    bytes::put16(f, 0);
    bytes::put16(f, 0x7FFF);  // automatic colour
    bytes::put16(f, bold ? 700 : 400);
    bytes::put16(f, 0);
    bytes::put8(f, 0);
    bytes::put8(f, 0);
    bytes::put8(f, 0);
    bytes::put8(f, 0);
    put_short_string(f, name.substr(0, 255));
    record(out, kFont, f);
  };
  for (unsigned i = 0; i < kDefaultFonts; ++i) font("Arial", 10, false);
  for (const Font& f : fonts_) font(f.name, f.points, f.bold);

  for (const auto& [id, text] : num_formats_) {
    std::string f;
    bool wide = !latin1_only(text);
    bytes::put16(f, unsigned(id));
    bytes::put16(f, unsigned(text.size()));
    bytes::put8(f, wide ? 1 : 0);
    put_chars(f, text, wide);
    record(out, kFormat, f);
  }

  // The default style and cell formats the format expects before any of its own.
  const std::uint32_t kNoBorderColours = 0;
  const unsigned kDefaultPattern = 0x20C0;  // automatic foreground and background
  // One format here, fourteen in the loop and the cell format after it make the 16 of kDefaultXfs,
  // where add_format begins to count.
  out += xf(0, 0, true, 0x00, 0, kNoBorderColours, kDefaultPattern);
  for (unsigned i = 1; i < kDefaultXfs - 1; ++i)
    out += xf(i < 3 ? 1 : i < 5 ? 2 : 0, 0, true, 0xF4, 0, kNoBorderColours, kDefaultPattern);
  out += xf(0, 0, false, 0x00, 0, kNoBorderColours, kDefaultPattern);
  for (const Format& f : formats_) {
    // Line styles take four bits per side, the left and right colours seven bits each from bits 16
    // and 23. A thin border all round gives 0x20401111.
    std::uint32_t borders = std::uint32_t(f.left) | (std::uint32_t(f.right) << 4) |
                            (std::uint32_t(f.top) << 8) | (std::uint32_t(f.bottom) << 12);
    auto colour = [](Border b) { return b == Border::None ? 0u : unsigned(kAutoColor); };
    borders |= (colour(f.left) << 16) | (colour(f.right) << 23);
    std::uint32_t more = colour(f.top) | (colour(f.bottom) << 7) | (std::uint32_t(f.fill_pattern & 0x3F) << 26);
    unsigned pattern = unsigned(f.pattern_color & 0x7F) | (65u << 7);  // background: system colour
    out += xf(f.font ? unsigned(f.font->index) : 0, unsigned(f.num_format), false, 0xFC, borders, more, pattern);
  }

  b.clear();
  bytes::put16(b, 0x8000);  // built-in style on format 0: Normal
  bytes::put8(b, 0);
  bytes::put8(b, 0xFF);
  record(out, kStyle, b);
  return out;
}

// The string table: the strings in records of at most kMaxRecordData bytes, a string's header
// never split, its characters continued in the next record after a byte that repeats whether
// they are one or two bytes wide; then the index of every dsst-th string (EXTSST).
bool Workbook::write_sst(std::uint64_t at, const Sink& out) const {
  // Larger tables get larger buckets, so that the index stays at 128 entries or fewer: 10000
  // strings give buckets of 79 and 127 entries.
  std::uint32_t per_bucket = std::max<std::uint32_t>(8, string_count_ / 128 + 1);
  std::string index;
  bytes::put16(index, per_bucket);
  std::string rec;
  // The total and the count of distinct strings are the same number, because add_string does not
  // merge equal texts.
  bytes::put32(rec, string_count_);
  bytes::put32(rec, string_count_);
  unsigned type = kSst;
  auto flush = [&](unsigned next_type) {
    std::string r;
    record(r, type, rec);
    at += r.size();
    rec.clear();
    type = next_type;
    return out(r.data(), r.size());
  };
  std::size_t pos = 0;
  for (std::uint32_t n = 0; n < string_count_; ++n) {
    std::size_t chars = bytes::get16(strings_, pos);
    unsigned flags = std::uint8_t(strings_[pos + 2]);
    std::size_t width = (flags & 1) ? 2 : 1;
    std::size_t first = std::min<std::size_t>(chars, 1) * width;
    if (rec.size() + 3 + first > kMaxRecordData && !flush(kContinue)) return false;
    // Comes after the possible flush, so the offsets name the record that really holds the string.
    // The first string lies 12 bytes into its record: 4 of header and 8 of counts.
    if (n % per_bucket == 0) {
      bytes::put32(index, std::uint32_t(at + kRecordHeader + rec.size()));
      bytes::put16(index, unsigned(kRecordHeader + rec.size()));
      bytes::put16(index, 0);
    }
    rec.append(strings_, pos, 3);
    pos += 3;
    std::size_t left = chars;
    while (left > 0) {
      // Counted in whole characters, so a two-byte one is not split: 3 bytes left hold one wide
      // character and leave a byte unused.
      std::size_t room = (kMaxRecordData - rec.size()) / width;
      if (room == 0) {
        if (!flush(kContinue)) return false;
        // The new record holds one flag byte so far, so the next pass finds room and the loop
        // moves on.
        bytes::put8(rec, flags);
        continue;
      }
      std::size_t take = std::min(room, left);
      rec.append(strings_, pos, take * width);
      pos += take * width;
      left -= take;
    }
  }
  if (!flush(kContinue)) return false;
  std::string r;
  record(r, kExtSst, index);
  return out(r.data(), r.size());
}

std::uint64_t Workbook::sst_size() const {
  std::uint64_t n = 0;
  // Offset 0 will do for counting: it alters values in the index but no lengths.
  write_sst(0, [&](const char*, std::size_t size) {
    n += size;
    return true;
  });
  return n;
}

bool Workbook::write_stream(const Sink& out) const {
  std::string head = globals_head();
  std::vector<std::string> bound;
  const std::vector<int> drawing = drawings();
  std::vector<std::size_t> pictures_per_drawing;
  for (const auto& s : sheets_)
    if (!s->pictures_.empty()) pictures_per_drawing.push_back(s->pictures_.size());
  const std::string group = pictures_per_drawing.empty() ? "" : drawing::group_records(pictures_, pictures_per_drawing);
  std::uint64_t globals = head.size() + group.size() + sst_size() + eof().size();
  for (const auto& s : sheets_) {
    std::string b;
    bytes::put32(b, 0);
    bytes::put8(b, 0);  // visible
    bytes::put8(b, 0);  // worksheet
    put_short_string(b, s->name_);
    std::string r;
    record(r, kBoundSheet, b);
    globals += r.size();
    bound.push_back(r);
  }
  std::uint64_t offset = globals;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    std::uint32_t o = std::uint32_t(offset);
    // Puts the offset, low byte first, over the four zero bytes that open the record's data.
    for (int k = 0; k < 4; ++k) bound[i][kRecordHeader + k] = char(std::uint8_t(o >> (8 * k)));
    offset += sheets_[i]->size(i == 0, drawing[i]);
  }
  for (const std::string& r : bound) head += r;
  head += group;
  if (!out(head.data(), head.size())) return false;
  // head went out from offset 0, so its size is where the string table begins; the index needs
  // that to hold true offsets.
  if (!write_sst(head.size(), out)) return false;
  std::string end = eof();
  if (!out(end.data(), end.size())) return false;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const Sheet& s = *sheets_[i];
    std::string h = s.head();
    if (!out(h.data(), h.size())) return false;
    for (const std::string& row : s.rows_)
      if (!row.empty() && !out(row.data(), row.size())) return false;
    std::string t = s.tail(i == 0, drawing[i]);
    if (!out(t.data(), t.size())) return false;
  }
  return true;
}

bool Workbook::save(const Sink& out) const {
  // The exact length first (a pass that only counts), padded to the compound file's least.
  std::uint64_t exact = 0;
  // The counting sink does not fail, so the result can be ignored. The pass below must send the
  // same bytes, since the size is declared before them.
  write_stream([&](const char*, std::size_t n) {
    exact += n;
    return true;
  });
  std::uint64_t size = std::max(exact, kMinStreamSize);
  return write_compound_file(
      "Workbook", size,
      [&](const Sink& s) {
        if (!write_stream(s)) return false;
        std::string pad(std::size_t(size - exact), '\0');
        return pad.empty() || s(pad.data(), pad.size());
      },
      out);
}

bool Workbook::save(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = save([&](const char* data, std::size_t n) { return std::fwrite(data, 1, n, f) == n; });
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too. It stands
  // first so that the file is closed even after a failed save.
  return std::fclose(f) == 0 && ok;
}

}  // namespace xls
