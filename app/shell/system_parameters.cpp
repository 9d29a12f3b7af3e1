/*
 * Loads the F_SYS record into session globals and settles which local temporary folder can really
 * be used. read_system_parameters drives the rest: it hands the configured path to
 * probe_temp_folder, which walks through drive letters until a folder accepts a file and a TEMP
 * subfolder, and it gives apply_sorting_colours a reader for the RGB fields. The settings window
 * calls that same colour function with its edit fields as the source.
 */
#include "app/shell/system_parameters.h"

#include <utility>

#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr int kTries = 10;
constexpr long kMinuteMs = 60000;
constexpr long kDefaultIdleMs = 600000;
constexpr int kDefaultDGroup = 6000;
constexpr int kShallowDisplayBits = 20;

DriveMask& drive_mask() {
  static DriveMask mask;
  return mask;
}

// The mask has one bit per letter, so D is tested as 1 << 3 = 8. Anything but a letter counts as
// no drive.
bool drive_exists(char letter) {
  const DWORD mask = drive_mask() ? drive_mask()() : GetLogicalDrives();
  const char up = xb::to_upper(letter);
  return up >= 'A' && up <= 'Z' && (mask & (DWORD(1) << (up - 'A')));
}

char next_drive(char letter) {
  const char up = xb::to_upper(letter);
  if (up >= 'A' && up <= 'H') return char(up + 1);
  if (up == 'I') return 'C';
  return up;
}

std::string with_slash(std::string p) {
  if (!p.empty() && p.back() != '\\') p += '\\';
  return p;
}

// Whether a file can be made in the folder. The probe is a new file of a name nobody holds
// ("YES" and a number, created exclusively), removed again: a file that was there before,
// "YES" itself included, is never emptied or deleted.
bool writable(const std::string& folder) {
  char probe[MAX_PATH];
  // The length test keeps to GetTempFileNameA's limit on the folder's length. Passing 0 makes the
  // call create the file, which is why it is deleted next.
  if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "YES", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}

bool make_temp(const std::string& folder) {
  const std::string temp = folder + "TEMP";
  return CreateDirectoryA(temp.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

DriveMask set_drive_mask(DriveMask mask) { return std::exchange(drive_mask(), std::move(mask)); }

// The result ends in a backslash and does not include TEMP. A path without a drive letter, such as
// a network share or an empty setting, gives "" at once. Starting at D, the 10 tries are D, E, F,
// G, H, I, C, D, E, F.
std::string probe_temp_folder(const std::string& configured) {
  std::string path = with_slash(configured);
  if (path.size() < 2 || path[1] != ':') return {};
  const char own_drive = xb::to_upper(path[0]);
  for (int i = 0; i < kTries; ++i) {
    if (drive_exists(path[0])) {
      if (writable(path) && make_temp(path)) return path;
      // A missing folder is made only where the setting puts it.
      if (xb::to_upper(path[0]) == own_drive && CreateDirectoryA(path.c_str(), nullptr) &&
          make_temp(path))
        return path;
    }
    const char next = next_drive(path[0]);
    if (next == xb::to_upper(path[0]) && !drive_exists(next)) break;  // nothing else to try
    path[0] = next;
  }
  return {};
}

void apply_sorting_colours(const std::function<int(int)>& rgb) {
  const wb::WindowDC screen(nullptr);
  const int bits = GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
  // A 32-bit, one-plane display gives 32, so XO_COLOUR comes from RGB7-RGB9 and XH_COLOUR from
  // RGB10-RGB12; at 16 bits they start at RGB1 and RGB4.
  const int first = bits <= kShallowDisplayBits ? 1 : 7;
  auto triple = [&](int n) { return std::array<int, 3>{rgb(n), rgb(n + 1), rgb(n + 2)}; };
  const auto o = triple(first), h = triple(first + 3);
  if (o != std::array<int, 3>{0, 0, 0}) XO_COLOUR = o;
  if (h != std::array<int, 3>{0, 0, 0}) XH_COLOUR = h;
}

void read_system_parameters() {
  data::ScopedTable sys(USE(nullptr, "F_SYS"));
  sys->GoTop();
  // With no record, the globals keep the values they had.
  if (sys->Eof()) return;
  const dbf::Table& t = sys->table();
  auto number = [&](const char* field, double fallback) {
    return data::optional_field_number(t, field, fallback);
  };
  // Fields read without this test count as 0 when missing: no MAXTIMEOUT column gives the default
  // of 600000 ms.
  auto has = [&](const char* field) { return t.field_pos(field) > 0; };
  if (has("P_FONT")) {
    const std::string font = xb::alltrim(data::field_text(t, "P_FONT"));
    XPRINT_FONT = font.empty() ? "Calibri" : font;
  }
  XREFRESH_BROWSE = number("REFRESH_B", 0) == 1 ? 0 : 1;
  if (has("GRAYED")) XGRAYED = int(number("GRAYED", 0));
  if (has("MULTITASK")) XMULTITASK = {1, int(number("MULTITASK", 0))};
  if (has("DGROUP")) {
    const int dgroup = int(number("DGROUP", 0));
    XDGROUPLIMIT = dgroup == 0 ? kDefaultDGroup : dgroup;
  }
  if (has("LOCAL_TEMP")) {
    XTEMPPATH.local = int(number("LOCAL_TEMP", 0));
    XTEMPPATH.path = xb::alltrim(data::optional_field_text(t, "LOCAL_PATH"));
    if (XTEMPPATH.local == 1) {
      const std::string found = probe_temp_folder(XTEMPPATH.path);
      if (found.empty()) {
        XTEMPPATH.local = 0;
      } else {
        // Compared before the path is replaced. The first character exists, because a folder is
        // found only for a path with a drive letter.
        XTEMPPATH.other_drive = xb::to_upper(found[0]) != xb::to_upper(XTEMPPATH.path[0]);
        XTEMPPATH.path = found;
      }
    }
  }
  // RGB1 stands for the whole set; another colour column that is missing reads as 0.
  if (has("RGB1")) {
    apply_sorting_colours([&](int n) { return int(number(("RGB" + std::to_string(n)).c_str(), 0)); });
  }
  const int idle_minutes = int(number("MAXTIMEOUT", 0));
  XAPP_MAX_MESSAGETIME = idle_minutes == 0 ? kDefaultIdleMs : idle_minutes * kMinuteMs;
  XAPP_MESSAGE_NOCHECK = int(number("NO_TIMEOUT", 0));
  XSEL_DATE = number("NO_DATE", 0) == 1 ? xb::Value("NO") : xb::Value();
}

}  // namespace shell
