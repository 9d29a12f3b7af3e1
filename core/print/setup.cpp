/*
 * One window procedure drives three dialog templates, and the variant decides which controls are
 * filled at the start and read at the end. The list is loaded when the dialog opens. An accepting
 * button copies the selection into both the returned choice and the printer object, then closes
 * the dialog. Cancelling leaves the choice empty and the object's selection, destination and
 * copies as they were.
 */
#include "core/print/setup.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/data/session.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/handles.h"

namespace prn {

namespace {

// 1001 stands for two controls, the page selection button in the page list variant and the grey
// box in the other two, so the variant must be known before that id is acted on.
enum Control : int {
  kOk = IDOK,
  kCancel = IDCANCEL,
  kProperties = 102,
  kList = 103,
  kCurrent = 104,
  kPreview = 200,
  kSpreadsheet = 210,
  kSpreadsheetMail = 211,
  kPageList = 500,
  kCopies = 510,
  kAllPages = 1000,
  kSelectPages = 1001,
  kGrey = 1001,
};

enum class Variant { Full, FromPreview, PageList };

// Entries carry tabs for the list's tab stop; the text field beside the list gets spaces instead.
// The stored selection keeps its tabs.
std::string without_tabs(std::string s) {
  for (char& c : s) {
    if (c == '\t') c = ' ';
  }
  return s;
}

// A bad index makes the length negative and answers "". The buffer has one byte more for the
// terminating null, which the final resize drops.
std::string list_text(HWND list, LRESULT i) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n < 0) return "";
  std::string s(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::size_t(n));
  return s;
}

// The keys F2 and F3 act as "F2: Preliminar" and "F3: Excel" (while that is enabled) in the
// controls of "Impresoras", wherever the focus is; F4 to F12 do nothing there.
class FunctionKeys {
 public:
  explicit FunctionKeys(HWND dlg) : dlg_(dlg) {
    for (int id : {kList, kCurrent, kCopies, kGrey, kSpreadsheet, kProperties, kCancel, kOk}) {
      if (HWND c = GetDlgItem(dlg, id)) ui::subclass(c, alive_, {WM_KEYDOWN}, &FunctionKeys::OnKEYDOWN);
    }
  }
  // The subclassed controls share alive_, so clearing what it points to tells them that this
  // object is gone.
  ~FunctionKeys() { *alive_ = nullptr; }
  FunctionKeys(const FunctionKeys&) = delete;
  FunctionKeys& operator=(const FunctionKeys&) = delete;

  LRESULT OnKEYDOWN(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_F2 || wParam == VK_F3) {
      const int button = wParam == VK_F2 ? kPreview : kSpreadsheet;
      HWND b = GetDlgItem(dlg_, button);
      // The command is sent as if the button had been clicked, so key and mouse take the same
      // path. With the button disabled or absent the key is still swallowed.
      if (b && IsWindowEnabled(b)) {
        SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(b));
      }
      return 0;
    }
    if (wParam >= VK_F4 && wParam <= VK_F12) return 0;
    return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
  }

 private:
  HWND dlg_;
  std::shared_ptr<FunctionKeys*> alive_ = std::make_shared<FunctionKeys*>(this);
};

std::optional<PrinterChoice> run(PrinterFunction& o, Variant variant, int kind, bool spreadsheet,
                                 const std::string& pages) {
  const char* name = variant == Variant::Full ? "psetgen" : variant == Variant::FromPreview ? "psetgenPrv" : "setgenPv2";
  std::optional<PrinterChoice> choice;
  std::unique_ptr<FunctionKeys> keys;
  const std::string current = o.b_cSelPrinter.empty() ? GETDEFPRINTER() : o.b_cSelPrinter;

  // The procedure captures locals by reference, which holds because the dialog is modal and run
  // does not return before it closes.
  auto proc = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    HWND list = GetDlgItem(dlg, kList);
    auto selection = [&] {
      const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
      return i == LB_ERR ? std::string() : list_text(list, i);
    };
    if (msg == WM_INITDIALOG) {
      const int tab = 120;
      SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
      bool first = true;
      for (const std::string& e : GETPTRLIST()) {
        if (kind == 2 && ISNETP2(e)) continue;
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        // Kind 2 selects the first entry that was not skipped: with a network printer, A and B,
        // that is A. Otherwise only an exact match with the current printer is selected, so an
        // unlisted one leaves no selection.
        if ((kind == 2 && first) || (kind != 2 && e == current)) SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
        first = false;
      }
      SetDlgItemTextA(dlg, kCurrent, without_tabs(kind == 2 ? selection() : current).c_str());
      if (variant == Variant::PageList) {
        SetDlgItemTextA(dlg, kPageList, pages.c_str());
        CheckRadioButton(dlg, kAllPages, kSelectPages, pages.empty() ? kAllPages : kSelectPages);
        EnableWindow(GetDlgItem(dlg, kPageList), !pages.empty());
      } else {
        SetDlgItemTextA(dlg, kCopies, "1");
        CheckDlgButton(dlg, kGrey, XGRAYED == 1 ? BST_CHECKED : BST_UNCHECKED);
        // A report that cannot go to a workbook cannot be mailed as one either.
        for (int id : {kSpreadsheet, kSpreadsheetMail})
          if (HWND excel = GetDlgItem(dlg, id)) EnableWindow(excel, spreadsheet);
      }
      // The controls must exist before they can be subclassed, hence here and not before the
      // dialog opens.
      if (variant == Variant::Full) keys = std::make_unique<FunctionKeys>(dlg);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wp);
    if (id == kList && HIWORD(wp) == LBN_SELCHANGE) {
      SetDlgItemTextA(dlg, kCurrent, without_tabs(selection()).c_str());
      return TRUE;
    }
    if (variant == Variant::PageList && (id == kAllPages || id == kSelectPages)) {
      EnableWindow(GetDlgItem(dlg, kPageList), id == kSelectPages);
      return TRUE;
    }
    if (id == kCancel) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    if (id == kProperties) {
      // What the user sets there is kept for the run; a cancelled dialog keeps what was set.
      if (auto chosen = printer_properties(dlg, selection(), o.driver_settings)) o.driver_settings = std::move(chosen);
      return TRUE;
    }
    if (id != kOk && id != kPreview && id != kSpreadsheet && id != kSpreadsheetMail) return FALSE;
    const std::string entry = selection();
    // Only printing and previewing need a printer; a spreadsheet goes on with an empty entry.
    if (entry.empty() && (id == kOk || id == kPreview)) {
      ui::MESSAGE_BOX("Debe seleccionar una impresora válida", "Error");
      return TRUE;
    }
    PrinterChoice c;
    c.printer = entry;
    c.destination = id == kOk ? "PRINTER" : "META";
    c.spreadsheet = id == kSpreadsheet || id == kSpreadsheetMail;
    c.mail = id == kSpreadsheetMail;
    o.b_cSelPrinter = entry;
    o.T_Print = c.destination;
    o.To_Excel = c.spreadsheet;
    o.do_email = c.mail;
    if (variant == Variant::PageList) {
      c.pages = IsDlgButtonChecked(dlg, kSelectPages) ? wb::window_text(GetDlgItem(dlg, kPageList)) : "";
      o.nCopies = 1;
    } else {
      XGRAYED = IsDlgButtonChecked(dlg, kGrey) == BST_CHECKED ? 1 : 0;
      // Text that is not a number reads as 0 and is raised to 1, so "" gives 1 and "3" gives 3.
      // Preview and spreadsheet runs take 1 whatever was typed.
      o.nCopies = id == kOk ? std::max(1, int(GetDlgItemInt(dlg, kCopies, nullptr, FALSE))) : 1;
    }
    choice = c;
    EndDialog(dlg, 1);
    return TRUE;
  };
  // The result is taken from choice, which is set only by an accepting button, and not from the
  // dialog's return value.
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), name, proc);
  return choice;
}

}  // namespace

std::optional<PrinterChoice> SETUPPRINTER(PrinterFunction& oPrinter, int nListKind, bool lSpreadsheet) {
  return run(oPrinter, Variant::Full, nListKind, lSpreadsheet, "");
}

std::optional<PrinterChoice> SETUPPPRV(PrinterFunction& oPrinter, int nListKind) {
  return run(oPrinter, Variant::FromPreview, nListKind, false, "");
}

std::optional<PrinterChoice> SETUPPPV2(PrinterFunction& oPrinter, int nListKind, const std::string& cPages) {
  return run(oPrinter, Variant::PageList, nListKind, false, cPages);
}

}  // namespace prn
