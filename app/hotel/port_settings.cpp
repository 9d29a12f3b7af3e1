/*
 * Loads the settings of four serial lines, three switches and three durations from the first row
 * of F_CENTRAL into a dialog, and writes them back when the save button is pressed. CONFIGBROW
 * fills the combo boxes and selects the stored choices; GRABAR maps the selections back through
 * the same entry lists, so the lists CONFIGBROW built must still match the boxes when it runs.
 * Control ids and field names are both computed from the line number, so the constants, the dialog
 * template and the table columns have to change together.
 */
#include "app/hotel/port_settings.h"

#include <cmath>
#include <utility>

#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace hotel {

namespace {

constexpr const char* kDurationPicture = "999,999.99";
// Position ties a name to its control: the check box is kFirstSwitch + i, so YSELT1 belongs to
// 1006. The durations below follow the same scheme from 501, and reordering either array would
// move values to another field.
const char* const kSwitches[] = {"P_SIEMPRE", "YSELT1", "FILTRAR_T"};
const char* const kDurations[] = {"MIN_DURA", "MAX_TIME", "MIN_TIEMPO"};

// The choices of a combo box that carries a number or a letter.
std::vector<masters::ComboEntry> entries(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<masters::ComboEntry> out;
  for (const auto& [text, code] : list) out.push_back({text, code});
  return out;
}
const std::vector<masters::ComboEntry>& baud_rates() {
  // Built on the first call and shared afterwards. The order matters, because select_number uses
  // the list index as the combo box index: 9600 is index 5.
  static const auto list = entries({{"300", "300"}, {"600", "600"}, {"1200", "1200"}, {"2400", "2400"},
                                    {"4800", "4800"}, {"9600", "9600"}, {"19200", "19200"}, {"38400", "38400"},
                                    {"57600", "57600"}, {"115200", "115200"}});
  return list;
}
const std::vector<masters::ComboEntry>& stop_bits() {
  static const auto list = entries({{"1", "1"}, {"1.5", "1.5"}, {"2", "2"}});
  return list;
}
const std::vector<masters::ComboEntry>& data_bits() {
  static const auto list = entries({{"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"}});
  return list;
}
const std::vector<masters::ComboEntry>& parities() {
  // The second text of a pair is what gets stored, so choosing EVEN writes E.
  static const auto list =
      entries({{"EVEN", "E"}, {"ODD", "O"}, {"NONE", "N"}, {"MARK", "M"}, {"SPACE", "S"}});
  return list;
}

std::string field_of(const char* name, int line) { return std::string(name) + std::to_string(line); }

// Selects the entry carrying the number; none when no entry does.
void select_number(HWND combo, const std::vector<masters::ComboEntry>& list, double value) {
  // CB_SETCURSEL with -1 clears the selection, which is the result for a stored value outside the
  // list.
  WPARAM at = WPARAM(-1);
  // Codes are compared as numbers with a small tolerance, so a stored 1.5 finds index 1 of the
  // stop bits. The 0 read from an empty table matches nothing in the three lists passed here.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (std::fabs(xb::val(list[i].code).number_or(0) - value) < 0.001) at = WPARAM(i);
  SendMessageA(combo, CB_SETCURSEL, at, 0);
}

}  // namespace

PUERTOS::PUERTOS() = default;
PUERTOS::~PUERTOS() = default;

void PUERTOS::BindControls() { ui::bind_button(*this, save_, kSave, &PUERTOS::GRABAR); }

void PUERTOS::CONFIGBROW() {
  companies_ = masters::combo_entries("NEGOCIOS", "NEGOCIOS", "", "DESCRIP", "CODIGO");
  exchanges_ = masters::combo_entries("CENTRAL", "CENTRAL", "", "DESCRIP", "CODIGO");
  // The title ids run downwards, hence the subtraction.
  for (int n = 0; n < kLines; ++n) CHANGE_FONT(kFirstTitle - n, "Times New Roman", 12, true);
  data::ScopedTable settings(USE(nullptr, "F_CENTRAL"));
  dbf::Table& t = settings->table();
  t.go_top();
  // On an empty table the two readers below give 0 and empty text instead of reading past the end,
  // so the dialog still opens, with its check boxes cleared.
  const bool row = !t.eof();
  const auto number = [&](const std::string& field) { return row ? data::field_number(t, field) : 0.0; };
  const auto text = [&](const std::string& field) { return row ? data::field_text(t, field) : std::string(); };
  std::string port_text(8, ' ');
  for (int n = 1; n <= kLines; ++n) {
    const int base = kLineStep * (n - 1);
    const auto combo = [&](int id) { return GetDlgItem(hwnd, id + base); };
    masters::fill_combo(combo(kCompany), companies_);
    masters::select_combo_code(combo(kCompany), companies_, text(field_of("NEGOCIO", n)));
    masters::fill_combo(combo(kExchange), exchanges_);
    masters::select_combo_code(combo(kExchange), exchanges_, text(field_of("CENTRAL", n)));
    masters::fill_combo(combo(kBaudRate), baud_rates());
    select_number(combo(kBaudRate), baud_rates(), number(field_of("BAUDRATE", n)));
    masters::fill_combo(combo(kStopBits), stop_bits());
    select_number(combo(kStopBits), stop_bits(), number(field_of("STOPBITS", n)));
    masters::fill_combo(combo(kDataBits), data_bits());
    select_number(combo(kDataBits), data_bits(), number(field_of("DATABITS", n)));
    masters::fill_combo(combo(kParity), parities());
    masters::select_combo_code(combo(kParity), parities(), text(field_of("PARITY", n)));
    // The ports COM 1 ... COM 256; a stored 0 (or one out of range) shows none.
    const HWND port = GetDlgItem(hwnd, kFirstPort + n - 1);
    SendMessageA(port, CB_RESETCONTENT, 0, 0);
    for (int p = 1; p <= kHighestPort; ++p) {
      const std::string entry = "COM " + xb::padl(std::to_string(p), 3);
      SendMessageA(port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    const int stored = int(number(field_of("PUERTO", n)));
    // The list starts at COM 1 while indexes start at 0, so a stored 7 selects index 6.
    SendMessageA(port, CB_SETCURSEL, stored >= 1 && stored <= kHighestPort ? WPARAM(stored - 1) : WPARAM(-1), 0);
    CheckDlgButton(hwnd, kFirstActive + n - 1, number(field_of("ACTIVO", n)) == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  for (int i = 0; i < 3; ++i) {
    CheckDlgButton(hwnd, kFirstSwitch + i, number(kSwitches[i]) == 1 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(hwnd, kFirstDuration + i, xb::transform(xb::Value(number(kDurations[i])), kDurationPicture).c_str());
  }
}

void PUERTOS::GRABAR() {
  data::ScopedTable settings(USE(nullptr, "F_CENTRAL"));
  const TableRef& table = settings;
  dbf::Table& t = table->table();
  t.go_top();
  // One of these two is engaged and stays so through the writes below: a new record when the table
  // is empty, otherwise a lock on the first row.
  std::optional<data::NewRecord> added;
  std::optional<data::RecordLock> locked;
  if (t.eof()) {
    added.emplace(table);
  } else {
    locked.emplace(table);
  }
  const auto put = [&](const std::string& field, const xb::Value& value) { table->FieldPut(field, value); };
  // A combo box without a selection leaves its field as it is.
  const auto put_choice = [&](int id, const std::vector<masters::ComboEntry>& list, const std::string& field,
                              bool numeric) {
    const std::optional<std::string> code = masters::chosen_code(GetDlgItem(hwnd, id), list);
    if (!code) return;
    put(field, numeric ? xb::Value(xb::val(*code).number_or(0)) : xb::Value(*code));
  };
  for (int n = 1; n <= kLines; ++n) {
    const int base = kLineStep * (n - 1);
    put_choice(kCompany + base, companies_, field_of("NEGOCIO", n), false);
    put_choice(kExchange + base, exchanges_, field_of("CENTRAL", n), false);
    put_choice(kBaudRate + base, baud_rates(), field_of("BAUDRATE", n), true);
    put_choice(kStopBits + base, stop_bits(), field_of("STOPBITS", n), true);
    put_choice(kDataBits + base, data_bits(), field_of("DATABITS", n), true);
    put_choice(kParity + base, parities(), field_of("PARITY", n), false);
    const LRESULT port = SendDlgItemMessageA(hwnd, kFirstPort + n - 1, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns -1 without a selection. Index 6 is stored as port 7, the reverse of the
    // shift made on loading.
    if (port >= 0) put(field_of("PUERTO", n), xb::Value(double(port + 1)));
    put(field_of("ACTIVO", n), xb::Value(IsDlgButtonChecked(hwnd, kFirstActive + n - 1) == BST_CHECKED ? 1.0 : 0.0));
  }
  for (int i = 0; i < 3; ++i) {
    put(kSwitches[i], xb::Value(IsDlgButtonChecked(hwnd, kFirstSwitch + i) == BST_CHECKED ? 1.0 : 0.0));
    // The display picture puts in thousands commas, at which the number conversion would stop;
    // 1,234.50 has to become 1234.50 first.
    const std::string typed = xb::strtran(masters::item_text(hwnd, kFirstDuration + i), ",");
    put(kDurations[i], xb::Value(xb::val(xb::alltrim(typed)).number_or(0)));
  }
  // The new record or the lock is let go before the window is closed, while the table is still
  // open.
  added.reset();
  locked.reset();
  TERMINAR();
}

PUERTOS* open_PUERTOS(HWND, const std::string& dialog) { return ui::open_kept_window<PUERTOS>(dialog, {}); }

}  // namespace hotel
