// The grid's export window on a table of the demo company, read back by xlrd on the host.

#include "core/print/grid_export_window.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/xls_generator.h"
#include "core/ui/msgbox.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "tests/core/framework/test_frame.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/win_test.h"

namespace {

constexpr int kListId = 700;

// A click of a dialog's button, sent now or posted.
void click(HWND dlg, int id, bool post) {
  const WPARAM w = MAKEWPARAM(id, BN_CLICKED);
  const LPARAM l = reinterpret_cast<LPARAM>(GetDlgItem(dlg, id));
  if (post) PostMessageA(dlg, WM_COMMAND, w, l);
  else SendMessageA(dlg, WM_COMMAND, w, l);
}

ui::grid::ColumnDesc column(char type, const std::string& title, ui::grid::ValueBlock value,
                            const std::string& picture = "") {
  ui::grid::ColumnDesc c;
  c.value = std::move(value);
  c.type = type;
  c.width = 80;
  c.title = title;
  c.picture = picture;
  return c;
}

// "Clientes": a grid over ERROR's rows, whose DESCRIP is "Fila <n>" and FREE 1250 (its amount
// right-aligned, and the same text in a left-aligned column).
class GridExportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::use_demo_company(company_);
    fwtest::drop_pending_quit();
    errors_ = data::ScopedTable(USE(nullptr, "ERROR"));
    ASSERT_TRUE(errors_);
  }
  void TearDown() override {
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
    data::reset_session_globals();
  }
  void fill(int rows) {
    dbf::Table& t = errors_->table();
    for (int n = 1; n <= rows; ++n) {
      ASSERT_TRUE(t.append_blank());
      t.put("DESCRIP", xb::Value("Fila " + std::to_string(n)));
      t.put("FREE", xb::Value(n == 3 ? -1.0 : 1250.0));
    }
    t.go_top();
  }
  // The same rows appended with the table opened alone (the shared appends' locks cost a large
  // table minutes); the table is opened for the session again afterwards.
  void fill_alone(int rows) {
    const std::string path = errors_->table().path();
    errors_ = data::ScopedTable();
    {
      dbf::Workspace ws;
      dbf::OpenOptions alone;
      alone.shared = false;
      ws.use(path, alone);
      dbf::Table& t = ws.current();
      for (int n = 1; n <= rows; ++n) {
        ASSERT_TRUE(t.append_blank());
        t.put("DESCRIP", xb::Value("Fila " + std::to_string(n)));
        t.put("FREE", xb::Value(1250.0));
      }
      ws.close_all();
    }
    errors_ = data::ScopedTable(USE(nullptr, "ERROR"));
    ASSERT_TRUE(errors_);
    errors_->table().go_top();
  }
  void open_grid() {
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDCLIENTES"));
    dbf::Table* t = &errors_->table();
    std::vector<ui::grid::ColumnDesc> cols = {
        column('C', "Descripción", [](dbf::Table* t) { return t->get("DESCRIP"); }),
        column('N', "Monto", [](dbf::Table* t) { return t->get("FREE"); }, "9,999,999.99"),
        column('C', "Texto", [](dbf::Table* t) {
          return xb::Value(xb::transform(t->get("FREE"), "9,999,999.99"));
        }),
    };
    ASSERT_TRUE(grid_.Init(dlg_, kListId, t, cols, {}));
    mixin_.SIMPLEBROWSE(grid_, *t, dlg_.hwnd);
  }
  // The export window over the grid, its folder the company's TEMP\.
  std::unique_ptr<prn::DBF_OB> open_window() {
    auto w = std::make_unique<prn::DBF_OB>(mixin_, grid_);
    EXPECT_TRUE(w->NEW());
    SetDlgItemTextA(w->hwnd, 504, folder().c_str());
    return w;
  }
  static bool closed(const prn::DBF_OB& w) {
    return testsupport::pump_until([&w] { return !w.hwnd || !IsWindow(w.hwnd); }, std::chrono::seconds(5));
  }
  std::string folder() const { return company_.str() + "TEMP\\"; }

  testsupport::DemoCompany company_{{"ERROR", "CLIENTES"}};
  fwtest::TestFrame frame_{"EXPORTTESTFRAME", "Exportar"};
  data::ScopedTable errors_;
  fw::QZ_WDIALOG dlg_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE mixin_;
  std::vector<std::string> opened_;
  prn::ScopedWorkbookOpener opener_{[this](const std::string& path) {
    opened_.push_back(path);
    return true;
  }};
  std::vector<std::string> boxes_;
  ui::ScopedMessageBoxHook hook_{[this](HWND, const std::string& text, const std::string& title, UINT) {
    boxes_.push_back(title + ": " + text);
    return IDOK;
  }};
};

TEST_F(GridExportWindowTest, CellNumbers) {
  struct Case {
    const char* text;
    std::optional<double> number;
  } cases[] = {
      {"1,250.00", 1250}, {"-3.5", -3.5}, {"  42 ", 42}, {"N/D", std::nullopt}, {"****", std::nullopt},
      {"1.2.3", std::nullopt}, {"--1", std::nullopt}, {"1-", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(prn::cell_number(c.text), c.number);
  }
}

TEST_F(GridExportWindowTest, FromTheCurrentRowAsTheGridShowsIt) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  ASSERT_NO_FATAL_FAILURE(fill(15));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  grid_.navigator().set_filter([this](std::uint32_t recno) { return recno != 12; });
  grid_.navigator().refresh_all(0, 10);
  ASSERT_EQ(grid_.current_record(), 10u);

  std::vector<std::string> names;
  for (int run = 0; run < 2; ++run) {
    auto w = open_window();
    EXPECT_FALSE(IsWindowEnabled(dlg_.hwnd));
    click(w->hwnd, IDOK, false);
    names.push_back(w->EXP_Name);
    EXPECT_TRUE(closed(*w));  // after the export
    EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"GRID_Clientes.XLS", "GRID_Clientes (2).XLS"}));
  EXPECT_EQ(opened_, (std::vector<std::string>{folder() + names[0], folder() + names[1]}));
  EXPECT_EQ(boxes_, std::vector<std::string>{});
  EXPECT_EQ(errors_->table().recno(), 10u);  // the record is back

  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(company_.path() / "TEMP" / names[0]);
  ASSERT_EQ(read.error, "");
  struct Case {
    const char* name;
    int row, column;
    std::string kind, value;
  } cases[] = {
      {"a heading", 8, 0, "text", "Descripci\xF3n"},
      {"the current row first", 9, 0, "text", "Fila 10"},
      {"right-aligned: a number", 9, 1, "number", "1250.0"},
      {"left-aligned: the text", 9, 2, "text", "1,250.00"},
      {"the filtered row left out", 11, 0, "text", "Fila 13"},
      {"the last row", 13, 0, "text", "Fila 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::ReadCell* got = read.cell(0, c.row, c.column);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(got->value, c.value);
  }
  EXPECT_EQ(read.cell(0, 14, 0), nullptr);
}

// "Cancelar" while the export runs: it stops at its next look at the queue, writes nothing and
// closes; the grid's window is enabled again.
TEST_F(GridExportWindowTest, CancelStopsARunningExport) {
  ASSERT_NO_FATAL_FAILURE(fill(3 * prn::kExportPumpEvery));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  auto w = open_window();
  click(w->hwnd, IDCANCEL, true);  // read at the export's first look at the queue
  EXPECT_EQ(w->EXP_DBF(false), "");
  EXPECT_FALSE(w->GoOn);
  EXPECT_TRUE(closed(*w));
  EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(std::filesystem::exists(company_.path() / "TEMP" / "GRID_Clientes.XLS"));
}

// The counter of a running export, watched: once it shows `after` rows or more, "Cancelar" is
// clicked (posted, so that the export reads it at its next look at the queue).
class CancelWhenCounted {
 public:
  CancelWhenCounted(HWND dlg, std::uint32_t after) : dlg_(dlg), after_(after) {
    self() = this;
    HWND counter = GetDlgItem(dlg, 501);
    old_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(counter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CancelWhenCounted::proc)));
  }
  ~CancelWhenCounted() {
    HWND counter = GetDlgItem(dlg_, 501);
    if (counter) SetWindowLongPtrA(counter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
    self() = nullptr;
  }
  std::uint32_t shown() const { return shown_; }
  bool clicked() const { return clicked_; }

 private:
  static CancelWhenCounted*& self() {
    static CancelWhenCounted* watcher = nullptr;
    return watcher;
  }
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    CancelWhenCounted* me = self();
    if (me && msg == WM_SETTEXT && l) {
      std::uint32_t n = 0;
      for (const char* c = reinterpret_cast<const char*>(l); *c; ++c)
        if (*c >= '0' && *c <= '9') n = n * 10 + std::uint32_t(*c - '0');
      me->shown_ = n;
      if (n >= me->after_ && !me->clicked_) {
        me->clicked_ = true;
        click(me->dlg_, IDCANCEL, true);
      }
    }
    return CallWindowProcA(me ? me->old_ : DefWindowProcA, h, msg, w, l);
  }

  HWND dlg_;
  std::uint32_t after_;
  WNDPROC old_ = nullptr;
  std::uint32_t shown_ = 0;
  bool clicked_ = false;
};

// "Cancelar" clicked halfway through a 100 000-row export that a click started: the export
// stops soon after, writes no file, the window closes and the grid's window is enabled again.
TEST_F(GridExportWindowTest, CancelHalfwayThroughALargeExport) {
  constexpr std::uint32_t kRows = 100000, kCancelAfter = 4 * prn::kExportPumpEvery;
  ASSERT_NO_FATAL_FAILURE(fill_alone(int(kRows)));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  auto w = open_window();
  CancelWhenCounted watcher(w->hwnd, kCancelAfter);
  click(w->hwnd, IDOK, true);
  EXPECT_TRUE(testsupport::pump_until([&] { return !w->hwnd || !IsWindow(w->hwnd); }, std::chrono::minutes(2)));
  EXPECT_TRUE(watcher.clicked());
  EXPECT_FALSE(w->GoOn);
  // Stopped at the look at the queue after the one that showed the count.
  EXPECT_GE(watcher.shown(), kCancelAfter);
  EXPECT_LE(watcher.shown(), kCancelAfter + 2 * prn::kExportPumpEvery);
  EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(company_.path() / "TEMP" / "GRID_Clientes.XLS"));
}

// Another station closes a large workbook of the same title in the same folder; the export that
// starts while its file is there takes the next name, and both files are whole.
TEST_F(GridExportWindowTest, TwoStationsExportingOneTitleAtOnce) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  constexpr int kOtherRows = 40000, kRows = 300;
  ASSERT_NO_FATAL_FAILURE(fill(kRows));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  auto w = open_window();
  const std::filesystem::path first = company_.path() / "TEMP" / "GRID_Clientes.XLS";
  testsupport::ChildProcess other(testsupport::program_beside("print_helper"),
                                  {"workbook", folder(), "GRID_Clientes", std::to_string(kOtherRows)});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(testsupport::pump_until([&] { return std::filesystem::exists(first); }, std::chrono::minutes(1)));
  click(w->hwnd, IDOK, false);
  EXPECT_EQ(w->EXP_Name, "GRID_Clientes (2).XLS");
  ASSERT_EQ(other.wait(), 0) << other.output();
  EXPECT_EQ(other.output().substr(0, other.output().find_first_of("\r\n")), "GRID_Clientes.XLS");
  EXPECT_EQ(boxes_, std::vector<std::string>{});

  struct Case {
    const char* name;
    std::filesystem::path file;
    int rows;  // the head's eight, then the rows written
    int last_row, last_column;
    std::string last;
  } cases[] = {
      {"the other station's", first, 8 + kOtherRows, 8 + kOtherRows - 1, 9,
       std::to_string(kOtherRows * 10 + 10) + ".0"},
      {"this station's", company_.path() / "TEMP" / "GRID_Clientes (2).XLS", 8 + 1 + kRows, 8 + kRows, 0,
       "Fila " + std::to_string(kRows)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ReadWorkbook read = testsupport::read_with_xlrd(c.file);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.rows.at(0), c.rows);
    const testsupport::ReadCell* got = read.cell(0, c.last_row, c.last_column);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->value, c.last);
  }
}

// A grid scoped to one company exports that company's rows only, from its current one.
TEST_F(GridExportWindowTest, TheCompanyScopeIsKept) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  const std::string ours = xb::padr("HOTEL1", 15), theirs = xb::padr("HOTEL2", 15);
  for (const auto& [company, name] : std::vector<std::pair<std::string, std::string>>{
           {theirs, "Alfa"}, {ours, "Beta"}, {theirs, "Gamma"}, {ours, "Delta"}, {ours, "Alba"}, {theirs, "Zeta"}}) {
    testsupport::add_row("CLIENTES", {{"NEGOCIO", xb::Value(company)}, {"NOMBRE", xb::Value(name)}});
  }
  data::ScopedTable clients(USE(nullptr, "CLIENTES"));
  ASSERT_TRUE(clients);
  dbf::Table* t = &clients->table();
  t->set_order("CLIENTE2");
  ASSERT_TRUE(dlg_.Init(nullptr, "GRIDCLIENTES"));
  ASSERT_TRUE(grid_.Init(dlg_, kListId, t,
                         {column('C', "Empresa", [](dbf::Table* t) { return t->get("NEGOCIO"); }),
                          column('C', "Nombre", [](dbf::Table* t) { return t->get("NOMBRE"); })},
                         {}));
  mixin_.SIMPLEBROWSE(grid_, *t, dlg_.hwnd);
  grid_.set_scope(xb::Value(ours), xb::Value(ours));
  auto w = open_window();
  click(w->hwnd, IDOK, false);
  ASSERT_EQ(w->EXP_Name, "GRID_Clientes.XLS");
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(company_.path() / "TEMP" / w->EXP_Name);
  ASSERT_EQ(read.error, "");
  std::vector<std::string> rows;
  for (int r = 9; r < read.rows.at(0); ++r) {
    const testsupport::ReadCell* company = read.cell(0, r, 0);
    const testsupport::ReadCell* name = read.cell(0, r, 1);
    rows.push_back((company ? company->value : "?") + "|" + (name ? name->value : "?"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"HOTEL1|Alba", "HOTEL1|Beta", "HOTEL1|Delta"}));
}

TEST_F(GridExportWindowTest, NameAndFolderAreChecked) {
  ASSERT_NO_FATAL_FAILURE(fill(2));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  std::filesystem::create_directories(company_.path() / "con blanco");
  struct Case {
    const char* name;
    std::string file, folder;
    std::string answer, box;
  } cases[] = {
      {"no file name", "  ", folder(), "", "Error: Debe definir el nombre del archivo Destino"},
      {"no folder", "T1.XLS", "   ", "", "Error: Debe definir la Carpeta Destino"},
      {"a folder with a blank, trimmed", "T1.XLS", "  " + company_.str() + "con blanco ", "GRID_Clientes.XLS", ""},
      {"a folder that does not exist", "T1.XLS", company_.str() + "no existe", "",
       "Error: No se pudo crear el archivo " + company_.str() + "no existe\\GRID_Clientes.XLS\rLa carpeta no existe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    auto w = open_window();
    SetDlgItemTextA(w->hwnd, 503, c.file.c_str());
    SetDlgItemTextA(w->hwnd, 504, c.folder.c_str());
    EXPECT_EQ(w->EXP_DBF(true), c.answer);
    EXPECT_EQ(boxes_, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    if (w->hwnd) DestroyWindow(w->hwnd);
  }
  EXPECT_TRUE(std::filesystem::exists(company_.path() / "con blanco" / "GRID_Clientes.XLS"));
  EXPECT_TRUE(opened_.empty());  // for mail: never opened
}

// "Exportar && enviar email": the workbook is written, never opened, and the mail ending asks
// for the address; cancelled there, nothing is queued and the window closes.
TEST_F(GridExportWindowTest, ExportForMailAsksForTheAddress) {
  ASSERT_NO_FATAL_FAILURE(fill(3));
  ASSERT_NO_FATAL_FAILURE(open_grid());
  auto w = open_window();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w->hwnd, 201)));
  bool asked = false;
  {
    printtest::DialogHand hand("Envío de Archivo ", [&asked](HWND dlg) {
      asked = true;
      printtest::press(dlg, IDCANCEL);
    });
    click(w->hwnd, 201, false);
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(w->EXP_Name, "GRID_Clientes.XLS");
  EXPECT_TRUE(std::filesystem::exists(company_.path() / "TEMP" / "GRID_Clientes.XLS"));
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(closed(*w));
  EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
}

}  // namespace
