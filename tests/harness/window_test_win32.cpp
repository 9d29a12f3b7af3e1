// The test set-up itself: a real window on the display and a page on the "PDF" printer.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows.h"

#include <winspool.h>
#include "tests/support/win_test.h"

namespace {

TEST(WindowHarnessTest, WindowShowsItsText) {
  HWND edit = CreateWindowExA(0, "EDIT", "Creación de Cheques", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              10, 10, 300, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(testsupport::pump_until([&] { return IsWindowVisible(edit) != FALSE; }));

  // Differs from the text given at creation, so the comparison below can't pass on the initial
  // text alone.
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Cheque Nº 000123"));
  char text[64] = {};
  SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), "Cheque Nº 000123");
  DestroyWindow(edit);
}

TEST(WindowHarnessTest, PageReachesThePdfPrinter) {
  ASSERT_FALSE(testsupport::printed_dir().empty()) << "BANCOS_PRINTED_DIR is not set";
  char name[256] = {};
  // In and out: the buffer's capacity in characters going in, the length with its terminating null
  // coming back.
  DWORD size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(std::string(name), "PDF");

  // Taken before the job starts, so that the wait below can tell this test's PDF from those
  // already there.
  const auto before = testsupport::printed_files();
  HDC dc = CreateDCA("WINSPOOL", name, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Prueba de impresión";
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  const char line[] = "Pagar a la orden de: Proveedor de Prueba";
  // The count leaves out the terminating null: the array has 41 bytes, 40 of them text. The
  // position is in device units, the default mapping of a new DC.
  TextOutA(dc, 300, 300, line, static_cast<int>(sizeof line - 1));
  EndPage(dc);
  // Ends the print job, so it has to come before the wait for the PDF.
  EndDoc(dc);
  DeleteDC(dc);

  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF appeared in " << testsupport::printed_dir();
  EXPECT_NE(testsupport::pdf_text(pdf).find("Pagar a la orden de: Proveedor de Prueba"),
            std::string::npos);
}

}  // namespace
