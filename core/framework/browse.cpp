/*
 * Runs a browse on one work area, either a caller's table or a temporary table built from an array
 * of strings, and sorts, selects and exports what that area holds. BrowseTable and Array2TmpDBF
 * both start with drop_temp, so one object has at most one temporary table, and its files go with
 * it. _Set_aColSort turns column descriptors into order numbers, which SetIndexOrder then steps
 * through, so the descriptors must be set before a column can be sorted. Methods that walk the
 * table note its record number first and return to it afterwards.
 */
#include "core/framework/browse.h"

#include <cstdio>
#include <string_view>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/errlog.h"
#include "core/framework/resources.h"
#include "core/framework/nettable.h"
#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

constexpr unsigned kStrTitle = 106;
// _Set_aColSort strips this mark by a fixed length of 3, so a mark of another length needs that
// number changed too.
constexpr char kSortMark[] = " * ";
// The files a temporary table may have beside it.
constexpr const char* kTempExtensions[] = {".DBF", ".CDX", ".NTX", ".FPT"};

std::string field_name(std::size_t n) { return "F" + std::to_string(n); }

// Empty values sort after every other.
std::string first_order_key(const std::string& f) {
  return "iif(empty(" + f + "),chr(250)+space(len(" + f + "))," + f + ")";
}
// Both branches give a key as wide as the field: for width 10, an empty value becomes chr(250)
// plus 9 spaces. UPPER makes the order ignore case.
std::string column_order_key(const std::string& f) {
  return "iif(empty(" + f + "),chr(250)+space(len(" + f + ")-1),UPPER(" + f + "))";
}

// A name counts as taken when any of the four files exists, because ~TempTable later deletes all
// four and would otherwise remove files it did not make.
bool any_file_of(const std::string& base) {
  for (const char* ext : kTempExtensions)
    if (EXISTFILE(base + ext)) return true;
  return false;
}

// Takes the first free name "_" + seven letters "B".."Z" by creating its table file; a name
// another workstation took in between fails the exclusive creation and the search goes on.
std::string reserve_temp_name(const std::string& folder) {
  // Each position runs through its letters and then stays at Z: _BAAAAAA to _ZAAAAAA, next
  // _ZBAAAAA, and so on. That makes at most 7 x 25 = 175 names.
  std::string name = "_AAAAAAA";
  for (std::size_t pos = 1; pos < name.size(); ++pos) {
    for (char c = 'B'; c <= 'Z'; ++c) {
      name[pos] = c;
      const std::string base = folder + name;
      if (any_file_of(base)) continue;
      HANDLE h = CreateFileA((base + ".DBF").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      // The empty file stays on disk and holds the name until the real table is created over it.
      CloseHandle(h);
      return base;
    }
  }
  // Reached when all names are taken, but also when the folder is missing or cannot be written,
  // since each failed creation just moves on to the next name.
  return "";
}

// A field of the text file: the euro sign spelt out; quoted, inner quotes doubled, when it
// holds the separator, a quote or a line break, so that a reader splits the line where it should.
std::string csv_field(std::string s) {
  s = xb::strtran(s, "€", "(EUR)");
  // Example: a;b becomes "a;b" in quotes, while plain text passes unquoted.
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  return "\"" + xb::strtran(s, "\"", "\"\"") + "\"";
}

// A text a spreadsheet would evaluate ("=", "+", "-", "@" in front) or whose leading tab or CR
// it would take for something else: an apostrophe in front, so that it shows as the text it
// is. Anyone's typing reaches these fields (names, concepts); numbers, dates and logicals are
// the program's own and stay as they are.
std::string spreadsheet_text(std::string s) {
  if (!s.empty() && std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos) s.insert(0, 1, '\'');
  return s;
}

// The type decides: the text -5 becomes '-5, the number -5 stays -5.
std::string export_cell(const xb::Value& v) {
  return v.is_text() ? spreadsheet_text(export_text(v)) : export_text(v);
}

bool is_text_target(const std::string& target) {
  const std::string ext = xb::upper(xb::right(target, 4));
  return ext == ".CSV" || ext == ".XLS";
}

void export_failure(const std::string& text) {
  data::show_message({text, _T2(kStrTitle), data::MessageIcon::Stop});
}

}  // namespace

// Only trailing blanks are cut from text, so leading ones survive, while numbers lose the padding
// of str on both sides. Types without a case give an empty text.
std::string export_text(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Text: return xb::rtrim(v.text());
    case xb::Type::Number: return xb::alltrim(xb::str(v));
    case xb::Type::Date: return xb::dtoc(v.date());
    case xb::Type::Logical: return v.logical() ? ".T." : ".F.";
    default: return "";
  }
}

// The result ends in a backslash, so callers append a file name directly: C:\APP gives
// C:\APP\TEMP\. The folder itself is not created here.
std::string program_temp_folder() {
  std::string root = XTEMPPATH.local == 1 ? XTEMPPATH.path : data::program_folder();
  if (!root.empty() && root.back() != '\\') root += '\\';
  return root + "TEMP\\";
}

// The temporary table of an array: its files are reserved when it is made and deleted, with
// the index files, whenever it goes.
class QZ_BROWSE::TempTable {
 public:
  explicit TempTable(std::string base) : base_(std::move(base)) {}
  // The table is shut before its files are removed, because Windows refuses to delete a file that
  // is held open exclusively.
  ~TempTable() {
    if (table_) table_->Axit(true);
    for (const char* ext : kTempExtensions) dbf::os::remove_file(base_ + ext);
  }
  TempTable(const TempTable&) = delete;
  TempTable& operator=(const TempTable&) = delete;

  bool open() {
    NetTableOptions o;
    o.show_error_box = false;
    o.shared = false;
    o.driver = kDriverCdx;
    table_ = std::make_shared<QZ_NETTABLE>()->Init(base_ + ".DBF", o);
    return table_->lOK;
  }
  // 0 stands for no open table; table_ is set even after a failed open, hence the test of lOK.
  int area() const { return table_ && table_->lOK ? table_->Area : 0; }

 private:
  std::string base_;
  std::shared_ptr<QZ_NETTABLE> table_;
};

QZ_BROWSE::QZ_BROWSE(std::string cName) : name_(std::move(cName)) {}

QZ_BROWSE::~QZ_BROWSE() = default;

int QZ_BROWSE::Area() const { return area_; }

// Record numbers and order numbers mean something only within one table, so the selection and the
// sort orders are emptied along with it.
void QZ_BROWSE::drop_temp() {
  temp_.reset();
  cTmpName.clear();
  area_ = 0;
  sort_orders_.clear();
  aSelRecords.clear();
}

// drop_temp sets area_ to 0, so it has to run before the new area is stored.
void QZ_BROWSE::BrowseTable(int nArea) {
  drop_temp();
  area_ = nArea;
}

bool QZ_BROWSE::BrowseArray(const std::vector<std::vector<std::string>>& aArray, bool lIndex) {
  return Array2TmpDBF(aArray, lIndex);
}

// Row 0 holds the field widths as text and the rows after it hold the data: {"10","5"} then
// {"Ann","x"} gives F1 with 10 characters, F2 with 5, and the values Ann and x. The previous
// temporary table is gone even when this returns false.
bool QZ_BROWSE::Array2TmpDBF(const std::vector<std::vector<std::string>>& aArray, bool lIndex) {
  drop_temp();
  if (aArray.empty()) return false;
  const std::string folder = program_temp_folder();
  // The result is ignored because the folder usually exists already; a real failure shows up below
  // as no free name.
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string base = reserve_temp_name(folder);
  if (base.empty()) {
    QZ_ERRLOG("Fehler in der Method Array2TmpDBF() in QZ_BROWSE:(" + name_ + ")",
              "kein freier Name in " + folder);
    return false;
  }
  // From here on every way out deletes what was made.
  auto temp = std::make_unique<TempTable>(base);
  dbf::Structure fields;
  // A width that is not a number reads as 0 and is raised to 1.
  for (std::size_t i = 0; i < aArray[0].size(); ++i)
    fields.push_back({field_name(i + 1), 'C', std::max(1, std::atoi(aArray[0][i].c_str())), 0, 0});
  try {
    dbf::Workspace::create(base + ".DBF", fields);
  } catch (const xb::Error& e) {
    QZ_ERRLOG("Fehler in der Method Array2TmpDBF() in QZ_BROWSE:(" + name_ + ")", e.description);
    return false;
  }
  if (!temp->open()) return false;
  dbf::Table& t = *data::workspace().table(temp->area());
  std::vector<std::vector<std::string>> rows(aArray.begin() + 1, aArray.end());
  // A single data row is followed by a blank record; GetArray leaves blank records out again.
  if (rows.size() == 1) rows.emplace_back();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    t.append_blank();
    for (std::size_t f = 0; f < rows[r].size(); ++f) {
      // A value that cannot be stored costs only its own field: it is logged, with data rows
      // counted from 1, and filling goes on.
      try {
        t.put(int(f + 1), rows[r][f]);
      } catch (const xb::Error& e) {
        QZ_ERRLOG("Fehler in der Method Array2TmpDBF() in QZ_BROWSE:(" + name_ + ")",
                  "Zeile " + std::to_string(r + 1) + " Feld " + std::to_string(f + 1) + ": " + e.description);
      }
    }
  }
  if (lIndex && !fields.empty()) t.create_tag("INDEX1", first_order_key(field_name(1)));
  t.commit();
  t.go_top();
  // The area must be read before the move, which leaves temp empty.
  area_ = temp->area();
  temp_ = std::move(temp);
  cTmpName = base;
  return true;
}

// Answers only for a temporary table; for a caller's table the result is empty. Changes made in
// the table since it was filled are included.
std::vector<std::vector<std::string>> QZ_BROWSE::GetArray() const {
  std::vector<std::vector<std::string>> out;
  dbf::Table* t = temp_ ? data::workspace().table(area_) : nullptr;
  if (!t) return out;
  const std::uint32_t at = t->recno();
  data::KeepOrder order(*t);
  // Order 0 is record order, so the rows come back independent of the sorting on screen.
  t->set_order(0);
  for (t->go_top(); !t->eof(); t->skip()) {
    std::vector<std::string> row;
    bool empty = true;
    for (int f = 1; f <= t->field_count(); ++f) {
      row.push_back(t->get(f).text_or(""));
      empty = empty && xb::alltrim(row.back()).empty();
    }
    if (!empty) out.push_back(std::move(row));
  }
  if (at) t->go_to(at);
  return out;
}

void QZ_BROWSE::_Set_aColSort(const std::vector<ColSort>& descriptors) {
  // Old marks come off first, otherwise each call would add another one: Name becomes " * Name"
  // and stays so when set again.
  for (std::string& title : aTitles)
    if (title.size() > 3 && title.rfind(kSortMark, 0) == 0) title.erase(0, 3);
  for (const ColSort& d : descriptors)
    if (d.column >= 1 && d.column <= int(aTitles.size())) aTitles[std::size_t(d.column - 1)].insert(0, kSortMark);
  aColSort = descriptors;
  // Sized before the table test so that sort_orders_ stays parallel to aColSort even without a
  // table; SetIndexOrder skips entries that are still empty.
  sort_orders_.assign(descriptors.size(), {});
  dbf::Table* t = data::workspace().table(area_);
  if (!t) return;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    // The temporary table gets its own tags, so the descriptor's order numbers are not used, only
    // their count: with two or more, descriptor 2 gets INDEX2 and the descending INDEX2D.
    if (temp_) {
      const std::string f = field_name(std::size_t(descriptors[i].column));
      const std::string tag = "INDEX" + std::to_string(i + 1);
      t->create_tag(tag, column_order_key(f));
      sort_orders_[i].push_back(t->order_count());
      if (descriptors[i].orders.size() > 1) {
        t->create_tag(tag + "D", column_order_key(f), "", true);
        sort_orders_[i].push_back(t->order_count());
      }
    } else {
      sort_orders_[i] = descriptors[i].orders;
    }
  }
  // With no current position, the call below starts at the column's first order instead of
  // advancing to its second.
  sort_pos_ = -1;
  if (!descriptors.empty()) SetIndexOrder(descriptors[0].column);
}

// Repeated calls for one column cycle through its orders: with orders 3 and 4 they select 3, 4, 3.
// Changing to another column starts at its first order. False means that no descriptor with orders
// exists for the column.
bool QZ_BROWSE::SetIndexOrder(int nColumn) {
  for (std::size_t i = 0; i < aColSort.size(); ++i) {
    if (aColSort[i].column != nColumn || sort_orders_[i].empty()) continue;
    sort_step_ = int(i) == sort_pos_ ? (sort_step_ + 1) % int(sort_orders_[i].size()) : 0;
    sort_pos_ = int(i);
    if (dbf::Table* t = data::workspace().table(area_)) {
      const std::uint32_t at = t->recno();
      t->set_order(sort_orders_[i][std::size_t(sort_step_)]);
      // Goes back to the same record, so that only its neighbours change with the order.
      if (at) t->go_to(at);
    }
    return true;
  }
  return false;
}

void QZ_BROWSE::SelectAll() {
  dbf::Table* t = data::workspace().table(area_);
  if (!t || !lMultiSelect) return;
  const std::uint32_t at = t->recno();
  // Records already selected stay so, and bSelectChange runs once after the walk, not per record.
  for (t->go_top(); !t->eof(); t->skip()) aSelRecords.insert(t->recno());
  if (at) t->go_to(at);
  if (bSelectChange) bSelectChange();
}

void QZ_BROWSE::toggle_selected(std::uint32_t recno) {
  // erase returns 0 when the record was not selected, and only then is it inserted. Unlike
  // SelectAll and SelectNone, this does not call bSelectChange.
  if (!aSelRecords.erase(recno)) aSelRecords.insert(recno);
}

void QZ_BROWSE::SelectNone() {
  aSelRecords.clear();
  if (bSelectChange) bSelectChange();
}

// Returns the number of records written, 0 for an empty table, or -1 when the export could not
// start. The ending of the target picks the format: .CSV and .XLS give separated text, anything
// else a table.
long QZ_BROWSE::DBF_EXPORT(const std::vector<ExportColumn>& aDefinitions, const ExportOptions& options) {
  if (aDefinitions.empty()) {
    QZ_ERRLOG("QZ_BROWSE:(" + name_ + ")-> Hinweis für den Entwickler", "Exportdefinitinsarray fehlt");
    return -1;
  }
  dbf::Table* t = data::workspace().table(area_);
  if (!t) return -1;
  const std::string target = options.target.empty() ? std::string(kDefaultExport) : options.target;
  const std::size_t slash = target.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
  if (!folder.empty() && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    export_failure("Pfad: " + folder + " existiert nicht");
    return -1;
  }
  // A target that cannot be deleted is reported as open, before anything is written.
  if (EXISTFILE(target) && !dbf::os::remove_file(target)) {
    export_failure("Zieldatei " + target + " ist geöffnet\r\nüberschreiben ist nicht möglich");
    return -1;
  }
  const bool text = is_text_target(target);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(nullptr, &std::fclose);
  // The copy is opened in a workspace of its own, so the work areas of the session are left alone.
  dbf::Workspace target_space;
  dbf::Table* copy = nullptr;
  try {
    if (text) {
      // Binary mode keeps the line ends as written; text mode would turn \r\n into \r\r\n on
      // Windows.
      out.reset(std::fopen(target.c_str(), "wb"));
      // Thrown so that both formats share the failure message below.
      if (!out) throw xb::Error(xb::EG_CREATE, "BASE", 0, "DBF_EXPORT", target);
    } else {
      dbf::Structure fields;
      for (const ExportColumn& c : aDefinitions) fields.push_back({xb::upper(c.field), c.type, c.len, c.dec, 0});
      dbf::Workspace::create(target, fields);
      dbf::OpenOptions o;
      o.shared = false;
      copy = target_space.table(target_space.use(target, o));
    }
  } catch (const xb::Error&) {
    export_failure("Zieldatei " + target + " kann\r\nnicht angelegt werden");
    return -1;
  }
  if (text) {
    std::string line = xb::upper(xb::right(target, 4)) == ".XLS" ? "!" : "";
    for (std::size_t i = 0; i < aDefinitions.size(); ++i)
      line += (i ? ";" : "") + csv_field(spreadsheet_text(aDefinitions[i].title));
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out.get());
  }
  const std::uint32_t at = t->recno();
  data::KeepOrder order(*t);
  // A negative order leaves the table's current one in force.
  if (options.order >= 0) t->set_order(options.order);
  long written = 0;
  for (t->go_top(); !t->eof(); t->skip()) {
    if (text) {
      std::string line;
      for (std::size_t i = 0; i < aDefinitions.size(); ++i)
        line += (i ? ";" : "") + csv_field(export_cell(t->get(aDefinitions[i].field)));
      line += "\r\n";
      std::fwrite(line.data(), 1, line.size(), out.get());
    } else {
      copy->append_blank();
      for (const ExportColumn& c : aDefinitions) copy->put(c.field, t->get(c.field));
    }
    ++written;
    // The current record is already written and counted when progress is asked, so a stop keeps
    // the rows so far and returns their number.
    if (options.progress && written % kExportProgressStep == 0 && !options.progress(written)) break;
  }
  if (copy) copy->commit();
  if (at) t->go_to(at);
  return written;
}

}  // namespace fw
