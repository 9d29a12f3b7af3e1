/*
 * Deletes leftover work tables from the TEMP folder under the configured temporary path. The
 * folder is first listed whole into a map from base name to the extensions found; each base name
 * is then judged once, so a table goes together with its CDX and FPT. Deletion uses the error_code
 * form, so a file that cannot be deleted stays and the pass goes on.
 */
#include "app/shell/temp_files.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "core/data/session.h"
#include "core/ui/interface_helpers.h"
#include "platform/win32/windows.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// The folder's files by upper-case base name, with their upper-case extensions.
std::map<std::string, std::set<std::string>> files_by_base(const fs::path& folder) {
  std::map<std::string, std::set<std::string>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const fs::path p = entry.path();
    std::string ext = xb::upper(p.extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    files[xb::upper(p.stem().string())].insert(ext);
  }
  return files;
}

void remove_file(const fs::path& folder, const std::string& base, const std::string& ext) {
  std::error_code ec;
  fs::remove(folder / (base + "." + ext), ec);
}

}  // namespace

void BORRAR_TEMPS() {
  // Only the program's own folder is cleared: a folder on a drive the probe came to by trying
  // letters may be anybody's.
  if (XTEMPPATH.local != 1 || XTEMPPATH.other_drive) return;
  std::string root = XTEMPPATH.path;
  if (!root.empty() && root.back() != '\\' && root.back() != '/') root += '\\';
  const fs::path folder = fs::path(root + "TEMP");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  WaitCursorScope wait;
  const std::string own = xb::upper(EXT_MODULO);
  for (auto& [base, exts] : files_by_base(folder)) {
    const bool own_table = exts.count(own) > 0;
    const bool hot = exts.count("HOT") > 0;
    bool orphan = true;
    // CDX and FPT alone leave `orphan` true; with DBF and CDX the DBF makes it false, and the base
    // is kept unless own_table or hot holds.
    for (const auto& e : exts)
      if (e != "CDX" && e != "FPT") orphan = false;
    if (!own_table && !hot && !orphan) continue;
    if (own_table) remove_file(folder, base, own);
    if (hot) remove_file(folder, base, "HOT");
    // A base may lack either file; fs::remove treats an absent one as no error.
    remove_file(folder, base, "CDX");
    remove_file(folder, base, "FPT");
  }
}

}  // namespace shell
