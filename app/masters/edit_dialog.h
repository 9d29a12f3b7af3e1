#pragma once
// The small modal edit dialog of a master: built from its template over the frame, filled by its
// window, and ended by "Aceptar" only when the window's check and save answer true (a refused
// entry keeps the dialog open with what was typed); "Cancelar" ends it without saving.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace masters {

struct EditDialogSteps {
  std::function<void(HWND)> fill;    // at WM_INITDIALOG: the controls filled
  std::function<bool(HWND)> accept;  // "Aceptar" (IDOK): true when saved, the dialog ends
  std::function<void(HWND, int id, int code)> command = {};  // any other control's command
};

// Runs the dialog; true when it ended by a save.
bool run_edit_dialog(const std::string& cDialog, const EditDialogSteps& steps);

// The text of control `id`, trailing blanks cut; and its text set.
std::string item_text(HWND dialog, int id);
void set_item_text(HWND dialog, int id, const std::string& text);
// The number typed in control `id`, thousands separators ignored ("1,234.50" is 1234.5).
double item_number(HWND dialog, int id);
bool item_checked(HWND dialog, int id);
// A date range's fields from the first of this month to today.
void show_month_to_date(HWND dialog, int start_id, int end_id);
void set_item_checked(HWND dialog, int id, bool checked);

// A combo box's entries: texts shown, with the codes they stand for.
struct ComboEntry {
  std::string text;
  std::string code;
};
// The rows of `table` whose key in `order` begins with `key`, as entries showing field `shown`
// for the code in field `code`.
std::vector<ComboEntry> combo_entries(const char* table, const char* order, const std::string& key, const char* shown,
                                      const char* code);
void fill_combo(HWND combo, const std::vector<ComboEntry>& entries);
// The code of the selected entry, "" when none is selected.
std::string combo_code(HWND combo, const std::vector<ComboEntry>& entries);
// The same, nothing when none is selected (an entry whose code is blank is a choice).
std::optional<std::string> chosen_code(HWND combo, const std::vector<ComboEntry>& entries);
// Selects the entry of `code` (trailing blanks ignored); none when no entry has it.
void select_combo_code(HWND combo, const std::vector<ComboEntry>& entries, const std::string& code);

}  // namespace masters
