/*
 * Edits the single F_SYS record through two dialogs that share one pattern. ABRIRBASES opens the
 * table and stands on its first record, BindControls fills the controls from it, and DO_OK writes
 * them back under a record lock, updates the session globals that change at once and closes the
 * window. The tables of settings at the top pair each field with its control, so the same lists
 * drive both showing and saving in SYS_DB. ABRIRBASES has to run before BindControls, which reads
 * F_SYS.
 */
#include "app/shell/system_parameter_windows.h"

#include <string>
#include <vector>

#include "app/shell/open_windows.h"
#include "app/shell/system_parameters.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/input_fields.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace shell {

namespace {

constexpr long kMinuteMs = 60000;
constexpr long kIdleMsWhenZero = 300000;  // on saving; the start-up's default is longer
constexpr const char* kPrintFontWhenBlank = "Times New Roman";

// A numeric setting of F_SYS in its edit field with its picture.
struct NumberSetting {
  std::string field;
  int id;
  const char* picture;
};

const std::vector<NumberSetting>& number_settings() {
  static const std::vector<NumberSetting> settings = [] {
    std::vector<NumberSetting> v = {
        {"MAXCOMMIT", SYS_DB::kMaxCommit, "99,999,999"}, {"IDLECOMMIT", SYS_DB::kIdleCommit, "99,999,999"},
        {"GARBAGE", SYS_DB::kGarbage, "99,999,999"},     {"WS_SOCKET", SYS_DB::kSocket, "999,999"},
        {"DLGSIZE", SYS_DB::kDlgSize, "999"},            {"DGROUP", SYS_DB::kDGroup, "99,999"},
        {"MAXTIMEOUT", SYS_DB::kTimeOut, "999,999"},
    };
    // The colour controls are numbered in a row: RGB1 is 504 and RGB12 is 515, right below
    // kGarbage at 516, so a thirteenth would collide with it.
    for (int n = 1; n <= 12; ++n) v.push_back({"RGB" + std::to_string(n), SYS_DB::kFirstRgb + n - 1, "999"});
    return v;
  }();
  return settings;
}

// The twelve pairs of message-space limits, beyond the window's visible area: written back as
// they were read.
const std::vector<NumberSetting>& message_space_settings() {
  static const std::vector<NumberSetting> settings = [] {
    std::vector<NumberSetting> v;
    for (int n = 1; n <= 12; ++n) {
      const std::string m = "MS_M" + std::to_string(n);
      // Each pair takes two consecutive ids, the minimum first: MS_M1 has 8001 and 8002, MS_M3 has
      // 8005 and 8006, MS_M12 ends at 8024.
      v.push_back({m + "_MIN", SYS_DB::kFirstMessageSpace + 2 * (n - 1), "999"});
      v.push_back({m + "_MAX", SYS_DB::kFirstMessageSpace + 2 * (n - 1) + 1, "999"});
    }
    return v;
  }();
  return settings;
}

// A switch kept as a number: exactly 1 shows as checked, and saving writes 1 or 0, so another
// stored value becomes 0.
struct CheckSetting {
  const char* field;
  int id;
};
constexpr CheckSetting kChecks[] = {{"NO_TIMEOUT", 1008}, {"GRAYED", 1001},   {"LOCAL_TEMP", 1002},
                                    {"SOLO_IND", 1003},   {"NO_DATE", 1004},  {"REFRESH_B", 1005},
                                    {"NOFLATBUTT", 1006}, {"NO_SIM_P", 1007}};
constexpr int kGrayed = 1001, kNoTimeOut = 1008;

bool has(const TableRef& t, const std::string& field) { return t->table().field_pos(field) > 0; }

void show_number(HWND window, const NumberSetting& s, const TableRef& t) {
  const double value = data::optional_field_number(t->table(), s.field);
  SetDlgItemTextA(window, s.id, xb::alltrim(xb::transform(xb::Value(value), s.picture)).c_str());
}

double number_in(HWND window, int id) { return ui::numeric_field_value(GetDlgItem(window, id)); }

// A field the table does not have is skipped, so an F_SYS with fewer columns can still be saved.
void put_number(const TableRef& t, const std::string& field, double value) {
  if (has(t, field)) t->FieldPut(field, xb::Value(value));
}

}  // namespace

void SYS_FONT::ABRIRBASES() {
  F_SYS = Use("F_SYS");
  F_SYS->GoTop();
}

void SYS_FONT::BindControls() {
  SetDlgItemTextA(hwnd, kGridFont, xb::rtrim(data::optional_field_text(F_SYS->table(), "T_FONT")).c_str());
  SetDlgItemTextA(hwnd, kSize,
                  xb::alltrim(xb::transform(xb::Value(data::optional_field_number(F_SYS->table(), "T_SIZE")), "99.9")).c_str());
  SetDlgItemTextA(hwnd, kPrintFont, xb::rtrim(data::optional_field_text(F_SYS->table(), "P_FONT")).c_str());
  ONLYNUMBER(GetDlgItem(hwnd, kSize), "99.9");
  bind_button(*this, accept_, kAccept, &SYS_FONT::DO_OK);
}

void SYS_FONT::DO_OK() {
  // Read before the lock because it is needed twice: for the record, and for XPRINT_FONT after the
  // lock's block has ended.
  const std::string print_font = xb::alltrim(wb::window_text(GetDlgItem(hwnd, kPrintFont)));
  {
    data::KeepArea keep(F_SYS);
    const data::RecordLock lock(F_SYS);
    // Without the lock nothing is written, the session keeps its font and the window stays open
    // with what was typed.
    if (!lock.ok()) return;
    F_SYS->FieldPut("T_FONT", xb::Value(xb::alltrim(wb::window_text(GetDlgItem(hwnd, kGridFont)))));
    put_number(F_SYS, "T_SIZE", number_in(hwnd, kSize));
    F_SYS->FieldPut("P_FONT", xb::Value(print_font));
  }
  // The record keeps the blank name; only the running session gets the substitute font.
  XPRINT_FONT = print_font.empty() ? kPrintFontWhenBlank : print_font;
  TERMINAR();
}

void SYS_DB::ABRIRBASES() {
  F_SYS = Use("F_SYS");
  F_SYS->GoTop();
}

void SYS_DB::BindControls() {
  for (const auto* list : {&number_settings(), &message_space_settings()}) {
    for (const NumberSetting& s : *list) {
      show_number(hwnd, s, F_SYS);
      ONLYNUMBER(GetDlgItem(hwnd, s.id), s.picture);
    }
  }
  for (const CheckSetting& c : kChecks) {
    CheckDlgButton(hwnd, c.id, data::optional_field_number(F_SYS->table(), c.field) == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  SetDlgItemTextA(hwnd, kLocalPath, xb::rtrim(data::optional_field_text(F_SYS->table(), "LOCAL_PATH")).c_str());
  bind_button(*this, ok_, kOk, &SYS_DB::DO_OK);
}

void SYS_DB::DO_OK() {
  std::string local_path = xb::alltrim(wb::window_text(GetDlgItem(hwnd, kLocalPath)));
  // One trailing backslash is dropped for storage, and probe_temp_folder adds it again on reading:
  // "D:\WORK\" is stored as "D:\WORK", and "C:\" as "C:".
  if (!local_path.empty() && local_path.back() == '\\') local_path.pop_back();
  {
    data::KeepArea keep(F_SYS);
    const data::RecordLock lock(F_SYS);
    if (!lock.ok()) return;
    for (const NumberSetting& s : number_settings()) put_number(F_SYS, s.field, number_in(hwnd, s.id));
    for (const CheckSetting& c : kChecks) {
      put_number(F_SYS, c.field, IsDlgButtonChecked(hwnd, c.id) == BST_CHECKED ? 1 : 0);
    }
    if (has(F_SYS, "LOCAL_PATH")) F_SYS->FieldPut("LOCAL_PATH", xb::Value(local_path));
    XGRAYED = IsDlgButtonChecked(hwnd, kGrayed) == BST_CHECKED ? 1 : 0;
    // Takes the colours from the edit fields, not from the record, so they apply even where F_SYS
    // has no RGB columns. RGB7, for example, is read from control 504 + 7 - 1 = 510.
    apply_sorting_colours([&](int n) { return int(number_in(hwnd, kFirstRgb + n - 1)); });
    for (const NumberSetting& s : message_space_settings()) put_number(F_SYS, s.field, number_in(hwnd, s.id));
  }
  const long minutes = long(number_in(hwnd, kTimeOut));
  // The field holds minutes and the global milliseconds: 15 becomes 900000. The controls are read
  // before TERMINAR closes the window.
  XAPP_MAX_MESSAGETIME = minutes == 0 ? kIdleMsWhenZero : minutes * kMinuteMs;
  XAPP_MESSAGE_NOCHECK = IsDlgButtonChecked(hwnd, kNoTimeOut) == BST_CHECKED ? 1 : 0;
  TERMINAR();
}

SYS_FONT* open_SYS_FONT() { return ui::open_kept_window<SYS_FONT>("SYS_FONT", {}); }
SYS_DB* open_SYS_DB() { return ui::open_kept_window<SYS_DB>("SYS_DB", {}); }

}  // namespace shell
