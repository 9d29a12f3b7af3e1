// The printer dialog "Impresoras": the printer, the destination and the copies chosen there.
#include "core/print/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "tests/core/print/print_frame.h"

namespace {

using printtest::press;

class SetupTest : public printtest::FrameTest {};

TEST_F(SetupTest, ChoiceSetsPrinterDestinationAndCopies) {
  struct Case {
    const char* name;
    std::string printer;  // "" = no selection
    int button;
    const char* copies;
    bool grey;
    bool chosen;
    std::string destination;
    int nCopies;
  };
  const Case cases[] = {
      {"OK prints with the copies", "Otra", IDOK, "3", true, true, "PRINTER", 3},
      {"F2: Preliminar previews one copy", "PDF", 200, "3", false, true, "META", 1},
      {"Cancelar chooses nothing", "Otra", IDCANCEL, "1", true, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XGRAYED = c.grey ? 0 : 1;
    prn::PrinterFunction p;
    std::string shown;
    std::optional<prn::PrinterChoice> choice;
    {
      printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
        printtest::choose_printer(dlg, c.printer);
        char text[256] = {};
        GetDlgItemTextA(dlg, 104, text, sizeof text);
        shown = text;
        SetDlgItemTextA(dlg, 510, c.copies);
        CheckDlgButton(dlg, 1001, c.grey ? BST_CHECKED : BST_UNCHECKED);
        press(dlg, c.button);
      });
      choice = prn::SETUPPRINTER(p, 1, false);
      EXPECT_TRUE(hand.acted);
    }
    EXPECT_EQ(shown.rfind(c.printer + " on ", 0), 0u) << shown;
    EXPECT_EQ(shown.find('\t'), std::string::npos);
    ASSERT_EQ(choice.has_value(), c.chosen);
    if (!c.chosen) {
      EXPECT_EQ(XGRAYED, c.grey ? 0 : 1);
      continue;
    }
    EXPECT_EQ(choice->destination, c.destination);
    EXPECT_EQ(p.T_Print, c.destination);
    EXPECT_EQ(prn::GETPINFO(p.b_cSelPrinter).device, c.printer);
    EXPECT_EQ(p.nCopies, c.nCopies);
    EXPECT_EQ(XGRAYED, c.grey ? 1 : 0);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SetupTest, EmptySelectionIsRefused) {
  prn::PrinterFunction p;
  int presses = 0;
  auto act = [&](HWND dlg) {
    SendMessageA(GetDlgItem(dlg, 103), LB_SETCURSEL, WPARAM(-1), 0);
    press(dlg, IDOK);
    press(dlg, 200);
    presses = IsWindow(dlg) ? 2 : 0;
    printtest::choose_printer(dlg, "PDF");
    press(dlg, IDOK);
  };
  std::optional<prn::PrinterChoice> choice;
  {
    printtest::DialogHand hand("Impresoras", act);
    choice = prn::SETUPPRINTER(p, 1, false);
  }
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Debe seleccionar una impresora válida",
                                              "Debe seleccionar una impresora válida"}));
  ASSERT_TRUE(choice);
  EXPECT_EQ(prn::GETPINFO(choice->printer).device, "PDF");
}

// "Configuración" opens the spooler's properties of the selected printer over the dialog.
TEST_F(SetupTest, ConfigurationOpensThePrintersProperties) {
  prn::PrinterFunction p;
  HWND setup = nullptr;
  std::optional<prn::PrinterChoice> choice;
  {
    printtest::DialogHand properties("Options", [&](HWND sheet) {
      EXPECT_EQ(GetWindow(sheet, GW_OWNER), setup);
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
      setup = dlg;
      printtest::choose_printer(dlg, "Otra");
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 102)));
      // Ends the dialog once the properties are closed (at once when none opened).
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    });
    choice = prn::SETUPPRINTER(p, 1, false);
    EXPECT_TRUE(properties.acted);
  }
  ASSERT_TRUE(choice);
  EXPECT_EQ(prn::GETPINFO(choice->printer).device, "Otra");
}

// The dialog is owned by the frame and gives it back as it found it: a report window that keeps
// the frame disabled while it is open finds it disabled still, after a choice or a cancel.
TEST_F(SetupTest, TheFrameKeepsTheEnabledStateTheDialogFound) {
  struct Case {
    const char* name;
    bool enabled;
    int button;
  };
  const Case cases[] = {
      {"disabled, Aceptar", false, IDOK},
      {"disabled, Cancelar", false, IDCANCEL},
      {"enabled, Aceptar", true, IDOK},
      {"enabled, Cancelar", true, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnableWindow(frame_.hwnd, c.enabled);
    prn::PrinterFunction p;
    std::optional<prn::PrinterChoice> choice;
    bool frame_enabled_meanwhile = true;
    {
      printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
        frame_enabled_meanwhile = IsWindowEnabled(frame_.hwnd) != FALSE;
        printtest::choose_printer(dlg, "PDF");
        press(dlg, c.button);
      });
      choice = prn::SETUPPRINTER(p, 1, false);
      EXPECT_TRUE(hand.acted);
    }
    EXPECT_EQ(choice.has_value(), c.button == IDOK);
    EXPECT_FALSE(frame_enabled_meanwhile);
    EXPECT_EQ(IsWindowEnabled(frame_.hwnd) != FALSE, c.enabled);
  }
  EnableWindow(frame_.hwnd, TRUE);
}

TEST_F(SetupTest, SpreadsheetButtonOnlyWhereAllowed) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    prn::PrinterFunction p;
    bool enabled = !allowed;
    {
      printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
        enabled = IsWindowEnabled(GetDlgItem(dlg, 210)) != FALSE;
        press(dlg, IDCANCEL);
      });
      prn::SETUPPRINTER(p, 1, allowed);
    }
    EXPECT_EQ(enabled, allowed);
  }
}

}  // namespace

namespace {

TEST_F(SetupTest, FunctionKeysActAsTheirButtonsInEveryControl) {
  struct Case {
    const char* name;
    int control;
    WPARAM key;
    bool spreadsheet_allowed;
    bool chosen;
    bool spreadsheet;
  };
  const Case cases[] = {
      {"F2 in the list", 103, VK_F2, false, true, false},
      {"F2 in the current printer", 104, VK_F2, false, true, false},
      {"F2 in the copies", 510, VK_F2, false, true, false},
      {"F2 in the grey boxes", 1001, VK_F2, false, true, false},
      {"F2 in Configuración", 102, VK_F2, false, true, false},
      {"F2 in Cancelar", IDCANCEL, VK_F2, false, true, false},
      {"F2 in OK", IDOK, VK_F2, false, true, false},
      {"F2 in F3: Excel", 210, VK_F2, true, true, false},
      {"F3 in the list", 103, VK_F3, true, true, true},
      {"F3 in the copies", 510, VK_F3, true, true, true},
      {"F3 in OK", IDOK, VK_F3, true, true, true},
      {"F3 where no spreadsheet is allowed", 103, VK_F3, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::PrinterFunction p;
    std::optional<prn::PrinterChoice> choice;
    {
      printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
        printtest::choose_printer(dlg, "PDF");
        // Through the dialog's own loop, as the keyboard delivers it to the control with the
        // focus; a key that chose has ended the dialog before the "Cancelar" queued after it.
        PostMessageA(GetDlgItem(dlg, c.control), WM_KEYDOWN, c.key, 0);
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDCANCEL)));
      });
      choice = prn::SETUPPRINTER(p, 1, c.spreadsheet_allowed);
      EXPECT_TRUE(hand.acted);
    }
    ASSERT_EQ(choice.has_value(), c.chosen);
    if (!c.chosen) continue;
    EXPECT_EQ(choice->destination, "META");
    EXPECT_EQ(choice->spreadsheet, c.spreadsheet);
    EXPECT_EQ(prn::GETPINFO(p.b_cSelPrinter).device, "PDF");
  }
  EXPECT_TRUE(boxes_.empty());
}

// The list box of paper sizes on the printer driver's own dialog, and the entry that names a
// size.
BOOL CALLBACK find_list_box(HWND w, LPARAM l) {
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "ListBox") != 0) return TRUE;
  *reinterpret_cast<HWND*>(l) = w;
  return FALSE;
}

HWND paper_list(HWND sheet) {
  HWND found = nullptr;
  EnumChildWindows(sheet, &find_list_box, reinterpret_cast<LPARAM>(&found));
  return found;
}

int entry_holding(HWND list, const std::string& text) {
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char item[256] = {};
    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof item))
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item));
    if (std::string(item).find(text) != std::string::npos) return i;
  }
  return -1;
}

// The page height of a run of the printer object, in device pixels per inch of its width.
double page_aspect(prn::PrinterFunction& p) {
  if (!p.START_DOC("Prueba", false)) return 0;
  const double aspect = double(p.Height) / double(std::max(1, p.Width));
  p.RESETPRINT(true);
  return aspect;
}

// What the user sets in the driver's dialog ("Configuración") is kept for the run: the paper
// chosen there is the paper of the run's pages.
TEST_F(SetupTest, ConfigurationKeepsTheDriversSettingsForTheRun) {
  prn::PrinterFunction plain;
  plain.b_cSelPrinter = prn::find_printer("PDF") + "\t";
  plain.T_Print = "META";
  const double plain_aspect = page_aspect(plain);
  ASSERT_GT(plain_aspect, 0);

  prn::PrinterFunction p;
  bool legal_chosen = false;
  std::optional<prn::PrinterChoice> choice;
  {
    printtest::DialogHand properties("Options", [&](HWND sheet) {
      HWND list = paper_list(sheet);
      const int legal = list ? entry_holding(list, "Legal") : -1;
      if (legal >= 0) {
        SendMessageA(list, LB_SETCURSEL, WPARAM(legal), 0);
        SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        legal_chosen = true;
      }
      PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    });
    printtest::DialogHand hand("Impresoras", [&](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 102)));
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(200, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 200)));
    });
    choice = prn::SETUPPRINTER(p, 1, false);
    ASSERT_TRUE(properties.acted);
  }
  ASSERT_TRUE(legal_chosen) << "the driver's dialog lists a Legal paper";
  ASSERT_TRUE(choice);
  ASSERT_TRUE(p.driver_settings);
  EXPECT_EQ(p.driver_settings->device, "PDF");
  // Legal paper is 14 inches long against 11 or 11.7: the page of the run is that much longer.
  EXPECT_GT(page_aspect(p), plain_aspect * 1.1) << "plain " << plain_aspect;
}

}  // namespace
