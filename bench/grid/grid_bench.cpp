// Time per page of the grid scrolled page by page over a table of 1 000, 10 000 and 100 000
// records (a bank-book-like table with a text order), down and back up, and single lines at the
// end of the scope. A page costs the records it shows, whatever the size of the table.
//   bench_grid [folder]
#include <chrono>
#include <cstdio>
#include <string>

#include "core/ui/grid/columns.h"
#include "core/ui/grid/navigator.h"
#include "core/ui/grid/row_text.h"
#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"

namespace {

constexpr int kRows = 25;
// An upper limit: a table too short for that many pages is scrolled over fewer, as bench works
// out.
constexpr int kPages = 400;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds the table anew and returns its path with the workspace closed, so that bench opens it
// afresh with its own workspace.
std::string make_table(const std::string& folder, int records) {
  const std::string path = folder + "BGRID" + std::to_string(records) + ".DBF";
  // The last four characters of the path are ".DBF"; cutting them gives the stem shared by the
  // table and its index.
  for (const char* ext : {".DBF", ".CDX"}) dbf::os::remove_file(path.substr(0, path.size() - 4) + ext);
  dbf::Workspace::create(path, {{"CUENTA", 'C', 8, 0}, {"FECHA", 'D', 8, 0}, {"CONCEPTO", 'C', 30, 0},
                                {"MONTO", 'N', 14, 2}});
  dbf::Workspace ws;
  dbf::OpenOptions exclusive;
  exclusive.shared = false;
  ws.use(path, exclusive);
  dbf::Table& t = ws.current();
  for (int i = 0; i < records; ++i) {
    t.append_blank();
    char account[16];
    // Padded with zeros to the field's eight characters, so that the text order of the tag is also
    // the order of the numbers.
    std::snprintf(account, sizeof account, "%08d", i);
    t.put("CUENTA", xb::Value(account));
    // The day stops at 28, so the date exists in February too.
    t.put("FECHA", xb::Value(xb::make_date(2024, 1 + i % 12, 1 + i % 28)));
    t.put("CONCEPTO", xb::Value("Movimiento " + std::to_string(i)));
    t.put("MONTO", xb::Value(i * 1.25));
  }
  // Created once the rows are in, so the appends have no tag to maintain.
  t.create_tag("CUENTA", "CUENTA");
  ws.close_all();
  return path;
}

void bench(const std::string& folder, int records) {
  const std::string path = make_table(folder, records);
  dbf::Workspace ws;
  ws.use(path);
  dbf::Table& t = ws.current();
  t.set_order("CUENTA");
  std::vector<ui::grid::ColumnDesc> cols(4);
  const char* fields[] = {"CUENTA", "FECHA", "CONCEPTO", "MONTO"};
  const char types[] = {'C', 'D', 'C', 'N'};
  for (int i = 0; i < 4; ++i) {
    // A copy of the name for the lambda to capture by value, as the lambda is called long after
    // this pass of the loop.
    const std::string field = fields[i];
    cols[std::size_t(i)].value = [field](dbf::Table* table) { return table->get(field); };
    cols[std::size_t(i)].type = types[i];
  }
  cols[3].picture = "999,999,999.99";
  ui::grid::VectorRowList list;
  // The callback builds the text of the record the table stands on when called. It holds cols and
  // t by reference, so both must outlive the navigator.
  ui::grid::Navigator nav(&t, list, kRows, [&] {
    ui::grid::RowText row;
    for (const auto& c : cols) {
      auto cell = ui::grid::cell_text(c, &t);
      row.cells.push_back({cell.text, cell.tip.value_or(""), cell.tip.has_value()});
      row.colours.push_back({0xFFFFFF, 0});
    }
    row.recno = t.recno();
    return ui::grid::build_row_text(row);
  });
  // The first fill comes before the clock starts and is not counted as a scroll.
  nav.refresh_all(0, -1);
  // One page is already showing, hence the minus one: 1000 records give 1000 / 25 - 1 = 39 pages,
  // 100000 are cut to 400. The result divides the times below, so a table needs at least 50
  // records.
  const int pages = std::min(kPages, records / kRows - 1);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) nav.scroll(ui::grid::ScrollMode::PageDown);
  const double down = seconds_since(start) / pages;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) nav.scroll(ui::grid::ScrollMode::PageUp);
  const double up = seconds_since(start) / pages;
  // The jump to the end is left out of both the page-up and the line times.
  nav.scroll(ui::grid::ScrollMode::Absolute, ui::grid::kBottomPosition);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < pages; ++i) nav.scroll(ui::grid::ScrollMode::LineUp);
  for (int i = 0; i < pages; ++i) nav.scroll(ui::grid::ScrollMode::LineDown);
  // Both loops count, so 39 pages mean 78 single-line steps.
  const double line = seconds_since(start) / (2 * pages);
  std::printf("%7d records: page down %7.3f ms  page up %7.3f ms  line at the scope's end %7.3f ms\n",
              records, down * 1000, up * 1000, line * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : ".";
  // make_table appends the file name directly, so the folder must end in a separator: "." becomes
  // ".\", while an empty argument stays empty and means the current folder.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::printf("grid of %d rows, %d pages each way\n", kRows, kPages);
  for (int records : {1000, 10000, 100000}) bench(folder, records);
  return 0;
}
