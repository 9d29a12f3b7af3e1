/*
 * Tests which printer is picked for a company's code and the window that maintains those codes. A
 * code and its description live in the table PREDET_P, while its printer settings are keys in the
 * INI section of the same name, built from company, code and a suffix. The window tests open the
 * list, run its edit dialog through edit, and then compare the table, the INI file and the
 * recorded messages. Both stores are checked because they are written separately: one can succeed
 * or remain without the other.
 */
#include "app/shell/printers_per_company.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/admin_fixture.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(PrintersPerCompanyTest, ChosenPrinter) {
  const std::vector<std::string> printers = {"Laser Contabilidad", "PDF", "Laser Cocina", "Matricial Cocina"};
  struct Case {
    const char* name;
    std::string stored;
    bool by_pattern;
    shell::PrinterPatterns patterns;
    std::optional<std::size_t> chosen;
  };
  // Without the pattern search only the exact stored name counts. With it the stored name is
  // ignored and the last printer that holds every pattern wins: "Laser" is in entries 0 and 2, so
  // 2 is chosen. Adding "o" and "Conta" leaves only entry 0. An empty second or third pattern
  // restricts nothing, but an empty first one finds no printer.
  const Case cases[] = {
      {"the stored name", "PDF", false, {}, 1},
      {"a name only like a listed one", "PD", false, {}, std::nullopt},
      {"the last printer holding the pattern", "PDF", true, {"Laser", "", ""}, 2},
      {"every pattern must be there", "", true, {"Cocina", "Mat", ""}, 3},
      {"the third pattern too", "", true, {"Laser", "o", "Conta"}, 0},
      {"an empty first pattern finds none", "PDF", true, {"", "Cocina", ""}, std::nullopt},
      {"nothing holds it", "", true, {"Tinta", "", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::chosen_printer(printers, c.stored, c.by_pattern, c.patterns), c.chosen);
  }
}

class PrintersPerCompanyWindowTest : public shelltest::AdminTest {
 public:
  PrintersPerCompanyWindowTest() : AdminTest({"NEGOCIOS", "PREDET_P", "EDIT_PRI"}) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AdminTest::SetUp());
    // The settings file lies in the test company's folder and is not there at first, so its mere
    // existence shows that something was written.
    ini_ = company_->str() + "KORVANEL.INI";
  }
  // The edit dialog while it is open.
  static HWND edit_dialog() {
    HWND h = FindWindowA("#32770", "Edición de Impresora Predeterminada");
    // The title alone could belong to another process, and the dialog may exist before it is
    // shown. Only a visible one of this thread is handed out, otherwise null.
    return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId() && IsWindowVisible(h) ? h : nullptr;
  }
  // Runs the edit dialog of the list: `fill` sets its controls, then "Aceptar"; a dialog that
  // stays is cancelled on the next tick. Whether it was saved.
  bool edit(shell::PREDET_P& list, bool adding, const std::function<void(HWND)>& fill) {
    // Set once "Aceptar" has been sent. If the dialog closed, edit_dialog finds nothing more and
    // the saved result is returned. If it refused the input, the next tick finds it still open and
    // cancels it, so the call cannot hang.
    bool accepted = false;
    shelltest::ModalScript script([&] {
      HWND dlg = edit_dialog();
      if (!dlg) return false;
      if (accepted) {  // still open after "Aceptar"
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      if (fill) fill(dlg);
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      accepted = true;
      return false;
    });
    return list.EDIT_PREDET_P(adding);
  }
  // The keys of section PREDET_P in the order the file holds them, with their values.
  std::vector<std::pair<std::string, std::string>> ini_keys() const {
    // The file is read directly because the order of the keys matters, which single lookups by
    // name would not show. Binary mode leaves the carriage returns in, hence the trimming below.
    std::ifstream in(fs::path(ini_), std::ios::binary);
    std::vector<std::pair<std::string, std::string>> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        // Each heading switches the flag, so keys of other sections are left out.
        inside = line == "[PREDET_P]";
        continue;
      }
      const auto eq = line.find('=');
      if (inside && eq != std::string::npos) keys.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return keys;
  }
  static std::size_t codes_of_company() {
    data::ScopedTable t(USE(nullptr, "PREDET_P", "PREDET_P"));
    std::size_t n = 0;
    // The company field is padded, so it is trimmed before the comparison; each match adds 1.
    for (t->GoTop(); !t->Eof(); t->Skip()) n += xb::rtrim(data::field_text(t, "NEGOCIO")) == "DEMO";
    return n;
  }
  static void select_in(HWND dlg, int id, const char* name) {
    // Starting at -1 searches the whole list, and the first entry that begins with the name is
    // selected.
    SendDlgItemMessageA(dlg, id, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
  }
  static std::string selected_in(HWND dlg, int id) {
    // Stays an empty string when nothing is selected.
    char text[128] = {};
    const LRESULT i = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    if (i != CB_ERR) SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    return text;
  }

  std::string ini_;
};

TEST_F(PrintersPerCompanyWindowTest, ListsTheCompanysCodes) {
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(xb::rtrim(text_of(w->hwnd, -100)), "Hotel Demostración S.A.");
  // The list opens on the company's first code, the record that the later tests modify or delete.
  EXPECT_EQ(w->grid().current_record(), 1u);
  click(w->hwnd, shell::PREDET_P::kOk);
  EXPECT_FALSE(IsWindow(w->hwnd));
}

TEST_F(PrintersPerCompanyWindowTest, AddingWritesTheRowAndTheKeysInTheirOrder) {
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  std::vector<std::string> printers;
  ASSERT_TRUE(edit(*w, true, [&](HWND dlg) {
    for (LRESULT i = 0, n = SendDlgItemMessageA(dlg, shell::kEditPrinter, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char name[128] = {};
      SendDlgItemMessageA(dlg, shell::kEditPrinter, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
      printers.push_back(name);
    }
    // The odd case and the blanks are deliberate: the code must be stored as "CH", and the
    // description, the pattern and the hour must lose their outer blanks.
    SetDlgItemTextA(dlg, shell::kEditCode, "ch");
    SetDlgItemTextA(dlg, shell::kEditDescription, " Cheques ");
    select_in(dlg, shell::kEditPrinter, "PDF");
    CheckDlgButton(dlg, shell::kEditNt, BST_CHECKED);
    SetDlgItemTextA(dlg, shell::kEditPattern1, " PD ");
    // The offsets address the second schedule. Printers and switches are numbered one by one, so
    // it is +1, while the from and to fields alternate, which makes its start +2.
    select_in(dlg, shell::kEditSchedulePrinter1 + 1, "Otra");
    SetDlgItemTextA(dlg, shell::kEditFrom1 + 2, " 18:00 ");
    CheckDlgButton(dlg, shell::kEditScheduleOn1 + 1, BST_CHECKED);
  }));
  // The printers by their exact names.
  EXPECT_NE(std::find(printers.begin(), printers.end(), "PDF"), printers.end()) << ::testing::PrintToString(printers);
  EXPECT_NE(std::find(printers.begin(), printers.end(), "Otra"), printers.end()) << ::testing::PrintToString(printers);
  EXPECT_TRUE(shown.empty()) << shown_texts().front();
  EXPECT_EQ(codes_of_company(), 2u);
  {
    data::ScopedTable t(USE(nullptr, "PREDET_P", "PREDET_P"));
    // The index key is the company key followed by the code, so this also proves that the code was
    // stored in capitals.
    ASSERT_TRUE(t->Seek(xb::Value(data::company_key("DEMO") + "CH")));
    EXPECT_EQ(xb::rtrim(data::field_text(t, "DESCRIP")), "Cheques");
  }
  using Keys = std::vector<std::pair<std::string, std::string>>;
  // Each key is the company, the code and a suffix: DEMO, CH and HP2 give "DEMOCHHP2". Empty
  // patterns and hours are still written, but a schedule printer is written only if one was
  // chosen, so HP1 and HP3 are absent.
  const Keys expected = {
      {"DEMOCHNT", "1"},    {"DEMOCHBP", "0"},    {"DEMOCHP1", "PD"},  {"DEMOCHP2", ""},    {"DEMOCHP3", ""},
      {"DEMOCHBPP1", "0"},  {"DEMOCHPP11", ""},   {"DEMOCHPP12", ""},  {"DEMOCHPP13", ""},  {"DEMOCHBPP2", "0"},
      {"DEMOCHPP21", ""},   {"DEMOCHPP22", ""},   {"DEMOCHPP23", ""},  {"DEMOCHBPP3", "0"},  {"DEMOCHPP31", ""},
      {"DEMOCHPP32", ""},   {"DEMOCHPP33", ""},   {"DEMOCH", "PDF"},   {"DEMOCHHP2", "Otra"}, {"DEMOCHHI1", ""},
      {"DEMOCHHF1", ""},    {"DEMOCHHI2", "18:00"}, {"DEMOCHHF2", ""}, {"DEMOCHHI3", ""},   {"DEMOCHHF3", ""},
      {"DEMOCHHA1", "0"},   {"DEMOCHHA2", "1"},   {"DEMOCHHA3", "0"},
  };
  EXPECT_EQ(ini_keys(), expected);
}

TEST_F(PrintersPerCompanyWindowTest, BadInputGetsItsMessageAndWritesNothing) {
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    const char* code;
    const char* description;
    const char* message;
  };
  const Case cases[] = {
      {"no code", "  ", "Algo", "Debe definir un Código válido"},
      {"no description", "XX", "   ", "Debe definir una Descripción válida"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    // The message leaves the dialog open, so edit cancels it and returns false. The printer is
    // valid, which leaves the blank field as the only reason for the refusal.
    EXPECT_FALSE(edit(*w, true, [&](HWND dlg) {
      SetDlgItemTextA(dlg, shell::kEditCode, c.code);
      SetDlgItemTextA(dlg, shell::kEditDescription, c.description);
      select_in(dlg, shell::kEditPrinter, "PDF");
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(codes_of_company(), 1u);
    // The check comes before any write, so neither a row nor the settings file appears.
    EXPECT_FALSE(fs::exists(ini_));
  }
}

TEST_F(PrintersPerCompanyWindowTest, MainPrinterMessages) {
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    bool by_pattern;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no printer, no patterns", false, {"El registro de Impresora Predefinida\rno tiene impresora asociada."}},
      {"no printer with the pattern search: no error", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    EXPECT_TRUE(edit(*w, false, [&](HWND dlg) {
      // An index of -1 clears the selection, as if no printer had been chosen.
      SendDlgItemMessageA(dlg, shell::kEditPrinter, CB_SETCURSEL, WPARAM(-1), 0);
      CheckDlgButton(dlg, shell::kEditByPattern, c.by_pattern ? BST_CHECKED : BST_UNCHECKED);
    }));
    // The edit returned true in both cases: the missing printer is reported but does not stop the
    // save. With the pattern search on, it is not reported even though the patterns are empty.
    EXPECT_EQ(shown_texts(), c.shown);
  }
}

TEST_F(PrintersPerCompanyWindowTest, ModifyingShowsTheStoredSettings) {
  {
    // The inner block closes the stream, so the text is on disk before the window reads it.
    std::ofstream out(ini_);
    out << "[PREDET_P]\nDEMO01=Otra\nDEMO01HP3=PDF\nDEMO01HA3=1\nDEMO01HI3=07:00\n";
  }
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  struct Seen {
    std::string code, description, printer, schedule_printer, from;
    bool schedule_on = false;
  } seen;
  // Only reads the controls; edit then accepts the dialog unchanged. The offsets +2 and +4 address
  // the third schedule, which matches HP3, HA3 and HI3 in the file.
  auto look = [&](HWND dlg) {
    seen = {text_of(dlg, shell::kEditCode), text_of(dlg, shell::kEditDescription), selected_in(dlg, shell::kEditPrinter),
            selected_in(dlg, shell::kEditSchedulePrinter1 + 2), text_of(dlg, shell::kEditFrom1 + 4),
            IsDlgButtonChecked(dlg, shell::kEditScheduleOn1 + 2) == BST_CHECKED};
  };
  EXPECT_TRUE(edit(*w, false, look));
  EXPECT_EQ(seen.code, "01");
  EXPECT_EQ(seen.description, "Impresora de cheques");
  EXPECT_EQ(seen.printer, "Otra");
  EXPECT_EQ(seen.schedule_printer, "PDF");
  EXPECT_EQ(seen.from, "07:00");
  EXPECT_TRUE(seen.schedule_on);
  // The pattern search selects what the patterns find.
  {
    std::ofstream out(ini_, std::ios::app);
  }
  // The stored name stays "Otra" while the pattern is "PD", so "PDF" can only come from the
  // search.
  WritePrivateProfileStringA("PREDET_P", "DEMO01BP", "1", ini_.c_str());
  WritePrivateProfileStringA("PREDET_P", "DEMO01P1", "PD", ini_.c_str());
  WritePrivateProfileStringA("PREDET_P", "DEMO01", "Otra", ini_.c_str());
  EXPECT_TRUE(edit(*w, false, look));
  EXPECT_EQ(seen.printer, "PDF");
}

// Every write of the settings is checked, not the last one only.
TEST_F(PrintersPerCompanyWindowTest, AFailedWriteIsReported) {
  struct Case {
    const char* name;
    std::string file;
    const char* pattern;
  };
  // In the first case the folder does not exist, so no key can be written. In the second only the
  // second pattern is refused and the writes after it succeed, so looking at the last result alone
  // would miss it.
  const Case cases[] = {
      {"a settings file that cannot be written", company_->str() + "NO_HAY\\KORVANEL.INI", ""},
      {"one key refused (a line break in a pattern)", ini_, "LA\r\nSER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    shell::PREDET_P* w = shell::open_PREDET_P("DEMO", c.file);
    ASSERT_NE(w, nullptr);
    // True even though the settings were not fully written: the failure is reported in one
    // message, however many keys it touched, and does not undo the edit.
    EXPECT_TRUE(edit(*w, false, [&](HWND dlg) {
      select_in(dlg, shell::kEditPrinter, "PDF");
      SetDlgItemTextA(dlg, shell::kEditPattern1 + 1, c.pattern);
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, shell::kWriteFailed);
    EXPECT_EQ(shown[0].title, "ERROR");
    // Ends this window before the next case opens its own on another settings file.
    w->TERMINAR();
  }
}

TEST_F(PrintersPerCompanyWindowTest, DeletingKeepsTheKeys) {
  WritePrivateProfileStringA("PREDET_P", "DEMO01", "PDF", ini_.c_str());
  shell::PREDET_P* w = shell::open_PREDET_P("DEMO", ini_);
  ASSERT_NE(w, nullptr);
  // Removes the row of the current record, here the only code of the company. The key written
  // above must still be in the file afterwards with its value unchanged.
  w->DEL_PRINTER();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(codes_of_company(), 0u);
  EXPECT_EQ(ini_keys(), (std::vector<std::pair<std::string, std::string>>{{"DEMO01", "PDF"}}));
}

}  // namespace
