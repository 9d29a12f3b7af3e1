#include "app/shell/lock_file.h"

#include <fstream>
#include <iterator>

#include "core/data/session.h"
#include "platform/win32/windows.h"

namespace shell {

namespace {

// Character of the lock file (from 1) of each module code the login knows.
struct ModuleFlag {
  std::string_view code;
  std::size_t character;
};
constexpr ModuleFlag kModuleFlags[] = {
    {"INV", 2},       {"TIME_SHARE", 2}, {"IMPORTAR", 2}, {"CXP", 3},       {"CXC", 4},
    {"CHK", 5},       {"PLA", 6},        {"FICH", 6},     {"CNT", 7},       {"HOTEL", 8},
    {"CONFIGURA", 8}, {"SOPORTE", 8},    {"STATSERV", 8}, {"HOT_1", 8},     {"HOT_2", 8},
    {"RES", 10},      {"DEPO", 10},      {"ACT", 11},     {"TEL", 12},      {"C_TEL", 12},
    {"HMONITOR", 12}, {"C_R_TEL", 12},   {"INTERFAZ", 12}, {"CONTROL", 12}, {"G_S", 13},
    {"MAILSERVER", 14}, {"MAILING", 14}, {"WEBSERV", 15}, {"VENTAS", 16},   {"PDA_REST", 16},
};

constexpr std::size_t kReadLength = 50;

std::string lock_file_path() { return PATH + "BLOQUEAD.!"; }

}  // namespace

std::optional<std::string> read_lock_file() {
  std::ifstream in(lock_file_path(), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kReadLength, '\0');
  in.read(text.data(), kReadLength);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool locks_module(std::string_view flags, std::string_view module_code) {
  // Characters 2 onwards adding up to 0: each counts by its digit value.
  int sum = 0;
  for (std::size_t i = 1; i < flags.size(); ++i)
    if (flags[i] >= '0' && flags[i] <= '9') sum += flags[i] - '0';
  if (sum == 0) return true;
  for (const auto& m : kModuleFlags)
    if (m.code == module_code) return flags.size() >= m.character && flags[m.character - 1] == '1';
  return false;
}

std::string lock_file_text(bool everybody, const LockGroups& groups) {
  std::string text(1, everybody ? '1' : '0');
  for (const bool on : groups) text += on ? '1' : '0';
  return text;
}

bool write_lock_file(const std::string& text) {
  // Written beside it first, then put in its place: a station reading it never sees half a
  // file, and one that cannot be replaced stays as it was.
  const std::string target = lock_file_path();
  const std::string fresh = target + ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      out.close();
      DeleteFileA(fresh.c_str());
      return false;
    }
  }
  if (MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileA(fresh.c_str());
  return false;
}

bool remove_lock_file() {
  const std::string target = lock_file_path();
  return DeleteFileA(target.c_str()) || GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace shell
