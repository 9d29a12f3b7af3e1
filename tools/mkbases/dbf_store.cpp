/*
 * Writes tables through the DBF engine, turning typed cells into engine values. A table is made in
 * a fixed order: old files deleted, an empty DBF created, then reopened for its rows and finally
 * its tags. Nothing is kept between calls, since each create uses a workspace of its own. A file
 * that cannot be deleted or a row that cannot be appended throws.
 */
#include "tools/mkbases/dbf_store.h"

#include <filesystem>
#include <stdexcept>

#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"

namespace mkbases {

namespace {

std::string with_extension(const std::string& dbf_path, const char* ext) {
  return std::filesystem::path(dbf_path).replace_extension(ext).string();
}

// The cell's field must be set, because its type picks the member read. An empty or all-blank D
// cell becomes the empty date; types without a case, C and M among them, use the text.
xb::Value cell_value(const Cell& c) {
  switch (c.field->type) {
    case 'N':
      return xb::Value(xb::Number{c.number, static_cast<std::int16_t>(c.field->width),
                                  static_cast<std::int16_t>(c.field->decimals)});
    case 'D':
      if (c.date.find_first_not_of(' ') == std::string::npos) return xb::Value(xb::Date{});
      return xb::Value(xb::stod(c.date));
    case 'L': return xb::Value(c.logical);
    default: return xb::Value(c.text);
  }
}

}  // namespace

bool DbfStore::exists(const std::string& dbf_path) {
  return dbf::os::exists(dbf_path);
}

void DbfStore::remove(const std::string& dbf_path) {
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    std::string p = dbf::os::resolve(with_extension(dbf_path, ext));
    if (dbf::os::exists(p) && !dbf::os::remove_file(p))
      throw std::runtime_error("no se puede borrar " + p);
  }
}

void DbfStore::create(const std::string& dbf_path, const TableDef& table,
                      const std::vector<std::vector<Cell>>& rows) {
  // Old memo and index files must not survive a replaced table.
  remove(dbf_path);
  dbf::Structure fields;
  for (const FieldDef& f : table.fields) fields.push_back({f.name, f.type, f.width, f.decimals, 0});
  dbf::Workspace::create(dbf_path, fields);
  // With neither rows nor tags the table is complete once created, so it is not opened.
  if (rows.empty() && table.tags.empty()) return;
  dbf::Workspace ws;
  dbf::OpenOptions options;
  options.shared = false;
  ws.use(dbf_path, options);
  dbf::Table& t = ws.current();
  for (const auto& row : rows) {
    if (!t.append_blank()) throw std::runtime_error("no se puede agregar a " + table.name);
    for (const Cell& c : row) t.put(c.field->name, cell_value(c));
  }
  t.commit();
  // Tags last: one sorted build each instead of an insert per row.
  for (const TagDef& g : table.tags)
    t.create_tag(g.name, g.key, g.condition, g.descending, g.unique);
  t.close();
}

}  // namespace mkbases
