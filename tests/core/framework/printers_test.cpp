/*
 * Checks the default printer, the filling of a combo box with printers, and the choice of a
 * printer by part of its name. GETPRINTERDC blocks in the system print dialog, so each case first
 * sets a timer that finds the dialog, notes the printer it offers in printer_offered and confirms
 * it.
 */
#include "core/framework/printers.h"

#include <gtest/gtest.h>

#include <commdlg.h>

#include "tests/core/framework/test_frame.h"

namespace {

// Confirms the print dialog once it shows, after reading the printer it offers.
std::string printer_offered;
BOOL CALLBACK find_dialog(HWND w, LPARAM found) {
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  // #32770 is the window class of system dialogs. Hidden ones are passed over, as the dialog may
  // exist before it is ready.
  if (std::string(cls) == "#32770" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}
void CALLBACK confirm_print_dialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &find_dialog, reinterpret_cast<LPARAM>(&dlg));
  // With no dialog yet, the timer stays on and tries again.
  if (!dlg) return;
  KillTimer(nullptr, id);
  char name[256] = {};
  GetDlgItemTextA(dlg, 0x473, name, sizeof name);  // the dialog's printer list
  printer_offered = name;
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// The test set-up's printers: "PDF", the default, and "Otra".
TEST(PrintersTest, DefaultPrinterAndTheList) {
  EXPECT_EQ(fw::GETDEFAULTPRINTERNAME(), "PDF");
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 10, 100, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(fw::ALLPRINTERS(combo));
  EXPECT_GE(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  DestroyWindow(combo);
}

TEST(PrintersTest, PrinterDcByPartOfItsName) {
  fwtest::TestFrame frame("QZTESTPRNFRAME", "Impresoras");
  ASSERT_TRUE(frame.ok);
  struct Case {
    const char* name;
    xb::Value names;
    std::string offered;
  };
  const Case cases[] = {
      {"part of the second printer's name", xb::Value::new_array({xb::Value(), "tra"}), "Otra"},
      {"a name no printer has: the default", xb::Value::new_array({xb::Value(), "Nadie"}), "PDF"},
      {"no names: the default", xb::Value(), "PDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xb::Value dlg, mode, names = c.names;
    // Shows in the failure message that the dialog never came, instead of the previous case's
    // printer.
    printer_offered = "(no dialog)";
    fwtest::drop_pending_quit();
    SetTimer(nullptr, 0, 50, &confirm_print_dialog);
    HDC dc = fw::GETPRINTERDC(dlg, mode, names);
    EXPECT_EQ(printer_offered, c.offered);
    ASSERT_NE(dc, nullptr);
    // Even names that started as NIL must now be an array, with the printer at position 1.
    EXPECT_EQ((*names.array())[1].text(), c.offered) << "the lists hold the dialog's values";
    EXPECT_TRUE(std::uint32_t((*dlg.array())[5].number()) & PD_RETURNDC) << "the default flags";
    // PD_RETURNDC hands the device context to the caller, who has to delete it.
    DeleteDC(dc);
  }
}

}  // namespace
