// The log viewers as windows in the logged-in frame, on rows of the demo company's logs: what
// they list, the selected row's texts, the users' tree of a menu item, and clearing a log.
#include "app/shell/log_viewers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui/kept_windows.h"
#include "app/shell/shell_windows.h"
#include "core/data/fields.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/tree_click.h"

namespace fs = std::filesystem;

namespace {

// Opens the viewers on planted rows and reads back what their windows show. The helpers reach the
// controls through window messages, so the checks see the displayed texts and not the fields of
// the table.
class LogViewersTest : public shelltest::SupervisorTest {
 public:
  // The grid's rows as shown: each the texts of its cells, trimmed.
  static std::vector<std::vector<std::string>> shown(shell::LogViewer& w) {
    std::vector<std::vector<std::string>> rows;
    HWND list = w.grid().hWnd();
    // If the list box cannot be asked, the count is LB_ERR, which is -1; the loop is then skipped
    // and the result is empty.
    const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer length, so a row's text and its ending zero have to fit into
      // these 2048 bytes.
      char buf[2048] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      const auto row = ui::grid::parse_row_text(buf);
      // A list row with record number 0 has no table row behind it. Leaving it out lets a cleared
      // log come out as empty.
      if (row.recno == 0) continue;
      std::vector<std::string> cells;
      for (const auto& c : row.cells) cells.push_back(xb::alltrim(c.text));
      rows.push_back(cells);
    }
    return rows;
  }
  // Column `col` (from 0) of every shown row.
  static std::vector<std::string> column(shell::LogViewer& w, std::size_t col) {
    std::vector<std::string> out;
    // A row with too few cells gives an empty text, so the result keeps one entry per row and can
    // be compared by position.
    for (const auto& r : shown(w)) out.push_back(col < r.size() ? r[col] : "");
    return out;
  }
  static std::string text_of(HWND dialog, int id) { return ui::window_text(GetDlgItem(dialog, id)); }
  // Clicks the viewer's closing button ("OK" of the errors, "Salir" of the others).
  static void close(shell::LogViewer& w) {
    click(w.hwnd, w.Get_cDlgName() == "VIEW_ERRORS" ? IDOK : IDCANCEL);
  }
  static void click(HWND dialog, int id) {
    // The message carries the button's handle, as the one from a real click does, and SendMessageA
    // returns only when the dialog has handled it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  // Counts the rows of the table the current user works on: with a sub-base named in XDBACCESS[1]
  // that is the sub-base's copy, otherwise the shared table. LastRec includes rows that are only
  // marked as deleted, so a result of 0 means that the file was really emptied.
  std::uint32_t rows_in(const char* table) {
    data::ScopedTable t(USE(nullptr, table));
    return t->LastRec();
  }
  void add_error(const char* fecha_hora, const char* descrip, const char* detalle, const char* info,
                 const char* usuario) {
    add_row("ERROR", {{"FECHA", xb::Value(xb::make_date(2026, 3, 10))}, {"HORA", xb::Value(fecha_hora)},
                      {"DESCRIP", xb::Value(descrip)}, {"DETALLE", xb::Value(detalle)},
                      {"INFO", xb::Value(info)}, {"USUARIO", xb::Value(usuario)},
                      {"FREE", xb::Value(1234567.0)}});
  }
};

TEST_F(LogViewersTest, SelectingARowFillsItsTexts) {
  add_error("08:00:00", "Error uno", "Detalle del primero", "Info uno", "SUP");
  add_error("09:00:00", "Error dos", "Detalle del segundo", "Info dos", "AUX");
  // The viewer trims DESC_ERR and puts the sequence on a line of its own: "  Falla de red  " and
  // 42 become "Falla de red\r\n42".
  add_row("LOG_E_S", {{"FECHA", xb::Value(xb::make_date(2026, 3, 11))}, {"HORA", xb::Value("07:30:00")},
                      {"USUARIO", xb::Value("AUXILIAR")}, {"DESC_ERR", xb::Value("  Falla de red  ")},
                      {"SEQUENCIA", xb::Value(42.0)}, {"POLL_F", xb::Value(xb::make_date(2026, 3, 11))},
                      {"POLL_H", xb::Value("07:45:00")}});
  struct Case {
    const char* name;
    std::function<ui::WDIAG*()> open;
    std::size_t rows;    // the fixture's rows (the session log also holds this login's)
    int row;             // the row selected, from 0
    std::string first, second;
  };
  const Case cases[] = {
      {"errors, first row", shell::open_VIEW_ERRORS, 2, 0, "Detalle del primero", "Info uno"},
      {"errors, second row", shell::open_VIEW_ERRORS, 2, 1, "Detalle del segundo", "Info dos"},
      {"sessions: error and sequence, last poll", shell::open_VIEW_E_S, 2, 0, "Falla de red\r\n42",
       xb::dtoc(xb::make_date(2026, 3, 11)) + " / 07:45:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cast is not checked at run time, so a case added to the table must open a
    // ClearableLogViewer.
    auto* w = static_cast<shell::ClearableLogViewer*>(c.open());
    ASSERT_NE(w, nullptr) << testing::PrintToString(box_texts());
    ASSERT_EQ(shown(*w).size(), c.rows);
    w->grid().SatzNr(c.row);
    // The texts may arrive only while messages are pumped, so the first one is waited for, up to
    // five seconds. The second is read once the first is there.
    EXPECT_TRUE(testsupport::pump_until([&] { return text_of(w->hwnd, 501) == c.first; }, std::chrono::seconds(5)))
        << text_of(w->hwnd, 501);
    EXPECT_EQ(text_of(w->hwnd, 502), c.second);
    close(*w);
    EXPECT_EQ(ui::kept_window_count(), 0u);
  }
}

TEST_F(LogViewersTest, ErrorColumnsAndRollbacksOfEveryCompany) {
  add_error("08:00:00", "Error uno", "", "", "SUP");
  auto* errors = static_cast<shell::LogViewer*>(shell::open_VIEW_ERRORS());
  ASSERT_NE(errors, nullptr) << testing::PrintToString(box_texts());
  EXPECT_EQ(errors->Text(), "Log de Errores Registrados");
  ASSERT_EQ(shown(*errors).size(), 1u);
  EXPECT_EQ(shown(*errors)[0][2], "Error uno");
  // The 1234567.0 that add_error stores in FREE is shown with thousands separators and without
  // decimals.
  EXPECT_EQ(shown(*errors)[0][6], "1,234,567");
  close(*errors);

  add_row("LOG_ROLL", {{"NEGOCIO", xb::Value("DEMO")}, {"FECHA", xb::Value(xb::make_date(2026, 2, 1))},
                       {"HORA", xb::Value("10:00:00")}, {"MOTIVO", xb::Value("Sin espacio")},
                       {"TRANS_ID", xb::Value(7.0)}});
  // A row of a second company: the rollback viewer must list it too, unlike the list of accesses,
  // which keeps to the current company.
  add_row("LOG_ROLL", {{"NEGOCIO", xb::Value("OTRA")}, {"FECHA", xb::Value(xb::make_date(2026, 2, 2))},
                       {"HORA", xb::Value("11:00:00")}, {"MOTIVO", xb::Value("Bloqueo")},
                       {"TRANS_ID", xb::Value(12.0)}});
  auto* rollbacks = static_cast<shell::LogViewer*>(shell::open_VIEW_ROLLBACK());
  ASSERT_NE(rollbacks, nullptr);
  EXPECT_EQ(rollbacks->Text(), "Rollbacks Transaccionales Efectuados");
  EXPECT_EQ(column(*rollbacks, 4), (std::vector<std::string>{"Sin espacio", "Bloqueo"}));
  EXPECT_EQ(column(*rollbacks, 5), (std::vector<std::string>{"7", "12"}));
  close(*rollbacks);
}

TEST_F(LogViewersTest, AccesosRegistradosListsTheItemsRowsByUser) {
  const std::string demo = xb::padr("DEMO", 15);
  // Recent rows: the usage log reuses rows older than 240 days for the windows opened meanwhile.
  const xb::Date recent = xb::add_days(xb::today(), -3);
  auto access = [&](const char* company, double id, const char* user, const char* hora) {
    add_row("LOG_DIAG", {{"NEGOCIO", xb::Value(company)}, {"ID_DIAG", xb::Value(id)},
                         {"USUARIO", xb::Value(user)}, {"FECHA", xb::Value(recent)},
                         {"HORA", xb::Value(hora)}, {"INFO_USER", xb::Value("estacion")}});
  };
  // Of these five rows only the three with both DEMO and 2588 belong in the list: 2590 is another
  // menu item and OTRA another company.
  access("DEMO", 2588, "AUX", "08:00:00");
  access("DEMO", 2588, "SUP", "09:00:00");
  access("DEMO", 2590, "SUP", "10:00:00");
  access("OTRA", 2588, "SUP", "11:00:00");
  access("DEMO", 2588, "AUX", "12:00:00");
  // A login leaves the company in XU_COMP padded to 15 characters, so the test sets it in that
  // form.
  XU_COMP = demo;
  auto* w = static_cast<shell::LOG_DIAG*>(shell::open_LOG_DIAG(2588));
  ASSERT_NE(w, nullptr) << testing::PrintToString(box_texts());
  EXPECT_EQ(w->Text(), "Accesos Registrados");
  EXPECT_EQ(column(*w, 1), (std::vector<std::string>{"08:00:00", "09:00:00", "12:00:00"}));
  // The users in the order met, by their names.
  const ui::TreeNode& root = w->tree().GetRoot();
  std::vector<std::string> users;
  for (const auto& n : root->Children()) users.push_back(n->TreeItem().GetText());
  // AUX has two rows but gets one node, and it comes first because its row of 08:00:00 is met
  // before the supervisor's of 09:00:00.
  EXPECT_EQ(users, (std::vector<std::string>{"Auxiliar de Bancos", "Supervisor del Sistema"}));
  EXPECT_EQ(w->tree().T_Name, "Usuarios");

  struct Case {
    const char* name;
    ui::TreeNode node;
    std::vector<std::string> hours;
  };
  // The clicks go from one user to the other and then to the root, so each has to replace the
  // selection left by the one before; the root must bring back all three rows.
  const Case cases[] = {
      {"the auxiliary's rows", root->Children().at(0), {"08:00:00", "12:00:00"}},
      {"the supervisor's rows", root->Children().at(1), {"09:00:00"}},
      {"the root: every row of the item", root, {"08:00:00", "09:00:00", "12:00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::click_node_text(w->tree(), c.node));
    EXPECT_TRUE(testsupport::pump_until([&] { return column(*w, 1) == c.hours; }, std::chrono::seconds(5)));
    EXPECT_EQ(column(*w, 1), c.hours);
  }
  close(*w);
}

TEST_F(LogViewersTest, ClearingDeletesAtOnceAndEmptiesTheViewersOwnFileOnClose) {
  struct Case {
    const char* name;
    std::function<ui::WDIAG*()> open;
    const char* table;
    const char* question;
    int answer;
    const char* sub_base;  // the user's sub-base holds its own copy of the table
  };
  const Case cases[] = {
      {"errors", shell::open_VIEW_ERRORS, "ERROR", "Desea borrar el Historial de Errores?", IDOK, ""},
      {"sessions", shell::open_VIEW_E_S, "LOG_E_S", "Desea borrar el Historial de Entradas y Salidas?", IDOK, ""},
      {"errors, cancelled", shell::open_VIEW_ERRORS, "ERROR", "Desea borrar el Historial de Errores?", IDCANCEL, ""},
      {"errors of the user's sub-base", shell::open_VIEW_ERRORS, "ERROR", "Desea borrar el Historial de Errores?",
       IDOK, "SUBERR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors pile up over the cases. The first case clears its two; the second and third add two
    // each and leave them, so the last one starts with 6. The checks therefore compare with the
    // count taken before clearing and not with a fixed number.
    add_error("08:00:00", "Error uno", "", "", "SUP");
    add_error("09:00:00", "Error dos", "", "", "SUP");
    const fs::path shared_file = folder_->path() / "BASES" / (std::string(c.table) + ".DBF");
    if (c.sub_base[0] != 0) {
      const fs::path sub = folder_->path() / "BASES" / c.sub_base;
      fs::create_directories(sub);
      // The copy is made after the rows are planted, and with its index and memo files, so the
      // count taken below holds for the shared table as well as for the sub-base's.
      for (const char* ext : {".DBF", ".CDX", ".FPT"})
        fs::copy_file(folder_->path() / "BASES" / (std::string(c.table) + ext), sub / (std::string(c.table) + ext),
                      fs::copy_options::overwrite_existing);
      XDBACCESS[1] = xb::Value(c.sub_base);
    }
    const std::uint32_t before = rows_in(c.table);
    ASSERT_GT(before, 0u);
    const auto shared_size = fs::file_size(shared_file);
    auto* w = static_cast<shell::ClearableLogViewer*>(c.open());
    ASSERT_NE(w, nullptr) << testing::PrintToString(box_texts());
    // Boxes recorded up to here are dropped, so that the only one counted below is the question
    // about clearing.
    boxes.clear();
    answer = c.answer;
    // Clearing has two steps. An answer of OK empties the grid at once and sets Must_Zap; the file
    // is emptied by the time the window has closed, which is why rows_in is asked only after
    // close. On Cancel neither step happens.
    w->DEL_HISTORIAL();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.question);
    EXPECT_EQ(boxes[0].title, "Advertencia");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_OKCANCEL));
    const bool cleared = c.answer == IDOK;
    EXPECT_EQ(w->Must_Zap, cleared);
    EXPECT_EQ(shown(*w).empty(), cleared);
    close(*w);
    EXPECT_EQ(ui::kept_window_count(), 0u);
    EXPECT_EQ(rows_in(c.table), cleared ? 0u : before);
    if (c.sub_base[0] != 0) {
      // The sub-base has to be switched off before counting, or rows_in would read the cleared
      // copy again.
      XDBACCESS[1] = xb::Value("");
      EXPECT_EQ(rows_in(c.table), before) << "the shared table was emptied";
      // A different size would show that the shared file was rewritten even where the row count
      // came out the same.
      EXPECT_EQ(fs::file_size(shared_file), shared_size);
    }
  }
}

// Another workstation stays logged in (log_helper, beside the test program) while this one
// clears and empties the session log; the rows then taken by later logins are not its own, so
// its logout writes none of them.
TEST_F(LogViewersTest, ALogoutAfterTheSessionLogWasEmptiedWritesNoForeignRow) {
  // The two files are the signals between the processes: the helper writes ready once its row
  // exists and then waits for go. It gives up after a minute, so everything between the two
  // signals has to be done within that time.
  const fs::path ready = folder_->path() / "ready.txt", go = folder_->path() / "go.txt";
  testsupport::ChildProcess other(testsupport::program_beside("log_helper"),
                                  {"session", folder_->path().string(), ready.string(), go.string()});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(testsupport::pump_until([&] { return fs::exists(ready); }, std::chrono::seconds(30))) << other.output();
  // The helper renames a finished temporary file to the ready file, so once the name exists the
  // whole number can be read.
  std::uint32_t other_row = 0;
  std::ifstream(ready) >> other_row;
  ASSERT_EQ(other_row, 2u) << "this login's row is the first";

  auto* w = static_cast<shell::ClearableLogViewer*>(shell::open_VIEW_E_S());
  ASSERT_NE(w, nullptr) << testing::PrintToString(box_texts());
  answer = IDOK;
  w->DEL_HISTORIAL();
  close(*w);
  ASSERT_EQ(rows_in("LOG_E_S"), 0u) << "emptied while the other station is logged in";
  // Two later logins take the first rows again.
  const shell::SessionRow first = shell::append_session_row("AUXILIAR", "ESTACION3");
  const shell::SessionRow second = shell::append_session_row("SUPERVISOR", "ESTACION4");
  // An emptied table numbers its records from 1 again, so the second new login gets record 2, the
  // number the other station still holds. Without this clash the test would prove nothing.
  ASSERT_EQ(second.recno, other_row);

  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // wait begins.
  std::ofstream(go) << "go";
  // write_logout has to notice that record 2 is now the row of ESTACION4 and refuse it; going by
  // the record number alone would log out a stranger. The helper reports the refusal as exit code
  // 5.
  EXPECT_EQ(other.wait(std::chrono::seconds(60)), 5) << "the other station wrote its logout: " << other.output();
  data::ScopedTable log(USE(nullptr, "LOG_E_S"));
  for (std::uint32_t r = 1; r <= log->LastRec(); ++r) {
    SCOPED_TRACE(r);
    log->GoTo(r);
    EXPECT_TRUE(log->FieldGet("FECHA_SAL").date().empty());
    EXPECT_EQ(xb::alltrim(data::field_text(log, "HORA_SAL")), "");
  }
  EXPECT_EQ(first.recno, 1u);
}

}  // namespace
