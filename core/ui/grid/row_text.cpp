/*
 * Packs a row into a single string and unpacks it again, so build_row_text and parse_row_text must
 * change together. The layout is the cells, each closed by a tab, an optional row colour piece,
 * the marker, two ten-place colours per cell and finally the record number. Escaping the data lets
 * the parser split at raw tabs and bars without mistaking data for structure.
 */
#include "core/ui/grid/row_text.h"

#include <charconv>
#include <cstdio>

namespace ui::grid {

namespace {

constexpr char kEscape = '\xFF';
// Five chr(255) and "1": escaped data never holds two chr(255) in a row.
constexpr std::string_view kMarker = "\xFF\xFF\xFF\xFF\xFF" "1";
// Cell data cannot start a piece this way, since its "!" is written as chr(255) and "x".
constexpr std::string_view kRowColour = "!C";
// Ten places hold the largest 32-bit value, 4294967295, so a colour never outgrows its slot.
constexpr int kColourDigits = 10;
constexpr int kRecnoWidth = 7;

void append_escaped(std::string& out, std::string_view data) {
  for (char c : data) {
    switch (c) {
      case '\t': out += kEscape, out += 't'; break;
      case '|': out += kEscape, out += 'p'; break;
      case '!': out += kEscape, out += 'x'; break;
      case kEscape: out += kEscape, out += '0'; break;
      default: out += c;
    }
  }
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone chr(255) at the very end has no code after it and is kept as it is.
    if (text[i] != kEscape || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't': out += '\t'; break;
      case 'p': out += '|'; break;
      case 'x': out += '!'; break;
      // The code "0" stands for chr(255) itself; any other unknown code is swallowed the same way.
      default: out += kEscape;
    }
  }
  return out;
}

std::uint64_t read_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::uint64_t n = 0;
  // Without digits from_chars leaves n untouched, so blank or foreign text reads as 0.
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

void append_padded(std::string& out, std::uint64_t n, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%*llu", width, static_cast<unsigned long long>(n));
  out += buf;
}

}  // namespace

// A cell "A|B" with the tip "x" becomes "A", chr(255), "pB|x" and a tab. An empty cell still
// writes its tab, which keeps the later cells in their columns.
std::string build_row_text(const RowText& row) {
  std::string out;
  for (const Cell& c : row.cells) {
    append_escaped(out, c.text);
    if (c.has_tip) {
      out += '|';
      append_escaped(out, c.tip);
    }
    out += '\t';
  }
  if (row.row_colour) {
    out += kRowColour;
    out += std::to_string(*row.row_colour);
    out += '\t';
  }
  out += kMarker;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    // Missing colours are written as zeros, because the parser finds the record number by counting
    // 20 characters per cell.
    const CellColours c = i < row.colours.size() ? row.colours[i] : CellColours{};
    append_padded(out, c.background, kColourDigits);
    append_padded(out, c.text, kColourDigits);
  }
  // At least the old seven places; wider numbers take what they need.
  append_padded(out, row.recno, kRecnoWidth);
  return out;
}

RowText parse_row_text(std::string_view text) {
  RowText row;
  const auto marker = text.find(kMarker);
  if (marker == std::string_view::npos) return row;
  std::string_view pieces = text.substr(0, marker);
  while (!pieces.empty()) {
    const auto tab = pieces.find('\t');
    const std::string_view piece = pieces.substr(0, tab);
    pieces.remove_prefix(tab == std::string_view::npos ? pieces.size() : tab + 1);
    if (piece.starts_with(kRowColour)) {
      row.row_colour = static_cast<std::uint32_t>(read_number(piece.substr(kRowColour.size())));
      continue;
    }
    Cell c;
    const auto bar = piece.find('|');
    // Split at the raw bar first and unescape afterwards; the other way round, a bar from the data
    // would look like the start of a tip.
    c.text = unescape(piece.substr(0, bar));
    if (bar != std::string_view::npos) {
      c.has_tip = true;
      c.tip = unescape(piece.substr(bar + 1));
    }
    row.cells.push_back(std::move(c));
  }
  std::string_view tail = text.substr(marker + kMarker.size());
  // For two cells this takes 40 characters and leaves the record number, whatever its width, in
  // tail.
  for (std::size_t i = 0; i < row.cells.size() && tail.size() >= 2 * kColourDigits; ++i) {
    CellColours c;
    c.background = static_cast<std::uint32_t>(read_number(tail.substr(0, kColourDigits)));
    c.text = static_cast<std::uint32_t>(read_number(tail.substr(kColourDigits, kColourDigits)));
    row.colours.push_back(c);
    tail.remove_prefix(2 * kColourDigits);
  }
  row.recno = static_cast<std::uint32_t>(read_number(tail));
  return row;
}

std::uint32_t row_record(std::string_view text) { return parse_row_text(text).recno; }

}  // namespace ui::grid
