#include "core/winbridge/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "core/winbridge/callbacks.h"
#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/win_test.h"

#include <commdlg.h>
#include <winspool.h>

namespace {

using wbtest::handle_of;
using xb::Value;

// The spooler's default printer ("PDF" in the test set-up), "" when there is none.
std::string spooler_default() {
  char name[256] = {};
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? std::string(name) : std::string();
}

TEST(PrinterTest, DefaultPrinterName) { EXPECT_EQ(wb::GDPNAME(), spooler_default()); }

// A printer combo box (control id 77) holding a line left over, on a window that records the
// notification (35272) it gets.
class PrinterCombo {
 public:
  PrinterCombo() : parent_(wbtest::make_window()) {
    combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, parent_,
                             reinterpret_cast<HMENU>(std::uintptr_t(77)), nullptr, nullptr);
    wb::SUBCLASSWINDOW(handle_of(parent_), wbtest::block([this](wb::Handle, std::uint32_t, std::uint32_t w, std::int32_t l) -> Value {
                         notified_id = w;
                         notified_l = l;
                         return 0;
                       }),
                       Value::new_array({35272}));
    SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("left over"));
  }
  PrinterCombo(const PrinterCombo&) = delete;
  PrinterCombo& operator=(const PrinterCombo&) = delete;
  ~PrinterCombo() { DestroyWindow(parent_); }
  HWND combo() const { return combo_; }

  std::uint32_t notified_id = 0;
  std::int32_t notified_l = 0;

 private:
  HWND parent_;
  HWND combo_;
};

TEST(PrinterTest, ComboBoxListsThePrintersAndNotifiesTheParent) {
  PrinterCombo box;
  HWND combo = box.combo();
  ASSERT_NE(combo, nullptr);
  const bool found = wb::REFRESHPRINTERCOMBOBOX(handle_of(combo));
  EXPECT_EQ(box.notified_id, 77u);
  EXPECT_EQ(box.notified_l, 1);
  const std::string wanted = spooler_default();
  if (wanted.empty()) {
    EXPECT_FALSE(found);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  } else {
    EXPECT_TRUE(found);
    bool listed = false;
    const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char line[512] = {};
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
      const std::string text = line;
      EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 2) << text;
      listed = listed || text.rfind(wanted + ";", 0) == 0;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  }
}

TEST(PrinterTest, ContextWithOrientationAndCopies) {
  const std::string name = spooler_default();
  if (name.empty()) GTEST_SKIP() << "no default printer in the spooler";
  const wb::Handle portrait = wb::PSETPRINTER(0, "WINSPOOL", name, Value(), 1, 0, Value(), 1);
  const wb::Handle landscape = wb::PSETPRINTER(0, "WINSPOOL", name, Value(), 2, 0, Value(), 3);
  ASSERT_NE(portrait, 0u);
  ASSERT_NE(landscape, 0u);
  HDC p = reinterpret_cast<HDC>(std::uintptr_t(portrait)), l = reinterpret_cast<HDC>(std::uintptr_t(landscape));
  EXPECT_LT(GetDeviceCaps(p, HORZRES), GetDeviceCaps(p, VERTRES));
  // Landscape holds whether or not the printer has paper bins.
  EXPECT_GT(GetDeviceCaps(l, HORZRES), GetDeviceCaps(l, VERTRES));
  DeleteDC(p);
  DeleteDC(l);
}

// The copies CUPS logged for the finished job named `job` (its page-log line ends "total N"),
// -1 when no such line came within the bound.
int copies_logged(const std::string& job) {
  const char* log = std::getenv("BANCOS_CUPS_PAGE_LOG");
  if (!log) return -1;
  int copies = -1;
  testsupport::pump_until(
      [&] {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
          const auto at = line.find(" total ");
          if (line.find(" " + job + " ") == std::string::npos || at == std::string::npos) continue;
          copies = std::atoi(line.c_str() + at + 7);
          return true;
        }
        return false;
      },
      std::chrono::seconds(60));
  return copies;
}

// The copies asked for reach the print job that CUPS runs.
TEST(PrinterTest, CopiesReachThePrintJob) {
  ASSERT_NE(std::getenv("BANCOS_CUPS_PAGE_LOG"), nullptr) << "BANCOS_CUPS_PAGE_LOG is not set";
  for (const int copies : {1, 3}) {
    SCOPED_TRACE(copies);
    const wb::Handle context = wb::PSETPRINTER(0, "WINSPOOL", "PDF", Value(), 1, 0, Value(), copies);
    ASSERT_NE(context, 0u);
    HDC dc = reinterpret_cast<HDC>(std::uintptr_t(context));
    // Wine gives process ids again, and the page log keeps every earlier run: the name is new
    // each time, so only this job's line can answer.
    const std::string job = "copias-" + std::to_string(std::random_device{}()) + "-" +
                            std::to_string(copies);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = job.c_str();
    ASSERT_GT(StartDocA(dc, &doc), 0);
    StartPage(dc);
    TextOutA(dc, 100, 100, "Copia", 5);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    EXPECT_EQ(copies_logged(job), copies);
  }
}

int error_boxes = 0;
std::string error_text;
void CALLBACK close_error_box(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = wbtest::own_window_titled("Fehler");
  if (!box) return;
  char text[256] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  error_text = text;
  ++error_boxes;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST(PrinterTest, UnknownPrinterShowsTheMessageOnceAndGivesZero) {
  error_boxes = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, &close_error_box);
  EXPECT_EQ(wb::PSETPRINTER(0, "NOEXISTE", "Impresora que no existe", Value(), 2, 0, Value(), 1), 0u);
  KillTimer(nullptr, timer);
  EXPECT_EQ(error_boxes, 1);
  EXPECT_EQ(error_text, "NOEXISTE Druckertreiber kann\nnicht geladen werden!");
}

int dialog_answer = IDCANCEL;
void CALLBACK answer_print_dialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = wbtest::own_dialog();
  if (!dlg) return;
  KillTimer(nullptr, id);
  PostMessageA(dlg, WM_COMMAND, WPARAM(dialog_answer), 0);
}

TEST(PrinterTest, PrintDialogCancelledAndConfirmed) {
  Value print_dlg = Value::new_array({0, 0, 0, 0, 0, int(PD_RETURNDC), 1, 1, 1, 9, 1, 0, 0});
  Value dev_mode = Value::new_array(18);
  Value dev_names = Value::new_array({"NODEVICENAME", "", ""});
  Value error = -1;
  dialog_answer = IDCANCEL;
  SetTimer(nullptr, 0, 50, &answer_print_dialog);
  EXPECT_EQ(wb::PRNDLG(print_dlg, dev_mode, dev_names, error), 0u);
  EXPECT_EQ(error.number(), 0);

  const std::string name = spooler_default();
  if (name.empty()) return;
  dialog_answer = IDOK;
  SetTimer(nullptr, 0, 50, &answer_print_dialog);
  const wb::Handle dc = wb::PRNDLG(print_dlg, dev_mode, dev_names, error);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(print_dlg[5].number(), dc);
  EXPECT_EQ(dev_names[2].text(), name);
  EXPECT_EQ(dev_mode[1].text(), name.substr(0, 31));
  EXPECT_GE(dev_mode[4].number(), 156);
  DeleteDC(reinterpret_cast<HDC>(std::uintptr_t(dc)));

  // Settings from the list: the block is at least a whole settings structure even when the
  // list claims less.
  dev_mode[4] = 10;
  dev_mode[5] = 0;
  dialog_answer = IDOK;
  SetTimer(nullptr, 0, 50, &answer_print_dialog);
  const wb::Handle again = wb::PRNDLG(print_dlg, dev_mode, dev_names, error);
  EXPECT_NE(again, 0u);
  DeleteDC(reinterpret_cast<HDC>(std::uintptr_t(again)));
}

// The size of a printer's whole settings block (the structure and its driver's data).
LONG settings_size(const std::string& printer_name) {
  std::string name = printer_name;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(name.data(), &printer, nullptr)) return -1;
  const LONG size = DocumentPropertiesA(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ClosePrinter(printer);
  return size;
}

// The settings the list holds reach the dialog whatever sizes the list claims, and the sizes
// that come back are the printer's own: the structure, then its driver's data.
TEST(PrinterTest, PrintDialogSettingsBlockSizes) {
  ASSERT_EQ(spooler_default(), "PDF");
  const LONG whole = settings_size("PDF");
  ASSERT_GT(whole, LONG(sizeof(DEVMODEA)));
  struct Case {
    const char* name;
    int size, extra;
  };
  const Case cases[] = {
      {"the printer's own sizes", int(sizeof(DEVMODEA)), int(whole) - int(sizeof(DEVMODEA))},
      {"less than the structure", 10, 0},
      {"nothing", 0, 0},
      {"more than the printer has", 4000, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value print_dlg = Value::new_array({0, 0, 0, 0, 0, int(PD_RETURNDC), 1, 1, 1, 9, 1, 0, 0});
    Value dev_mode = Value::new_array(18);
    dev_mode[1] = "PDF";
    dev_mode[4] = c.size;
    dev_mode[5] = c.extra;
    dev_mode[6] = int(DM_ORIENTATION);
    for (std::size_t i = 7; i <= 18; ++i) dev_mode[i] = 0;
    dev_mode[7] = int(DMORIENT_LANDSCAPE);
    Value dev_names = Value::new_array({"winspool", "PDF", ""});
    Value error = -1;
    dialog_answer = IDOK;
    SetTimer(nullptr, 0, 50, &answer_print_dialog);
    const wb::Handle dc = wb::PRNDLG(print_dlg, dev_mode, dev_names, error);
    ASSERT_NE(dc, 0u);
    HDC context = reinterpret_cast<HDC>(std::uintptr_t(dc));
    EXPECT_EQ(dev_mode[7].number(), DMORIENT_LANDSCAPE);
    EXPECT_GT(GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, VERTRES));
    EXPECT_EQ(dev_mode[4].number(), double(sizeof(DEVMODEA)));
    EXPECT_EQ(dev_mode[4].number() + dev_mode[5].number(), double(whole));
    DeleteDC(context);
  }
}

// The printer the open print dialog shows, read before it is confirmed.
std::string printer_shown;
void CALLBACK read_printer_and_confirm(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = wbtest::own_dialog();
  if (!dlg) return;
  KillTimer(nullptr, id);
  char name[256] = {};
  GetDlgItemTextA(dlg, 0x473, name, sizeof name);  // the dialog's printer list (cmb4)
  printer_shown = name;
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// The dialog opens on the printer that the lists name (the one chosen before), not always on
// the default. The test set-up offers a second printer, "Otra", beside the default "PDF".
TEST(PrinterTest, PrintDialogReopensOnThePrinterChosenBefore) {
  ASSERT_EQ(spooler_default(), "PDF");
  struct Case {
    const char* name;
    std::string device;  // element 2 of the device names; "" for "NODEVICENAME"
    std::string shown;
  };
  const Case cases[] = {
      {"the second printer", "Otra", "Otra"},
      {"the default printer", "PDF", "PDF"},
      {"no printer named", "", "PDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value print_dlg = Value::new_array({0, 0, 0, 0, 0, int(PD_RETURNDC), 1, 1, 1, 9, 1, 0, 0});
    Value dev_mode = Value::new_array(18);
    dev_mode[1] = c.device;
    Value dev_names = c.device.empty() ? Value::new_array({"NODEVICENAME", "", ""})
                                       : Value::new_array({"winspool", c.device, ""});
    Value error = -1;
    printer_shown = "(no dialog)";
    SetTimer(nullptr, 0, 50, &read_printer_and_confirm);
    const wb::Handle dc = wb::PRNDLG(print_dlg, dev_mode, dev_names, error);
    EXPECT_EQ(printer_shown, c.shown);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(dev_names[2].text(), c.shown);
    DeleteDC(reinterpret_cast<HDC>(std::uintptr_t(dc)));
  }
}

}  // namespace

// The no-printer paths run in a prefix of their own whose CUPS has no queue (BANCOS_NO_PRINTER,
// set by the "winbridge_no_printer" test entry); elsewhere they are skipped.
class PrinterWithNoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BANCOS_NO_PRINTER")) GTEST_SKIP() << "runs in the printer-less prefix";
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    ASSERT_EQ(needed, 0u) << "the spooler lists printers";
    ASSERT_EQ(spooler_default(), "");
  }
};

TEST_F(PrinterWithNoneTest, ComboBoxStaysEmptyAndTheParentIsNotified) {
  PrinterCombo box;
  ASSERT_NE(box.combo(), nullptr);
  EXPECT_FALSE(wb::REFRESHPRINTERCOMBOBOX(handle_of(box.combo())));
  EXPECT_EQ(SendMessageA(box.combo(), CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(box.notified_id, 77u);
  EXPECT_EQ(box.notified_l, 1);
}

// Wine tells the user that there is no printer before the dialog fails; this closes that box,
// the one dialog of ours that is shown and enabled (the print dialog waits behind it, disabled).
BOOL CALLBACK close_enabled_dialog(HWND w, LPARAM) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  if (std::string(name) != "#32770" || !IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
  PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  return FALSE;
}
void CALLBACK close_no_printer_box(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &close_enabled_dialog, 0);
}

// The dialog fails: 0 comes back and nError holds the dialog's extended error.
TEST_F(PrinterWithNoneTest, PrintDialogFailsWithTheDialogsError) {
  Value print_dlg = Value::new_array({0, 0, 0, 0, 0, int(PD_RETURNDC), 1, 1, 1, 9, 1, 0, 0});
  Value dev_mode = Value::new_array(18);
  Value dev_names = Value::new_array({"NODEVICENAME", "", ""});
  Value error = -1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &close_no_printer_box);
  EXPECT_EQ(wb::PRNDLG(print_dlg, dev_mode, dev_names, error), 0u);
  KillTimer(nullptr, timer);
  EXPECT_EQ(error.number(), CommDlgExtendedError());
  EXPECT_EQ(print_dlg[5].number(), 0);
}
