// A small table for the grid's tests: CODE (text, tag CODE), NUM (number, tag NUM), FECHA and
// MONTO, one record per given row, opened exclusive (or shared) in a temporary folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/workarea.h"
#include "tests/support/temp_dir.h"

namespace gridtest {

struct Row {
  std::string code;
  double num = 0;
};

class GridTable {
 public:
  explicit GridTable(const std::vector<Row>& rows, bool shared = false) {
    path_ = (dir_ / "GRIDT.DBF").string();
    dbf::Workspace::create(path_, {{"CODE", 'C', 6, 0}, {"NUM", 'N', 6, 0}, {"FECHA", 'D', 8, 0}, {"MONTO", 'N', 12, 2}});
    dbf::OpenOptions exclusive;
    exclusive.shared = false;
    ws_.use(path_, exclusive);
    table().create_tag("CODE", "CODE");
    table().create_tag("NUM", "NUM");
    for (const auto& r : rows) append(r);
    if (shared) {
      ws_.close_all();
      ws_.use(path_);
    }
    table().set_order("CODE");
    table().go_top();
  }
  dbf::Table& table() { return ws_.current(); }
  void append(const Row& r) {
    table().append_blank();
    table().put("CODE", xb::Value(r.code));
    table().put("NUM", xb::Value(r.num));
    table().commit();
    table().unlock_all();
  }
  const std::string& path() const { return path_; }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  dbf::Workspace ws_;
};

// Rows "C00001" ... numbered from 1, NUM = 10 x the number.
inline std::vector<Row> numbered_rows(int n) {
  std::vector<Row> rows;
  for (int i = 1; i <= n; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", i);
    rows.push_back({code, double(10 * i)});
  }
  return rows;
}

}  // namespace gridtest
