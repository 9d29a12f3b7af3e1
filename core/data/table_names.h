#pragma once
// Names of the tables a session opens: work-area aliases, shared and template file names,
// temporary copies and the users' sub-base folders.

#include <string>
#include <string_view>

namespace data {

// The alias of a table in a work area: the file's base name (no folder, drive or extension),
// upper case, filled with "0" to 7 characters and cut to 7, then the area as 3 digits
// (CUEN_LIB in area 12: CUEN_LI012).
std::string table_alias(std::string_view file, int area);

// Whether a file argument asks for a temporary copy of a template (it has a point).
bool is_template_request(std::string_view file);

// The file name of a shared table: trimmed and cut to 8 characters.
std::string shared_table_name(std::string_view file);

// The template of a temporary copy: the part before the point cut to 8 characters, + ".DBF".
std::string template_file_name(std::string_view file);

// The table object's name: the file name without folder, upper case.
std::string table_object_name(std::string_view file);

// The base name of a temporary copy: "T" + the last 7 digits of the time of day in hundredths of
// a second (zero-filled); the table adds "." + the module code, its index ".CDX".
std::string temporary_base_name(double seconds_since_midnight);

// Whether a user's sub-base folder name may be used: a plain folder name that stays inside the
// shared folder (no separators, drive, "." or "..", nor characters that Windows refuses).
bool plain_sub_base_folder(std::string_view name);

}  // namespace data
