/*
 * Derives table, alias and temporary file names from the text a caller passes, and checks sub-base
 * folder names. The functions work on text alone and never touch the disk.
 */
#include "core/data/table_names.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/text.h"

namespace data {

namespace {

// The colon counts as a separator, so "C:CUEN.DBF" gives "CUEN.DBF".
std::string_view without_folder(std::string_view file) {
  const auto cut = file.find_last_of("\\/:");
  return cut == std::string_view::npos ? file : file.substr(cut + 1);
}

}  // namespace

std::string table_alias(std::string_view file, int area) {
  const std::string trimmed = xb::alltrim(file);
  const std::string_view base = without_folder(trimmed);
  // Without a point, rfind gives npos and the whole name is kept. The folder is already gone, so a
  // point in it does no harm.
  const std::string name(base.substr(0, base.rfind('.')));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", area);
  return xb::padr(xb::upper(name), 7, '0') + digits;
}

bool is_template_request(std::string_view file) { return file.find('.') != std::string_view::npos; }

std::string shared_table_name(std::string_view file) { return xb::left(xb::alltrim(file), 8); }

std::string template_file_name(std::string_view file) {
  const std::string name = xb::alltrim(file);
  return xb::left(name.substr(0, name.find('.')), 8) + ".DBF";
}

std::string table_object_name(std::string_view file) {
  const std::string trimmed = xb::alltrim(file);
  return xb::upper(without_folder(trimmed));
}

std::string temporary_base_name(double seconds_since_midnight) {
  // A full day has 8,640,000 hundredths, so seven digits are enough: 45,296.78 seconds give
  // "T4529678". The same time on another day gives the same name.
  const long long hundredths = std::llround(seconds_since_midnight * 100) % 10'000'000;
  char text[16];
  std::snprintf(text, sizeof text, "T%07lld", hundredths);
  return text;
}

bool plain_sub_base_folder(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Windows drops trailing points and blanks, which would make "X." name another folder.
  if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return false;
  // Unsigned, so that accented letters are not negative and refused as control characters.
  for (unsigned char c : name) {
    if (c < 32 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace data
