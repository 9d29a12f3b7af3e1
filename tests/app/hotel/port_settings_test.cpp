// The telephone-exchange port settings window on F_CENTRAL: what it shows of a stored row, what
// its save writes (an empty table gets its row, 1.5 stop bits, "1,250.50", the port of every
// line), a stored port 0 left alone, and the lines' titles in their font.

#include "app/hotel/port_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/table_rows.h"

namespace {

using Row = std::vector<std::string>;
using hotel::PUERTOS;

const std::vector<std::string> kPortFields = {"PUERTO1", "PUERTO2", "PUERTO3", "PUERTO4"};

// Fixture for tests that write rows with add_row, show them with open(), act on the dialog and
// read the result back with stored(). The window and the helpers share one workspace, so open()
// and stored() both start by closing its tables.
class PortSettingsTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"F_CENTRAL", "CENTRAL", "NEGOCIOS", "LOG_ROLL", "ERROR", "E_MSGS", "F_SYS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame_.hwnd;
    // The deleted setting is global to the process; its old value is kept here so that TearDown
    // can put it back for later tests.
    saved_deleted_ = std::exchange(xb::settings().deleted, true);
    // The combos show DESCRIP while F_CENTRAL stores CODIGO: picking "Central Dos" has to write
    // PBX2.
    testsupport::add_row("CENTRAL", {{"CODIGO", xb::Value("PBX1")}, {"DESCRIP", xb::Value("Central Uno")}});
    testsupport::add_row("CENTRAL", {{"CODIGO", xb::Value("PBX2")}, {"DESCRIP", xb::Value("Central Dos")}});
  }
  void TearDown() override {
    // Windows go first and their pending messages are drained, then the tables are closed, and the
    // folder object is released last, so nothing still uses a table when its folder goes.
    ui::close_kept_windows();
    drain();
    data::workspace().close_all();
    folder_.reset();
    xb::settings().deleted = saved_deleted_;
    uitest::FrameTest::TearDown();
  }
  // A null window is recorded here as a failure but still returned, so callers need their own
  // ASSERT before they use hwnd.
  PUERTOS* open() {
    data::workspace().close_all();
    PUERTOS* w = hotel::open_PUERTOS(frame_.hwnd, "PUERTOS");
    EXPECT_NE(w, nullptr);
    drain();
    return w;
  }
  // CB_GETCURSEL answers a negative value when nothing is selected, and that becomes "".
  // CB_GETLBTEXT takes no buffer size, so an entry must fit in 63 characters.
  static std::string shown(HWND combo) {
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at < 0) return "";
    char text[64] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The text must match a whole entry, padding included, as in "COM   1". CB_SETCURSEL sends the
  // dialog no selection-change notice, so the save has to read the combos itself. A failed ASSERT
  // leaves only this helper, not the test that called it.
  static void choose(HWND dialog, int id, const std::string& text) {
    const LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(at, 0) << text;
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(at), 0);
  }
  // Sends the command a click on the button would send. The tests then pump messages until the
  // window is gone before they read the table.
  static void save(HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PUERTOS::kSave, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, PUERTOS::kSave)));
  }
  static std::vector<Row> stored(const std::vector<std::string>& fields) {
    data::workspace().close_all();
    return testsupport::table_rows("F_CENTRAL", fields);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  bool saved_deleted_ = false;
};

TEST_F(PortSettingsTest, AnEmptyTableGetsItsRowWithWhatWasChosen) {
  // Without this check the test could pass by updating an existing row instead of adding one.
  ASSERT_TRUE(stored({"PUERTO1"}).empty());
  PUERTOS* w = open();
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  // Nothing chosen anywhere; the ports offer COM 1 ... COM 256.
  for (int id : {601, 602, 603, 604, 605, 606, 631, 632, 633, 634}) EXPECT_EQ(shown(GetDlgItem(h, id)), "") << id;
  EXPECT_EQ(SendDlgItemMessageA(h, 631, CB_GETCOUNT, 0, 0), 256);
  choose(h, 602, "Central Dos");
  choose(h, 603, "9600");
  choose(h, 604, "1.5");
  choose(h, 605, "8");
  choose(h, 606, "EVEN");
  choose(h, 631, "COM 256");
  choose(h, 618, "ODD");  // line 3's parity
  // Box 1001 is stored in ACTIVO1 and 1006 in YSELT1; the boxes left alone must be written as 0.
  CheckDlgButton(h, 1001, BST_CHECKED);
  CheckDlgButton(h, 1006, BST_CHECKED);
  SetDlgItemTextA(h, 501, "1,250.50");
  SetDlgItemTextA(h, 502, "30");
  save(h);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
  const std::vector<Row> rows = stored({"CENTRAL1", "BAUDRATE1", "STOPBITS1", "DATABITS1", "PARITY1", "PUERTO1",
                                        "ACTIVO1", "PARITY3", "PUERTO2", "ACTIVO2", "P_SIEMPRE", "YSELT1",
                                        "MIN_DURA", "MAX_TIME", "MIN_TIEMPO"});
  // Parity is stored as its first letter, the thousands comma is dropped from 1,250.50, and
  // numbers never entered, such as PUERTO2 and MIN_TIEMPO, are stored as 0.
  EXPECT_EQ(rows, (std::vector<Row>{
                      {"PBX2", "9600", "1.5", "8", "E", "256", "1", "O", "0", "0", "0", "1", "1250.5", "30", "0"}}));
}

TEST_F(PortSettingsTest, StoredValuesShowAndEveryLinesPortRoundTrips) {
  testsupport::add_row("F_CENTRAL", {{"NEGOCIO2", xb::Value("DEMO")}, {"CENTRAL2", xb::Value("PBX1")},
                                     {"BAUDRATE2", xb::Value(115200)}, {"STOPBITS2", xb::Value(2.0)},
                                     {"DATABITS2", xb::Value(7)}, {"PARITY2", xb::Value("S")},
                                     {"PUERTO1", xb::Value(0)}, {"PUERTO2", xb::Value(3)}, {"PUERTO3", xb::Value(0)},
                                     {"PUERTO4", xb::Value(200)}, {"ACTIVO2", xb::Value(1)},
                                     {"FILTRAR_T", xb::Value(1)}, {"MAX_TIME", xb::Value(1250.5)}});
  PUERTOS* w = open();
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  struct Shown {
    int id;
    const char* text;
  };
  const Shown cases[] = {
      {607, "Hotel Demostración S.A."}, {608, "Central Uno"}, {609, "115200"}, {610, "2"}, {611, "7"}, {612, "SPACE"},
      {601, ""},             {602, ""},            {603, ""},       {604, ""},  {605, ""},  {606, ""},
      // A stored 0 shows no port; the others their own.
      {631, ""},             {632, "COM   3"},     {633, ""},       {634, "COM 200"},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(shown(GetDlgItem(h, c.id)), c.text);
  }
  EXPECT_EQ(IsDlgButtonChecked(h, 1002), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(h, 1001), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(h, 1007), BST_CHECKED);
  EXPECT_EQ(xb::alltrim(wb::window_text(GetDlgItem(h, 502))), "1,250.50");
  // COM 1 picked on line 3; the other lines keep theirs, line 1's 0 included.
  choose(h, 633, "COM   1");
  save(h);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
  EXPECT_EQ(stored(kPortFields), (std::vector<Row>{{"0", "3", "1", "200"}}));
  EXPECT_EQ(stored({"NEGOCIO2", "CENTRAL2", "BAUDRATE2", "STOPBITS2", "DATABITS2", "PARITY2", "ACTIVO2", "MAX_TIME"}),
            (std::vector<Row>{{"DEMO", "PBX1", "115200", "2", "7", "S", "1", "1250.5"}}));
}

TEST_F(PortSettingsTest, ClosingWithoutSavingChangesNothingAndTheTitlesAreBold) {
  testsupport::add_row("F_CENTRAL", {{"PUERTO1", xb::Value(5)}});
  PUERTOS* w = open();
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  // The lines' titles, ids -51 ... -54 in the template, in bold Times New Roman.
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // The ids are negative, so both sides are cut to 16 bits before they are compared: -51 becomes
    // 65485 however the control reports it.
    const WORD id = LOWORD(PUERTOS::kFirstTitle - n);
    const HWND title = testsupport::find_child_window(h, [id](HWND c) { return LOWORD(GetDlgCtrlID(c)) == id; });
    ASSERT_NE(title, nullptr);
    LOGFONTA font{};
    // WM_GETFONT gives null for a control left on the system font; GetObjectA then returns 0 and
    // the test stops here instead of reading an empty LOGFONTA.
    ASSERT_NE(GetObjectA(HFONT(SendMessageA(title, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
    EXPECT_EQ(font.lfWeight, FW_BOLD);
  }
  // A changed choice is pending when the window goes, so the 5 that is read back shows that
  // closing does not save.
  choose(h, 631, "COM   9");
  DestroyWindow(h);
  drain();
  EXPECT_EQ(stored(kPortFields), (std::vector<Row>{{"5", "0", "0", "0"}}));
}

}  // namespace
