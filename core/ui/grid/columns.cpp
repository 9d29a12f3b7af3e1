/*
 * Reads cell values as text and arranges the column descriptors for the screen. setup_columns
 * works on a copy: it numbers the columns, tidies titles and edit modes, drops hidden columns,
 * applies the saved order and widths, then appends the filler and adds up the starts. The number
 * given first, initial, is the key that ties INI entries to columns through these steps, so it
 * must be set before columns are removed or moved. The INI is reached only through the reader
 * passed in, and an empty reader or dialog name skips the saved layout.
 */
#include "core/ui/grid/columns.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/framework/inifiles.h"
#include "core/winbridge/system.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace ui::grid {

namespace {

constexpr double kWordScale = 65536.0;

std::string as_text(const xb::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_nil()) return "";
  return xb::transform(v, "");
}

// A picture "picture #rest" formats with the part before the blank.
std::string formatting_picture(const std::string& picture) {
  // "999 #K" gives "999". Only the cell types J, N and M pass through here; B, R, P and E use the
  // picture whole.
  const auto cut = picture.find(" #");
  return cut == std::string::npos ? picture : picture.substr(0, cut);
}

// A title without "\r" gives one line, and a "\r" at the end adds an empty last line.
std::vector<std::string> split_title(const std::string& title) {
  std::vector<std::string> lines;
  std::string_view rest = title;
  for (;;) {
    const auto cr = rest.find('\r');
    lines.emplace_back(rest.substr(0, cr));
    if (cr == std::string_view::npos) break;
    rest.remove_prefix(cr + 1);
  }
  return lines;
}

// A saved "SpalteX" number: initial column in the low word and width in the high word, or,
// with a fraction, the width as the value over 65 536 and the initial number as the remainder.
struct SavedColumn {
  int initial = 0;
  int width = 0;
};
// 6553602 is 100 * 65536 + 2, so column 2 with width 100. With a fraction, 6553601.75 gives width
// 100 and a remainder of 1.75, which rounds to column 2.
SavedColumn unpack(double v) {
  if (v == std::floor(v)) {
    const auto packed = static_cast<std::uint32_t>(v);
    return {int(packed & 0xFFFF), int(packed >> 16)};
  }
  const int width = int(std::floor(v / kWordScale));
  return {int(std::lround(v - width * kWordScale)), width};
}

// Reads the number at the start and ignores what follows it, so "12abc" gives 12. Text without a
// leading number, or one out of range, makes stod throw and gives none.
std::optional<double> to_number(const std::string& s) {
  try {
    std::size_t used = 0;
    const double v = std::stod(s, &used);
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

bool is_right_aligned(char type) { return type == 'N' || type == 'R'; }

ColumnDesc field_column(const std::string& field, char type, int width, const std::string& title,
                        const std::string& picture) {
  ColumnDesc c;
  c.value = [field](dbf::Table* t) { return t->get(field); };
  c.type = type;
  c.width = width;
  c.title = title;
  c.field = field;
  c.picture = picture;
  return c;
}

ColumnDesc array_column(char type, int width, const std::string& title, const std::string& picture) {
  ColumnDesc c;
  c.type = type;
  c.width = width;
  c.title = title;
  c.picture = picture;
  return c;
}

CellText cell_text(const ColumnDesc& c, dbf::Table* table) {
  const xb::Value v = c.value ? c.value(table) : xb::Value();
  CellText out;
  switch (c.type) {
    case 'J': case 'N': case 'M':
      out.text = xb::transform(v, formatting_picture(c.picture));
      break;
    case 'D':
      out.text = v.is_date() ? xb::dtoc(v.date()) : as_text(v);
      break;
    case 'L':
      out.text = v.logical_or(false) ? "T" : "F";
      break;
    case 'B': case 'R': case 'P': case 'E': {
      // A caller's text may bring its tooltip after the first "|".
      std::string t = v.is_text() ? v.text() : xb::transform(v, c.picture.empty() ? "@" : c.picture);
      // Only the first bar splits: "Open|due|today" shows "Open " and has the tooltip "due|today".
      const auto bar = t.find('|');
      if (bar != std::string::npos) {
        out.tip = t.substr(bar + 1);
        t.resize(bar);
      }
      out.text = t + " ";
      break;
    }
    default:
      out.text = xb::rtrim(as_text(v));
  }
  return out;
}

IniReader framework_ini() {
  return [](const std::string& section, const std::string& key) -> std::optional<std::string> {
    const std::string file = fw::DLGGETINIFILENAME();
    if (file.empty()) return std::nullopt;
    // Returned by the INI call as its default, this marker tells a missing key from one that is
    // present but empty.
    constexpr const char* kMissing = "\x01";
    std::string v = wb::GETPVPROFSTRING(section, key, kMissing, file);
    if (v == kMissing) return std::nullopt;
    return v;
  };
}

// "Name\t255" gives " Name"; a title that already starts with a blank gets no second one.
std::string title_text(const std::string& title) {
  std::string t = title.substr(0, title.find('\t'));
  if (t.empty() || t.front() != ' ') t.insert(t.begin(), ' ');
  return t;
}

std::optional<std::uint32_t> title_colour(const std::string& title) {
  const auto tab = title.find('\t');
  if (tab == std::string::npos) return std::nullopt;
  const auto n = to_number(title.substr(tab + 1));
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

ColumnSetup setup_columns(const std::vector<ColumnDesc>& initial, const SetupOptions& options,
                          const IniReader& ini) {
  ColumnSetup out;
  std::vector<ColumnDesc> cols = initial;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // Set before columns are dropped or reordered, because the hidden mask and the saved entries
    // both refer to this number.
    cols[i].initial = int(i) + 1;
    const auto lines = split_title(cols[i].title);
    if (lines.size() > 1) out.title_lines = std::max(out.title_lines, int(lines.size()));
    if (cols[i].title.empty() || cols[i].title.front() != ' ') cols[i].title.insert(0, " ");
    // Picture and brush columns are never edited; other edit modes read as 3.
    if (std::string_view("IJPAE").find(cols[i].type) != std::string_view::npos) cols[i].edit_mode = 0;
    // Runs after the line that forces 0 for the uneditable types, so those stay at 0 while a mode
    // such as 2 becomes 3.
    if (cols[i].edit_mode != 0 && cols[i].edit_mode != 1) cols[i].edit_mode = 3;
  }
  const int n = int(cols.size());

  if (ini && !options.name.empty()) {
    // Hidden columns: one "0" or "1" per column as first given; a zero-width column stays.
    if (const auto shown = ini(options.name, "Spalten")) {
      std::vector<ColumnDesc> kept;
      for (const auto& c : cols) {
        const std::size_t k = std::size_t(c.initial - 1);
        // "101" hides the second of three columns. Columns beyond the end of the mask stay.
        if (k < shown->size() && (*shown)[k] == '0' && c.width != 0) continue;
        kept.push_back(c);
      }
      cols = std::move(kept);
    }
    // Saved order and widths, taken only when every entry names a column and some width shows.
    std::vector<SavedColumn> saved;
    // Entries are read from SpalteX1 upwards until one is missing, so a gap in the numbering ends
    // the list.
    for (int k = 1;; ++k) {
      const auto v = ini(options.name, "SpalteX" + std::to_string(k));
      if (!v) break;
      const auto number = to_number(*v);
      // An unreadable entry is kept with column number 0, which makes the check below reject the
      // whole saved layout instead of shifting it.
      saved.push_back(number ? unpack(*number) : SavedColumn{});
    }
    int total = 0;
    bool valid = !saved.empty();
    for (const auto& s : saved) {
      // n counts the columns before hiding, so an entry for a hidden column is still valid here
      // and is merely skipped when the columns are placed.
      if (s.initial < 1 || s.initial > n) valid = false;
      total += s.width;
    }
    if (valid && total > 0) {
      std::vector<ColumnDesc> arranged;
      // Limited to what is left, since hiding may leave fewer columns than are frozen.
      const int frozen = std::min<int>(options.frozen, int(cols.size()));
      arranged.assign(cols.begin(), cols.begin() + frozen);
      auto take = [&](int initial) -> ColumnDesc* {
        for (auto& c : cols) {
          if (c.initial == initial) return &c;
        }
        return nullptr;
      };
      // Indexed by initial number, which starts at 1, hence the extra element.
      std::vector<bool> placed(std::size_t(n) + 1, false);
      for (const auto& c : arranged) placed[std::size_t(c.initial)] = true;
      for (const auto& s : saved) {
        ColumnDesc* c = take(s.initial);
        // Skips hidden columns, repeated entries and frozen columns. A frozen column therefore
        // keeps the width it was given as well as its place.
        if (!c || placed[std::size_t(s.initial)]) continue;
        placed[std::size_t(s.initial)] = true;
        ColumnDesc moved = *c;
        // A column given with width 0 stays at 0 whatever width was saved for it.
        if (moved.width != 0) moved.width = s.width;
        arranged.push_back(std::move(moved));
      }
      for (const auto& c : cols) {
        // Columns the saved layout does not name follow at the end, in the order they were given.
        if (!placed[std::size_t(c.initial)]) arranged.push_back(c);
      }
      cols = std::move(arranged);
    }
  }

  int sum = 0;
  for (const auto& c : cols) sum += c.width;
  ColumnDesc filler;
  filler.value = [](dbf::Table*) { return xb::Value(""); };
  filler.type = 'B';
  // With a client width of 500 and columns totalling 450 the filler gets 50; when the columns are
  // wider than the list it gets 0.
  filler.width = std::max(0, options.client_width - sum);
  filler.title = " ";
  filler.initial = n + 1;
  cols.push_back(std::move(filler));

  out.starts.push_back(0);
  // Gives one entry more than there are columns: widths 100, 80 and a filler of 20 give 0, 100,
  // 180, 200.
  for (const auto& c : cols) out.starts.push_back(out.starts.back() + c.width);
  out.columns = std::move(cols);
  return out;
}

}  // namespace ui::grid
