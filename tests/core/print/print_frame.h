// A frame for the printing windows, the boxes they show, and a hand on the modal printer
// dialogs while they are open.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/print/preview.h"
#include "core/print/printer.h"
#include "core/print/xls_generator.h"
#include "core/framework/inifiles.h"
#include "core/ui/app.h"
#include "core/ui/menus.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "tests/support/picture_file.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace printtest {

// Runs `act` on the first shown, enabled dialog titled `title` once it appears, from a timer
// that ticks while a modal loop runs. Several hands may wait at once, each for its dialog.
class DialogHand {
 public:
  DialogHand(std::string title, std::function<void(HWND)> act) : title_(std::move(title)), act_(std::move(act)) {
    hands().push_back(this);
    timer_ = SetTimer(nullptr, 0, 50, &DialogHand::tick);
  }
  ~DialogHand() {
    KillTimer(nullptr, timer_);
    std::erase(hands(), this);
  }
  DialogHand(const DialogHand&) = delete;
  DialogHand& operator=(const DialogHand&) = delete;
  bool acted = false;
  HWND dialog = nullptr;  // the dialog acted on

 private:
  static std::vector<DialogHand*>& hands() {
    static std::vector<DialogHand*> list;
    return list;
  }
  static BOOL CALLBACK find(HWND w, LPARAM l) {
    auto* self = reinterpret_cast<DialogHand*>(l);
    char cls[16] = {}, text[128] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    if (std::string(cls) != "#32770" || self->title_ != text || !IsWindowVisible(w) || !IsWindowEnabled(w)) {
      return TRUE;
    }
    self->dialog = w;
    return FALSE;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    for (DialogHand* self : hands()) {
      if (self->timer_ != id || self->acted || self->busy_) continue;
      EnumThreadWindows(GetCurrentThreadId(), &DialogHand::find, reinterpret_cast<LPARAM>(self));
      if (!self->dialog) return;
      self->busy_ = true;
      self->acted = true;
      self->act_(self->dialog);
      self->busy_ = false;
      return;
    }
  }
  std::string title_;
  std::function<void(HWND)> act_;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
};

// Selects the list entry of the printer named `name` in the printer dialog, as a click does.
inline void choose_printer(HWND dlg, const std::string& name) {
  HWND list = GetDlgItem(dlg, 103);
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    if (std::string(text).rfind(name + " on ", 0) == 0) {
      SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(103, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
  }
}

inline void press(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// pdftotext writes UTF-8.
inline const std::string kPagina = "P\xC3\xA1gina";

// The pages of pdftotext's text, blank ones left out.
inline std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> pages;
  std::stringstream in(text);
  std::string page;
  while (std::getline(in, page, '\f')) {
    if (page.find_first_not_of(" \r\n") != std::string::npos) pages.push_back(page);
  }
  return pages;
}

// A session of the module "CHK" whose program folder is a temporary one, on the run's printers.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The no-printer paths run in the printer-less prefix ("print_no_printer"), the rest in the
    // run's own; each is skipped in the other.
    const bool none = std::getenv("BANCOS_NO_PRINTER") != nullptr;
    if (none && !without_printers()) GTEST_SKIP() << "needs the run's printers";
    if (!none && without_printers()) GTEST_SKIP() << "runs in the printer-less prefix";
    data::reset_session_globals();
    PATH = dir_.str();
    EXT_MODULO = "CHK";
  }
  void TearDown() override { data::reset_session_globals(); }
  virtual bool without_printers() const { return false; }

  testsupport::TempDir dir_;
};

class FrameTest : public SessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SessionTest::SetUp());
    if (IsSkipped()) return;
    // The frame of the test before posted its quit message: a modal loop would end on it.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ui::reset_ui_state();
    ui::reset_menus();
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
    ui::MDIFrameOptions o;
    o.class_name = "PRINTTESTFRAME";
    o.caption = "Marco de impresión";
    ASSERT_TRUE(frame_.Init(o));
    ShowWindow(frame_.hwnd, SW_SHOW);
    // In the screen's lower right part, where other test programs do not move the mouse.
    SetWindowPos(frame_.hwnd, nullptr, 560, 400, 720, 620, SWP_NOZORDER);
    XAPPHANDLE = frame_.hwnd;
  }
  void TearDown() override {
    XAPPHANDLE = nullptr;
    ui::reset_menus();
    if (!saved_ini_.empty()) fw::DLGSETCENTINIFILENAME(saved_ini_);
    SessionTest::TearDown();
  }

  std::string saved_ini_;
  std::vector<std::string> boxes_;
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string&, UINT) {
    boxes_.push_back(text);
    return IDOK;
  }};
  ui::MDIFrame frame_;
};

// What a report prints on the default printer ("PDF"), as text; "" after a failure of the test
// when nothing came.
inline std::string printed_text(const std::function<bool(prn::PrinterFunction&)>& print) {
  const auto before = testsupport::printed_files();
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    EXPECT_TRUE(print(p));
  }
  const auto pdf = testsupport::wait_for_printed(before);
  EXPECT_FALSE(pdf.empty()) << "nothing printed";
  return pdf.empty() ? "" : testsupport::pdf_text(pdf);
}

// What a report writes in spreadsheet mode (as the printer dialog's "F3: Excel" sets it), by
// the path of the workbook it opened; "" after a failure of the test when none came.
inline std::string exported_workbook(const std::function<bool(prn::PrinterFunction&)>& print) {
  std::string opened;
  const prn::ScopedWorkbookOpener opener([&](const std::string& path) {
    opened = path;
    return true;
  });
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    p.T_Print = "META";
    p.To_Excel = true;
    p.Print_Show = false;
    EXPECT_TRUE(print(p));
  }
  EXPECT_FALSE(opened.empty()) << "no workbook written";
  return opened;
}

// A workbook as the report tests compare it with the printed page: its bold texts (the
// bracketed headings), its numbers in cell order, and every cell as a line for a failure's
// message.
struct WorkbookFigures {
  std::string error;  // xlrd's, empty when it read the file
  std::vector<std::string> headings;
  std::vector<double> numbers;
  std::string cells;
};
inline WorkbookFigures workbook_figures(const std::string& path) {
  WorkbookFigures out;
  const testsupport::ReadWorkbook book = testsupport::read_with_xlrd(path);
  out.error = book.error;
  for (const auto& [at, cell] : book.cells) {
    const auto& [sheet, row, column] = at;
    out.cells += std::to_string(sheet) + ":" + std::to_string(row) + ":" + std::to_string(column) + " " + cell.kind +
                 (cell.bold ? " bold " : " ") + cell.value + "\n";
    if (cell.kind == "text" && cell.bold) out.headings.push_back(xb::alltrim(cell.value));
    if (cell.kind == "number") out.numbers.push_back(std::stod(cell.value));
  }
  return out;
}
// Every number of the workbook stands on the printed page as the reports print money.
inline void expect_numbers_printed(const WorkbookFigures& book, const std::string& page) {
  for (const double n : book.numbers) {
    const std::string shown = xb::alltrim(xb::transform(xb::Value(n), "999,999,999.99"));
    EXPECT_NE(page.find(shown), std::string::npos) << shown << " is not on the page\n" << page;
  }
}

// A report run into the preview and a picture of the preview window on its first page, written
// to pictures/<name>.bmp under the current folder and named in the log, to be looked at. False
// when no preview opened or the picture was not written.
inline bool picture_of_preview(const std::function<bool(prn::PrinterFunction&)>& print, const std::string& name) {
  // The preview window's opener in force for this run only.
  const prn::PreviewOpener before = prn::install_preview();
  const prn::ScopedPreviewOpener preview(prn::set_preview_opener(before));
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    p.T_Print = "META";
    p.Print_Show = false;
    if (!print(p)) return false;
  }
  const std::vector<prn::DISPMETA*> open = prn::open_previews();
  if (open.empty()) return false;
  const HWND shown = open.back()->hwnd;
  // The frame it opens over moved to the screen's top left for the picture, and back after.
  const HWND frame = GetAncestor(shown, GA_ROOT);
  RECT was{};
  GetWindowRect(frame, &was);
  if (frame != shown) SetWindowPos(frame, HWND_TOP, 0, 0, 1100, 880, SWP_SHOWWINDOW);
  SetWindowPos(shown, HWND_TOP, 0, 0, 1040, 800, SWP_SHOWWINDOW);
  RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(300));
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".bmp");
  const bool written = testsupport::write_window_picture(shown, file);
  if (written) std::cout << "picture: " << file.string() << "\n";
  DestroyWindow(shown);
  if (frame != shown) SetWindowPos(frame, nullptr, was.left, was.top, was.right - was.left, was.bottom - was.top, SWP_NOZORDER);
  return written;
}

// The parts stand in the text in this order.
inline void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& e : parts) {
    SCOPED_TRACE(e);
    const std::size_t found = text.find(e, at);
    ASSERT_NE(found, std::string::npos) << text;
    at = found + e.size();
  }
}

// How often the part stands in the text.
inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace printtest
