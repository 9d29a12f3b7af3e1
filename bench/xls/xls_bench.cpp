// The grid export (the writing the export window runs, without its window) of a 60 000-record,
// 10-column table to a workbook: rows per second while writing and while saving, and the peak
// memory the export added, beside the size of the file written.
//   bench_xls [folder]
#include "platform/win32/windows.h"

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/print/grid_export_window.h"
#include "core/print/xls_generator.h"
#include "core/ui/grid/columns.h"
#include "core/ui/grid/navigator.h"
#include "core/ui/grid/row_text.h"
#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"

namespace {

constexpr int kRecords = 60000;
constexpr int kGridRows = 25;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Private bytes of the process now and at their peak.
struct Memory {
  std::size_t now, peak;
};
// Windows keeps the peak for the whole life of the process and it never goes down, so it is at
// least as large as any earlier current value.
Memory memory() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return {c.PagefileUsage, c.PeakPagefileUsage};
}

// One column of the test table. The same entry gives the DBF field definition in make_table and
// the grid column, with its heading and picture, in main.
struct Field {
  const char* name;
  char type;
  int length, decimals;
  const char* picture;
};
const Field kFields[] = {
    {"CUENTA", 'C', 8, 0, ""},        {"FECHA", 'D', 8, 0, ""},          {"CONCEPTO", 'C', 30, 0, ""},
    {"DEBE", 'N', 14, 2, "999,999,999.99"}, {"HABER", 'N', 14, 2, "999,999,999.99"},
    {"CHEQUE", 'C', 10, 0, ""},       {"BENEF", 'C', 40, 0, ""},         {"MONEDA", 'C', 3, 0, ""},
    {"TASA", 'N', 10, 4, "99,999.9999"}, {"USUARIO", 'C', 3, 0, ""},
};

// Builds BXLS.DBF afresh and returns its path. The folder must already end in a separator, because
// the file names are simply appended to it.
std::string make_table(const std::string& folder) {
  const std::string path = folder + "BXLS.DBF";
  // Files of an earlier run are removed first, the index too, so that no old CDX stands beside the
  // new table.
  for (const char* ext : {".DBF", ".CDX"}) dbf::os::remove_file(folder + "BXLS" + ext);
  std::vector<dbf::FieldDef> fields;
  for (const Field& f : kFields) fields.push_back({f.name, f.type, f.length, f.decimals});
  dbf::Workspace::create(path, fields);
  dbf::Workspace ws;
  dbf::OpenOptions exclusive;
  exclusive.shared = false;
  ws.use(path, exclusive);
  dbf::Table& t = ws.current();
  for (int i = 0; i < kRecords; ++i) {
    t.append_blank();
    char account[16];
    // Zero padding makes the text order of CUENTA the same as the order of the numbers, so the
    // index walks the records as they were appended.
    std::snprintf(account, sizeof account, "%08d", i);
    t.put("CUENTA", xb::Value(account));
    // Record 13 gets 14 February 2024; the day stays within 1 to 28 and is valid in every month.
    t.put("FECHA", xb::Value(xb::make_date(2024, 1 + i % 12, 1 + i % 28)));
    t.put("CONCEPTO", xb::Value("Movimiento de la cuenta " + std::to_string(i % 977)));
    // Odd records fill DEBE and even ones HABER; the other amount keeps the blank from
    // append_blank.
    t.put(i % 2 ? "DEBE" : "HABER", xb::Value(i * 1.25));
    t.put("CHEQUE", xb::Value(std::to_string(100000 + i)));
    t.put("BENEF", xb::Value("Proveedor " + std::to_string(i % 311)));
    t.put("MONEDA", xb::Value(i % 5 ? "USD" : "EUR"));
    t.put("TASA", xb::Value(1 + (i % 100) / 1000.0));
    t.put("USUARIO", xb::Value("ADM"));
  }
  // The tag is created after the rows, so the index is built in one go instead of being updated at
  // each append.
  t.create_tag("CUENTA", "CUENTA");
  // Closes the exclusive use before main opens the same table again through its own workspace.
  ws.close_all();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : ".";
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const std::string path = make_table(folder);
  dbf::Workspace ws;
  ws.use(path);
  dbf::Table& t = ws.current();
  // The export follows this order, so the time measured includes walking the table by its index.
  t.set_order("CUENTA");
  t.go_top();

  std::vector<ui::grid::ColumnDesc> cols;
  for (const Field& f : kFields) cols.push_back(ui::grid::field_column(f.name, f.type, 80, f.name, f.picture));
  // The pointers refer to elements of cols, so they are taken only once it is full; a later
  // push_back could move the elements and leave them dangling.
  std::vector<const ui::grid::ColumnDesc*> columns;
  for (const auto& c : cols) columns.push_back(&c);
  ui::grid::VectorRowList list;
  // The export walks the records, not the grid's page: rows of the page carry their record only.
  ui::grid::Navigator nav(&t, list, kGridRows, [&] {
    ui::grid::RowText row;
    row.recno = t.recno();
    return ui::grid::build_row_text(row);
  });
  nav.refresh_all(0, -1);

  // Taken after the table, columns and navigator are set up, so that their memory is not counted
  // as the export's.
  const Memory before = memory();
  std::string file;
  double write_seconds = 0, save_seconds = 0;
  std::uint32_t rows = 0;
  {
    // The inner block destroys the generator before the second memory reading, so the figure for
    // memory left does not include what the object itself held.
    prn::XLS_GENERATOR xls(nullptr, folder, "T0000001.XLS", "GRID_Bench");
    auto start = std::chrono::steady_clock::now();
    rows = prn::write_grid_rows(xls, nav, columns);
    write_seconds = seconds_since(start);
    prn::XlsCloseOptions close;
    close.title = "GRID_Bench";
    close.file_name = "GRID_Bench.XLS";
    close.open = false;
    close.columns = int(columns.size());
    // The clock restarts here, so saving is timed apart from writing the rows.
    start = std::chrono::steady_clock::now();
    file = xls.XLSCLOSE(close);
    save_seconds = seconds_since(start);
  }
  const Memory after = memory();
  // An empty name from XLSCLOSE means that no workbook was saved; stopping here avoids asking for
  // the size of a file that is not there.
  if (file.empty()) {
    std::printf("the workbook was not saved\n");
    return 1;
  }
  const auto size = std::filesystem::file_size(folder + file);
  // The rates are based on one less than the count write_grid_rows returns, held as a double for
  // the divisions.
  const double records = rows - 1;
  std::printf("%d records, %zu columns: %s, %.1f MB\n", kRecords, columns.size(), file.c_str(), size / 1048576.0);
  std::printf("  writing %.2f s (%.0f rows/s), saving %.2f s, altogether %.0f rows/s\n", write_seconds,
              records / write_seconds, save_seconds, records / (write_seconds + save_seconds));
  // The sizes are unsigned, so if usage fell during the export the plain difference would wrap to
  // a huge number; it is shown as 0 instead.
  std::printf("  peak memory added %.1f MB (%.2f times the file), %.1f MB left after\n",
              (after.peak - before.now) / 1048576.0, double(after.peak - before.now) / double(size),
              (after.now > before.now ? after.now - before.now : 0) / 1048576.0);
  std::filesystem::remove(folder + file);
  return 0;
}
