#include "app/shell/user_settings.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/data/session.h"
#include "core/framework/inifiles.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr char kFolder[] = "USUARIOS\\";

// A part of the file's path: letters, digits, "-" and "_" are kept, anything else (a blank, a
// backslash, a point, a colon) becomes "_".
std::string path_part(const std::string& text) {
  std::string part = xb::upper(xb::alltrim(text));
  for (char& c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) && u < 0x80) && c != '-' && c != '_') c = '_';
  }
  return part.empty() ? std::string("_") : part;
}

}  // namespace

std::string user_settings_file(const std::string& company, const std::string& user) {
  return PATH + kFolder + path_part(company) + "\\" + path_part(user) + ".INI";
}

void name_user_settings(const std::string& company, const std::string& user) {
  const std::string file = user_settings_file(company, user);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  fw::DLGSETINIFILENAME(file);
}

}  // namespace shell
