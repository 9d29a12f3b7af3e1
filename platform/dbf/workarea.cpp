/*
 * Opens and closes tables in numbered work areas and registers the expression functions that
 * report on the current one. A Workspace owns its tables through areas_; use() opens a new Table
 * and only then puts it in the map and makes its area current. Table::open acquires the file set,
 * compiles the orders under a read scope of the index, sizes the record buffers and goes to the
 * top. Table::close writes what is pending, then takes this apart. A non-empty record_ marks a
 * table as open, and both close() and check_open() rely on it.
 */
#include "platform/dbf/workarea.h"

#include <algorithm>

#include "platform/dbf/failure.h"
#include "platform/dbf/journal.h"
#include "platform/dbf/table_files.h"
#include "platform/dbf/table_parts.h"
#include "platform/xbase/text.h"

namespace dbf {

namespace {

// The folder is cut off before the dot is searched, so a dot in a folder name does not count:
// "data.old/items.v2.dbf" gives "items.v2". A name such as ".dbf" gives an empty string, which
// use() refuses as an alias.
std::string base_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void register_functions() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& table = xb::global_functions();
  // The session is looked up at each call, not at registration: registration runs inside the
  // Workspace constructor, where session() would re-enter the initialization of its own static.
  auto current = []() -> Table* {
    Workspace& ws = Workspace::session();
    return ws.table(ws.current_area());
  };
  table.add("RECNO", 0, 0, xb::Type::Number, [current](std::span<const xb::Value>) -> xb::Value {
    if (const Table* e = Evaluation::current()) return xb::Value(double(e->eval_recno()));
    Table* t = current();
    return xb::Value(double(t ? t->recno() : 0));
  });
  table.add("DELETED", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    // The first byte of a record is its deletion flag, '*' when deleted.
    if (const Table* e = Evaluation::current()) return xb::Value(e->eval_record()[0] == '*');
    Table* t = current();
    return xb::Value(t ? t->deleted() : false);
  });
  table.add("EOF", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->eof() : true);
  });
  table.add("BOF", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->bof() : true);
  });
  table.add("FOUND", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->found() : false);
  });
  auto count = [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(double(t ? t->record_count() : 0));
  };
  table.add("LASTREC", 0, 0, xb::Type::Number, count);
  table.add("RECCOUNT", 0, 0, xb::Type::Number, count);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table

Table::Table(Workspace& ws, int area, std::string alias) : ws_(ws), area_(area), alias_(std::move(alias)) {}

// After Workspace::close this is a second close(), which finds record_ and files_ empty and has
// nothing left to write or detach.
Table::~Table() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() reports when called directly.
  }
}

std::string Table::cdx_path() const { return companion_path(files_->dbf.path(), "cdx"); }

const std::string& Table::path() const {
  static const std::string none;
  return files_ ? files_->dbf.path() : none;
}

const Structure& Table::structure() const {
  static const Structure none;
  return files_ ? files_->dbf.fields() : none;
}

void Table::open(const std::string& path0, const OpenOptions& options) {
  std::string path = os::resolve(path0);
  // A commit cut off in this table is undone before the table is used; one that stays (its
  // tables are locked) is left for a later lock to settle.
  const std::string folder = journal::folder_of(path);
  journal::settle(folder, {os::identity(path)});
  remove_unnamed_journals(folder);
  std::shared_ptr<TableFiles> files = TableFiles::acquire(path, !options.shared);
  // The mode comes from the files acquired, not from the request, and files that cannot be written
  // make the table read-only whatever the options say.
  shared_ = files->shared();
  read_only_ = options.read_only || !files->writable();
  std::vector<Order> orders;
  if (files->cdx.is_open()) {
    files_ = files;  // make_order compiles against this table's fields
    try {
      IndexScope scope(&files->cdx, false);
      if (!scope.held()) fail(xb::EG_LOCK, "DBUSEAREA", files->cdx.path(), "Index stays locked");
      for (const TagInfo& tag : files->cdx.tags()) orders.push_back(make_order(tag));
    } catch (...) {
      files_.reset();  // the area stays empty
      throw;
    }
  }
  files_ = std::move(files);
  files_->attach(this);
  orders_ = std::move(orders);
  // The buffer starts as one blank record. eval_record_ points into record_, so anything that
  // reallocates record_ must set that pointer again.
  record_.assign(std::size_t(files_->dbf.record_size()), ' ');
  original_ = record_;
  eval_record_ = record_.data();
  go_top();
}
void Table::close() {
  // Pending changes are written while the locks are still held; unlocking first would let another
  // program change the record before the write.
  if (files_ && record_.size()) {
    flush();
    unlock_all();
  }
  relations_.clear();
  // Relations hold plain pointers to their child, so those in other areas that lead here must go
  // before this table is destroyed.
  for (auto& [area, t] : ws_.areas_)
    if (t.get() != this)
      std::erase_if(t->relations_, [this](const Relation& r) { return r.child == this; });
  if (files_) files_->detach(this);
  // The files close with their last area (a running transaction keeps them until it ends).
  files_.reset();
  orders_.clear();
  record_.clear();
}
void Table::check_open() const {
  if (record_.empty()) fail(xb::EG_NOTABLE, "", "", "Work area not in use");
}

// ---------------------------------------------------------------------------------------------
// Workspace

Workspace::Workspace() { register_functions(); }

Workspace::~Workspace() {
  try {
    close_all();
  } catch (...) {
  }
}

Workspace& Workspace::session() {
  static Workspace ws;
  return ws;
}

// The map is ordered by area number, so the first mismatch is the lowest gap: with areas 1, 2 and
// 4 in use, n reaches 3, meets 4 and stops.
int Workspace::next_free_area() const {
  int n = 1;
  for (const auto& [area, t] : areas_) {
    if (area != n) break;
    ++n;
  }
  return n;
}

int Workspace::use(const std::string& path, const OpenOptions& options) {
  int area = options.area > 0 ? options.area : next_free_area();
  // Closing the old occupant first frees its alias for the new table. When a later step throws,
  // the area stays empty and current_ is unchanged.
  if (areas_.count(area)) close(area);
  std::string alias = xb::upper(xb::alltrim(options.alias.empty() ? base_of(path) : options.alias));
  if (alias.empty()) fail(xb::EG_BADALIAS, "DBUSEAREA", path, "Invalid alias");
  if (area_of(alias)) fail(xb::EG_DUPALIAS, "DBUSEAREA", path, "Alias already in use: " + alias);
  auto t = std::make_unique<Table>(*this, area, alias);
  t->open(path, options);
  areas_[area] = std::move(t);
  current_ = area;
  return area;
}

void Workspace::close(int area) {
  if (area == 0) area = current_;
  auto it = areas_.find(area);
  if (it == areas_.end()) return;
  // The table leaves the map before it closes, so close_all() makes progress with each call. The
  // area number stays current though its area is now empty.
  std::unique_ptr<Table> t = std::move(it->second);
  areas_.erase(it);
  t->close();
}

void Workspace::close_all() {
  while (!areas_.empty()) close(areas_.begin()->first);
}

bool Workspace::select(int area) {
  if (area < 1 || area > 65535) return false;
  current_ = area;
  return true;
}

int Workspace::select(std::string_view alias) {
  int area = area_of(alias);
  if (area) current_ = area;
  return area;
}

// Aliases are stored trimmed and in upper case, so the argument is brought to the same form. use()
// refuses empty and duplicate aliases, so at most one area matches.
int Workspace::area_of(std::string_view alias) const {
  std::string a = xb::upper(xb::alltrim(alias));
  for (const auto& [area, t] : areas_)
    if (t->alias() == a) return area;
  return 0;
}

Table* Workspace::table(int area) const {
  auto it = areas_.find(area);
  return it == areas_.end() ? nullptr : it->second.get();
}

// An unknown alias gives area 0, which is never a key of the map, so the result is null.
Table* Workspace::table(std::string_view alias) const { return table(area_of(alias)); }

Table& Workspace::current() const {
  Table* t = table(current_);
  if (!t) fail(xb::EG_NOTABLE, "", "", "Work area not in use");
  return *t;
}

void Workspace::create(const std::string& path, const Structure& fields) {
  Structure s = normalized_structure(fields, path);
  DbfFile::create(path, s, false);
  // One field of type M is enough to need the memo file, which is created beside the table under
  // the same base name.
  bool memo = std::any_of(s.begin(), s.end(), [](const FieldDef& f) { return f.type == 'M'; });
  if (memo) FptFile::create(companion_path(path, "fpt"));
}

void Workspace::drop_structural_index(const std::string& table_path, const std::string& index_path) {
  os::remove_file(index_path);
  if (!os::exists(table_path)) return;
  DbfFile table;
  table.open(table_path, true, true);
  // The header is rewritten only when the mark is set.
  if (table.structural_cdx()) {
    table.set_structural_cdx(false);
    table.flush();
  }
  table.close();
}

// Only the field list is taken over; records and orders stay behind.
void Workspace::copy_structure(int area, const std::string& path) {
  Table* t = table(area);
  if (!t) fail(xb::EG_NOTABLE, "COPY STRUCTURE", path, "Work area not in use");
  create(path, t->structure());
}

}  // namespace dbf
