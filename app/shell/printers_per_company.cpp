/*
 * Shows a company's printer codes in a grid and lets the user add, change or delete them. A code's
 * row lives in the PREDET_P table, while its Windows printer, patterns and schedules live in the
 * settings file under keys that start with `printer_key`. Adding and changing both go through
 * `EDIT_PREDET_P`, which reads the selected row, runs `PrinterEdit` modally and then refreshes the
 * grid. The dialog loads table and file in `fill`; on "Aceptar", `accept` checks the input, writes
 * the row first and the settings after it. Grid and dialog share one table position, so code here
 * goes back to a record number before touching fields.
 */
#include "app/shell/printers_per_company.h"

#include <algorithm>
#include <array>

#include "app/shell/open_windows.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/print/printers.h"
#include "core/ui/msgbox.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/system.h"
#include "platform/xbase/text.h"
#include "platform/win32/windows.h"
#include <winspool.h>

namespace shell {

namespace {

constexpr int kSchedules = 3;
constexpr int kPatterns = 3;
// The loops below index a `PrinterPatterns` with 1 to `kPatterns` less one, so both sizes must
// change together.
static_assert(kPatterns == std::tuple_size_v<PrinterPatterns>);

// The control id of schedule `n`, counted from 1, when each schedule takes `step` ids. The third
// start time is 506 + 2 * 2 = 510; the first pattern of schedule 2 is 512 + 1 * 3 = 515.
int schedule_id(int first, int n, int step = 1) { return first + (n - 1) * step; }

std::string text_of(HWND dialog, int id) { return wb::window_text(GetDlgItem(dialog, id)); }
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
const char* flag(bool on) { return on ? "1" : "0"; }

// The printer selected in a combo, "" without a selection.
std::string selected_printer(HWND combo) {
  const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  // CB_GETLBTEXTLEN leaves out the terminating null, which CB_GETLBTEXT does write; it lands on
  // the string's own terminator.
  std::string name(std::size_t(SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)), '\0');
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name.data()));
  return name;
}

// Fills a printer combo and selects the printer the settings choose.
void fill_printer_combo(HWND combo, const std::vector<std::string>& printers, const std::string& stored,
                        bool by_pattern, const PrinterPatterns& patterns) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& p : printers) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  // The index is a place in `printers`, so the combo has to keep the order of insertion; a sorting
  // combo would select another name. Without a match nothing is selected, and `accept` then leaves
  // the stored name as it is.
  if (const auto i = chosen_printer(printers, stored, by_pattern, patterns)) SendMessageA(combo, CB_SETCURSEL, WPARAM(*i), 0);
}

// The settings of one code in the workstation's file; every write is checked.
class PrinterSettings {
 public:
  PrinterSettings(std::string file, std::string key) : file_(std::move(file)), key_(std::move(key)) {}
  // Reads key plus suffix: "HA2" is the switch of schedule 2, and the empty suffix is the main
  // printer's name. Callers treat a flag as set when the trimmed text is exactly "1".
  std::string get(const std::string& suffix) const {
    return xb::alltrim(wb::GETPVPROFSTRING(xb::Value(kPrinterSection), xb::Value(key_ + suffix), xb::Value(""),
                                           xb::Value(file_)));
  }
  // A failed write sets `failed_` for good but does not stop the later ones, so `accept` can
  // report once after the last write.
  void put(const std::string& suffix, const std::string& value) {
    if (!wb::WRITEPVPROFSTRING(xb::Value(kPrinterSection), xb::Value(key_ + suffix), xb::Value(value),
                               xb::Value(file_)))
      failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  std::string file_, key_;
  bool failed_ = false;
};

// The edit dialog of one code, run modally over the list.
class PrinterEdit {
 public:
  // `recno`: the row selected in the list (0 none), `selected_code` its code.
  PrinterEdit(PREDET_P& list, bool adding, std::uint32_t recno, std::string selected_code)
      : list_(list), adding_(adding), recno_(recno), selected_code_(std::move(selected_code)) {}

  // Whether the dialog ended with "Aceptar".
  bool run() {
    // DialogBoxParam returns what EndDialog was given, 1 from "Aceptar" and 0 from cancel; a
    // dialog that could not be created gives neither 1 nor a saved row. Passing `this` works
    // because the call blocks until the dialog has closed.
    return DialogBoxParamA(GetModuleHandleA(nullptr), "E_PREDET_P", list_.hwnd, &PrinterEdit::DlgProc,
                           reinterpret_cast<LPARAM>(this)) == 1;
  }

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // The object arrives in the parameter of WM_INITDIALOG. Messages sent before that find no
    // object and get the default handling.
    const wb::BoundMessage<PrinterEdit> self(h, msg, l, wb::BindFrom::DialogParam);
    if (!self) return FALSE;
    if (msg == WM_INITDIALOG) {
      // `fill` reads `hwnd_`, so it must be set first.
      self->hwnd_ = h;
      self->fill();
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(w) == IDCANCEL) {
      EndDialog(h, 0);
      return TRUE;
    }
    // When `accept` refuses the input the dialog stays open, yet the command still counts as
    // handled.
    if (LOWORD(w) == IDOK && self->accept()) EndDialog(h, 1);
    return LOWORD(w) == IDOK;
  }

  // When adding, the code, texts, flags and patterns stay as the template has them, while the main
  // printer and the schedules' times, switches and printers are copied from the selected code as a
  // starting point.
  void fill() {
    const HWND h = hwnd_;
    SendDlgItemMessageA(h, kEditCode, EM_LIMITTEXT, 2, 0);
    const std::vector<std::string> printers = installed_printers();
    const PrinterSettings selected(list_.ini_file(), printer_key(list_.Negocio, selected_code_));
    PrinterPatterns patterns{};
    bool by_pattern = false;
    if (!adding_) {
      const TableRef& t = list_.PREDET_P_;
      // The table may stand on another row by now, so the fields are read after returning to the
      // edited record.
      t->table().go_to(recno_);
      SetDlgItemTextA(h, kEditCode, xb::rtrim(data::field_text(t, "CODIGO")).c_str());
      SetDlgItemTextA(h, kEditDescription, xb::rtrim(data::field_text(t, "DESCRIP")).c_str());
      SetDlgItemTextA(h, kEditTicket, xb::rtrim(data::field_text(t, "COMANDA")).c_str());
      CheckDlgButton(h, kEditNt, selected.get("NT") == "1" ? BST_CHECKED : BST_UNCHECKED);
      by_pattern = selected.get("BP") == "1";
      CheckDlgButton(h, kEditByPattern, by_pattern ? BST_CHECKED : BST_UNCHECKED);
      for (int p = 1; p <= kPatterns; ++p) {
        // Kept as well as shown, because the main printer's combo below is selected with these
        // patterns.
        patterns[std::size_t(p - 1)] = selected.get("P" + std::to_string(p));
        SetDlgItemTextA(h, kEditPattern1 + p - 1, patterns[std::size_t(p - 1)].c_str());
      }
      for (int n = 1; n <= kSchedules; ++n) {
        const std::string s = std::to_string(n);
        CheckDlgButton(h, schedule_id(kEditScheduleByPattern1, n), selected.get("BPP" + s) == "1" ? BST_CHECKED : BST_UNCHECKED);
        for (int p = 1; p <= kPatterns; ++p) {
          // Pattern 3 of schedule 2 goes to control 512 + 3 + 2 = 517 and comes from the suffix
          // "PP23".
          SetDlgItemTextA(h, schedule_id(kEditSchedulePattern11, n, kPatterns) + p - 1,
                          selected.get("PP" + s + std::to_string(p)).c_str());
        }
      }
    }
    // In both modes the main printer and the schedules come from the code selected in the list.
    fill_printer_combo(GetDlgItem(h, kEditPrinter), printers, selected.get(""), by_pattern, patterns);
    for (int n = 1; n <= kSchedules; ++n) {
      const std::string s = std::to_string(n);
      CheckDlgButton(h, schedule_id(kEditScheduleOn1, n), selected.get("HA" + s) == "1" ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(h, schedule_id(kEditFrom1, n, 2), selected.get("HI" + s).c_str());
      SetDlgItemTextA(h, schedule_id(kEditTo1, n, 2), selected.get("HF" + s).c_str());
      // Schedule printers are selected by stored name, even where the schedule's own pattern flag
      // is set.
      fill_printer_combo(GetDlgItem(h, schedule_id(kEditSchedulePrinter1, n)), printers, selected.get("HP" + s), false, {});
    }
    SetFocus(GetDlgItem(h, adding_ ? kEditCode : kEditDescription));
  }

  int box(const std::string& text, const std::string& title) { return ui::XMESSAGE_BOX(hwnd_, text, title, 0); }

  // "Aceptar": false when the dialog stays.
  bool accept() {
    const HWND h = hwnd_;
    // Trimmed and upper-cased just as `printer_key` does it, so the code in the row and the one in
    // the settings key agree.
    const std::string code = xb::upper(xb::alltrim(text_of(h, kEditCode)));
    const std::string description = xb::alltrim(text_of(h, kEditDescription));
    if (code.empty()) {
      box("Debe definir un Código válido", "Error");
      return false;
    }
    if (description.empty()) {
      box("Debe definir una Descripción válida", "Error");
      return false;
    }
    const TableRef& t = list_.PREDET_P_;
    {
      // The guards of this block are destroyed at its end, before the settings are written and
      // before a later message box can wait for the user.
      data::KeepArea keep(t);
      // Exactly one of the two is filled, by mode. They are declared outside the branches so that
      // they last until the field writes below are done.
      std::optional<data::NewRecord> added;
      std::optional<data::RecordLock> locked;
      if (adding_) {
        added.emplace(t);
        // The company is written for a new row and left alone in an existing one.
        t->FieldPut("NEGOCIO", xb::Value(list_.Negocio));
      } else {
        // The grid moves the table as it paints: back to the row being edited.
        t->table().go_to(recno_);
        locked.emplace(t);
      }
      t->FieldPut("CODIGO", xb::Value(code));
      t->FieldPut("DESCRIP", xb::Value(description));
      t->FieldPut("COMANDA", xb::Value(xb::alltrim(text_of(h, kEditTicket))));
    }
    // The key is built from the code just typed, not from `selected_code_`, so a new or renamed
    // code gets its settings under its own name.
    PrinterSettings settings(list_.ini_file(), printer_key(list_.Negocio, code));
    const bool by_pattern = checked(h, kEditByPattern);
    settings.put("NT", flag(checked(h, kEditNt)));
    settings.put("BP", flag(by_pattern));
    for (int p = 1; p <= kPatterns; ++p) settings.put("P" + std::to_string(p), xb::alltrim(text_of(h, kEditPattern1 + p - 1)));
    for (int n = 1; n <= kSchedules; ++n) {
      const std::string s = std::to_string(n);
      settings.put("BPP" + s, flag(checked(h, schedule_id(kEditScheduleByPattern1, n))));
      for (int p = 1; p <= kPatterns; ++p) {
        settings.put("PP" + s + std::to_string(p),
                     xb::alltrim(text_of(h, schedule_id(kEditSchedulePattern11, n, kPatterns) + p - 1)));
      }
    }
    const std::string printer = selected_printer(GetDlgItem(h, kEditPrinter));
    // An empty combo selection writes nothing, so a name stored earlier under this key survives.
    // The warnings here are suppressed in pattern mode and do not stop the save.
    if (!printer.empty()) {
      settings.put("", printer);
      if (!by_pattern && !printer_opens(printer)) box("La impresora definida por Windows no es válida", "ERROR");
    } else if (!by_pattern) {
      box("El registro de Impresora Predefinida\rno tiene impresora asociada.", "ERROR");
    }
    for (int n = 1; n <= kSchedules; ++n) {
      const std::string s = std::to_string(n);
      const std::string scheduled = selected_printer(GetDlgItem(h, schedule_id(kEditSchedulePrinter1, n)));
      // As with the main printer, no selection leaves the stored name untouched.
      if (!scheduled.empty()) settings.put("HP" + s, scheduled);
    }
    for (int n = 1; n <= kSchedules; ++n) {
      const std::string s = std::to_string(n);
      settings.put("HI" + s, xb::alltrim(text_of(h, schedule_id(kEditFrom1, n, 2))));
      settings.put("HF" + s, xb::alltrim(text_of(h, schedule_id(kEditTo1, n, 2))));
    }
    for (int n = 1; n <= kSchedules; ++n) {
      settings.put("HA" + std::to_string(n), flag(checked(h, schedule_id(kEditScheduleOn1, n))));
    }
    // The row is already in the table at this point, so a failed settings write is reported and
    // the dialog still closes as saved.
    if (settings.failed()) box(kWriteFailed, "ERROR");
    return true;
  }

  PREDET_P& list_;
  bool adding_;
  // Record numbers start at 1, which leaves 0 free for "no row"; that occurs when adding to a list
  // without a selection.
  std::uint32_t recno_;
  std::string selected_code_;
  HWND hwnd_ = nullptr;
};

ui::grid::ColumnDesc text_column(const std::string& field, int width, const std::string& title) {
  ui::grid::ColumnDesc c;
  // The lambda holds its own copy of the field name, because the grid calls it after `field` has
  // gone out of scope.
  c.value = [field](dbf::Table* t) { return t->get(field); };
  c.width = width;
  c.title = title;
  c.field = field;
  return c;
}

constexpr int kNubWidth = 20;

}  // namespace

std::vector<std::string> installed_printers() {
  std::vector<std::string> names;
  for (const std::string& entry : prn::GETPTRLIST()) {
    const std::string device = prn::GETPINFO(entry).device;
    // Several profile entries can name the same device; the first occurrence sets its place in the
    // list.
    if (std::find(names.begin(), names.end(), device) == names.end()) names.push_back(device);
  }
  return names;
}

bool printer_opens(const std::string& name) {
  // OpenPrinterA takes a non-const pointer, hence the copy. The handle serves as a test and is
  // closed at once; an empty name fails without asking the spooler.
  std::string device = name;
  HANDLE printer = nullptr;
  if (device.empty() || !OpenPrinterA(device.data(), &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

std::optional<std::size_t> chosen_printer(const std::vector<std::string>& printers, const std::string& stored,
                                          bool by_pattern, const PrinterPatterns& patterns) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const std::string& p = printers[i];
    // An empty pattern matches every name, which is why the first one is tested for emptiness
    // separately. The comparison is case-sensitive and finds the pattern anywhere in the name.
    auto holds = [&](const std::string& m) { return m.empty() || p.find(m) != std::string::npos; };
    if (by_pattern ? !patterns[0].empty() && holds(patterns[0]) && holds(patterns[1]) && holds(patterns[2])
                   : p == stored)
      chosen = i;
  }
  return chosen;
}

std::string printer_key(const std::string& company, const std::string& code) {
  // Company "01 " and code " a1" give "01A1", so the suffix "NT" makes the key "01A1NT". Changing
  // the trimming or the case would cut existing settings off from their codes.
  return xb::alltrim(company) + xb::upper(xb::alltrim(code));
}

void PREDET_P::ABRIRBASES() {
  PREDET_P_ = Use("PREDET_P", "PREDET_P");
  EDIT_PRI = Use("EDIT_PRI.DBF");
  // Comes after both tables are opened, so that PREDET_P ends up as the selected work area.
  data::workspace().select(PREDET_P_->Area);
}

void PREDET_P::BindControls() {
  SHOW_COMPANY(*this, Negocio);
  ok_.emplace(this, kOk);
  Add(&*ok_, [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    TERMINAR();
    return 1;
  });
}

void PREDET_P::MONTARCOLUMNAS() {
  oBrowse0.Init(*this, kGrid, &PREDET_P_->table(), {text_column("CODIGO", 40, "Cód"), text_column("DESCRIP", 260, "Descripción")},
                {.name = "PREDET_P"});
}

void PREDET_P::CONFIGBROW() {
  BrowMarksArgs args;
  args.orders = {{1, "PREDET_P"}};
  // The same company that `accept` stores in NEGOCIO, in the form `company_key` gives it.
  args.first_key = xb::Value(data::company_key(Negocio));
  args.nub_width = kNubWidth;
  BROWMARKS(oBrowse0, PREDET_P_->table(), args);
}

void PREDET_P::ADD_PRINTER() { EDIT_PREDET_P(true); }
void PREDET_P::MOD_PRINTER() { EDIT_PREDET_P(false); }

// Adding works without a selected row, with an empty code; changing without one returns false
// before the dialog opens.
bool PREDET_P::EDIT_PREDET_P(bool adding) {
  const std::uint32_t selected = oBrowse0.current_record();
  std::string code;
  if (selected > 0) {
    PREDET_P_->table().go_to(selected);
    code = xb::rtrim(data::field_text(PREDET_P_, "CODIGO"));
  } else if (!adding) {
    return false;
  }
  const bool saved = PrinterEdit(*this, adding, selected, code).run();
  // Refreshes after a cancel too, since the dialog may have moved the table the grid draws from.
  oBrowse0.REFRESHALL();
  return saved;
}

// Deletes the table row alone; the settings file is not touched. Without a selected row nothing
// happens.
void PREDET_P::DEL_PRINTER() {
  const std::uint32_t selected = oBrowse0.current_record();
  if (selected == 0) return;
  PREDET_P_->table().go_to(selected);
  {
    data::KeepArea keep(PREDET_P_);
    const data::RecordLock lock(PREDET_P_);
    PREDET_P_->Delete();
  }
  oBrowse0.REFRESHALL();
}

PREDET_P* open_PREDET_P(const std::string& company, const std::string& ini_file) {
  return ui::open_kept_window<PREDET_P>("PREDET_P", {}, company, ini_file);
}

}  // namespace shell
