// The occupancy forecast window on the small hotel, driven by messages: what it opens with from
// the settings file and the hotel's settings, the date checks, the grid's rows and colours read
// back, the mode, class and detail switches, and "PRONOSTICO DE OCUPACION" printed on "PDF".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/hotel/forecast_detail_windows.h"
#include "app/hotel/forecast_window.h"
#include "app/masters/edit_dialog.h"
#include "core/data/session.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/hotel/forecast_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using forecast_test::jan;
using hotel::PRO_HAB;

// Opens the occupancy forecast window inside a frame window, on a hotel folder that each test
// builds anew, and checks it from the outside. Input goes in as control texts and window messages.
// Results come back from the controls, the window's row table, the text lines of the grid's list
// and the text of printed PDF files. Settings and bookings must be in place before open(), because
// the window reads and computes as it opens. The helpers send messages synchronously and then
// drain the queue, so a check that follows sees the finished state.
class ForecastWindowTest : public printtest::FrameTest {
 protected:
  // A skip in the base SetUp only returns from that function, so it has to be asked for here;
  // otherwise the hotel would be built without a frame.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    // The frame's handle is saved and put back around the building of the hotel folder, so that
    // XAPPHANDLE still names the frame whatever the construction leaves in it.
    HWND frame = XAPPHANDLE;
    hotel_ = std::make_unique<forecast_test::HotelFolder>();
    XAPPHANDLE = frame;
    forecast_test::add_four_stays();
    ini_ = (hotel_->company().path() / "KORVANEL.INI").string();
  }
  // Runs after a skipped SetUp too, hence the null check; IsWindow covers tests that have already
  // destroyed their window. The order matters: the window goes first, its pending messages are
  // handled, and only then are the tables closed and the folder released.
  void TearDown() override {
    if (window_ && IsWindow(window_->hwnd)) DestroyWindow(window_->hwnd);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    hotel_.reset();
    printtest::FrameTest::TearDown();
  }
  // The condition is never true, so the queue is pumped for the full 30 ms instead of stopping
  // early.
  static void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }

  // Uses whatever ini_ holds at the time, so a test that wants other settings changes ini_ first.
  // The other helpers dereference window_ without a check, which is why tests assert that the
  // result is not null.
  PRO_HAB* open() {
    window_ = hotel::open_PRO_HAB(frame_.hwnd, "PRO_HAB", "DEMO", ini_);
    drain();
    return window_;
  }
  HWND item(int id) const { return GetDlgItem(window_->hwnd, id); }
  // Sends only the notification and leaves the button's own state as it is, which suits push
  // buttons; radio buttons and check boxes need toggle(). The call returns after the handler has
  // finished, so any modal dialog runs inside it.
  void click(int id) {
    SendMessageA(window_->hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
    drain();
  }
  // A radio button or check box clicked as the mouse does: its state changes, then the window hears.
  void toggle(int id) {
    SendMessageA(item(id), BM_CLICK, 0, 0);
    drain();
  }
  // CB_SELECTSTRING matches by the beginning of the text, searching from the top because of the
  // -1. Selecting by message raises no CBN_SELCHANGE, so the notification is sent by hand; without
  // it the window would not hear of the new class.
  void choose_class(const std::string& name) {
    const HWND combo = item(PRO_HAB::kClass);
    SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(window_->hwnd, WM_COMMAND, MAKEWPARAM(PRO_HAB::kClass, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    drain();
  }
  // The grid's rows as drawn: the first cells of each, and the parsed row.
  std::vector<ui::grid::RowText> shown_rows() {
    std::vector<ui::grid::RowText> out;
    const HWND list = window_->grid().hWnd();
    UpdateWindow(window_->hwnd);
    UpdateWindow(list);
    // The list may fill only after further messages, so it gets up to three seconds. A timeout
    // marks the test as failed but goes on, and the caller then receives an empty vector.
    EXPECT_TRUE(testsupport::pump_until([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) > 0; },
                                        std::chrono::seconds(3)))
        << "the grid shows no row";
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
      // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, so the buffer is one
      // byte longer and is cut back afterwards.
      std::string s(std::size_t(len) + 1, '\0');
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
      s.resize(std::size_t(len));
      ui::grid::RowText row = ui::grid::parse_row_text(s);
      // Lines without a record number are dropped, so the indexes used by the tests count only
      // lines that stand for a record.
      if (row.recno) out.push_back(std::move(row));
    }
    return out;
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& c : window_->grid().declared_columns()) out.push_back(xb::alltrim(ui::grid::title_text(c.title)));
    return out;
  }

  std::unique_ptr<forecast_test::HotelFolder> hotel_;
  std::string ini_;
  PRO_HAB* window_ = nullptr;
};

TEST_F(ForecastWindowTest, OpensFromTheSettingsAndComputes) {
  // Both ends of the range count. From the 5th, 15 days on is the 20th, which gives 16 day rows; 8
  // days on is the 13th, which gives 9. The detailed case adds two type rows for each of the six
  // days from the 5th to the 10th, hence 9 + 12.
  struct Case {
    const char* name;
    const char* ini;
    int dispo, kind;
    bool detailed;
    int range_button;
    int to;
    int mode_button;
    std::size_t rows;
  } cases[] = {
      {"no settings", "", 0, 0, false, PRO_HAB::kRange15, 20, PRO_HAB::kNoAllotment, 16},
      {"eight days, allotment", "[HOTEL]\r\nPRONOSTICO_RANGO=8\r\n", 1, 0, false, PRO_HAB::kRange8, 13,
       PRO_HAB::kAllotment, 9},
      {"detailed, allotment with cut-off", "[HOTEL]\r\nPRONOSTICO_DETALLADO=1\r\nPRONOSTICO_RANGO=8\r\n", 1, 2, true,
       PRO_HAB::kRange8, 13, PRO_HAB::kAllotmentCutOff, 9 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The files are K0.INI, K1.INI and K2.INI, numbered by the case's place in the array. This
    // works only because c is a reference into it. A new name for each case keeps the system from
    // answering out of a settings file it still holds in memory.
    ini_ = (hotel_->company().path() / (std::string("K") + std::to_string(&c - cases) + ".INI")).string();
    std::ofstream(ini_, std::ios::binary) << c.ini;
    // The two settings together decide the opening mode: 0 and 0 give no allotment, 1 and 0
    // allotment, 1 and 2 allotment with cut-off.
    testsupport::put_setting("F_HOTEL", "DEMO", "CTRL_DISPO", xb::Value(c.dispo));
    testsupport::put_setting("F_HOTEL", "DEMO", "CTRL_TIPO", xb::Value(c.kind));
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(masters::item_text(window_->hwnd, PRO_HAB::kFrom), xb::dtoc(jan(5)));
    EXPECT_EQ(masters::item_text(window_->hwnd, PRO_HAB::kTo), xb::dtoc(jan(c.to)));
    EXPECT_EQ(IsDlgButtonChecked(window_->hwnd, PRO_HAB::kDetailed) == BST_CHECKED, c.detailed);
    EXPECT_EQ(IsDlgButtonChecked(window_->hwnd, c.range_button), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window_->hwnd, c.mode_button), BST_CHECKED);
    ASSERT_TRUE(window_->chosen_class());
    EXPECT_EQ(window_->chosen_class()->code, "STD") << "the first class is chosen";
    // The statistics run to the 10th: type rows stand under the days that have them.
    EXPECT_EQ(window_->rows().record_count(), c.rows);
    const auto rows = shown_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].cells[0].text, xb::dtoc(jan(5)));
    EXPECT_EQ(rows[0].cells[1].text, "MARTES");
    EXPECT_EQ(GetFocus(), window_->grid().hWnd());
    // Closed within the loop so that the next case opens a window from its own file and settings.
    DestroyWindow(window_->hwnd);
    drain();
  }
}

TEST_F(ForecastWindowTest, DateChecksStopTheComputation) {
  ASSERT_NE(open(), nullptr);
  std::vector<std::pair<std::string, std::string>> shown;
  // Takes the place of real message boxes for the rest of the test: each is noted as title and
  // text and answered with OK, so that no box stops the synchronous click.
  const ui::ScopedMessageBoxHook hook([&](HWND, const std::string& text, const std::string& title, UINT) {
    shown.emplace_back(title, text);
    return IDOK;
  });
  struct Case {
    std::string from, to;
    std::pair<std::string, std::string> box;
    int focus;
  } cases[] = {
      {"32.01.2027", xb::dtoc(jan(10)), {PRO_HAB::kBadFrom, "32.01.2027"}, PRO_HAB::kFrom},
      {xb::dtoc(jan(5)), "xx", {PRO_HAB::kBadTo, "xx"}, PRO_HAB::kTo},
      {xb::dtoc(jan(8)), xb::dtoc(jan(6)), {"Error", PRO_HAB::kToBeforeFrom}, PRO_HAB::kTo},
  };
  const std::uint32_t before = window_->rows().record_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    shown.clear();
    // Both dates are written every time, so a wrong date from the previous case cannot cause the
    // box of this one.
    masters::set_item_text(window_->hwnd, PRO_HAB::kFrom, c.from);
    masters::set_item_text(window_->hwnd, PRO_HAB::kTo, c.to);
    click(PRO_HAB::kCompute);
    // Must be an assertion that stops the test, since the next line reads shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.box);
    EXPECT_EQ(GetFocus(), item(c.focus));
    EXPECT_EQ(window_->rows().record_count(), before) << "nothing computed";
  }
  shown.clear();
  // Equal dates are the smallest valid range, as opposed to the third case, where the to date lies
  // before the from date.
  masters::set_item_text(window_->hwnd, PRO_HAB::kFrom, xb::dtoc(jan(6)));
  masters::set_item_text(window_->hwnd, PRO_HAB::kTo, xb::dtoc(jan(6)));
  click(PRO_HAB::kCompute);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(window_->rows().record_count(), 1u) << "a range of one day";
}

// The grid's cells carry the colour rule: column 7 (occupancy) orange, 8 and 9 light cyan, 10
// grey-green, 13 and 14 green without allotment; in the detailed forecast the day rows take the
// blue-grey pair in every column.
TEST_F(ForecastWindowTest, GridColoursReadBack) {
  ASSERT_NE(open(), nullptr);
  // The plain colours are asked of the system because they depend on the desktop's settings, while
  // the rule's own colours are fixed.
  const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  struct Case {
    int column;
    COLORREF background;
  } plain[] = {{1, window}, {6, window}, {7, RGB(255, 130, 60)}, {8, RGB(200, 255, 255)}, {9, RGB(200, 255, 255)},
               {10, RGB(160, 200, 200)}, {11, window}, {13, RGB(90, 255, 90)}, {14, RGB(90, 255, 90)}, {15, window}};
  auto rows = shown_rows();
  ASSERT_FALSE(rows.empty());
  for (const Case& c : plain) {
    SCOPED_TRACE(c.column);
    // Columns are counted from 1 and the colours from 0, so column 7 is colours[6]; the size is
    // checked before the access.
    ASSERT_GE(rows[0].colours.size(), std::size_t(c.column));
    EXPECT_EQ(rows[0].colours[std::size_t(c.column - 1)].background, c.background);
    EXPECT_EQ(rows[0].colours[std::size_t(c.column - 1)].text, text);
  }
  toggle(PRO_HAB::kDetailed);
  // The earlier rows are a copy taken before the switch, so they have to be read again.
  rows = shown_rows();
  ASSERT_GE(rows.size(), 3u);
  ASSERT_EQ(rows[0].cells[1].text, "MARTES");
  // Without detail these three columns are plain, orange and green, so one shared colour shows
  // that the day row overrides the column rule.
  for (int column : {1, 7, 13}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(rows[0].colours[std::size_t(column - 1)].background, RGB(133, 194, 194)) << "a day row";
  }
  EXPECT_EQ(rows[1].cells[1].text, "DOBLE");
  EXPECT_EQ(rows[1].colours[6].background, RGB(255, 130, 60)) << "a type row keeps the columns' colours";
  char saved[8] = {};
  // The default is empty, so a key that was never written fails the comparison with "1".
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_DETALLADO", "", saved, sizeof saved, ini_.c_str());
  EXPECT_STREQ(saved, "1");
}

// A new mode rebuilds the columns and computes again; the range buttons store the range and
// move the to date; a new class computes that class.
TEST_F(ForecastWindowTest, ModeRangeAndClassSwitches) {
  ASSERT_NE(open(), nullptr);
  const std::vector<std::string> none = titles();
  EXPECT_EQ(std::count(none.begin(), none.end(), "All"), 0);
  toggle(PRO_HAB::kAllotment);
  EXPECT_EQ(window_->mode(), hotel::AllotmentMode::Allotment);
  const std::vector<std::string> with = titles();
  // Stops the test if the columns were not rebuilt, since the fixed indexes below would then be
  // wrong. Indexes 10 and 11 are the grid's columns 11 and 12.
  ASSERT_EQ(with.size(), none.size() + 4);
  EXPECT_EQ(with[10], "All");
  EXPECT_EQ(with[11], "%+A");
  toggle(PRO_HAB::kRange8);
  EXPECT_EQ(masters::item_text(window_->hwnd, PRO_HAB::kTo), xb::dtoc(jan(13)));
  char saved[8] = {};
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_RANGO", "", saved, sizeof saved, ini_.c_str());
  EXPECT_STREQ(saved, "8");
  // By now the 8-day button is the checked one, so this click is a real change and must rewrite
  // both the date and the stored range.
  toggle(PRO_HAB::kRange15);
  EXPECT_EQ(masters::item_text(window_->hwnd, PRO_HAB::kTo), xb::dtoc(jan(20)));
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_RANGO", "", saved, sizeof saved, ini_.c_str());
  EXPECT_STREQ(saved, "15");
  choose_class("Vacía");
  ASSERT_TRUE(window_->chosen_class());
  EXPECT_EQ(window_->chosen_class()->code, "VAC");
  dbf::Table& t = window_->rows();
  // The record pointer may stand anywhere after a computation. The first row is still the 5th,
  // because a class without stays gets its day rows all the same, with a total of 0.
  t.go_top();
  EXPECT_EQ(xb::alltrim(t.get("DIA").text_or("")), "MARTES");
  EXPECT_EQ(t.get("TOTAL").number(), 0) << "no stay of that class";
}

// BUSCAR_OP moves the grid's current row by days: 7 on, 1 on, 30 on (to the last day), 7 back.
TEST_F(ForecastWindowTest, MovesByDays) {
  ASSERT_NE(open(), nullptr);
  // Positions the row table on the record the grid names and reads its date, so each call also
  // moves the table's record pointer.
  const auto current = [&] {
    dbf::Table& t = window_->rows();
    t.go_to(window_->grid().current_record());
    return t.get("FECHA").date_or({});
  };
  ASSERT_EQ(current(), jan(5));
  // The cases form a chain, each starting where the one before ended: 5 to 12, 13, then 20, where
  // the range stops, and back to 13. Code 6 then goes to the first day, and code 4, asked there,
  // stays on the 5th.
  struct Case {
    int n;
    int day;
  } cases[] = {{2, 12}, {1, 13}, {3, 20}, {5, 13}, {6, 5}, {4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    window_->BUSCAR_OP(c.n);
    drain();
    EXPECT_EQ(current(), jan(c.day));
  }
}

// The forecast on paper: heads, the rows, the weekly total after Sunday the 10th, the agency
// breakdown in allotment mode and the range's total.
TEST_F(ForecastWindowTest, PrintsTheForecastOnPdf) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  // Agency, allotment and stay are added before the window opens. R5 uses one of AG2's two rooms
  // for the single night of the 6th.
  forecast_test::add_agency("AG2", "Viajes Dos");
  forecast_test::add_allotment({"AG2", jan(6), 0, 2, 0, 0, 0, 2, 0, 0});
  forecast_test::add_stay({"R5", "SUI", jan(6), jan(7), 0, 2, 0, 90, 0, "AG2", 1, forecast_test::dec(20)});
  testsupport::put_setting("F_HOTEL", "DEMO", "CTRL_DISPO", xb::Value(1));
  testsupport::put_setting("F_HOTEL", "DEMO", "CTRL_TIPO", xb::Value(0));
  ASSERT_NE(open(), nullptr);
  // Shortens the range to the 5th to the 12th, which holds one Sunday, the 10th, and so one weekly
  // total.
  masters::set_item_text(window_->hwnd, PRO_HAB::kTo, xb::dtoc(jan(12)));
  click(PRO_HAB::kCompute);
  // Taken before printing, because the new file is recognised by its absence from this list.
  const auto before = testsupport::printed_files();
  {
    // Has to exist before the click: the print dialog is modal and runs inside it, so nothing
    // after the click could answer it.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    click(PRO_HAB::kPrint);
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  // The page head (pdftotext writes UTF-8: the accented class name is matched up to its accent).
  for (const std::string& head : {std::string("PRONOSTICO DE OCUPACION"), std::string("Clase: Est"),
                                  std::string("Hotel Demo"), std::string("Por clase de Habitaciones"),
                                  "A la fecha de:" + xb::dtoc(jan(5)), std::string("Cantidad de habitaciones:14")}) {
    EXPECT_NE(text.find(head), std::string::npos) << head;
  }
  printtest::expect_in_order(text, {"Fecha", "House", "Allotment", "Revenue", xb::dtoc(jan(5)), "MARTES", xb::dtoc(jan(10)),
                                    "DOMINGO", "***TOTAL SEMANAL:", xb::dtoc(jan(11)), "Desglose de Allotment por Agencia",
                                    "Ejecutado", "Pendiente", xb::dtoc(jan(6)), "AG2 : Viajes Dos", "***TOTAL DEL RANGO:"});
  EXPECT_EQ(printtest::count_of(text, "***TOTAL SEMANAL:"), 1u) << "one Sunday in the range";
  // AG2's row: 2 allotted, 1 night taken (R5), 1 pending.
  const std::size_t agency = text.find("AG2 : Viajes Dos");
  ASSERT_NE(agency, std::string::npos);
  // Cuts the agency's own line out of the text; if it is the last one and has no line end, substr
  // stops at the end of the text.
  const std::string line = text.substr(agency, text.find('\n', agency) - agency);
  std::vector<std::string> figures;
  std::istringstream words(line);
  for (std::string w; words >> w;) figures.push_back(w);
  ASSERT_GE(figures.size(), 3u) << line;
  // Only the last three words are compared, because the agency's code and name come first on the
  // line and are split into words as well.
  EXPECT_EQ(std::vector<std::string>(figures.end() - 3, figures.end()), (std::vector<std::string>{"2", "1", "1"}))
      << line;
  EXPECT_TRUE(IsWindowEnabled(window_->hwnd)) << "enabled again after the run";
}

// A picture of the window with its coloured grid, to be looked at.
TEST_F(ForecastWindowTest, PictureOfTheForecast) {
  ASSERT_NE(open(), nullptr);
  // Both windows get a fixed size and are brought to the top, so that the picture shows the grid
  // at a known size.
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1200, 700, SWP_SHOWWINDOW);
  SetWindowPos(window_->hwnd, HWND_TOP, 0, 0, 1150, 600, SWP_SHOWWINDOW);
  drain();
  // Also waits until the grid has rows, so the picture is not taken of an empty list. Only the
  // saving is tested, not what the picture shows.
  ASSERT_FALSE(shown_rows().empty());
  ASSERT_TRUE(forecast_test::save_picture(window_->hwnd, "occupancy_forecast"));
}

// "Disponibilidad" opens the availability report: nothing without a class; with one, the whole
// month of the dates asked, printed on "PDF".
TEST_F(ForecastWindowTest, AvailabilityReportFromItsWindow) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  // The 30 rows are ten days, each with one row for the doubles, one for the suites and one for
  // the class total. A different count means the small hotel has changed and the figures expected
  // below no longer hold.
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "CLASE", "STD", "LIBRE", xb::Value(5)), 30);
  ASSERT_NE(open(), nullptr);
  click(PRO_HAB::kAvailability);
  // The cast gives null both when no window was opened and when the one opened is of another type.
  auto* report = dynamic_cast<hotel::REP_FREE*>(window_->detail_window());
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(IsWindowEnabled(window_->hwnd)) << "the report leaves the forecast usable";
  const HWND combo = GetDlgItem(report->hwnd, hotel::REP_FREE::kClass);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "no class chosen at first";
  // click() addresses the forecast window, so the report's button needs its own message to the
  // report's window.
  const auto press_print = [&] {
    SendMessageA(report->hwnd, WM_COMMAND, MAKEWPARAM(hotel::REP_FREE::kPrint, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(report->hwnd, hotel::REP_FREE::kPrint)));
    drain();
  };
  {
    // Stands ready to cancel the print dialog, so that if one did appear the test would fail
    // instead of hanging in it.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    press_print();
    EXPECT_FALSE(hand.acted) << "without a class nothing happens";
  }
  // Set by message, this raises no CBN_SELCHANGE, so printing has to work from the combo box's
  // current selection.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  masters::set_item_text(report->hwnd, hotel::REP_FREE::kFrom, xb::dtoc(jan(10)));
  masters::set_item_text(report->hwnd, hotel::REP_FREE::kTo, xb::dtoc(jan(12)));
  const auto before = testsupport::printed_files();
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    press_print();
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  // The dates asked were the 10th to the 12th, yet the heading runs from the 1st to the 31st. The
  // suites' 50 is ten days with statistics at 5 free rooms each; the doubles come to two fewer.
  printtest::expect_in_order(text, {"Reporte de Disponibilidad x D", xb::dtoc(jan(1)) + " al " + xb::dtoc(jan(31)),
                                    "Enero del 2027", "Doble est", "48", "Suite junior", "50"});
}

}  // namespace
