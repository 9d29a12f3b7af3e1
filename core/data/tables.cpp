/*
 * Opens, closes, empties and packs the session's tables, and keeps the list of open areas, the
 * file bag and the list of delayed closes in step. USE resolves a request into either a shared
 * table or a private temporary copy of a template, and returns an object bound to one work area.
 * KILLTABLA ends that life: the area is closed at once, or parked while a transaction runs, until
 * CLEAR_FILEBAG really closes it. The one-line table operations borrow the current area and give
 * it back. Openings, structure copies and temporary names share one retry routine, except where a
 * caller asks for a single attempt.
 */
#include "core/data/tables.h"

#include "core/data/transactions.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "core/data/ads_def.h"
#include "core/data/messages.h"
#include "core/data/open_errors.h"
#include "core/data/retry.h"
#include "core/data/session.h"
#include "core/data/table_names.h"
#include "core/data/waits.h"
#include "platform/tableserver/client.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/text.h"

// What the opening and closing code sets on a table object besides its public fields.
struct TableAccess {
  static void set_temp_folder(WTable& t, const std::string& folder) { t.temp_folder_ = folder; }
  // The object gives its area up (to the file bag or to the end of the transaction).
  static void release(WTable& t) { t.open_ = false; }
};

namespace data {

dbf::Workspace& workspace() { return dbf::Workspace::session(); }

std::string default_driver() { return DEF_RDD.empty() ? std::string(dbf::kDriverName) : DEF_RDD; }

namespace {

// Handed out by reference so that set_temporary_name_clock can swap the function in place; the
// workstation clock is set up at the first call.
std::function<double()>& temporary_clock() {
  static std::function<double()> clock = [] { return xb::seconds(); };
  return clock;
}

void default_log(const std::string& text) {
  // Binary mode keeps the explicit "\r\n" as written; text mode would turn it into "\r\r\n". The
  // file is opened and closed for each entry, so PATH is read at the moment of writing.
  std::ofstream log(PATH + "Error.txt", std::ios::app | std::ios::binary);
  log << xb::dtoc(xb::today()) << " " << xb::time_of_day() << " " << text << "\r\n";
}

std::function<void(const std::string&)>& log_sink() {
  static std::function<void(const std::string&)> sink = default_log;
  return sink;
}

// Areas whose close waits for the end of the transaction, so that its journal can still undo
// their changes (the engine forgets the changes of a table it closes).
std::vector<int>& closing_after_transaction() {
  // KILLTABLA adds areas here and CLEAR_FILEBAG drains them; until then they stay open with no
  // table object owning them.
  static std::vector<int> areas;
  return areas;
}

// An empty folder stays empty, so PATH + "" + name still points into the program folder instead of
// gaining a stray backslash.
std::string with_backslash(std::string_view folder) {
  std::string f(folder);
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

// A folder of the same name does not count as a file, and a path whose attributes cannot be read
// counts as absent.
bool file_exists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// "T0345127.CHK" gives "T0345127"; without a point rfind answers npos and the whole name comes
// back.
std::string base_without_extension(const std::string& name) { return name.substr(0, name.rfind('.')); }

// Either sign is enough: the "BORRAR" mark in Cargo, or a point in the name, since shared tables
// are named without extension. KILLTABLA deletes files on this answer, so a shared table must show
// neither sign.
bool is_temporary(const WTable& t) {
  return (t.Cargo.is_text() && t.Cargo.text().rfind("BORRAR", 0) == 0) ||
         t.Name.find('.') != std::string::npos;
}

void forget_open_table(int area) {
  // Matches by area and not by name, because the same table may be open in several areas at once.
  std::erase_if(XFILES_AREA, [&](const OpenTableEntry& e) { return e.area == area; });
}

// The sub-base folder of the user, when it may be used.
std::string sub_base_folder() {
  // An empty answer means "use the common folder": no array, an empty array, a value that is not
  // text and a blank name all lead there.
  if (!XDBACCESS.is_array() || xb::len(XDBACCESS) < 1) return "";
  const xb::Value& v = XDBACCESS[1];
  const std::string name = v.is_text() ? xb::alltrim(v.text()) : std::string();
  if (name.empty()) return "";
  if (!plain_sub_base_folder(name)) {
    // Kept for the life of the program, so a refused name is logged once and not at every table
    // opened.
    static std::set<std::string> reported;
    if (reported.insert(name).second) {
      log_entry("Sub-base ignorada (no es un nombre de carpeta simple): " + name);
    }
    return "";
  }
  return name;
}

// Opens a file in a new area with the alias rule, with the driver asked.
int open_in_new_area(const std::string& path, const std::string& name, bool shared,
                     bool read_only, const std::string& driver) {
  dbf::Workspace& ws = workspace();
  dbf::OpenOptions o;
  o.shared = shared;
  o.read_only = read_only;
  // The area is chosen before the opening because the alias is built from both the name and the
  // area number.
  o.area = ws.next_free_area();
  o.alias = table_alias(name, o.area);
  // Only this exact driver name goes through the table server; any other name is opened by the
  // workspace itself.
  if (driver == "ADSCDX") {
    return tableserver::open_table(ws, path, o, XMEDIATOR == 0 ? XADSCACHERECORDS : 0);
  }
  return ws.use(path, o);
}

// A file another program holds: waiting may help.
bool busy_file(const xb::Error& e) {
  return e.gen_code == xb::EG_OPEN &&
         (e.os_code == ERROR_SHARING_VIOLATION || e.os_code == ERROR_LOCK_VIOLATION);
}

bool has_extension(const std::string& path, const char* extension) {
  // "CUEN_LIB.cdx" compares as "CDX". With no point in the path, npos + 1 wraps to 0 and the whole
  // path is compared. `extension` must be given in capitals.
  return xb::upper(path.substr(path.rfind('.') + 1)) == extension;
}

// A table, structural index or memo file that is not there: said once, naming the file, and the
// step ends (waiting would only repeat the message).
[[noreturn]] void report_missing_file(const std::string& table_path, const xb::Error& e) {
  // The error may name the index or memo file instead of the table, and that is the file the user
  // must be told about.
  const std::string file = e.filename.empty() ? table_path : e.filename;
  const char* what = has_extension(file, "CDX")   ? "No existe el índice del archivo: "
                     : has_extension(file, "FPT") ? "No existe el archivo memo: "
                                                  : "No existe el archivo: ";
  show_message({what + file, "Error", MessageIcon::Stop});
  throw xb::Break();
}

// Opens with the retry discipline: files another program holds are tried again; a missing file
// ends the step after its message; other errors go to the caller.
int open_insisting(const std::string& path, const std::string& name, bool shared, bool read_only,
                   const std::string& driver) {
  int area = 0;
  // The first function answers true to stop and false to be tried again; the second runs when the
  // wait has lasted too long. Anything thrown by either one leaves the loop and reaches the caller
  // of the opening.
  insist(
      [&] {
        try {
          area = open_in_new_area(path, name, shared, read_only, driver);
          return true;
        } catch (const xb::Error& e) {
          if (busy_file(e)) return false;
          // A path the server does not serve is set-up, not a missing file.
          if (e.gen_code == xb::EG_OPEN && e.sub_code != tableserver::table_not_served &&
              !file_exists(e.filename.empty() ? path : e.filename)) {
            report_missing_file(path, e);
          }
          throw;
        }
      },
      [&] {
        show_alert("No se puede abrir archivo: " + path);
        // Inside a transaction the first alert also ends the wait, so the guarded sequence is
        // interrupted instead of holding its transaction open.
        if (in_transaction()) throw xb::Break();
      },
      0);
  return area;
}

// An area opened for one step only, without a table object.
struct AreaCloser {
  explicit AreaCloser(int opened) : area(opened) {}
  // Closes on every exit, errors included. The area never enters XFILES_AREA, so nothing has to be
  // forgotten there. Copying is disabled because two owners would close the area twice.
  ~AreaCloser() { workspace().close(area); }
  AreaCloser(const AreaCloser&) = delete;
  AreaCloser& operator=(const AreaCloser&) = delete;
  const int area;
};

// Creates a table with the structure of an area, with the retry discipline.
void copy_structure_insisting(int area, const std::string& path) {
  insist(
      [&] {
        try {
          workspace().copy_structure(area, path);
          // Every engine error is tried again here, unlike an opening, where only a busy file is.
          return true;
        } catch (const xb::Error&) {
          return false;
        }
      },
      [&] {
        show_alert("No se puede copiar estructura a: " + path);
        if (in_transaction()) throw xb::Break();
      },
      0);
}

TableRef new_table_object(xb::ObjectRef owner, int area, const std::string& name, const std::string& rdd) {
  auto t = std::make_shared<WDBTable>();
  t->Init(std::move(owner), area, name, rdd);
  return t;
}

void activate_order(WDBTable& t, std::string_view order) {
  // A blank order leaves the table in whatever order the opening gave it; the name is trimmed
  // before the engine sees it.
  if (!xb::alltrim(order).empty()) t.table().set_order(xb::alltrim(order));
}

TableRef take_from_bag(xb::ObjectRef owner, const std::string& name) {
  const std::string key = xb::left(xb::upper(name), 15);
  // Searches from the most recently parked entry backwards, comparing the first 15 characters
  // without regard to case, so a table parked twice gives back its latest area first.
  for (auto it = XADSFILEBAG.rbegin(); it != XADSFILEBAG.rend(); ++it) {
    if (xb::left(xb::upper(it->name), 15) != key) continue;
    const int area = it->area;
    // A reverse iterator points one past its base, so next(it).base() is the forward iterator to
    // this same entry. The erase invalidates `it`, which is why the area was copied out before.
    XADSFILEBAG.erase(std::next(it).base());
    dbf::Table* engine = workspace().table(area);
    // The entry is already out of the bag, so a stale area is dropped for good and open_shared
    // goes on to open the file anew.
    if (!engine) return nullptr;
    workspace().select(area);
    // The new user must find the table as if freshly opened: no relations, no scope, first record,
    // empty Cargo. The scope goes before go_top, which would otherwise stop at the first record
    // inside it.
    engine->clear_relations();
    TableRef t = new_table_object(std::move(owner), area, name, default_driver());
    engine->clear_scope();
    engine->go_top();
    t->Cargo = xb::Value();
    return t;
  }
  return nullptr;
}

// What USE was asked for, resolved against the session: one value handed to the openers
// instead of their long positional lists.
struct OpenRequest {
  std::string_view file;
  bool shared = true;
  bool read_only = false;
  std::string base;    // the program folder, or the caller's own base
  std::string folder;  // below the base, ending in a backslash
  std::string driver;  // empty: the session's
  bool own_base = false;
  bool once = false;  // one attempt: a file another program holds is the caller's error
};

// The file a shared table is opened from: below the base and folder, in the user's sub-base
// folder when the table is there.
std::string shared_table_path(const OpenRequest& request, const std::string& name) {
  std::string where = request.base + request.folder;
  if (!request.own_base) {
    const std::string sub = sub_base_folder();
    if (!sub.empty() && file_exists(where + sub + "\\" + name + ".DBF")) where += sub + "\\";
  }
  return where + name + ".DBF";
}

TableRef open_shared(xb::ObjectRef owner, const OpenRequest& request) {
  const std::string name = xb::upper(shared_table_name(request.file));
  const bool shared = request.shared, read_only = request.read_only;
  std::string driver = request.driver;
  if (driver.empty()) driver = default_driver();
  if (file_bag_on() && in_transaction()) {
    // `owner` is passed as a copy because it is still needed below when the bag has no such table.
    // A table taken back keeps the XFILES_AREA entry of its first opening, since parking does not
    // remove it, so none is added here.
    if (TableRef t = take_from_bag(owner, name)) return t;
  }
  const std::string path = shared_table_path(request, name);
  const int area = request.once ? open_in_new_area(path, name, shared, read_only, driver)
                                 : open_insisting(path, name, shared, read_only, driver);
  XFILES_AREA.push_back({area, name});
  return new_table_object(std::move(owner), area, name, driver);
}

// Takes the name of a temporary copy for this program alone: its table file is created
// exclusively, and the template's index (when there is one) is copied beside it without
// overwriting. False when another program holds a file of that name, or took one in between:
// the caller tries the next name, and no file this program did not create is emptied or
// deleted. A folder that refuses the file is tried again, as the structure copy is.
bool reserve_temporary_name(const std::string& copy_path, const std::string& template_index,
                            const std::string& index_path) {
  // Must be called straight after the failing system call, before another one can change the
  // thread's last error.
  const auto taken = [] { return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS; };
  bool created = false;
  insist(
      [&] {
        HANDLE h = CreateFileA(copy_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A name already in use ends the retry with `created` still false; any other failure
        // answers false and is tried again.
        if (h == INVALID_HANDLE_VALUE) return taken();
        // The handle is closed at once, leaving an empty file that holds the name until the
        // structure copy writes the table into it.
        CloseHandle(h);
        created = true;
        return true;
      },
      [&] {
        show_alert("No se puede copiar estructura a: " + copy_path);
        if (in_transaction()) throw xb::Break();
      },
      0);
  if (!created) return false;
  if (template_index.empty()) return true;
  if (CopyFileA(template_index.c_str(), index_path.c_str(), TRUE)) return true;
  if (taken()) {
    // The table file was created by this call, so it may be removed; the index that was in the way
    // belongs to someone else and stays.
    DeleteFileA(copy_path.c_str());
    return false;
  }
  insist([&] { return CopyFileA(template_index.c_str(), index_path.c_str(), TRUE) != 0; },
         [&] {
           show_alert("No se puede copiar CDX: " + template_index + " a " + index_path);
           if (in_transaction()) {
             // The Break leaves no table object behind to clean up later, so the placeholder has
             // to go before it is thrown.
             DeleteFileA(copy_path.c_str());
             throw xb::Break();
           }
         },
         0);
  return true;
}

TableRef open_temporary_copy(xb::ObjectRef owner, std::string_view file, bool read_only,
                             const std::string& base) {
  const std::string template_name = template_file_name(file);
  const std::string profile = base + "PROFILE\\";
  const std::string template_path = profile + template_name;
  // When XTEMPPATH.local is 1 the copy goes to the workstation's own folder, and both template and
  // copy use the local driver; otherwise both stay under the base with the session's driver.
  const bool local_temp = XTEMPPATH.local == 1;
  const std::string driver = local_temp ? std::string("DBFCDX") : default_driver();
  const std::string temp_root = local_temp ? with_backslash(XTEMPPATH.path) : base;
  const std::string temp_folder = temp_root + "TEMP\\";

  // A missing TEMP folder would otherwise keep the creation below failing for ever.
  CreateDirectoryA(temp_folder.c_str(), nullptr);
  const std::string template_index = profile + base_without_extension(template_name) + ".CDX";
  const bool has_index = file_exists(template_index);
  std::string copy_base, copy_path, index_path;
  {
    // The template is opened shared and read-only, so several users can copy it at once. The block
    // closes it before the copy is opened.
    const AreaCloser template_area(open_insisting(template_path, template_name, true, true, driver));
    while (true) {
      copy_base = temporary_base_name(temporary_clock()());
      copy_path = temp_folder + copy_base + "." + EXT_MODULO;
      index_path = temp_folder + copy_base + ".CDX";
      // The reservation covers only the table and the index, so a memo file left under the same
      // base name is looked for separately. Testing it first means nothing has to be undone before
      // the next pass asks the clock again.
      if (file_exists(temp_folder + copy_base + ".FPT")) continue;
      if (reserve_temporary_name(copy_path, has_index ? template_index : std::string(), index_path)) break;
    }
    copy_structure_insisting(template_area.area, copy_path);
  }

  const std::string name = xb::upper(copy_base + "." + EXT_MODULO);
  // Opened exclusively, as the copy belongs to this program alone.
  const int area = open_insisting(copy_path, name, false, read_only, driver);
  XFILES_AREA.push_back({area, name});
  TableRef t = new_table_object(std::move(owner), area, name, driver);
  // This mark and the folder set below are what KILLTABLA later needs to recognise the copy and
  // find its files.
  t->Cargo = has_index ? xb::Value("BORRAR->" + index_path) : xb::Value("BORRAR");
  TableAccess::set_temp_folder(*t, temp_folder);
  return t;
}

// The table must be closed first, since Windows refuses to delete a file held exclusively. For
// "T0345127.CHK" it removes that file and, when present, T0345127.FPT and T0345127.CDX.
void delete_temporary_files(const WTable& t) {
  const std::string base = t.temp_folder() + base_without_extension(t.Name);
  DeleteFileA((t.temp_folder() + t.Name).c_str());
  if (file_exists(base + ".FPT")) DeleteFileA((base + ".FPT").c_str());
  if (file_exists(base + ".CDX")) DeleteFileA((base + ".CDX").c_str());
}

}  // namespace

TemporaryNameClock set_temporary_name_clock(TemporaryNameClock clock) {
  // An empty function would throw when called, so the default takes its place and callers never
  // have to test for one.
  return std::exchange(temporary_clock(),
                       clock ? std::move(clock) : TemporaryNameClock([] { return xb::seconds(); }));
}

LogSink set_log_sink(LogSink sink) {
  return std::exchange(log_sink(), sink ? std::move(sink) : LogSink(default_log));
}

void log_entry(const std::string& text) { log_sink()(text); }

}  // namespace data

// ---------------------------------------------------------------------------------------------

void WTable::Init(xb::ObjectRef parent, int area, std::string name, std::string rdd) {
  oParent = std::move(parent);
  Area = area;
  Name = std::move(name);
  RDD = std::move(rdd);
  dbf::Table* t = data::workspace().table(area);
  Alias = t ? t->alias() : "";
  // An area without a table gives an object that counts as closed: table() throws on it and
  // KILLTABLA does nothing with it.
  open_ = t != nullptr;
}

void WTable::Axit() {
  if (!open_) return;
  // Cleared before closing, so a second call does nothing, even if the close throws.
  open_ = false;
  data::workspace().close(Area);
  data::forget_open_table(Area);
}

// Errors raised inside carry the table's name through the context object. KeepArea puts the
// caller's area back after the result is ready, and also when `f` throws. The plain `auto` return
// type makes the result a value, never a reference into the engine.
template <class F>
auto WDBTable::in_area(F&& f) {
  const xb::ErrorContext context("Tabla ", Name);
  data::KeepArea keep;
  data::workspace().select(Area);
  return f(table());
}

dbf::Table& WDBTable::table() {
  // The flag is tested before the area number, because after a close or a parking the number may
  // belong to another table object.
  dbf::Table* t = open_ ? data::workspace().table(Area) : nullptr;
  if (!t) throw xb::Error(xb::EG_NOTABLE, "DBCMD", 0, Name, "Work area not in use");
  return *t;
}

void WDBTable::Append() {
  in_area([](dbf::Table& t) { t.append_blank(); });
}
bool WDBTable::BOF() { return in_area([](dbf::Table& t) { return t.bof(); }); }
bool WDBTable::Eof() { return in_area([](dbf::Table& t) { return t.eof(); }); }
void WDBTable::Commit() {
  in_area([](dbf::Table& t) { t.commit(); });
}
xb::Value WDBTable::DBStruct() {
  return in_area([](dbf::Table& t) {
    xb::Value rows = xb::Value::new_array();
    for (const auto& f : t.structure()) {
      // One row per field: a character field CODE of width 10 becomes {"CODE", "C", 10, 0}.
      rows.array()->push_back(xb::Value::new_array(
          {xb::Value(f.name), xb::Value(std::string(1, f.type)), xb::Value(f.len),
           xb::Value(f.dec)}));
    }
    return rows;
  });
}
void WDBTable::Delete() {
  in_area([](dbf::Table& t) { t.delete_record(); });
}
int WDBTable::FCount() { return in_area([](dbf::Table& t) { return t.field_count(); }); }
xb::Value WDBTable::FieldGet(std::string_view name) {
  return in_area([&](dbf::Table& t) { return t.get(name); });
}
xb::Value WDBTable::FieldGet(int n) {
  return in_area([&](dbf::Table& t) { return t.get(n); });
}
std::string WDBTable::FieldName(int n) {
  return in_area([&](dbf::Table& t) { return t.field_name(n); });
}
int WDBTable::FieldPos(std::string_view name) {
  return in_area([&](dbf::Table& t) { return t.field_pos(name); });
}
void WDBTable::FieldPut(std::string_view name, const xb::Value& value) {
  in_area([&](dbf::Table& t) { t.put(name, value); });
}
void WDBTable::FieldPut(int n, const xb::Value& value) {
  in_area([&](dbf::Table& t) { t.put(n, value); });
}
bool WDBTable::FLock() { return in_area([](dbf::Table& t) { return t.flock(); }); }
bool WDBTable::Found() { return in_area([](dbf::Table& t) { return t.found(); }); }
void WDBTable::GoBottom() {
  in_area([](dbf::Table& t) { t.go_bottom(); });
}
void WDBTable::GoTo(std::uint32_t recno) {
  in_area([&](dbf::Table& t) { t.go_to(recno); });
}
void WDBTable::GoTop() {
  in_area([](dbf::Table& t) { t.go_top(); });
}
std::uint32_t WDBTable::LastRec() { return in_area([](dbf::Table& t) { return t.record_count(); }); }
std::uint32_t WDBTable::RecCount() { return LastRec(); }
std::uint32_t WDBTable::RecNo() { return in_area([](dbf::Table& t) { return t.recno(); }); }
void WDBTable::RecNo(std::uint32_t recno) { GoTo(recno); }
bool WDBTable::RLock() { return in_area([](dbf::Table& t) { return t.rlock(); }); }
bool WDBTable::Seek(const xb::Value& key, bool soft) {
  return in_area([&](dbf::Table& t) { return t.seek(key, soft); });
}
void WDBTable::Skip(long n) {
  in_area([&](dbf::Table& t) { t.skip(n); });
}
void WDBTable::Unlock() {
  in_area([](dbf::Table& t) { t.unlock_all(); });
}
// Answers false for a closed table where the other operations throw, and does not touch the
// current area.
bool WDBTable::Used() { return open_ && data::workspace().table(Area) != nullptr; }

// ---------------------------------------------------------------------------------------------

TableRef USE(xb::ObjectRef owner, std::string_view file, std::string_view order, bool shared,
             bool read_only, std::string_view folder, std::string_view driver, bool own_base,
             std::string_view base) {
  const xb::ErrorContext context("Abrir tabla ", std::string(file));
  data::OpenRequest request;
  request.file = file;
  request.shared = shared;
  request.read_only = read_only;
  // `base` counts only together with `own_base`; otherwise it is ignored and PATH is used.
  request.base = own_base ? std::string(base) : PATH;
  request.folder = data::with_backslash(folder);
  request.driver = std::string(driver);
  request.own_base = own_base;
  // A template request uses only the file, the read-only flag and the base; `shared`, `folder` and
  // `driver` have no effect, because the copy is always exclusive and lives in TEMP.
  TableRef t = data::is_template_request(file)
                   ? data::open_temporary_copy(std::move(owner), file, read_only, request.base)
                   : data::open_shared(std::move(owner), request);
  data::workspace().select(t->Area);
  data::activate_order(*t, order);
  data::log_recoveries();
  // Selected again so that the table is current on return, whatever area the logging step leaves.
  data::workspace().select(t->Area);
  return t;
}

bool data::empty_shared_table(std::string_view file) {
  const xb::ErrorContext context("Vaciar tabla ", std::string(file));
  OpenRequest request;
  request.file = file;
  request.shared = false;
  request.base = PATH;
  request.folder = "BASES\\";
  const std::string name = xb::upper(shared_table_name(file));
  // Declared before the closer, so it is destroyed after it: the area is closed first and the
  // caller's area selected last.
  const KeepArea keep;
  int area = 0;
  try {
    area = open_in_new_area(shared_table_path(request, name), name, false, false, default_driver());
  } catch (const xb::Error& e) {
    // Only a busy file answers false; a missing or damaged table still throws.
    if (busy_file(e)) return false;
    throw;
  }
  const AreaCloser closer(area);
  workspace().table(area)->zap();
  return true;
}

void KILLTABLA(TableRef& table, bool force) {
  if (!table) return;
  // The caller's reference is emptied before anything can throw, so it never keeps a half-closed
  // table.
  TableRef t = std::move(table);
  table.reset();
  if (!t->is_open()) return;
  dbf::Workspace& ws = data::workspace();
  const bool temporary = data::is_temporary(*t);
  // Parking needs a shared table, no `force`, and a running transaction with either the bag
  // switched on or the engine's own transaction active. In every other case the area is closed
  // now.
  if (!temporary && !force && data::in_transaction() &&
      (data::file_bag_on() || ws.in_transaction())) {
    data::KeepArea keep;
    dbf::Table& engine = t->table();
    // Relations and scope go now, so a parked area neither drags other tables along nor stays
    // filtered. Its XFILES_AREA entry remains, so XDBCOMMIT still writes its buffers.
    engine.clear_relations();
    engine.clear_scope();
    if (data::file_bag_on()) {
      XADSFILEBAG.push_back({t->Name, t->Area});
    } else {
      data::closing_after_transaction().push_back(t->Area);
    }
    // The object stops owning the area without closing it; from here on only the list above knows
    // that it must be closed.
    TableAccess::release(*t);
    return;
  }
  t->Axit();
  if (temporary) data::delete_temporary_files(*t);
}

data::ScopedTable::~ScopedTable() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; the area is given up with the session.
  }
}

// The table held so far is closed with its own mode before the new one is taken. Errors are
// swallowed because leaving a noexcept function with one would end the program. The
// self-assignment test keeps a table from closing itself.
data::ScopedTable& data::ScopedTable::operator=(ScopedTable&& other) noexcept {
  if (this != &other) {
    try {
      close();
    } catch (...) {
    }
    table_ = std::move(other.table_);
    close_ = other.close_;
  }
  return *this;
}

void CLEAR_FILEBAG() {
  dbf::Workspace& ws = data::workspace();
  while (!XADSFILEBAG.empty()) {
    // The area is copied and its entry removed before the close, so a close that throws does not
    // leave the entry to be closed again.
    const int area = XADSFILEBAG.back().area;
    XADSFILEBAG.pop_back();
    ws.close(area);
    data::forget_open_table(area);
  }
  auto& waiting = data::closing_after_transaction();
  while (!waiting.empty()) {
    const int area = waiting.back();
    waiting.pop_back();
    ws.close(area);
    data::forget_open_table(area);
  }
}

namespace data {

TableRef use_exclusive_once(xb::ObjectRef owner, std::string_view file, std::string_view folder,
                            std::string_view driver) {
  const xb::ErrorContext context("Abrir tabla ", std::string(file));
  OpenRequest request;
  request.file = file;
  request.shared = false;
  request.base = PATH;
  request.folder = with_backslash(folder);
  request.driver = std::string(driver);
  // With this flag the opening skips the retry routine, so a busy or missing file throws directly,
  // without an alert or a message.
  request.once = true;
  TableRef t = open_shared(std::move(owner), request);
  workspace().select(t->Area);
  return t;
}

// The later members read `table_`, so it must stay declared first in the class. The engine pointer
// is kept without ownership: the table has to remain open until this object is gone.
KeepPlace::KeepPlace(const TableRef& table)
    : table_(table ? &table->table() : nullptr),
      order_(table_ ? table_->order_number() : 0),
      recno_(table_ ? table_->recno() : 0),
      eof_(table_ ? table_->eof() : true) {}

KeepPlace::~KeepPlace() {
  if (!table_) return;
  // The order comes back first, because the last record and the step past it depend on the active
  // order.
  table_->set_order(order_);
  if (eof_) {
    table_->go_bottom();
    // Going past the last record restores the end of file. In an empty table go_bottom is already
    // there, and the extra step is left out.
    if (!table_->eof()) table_->skip(1);
  } else {
    table_->go_to(recno_);
  }
}

}  // namespace data

bool SAVE_PACK(xb::ObjectRef owner, std::string_view file, void* dialog, int control,
               bool template_flag) {
  const std::string saved_driver = DEF_RDD;
  if (template_flag) DEF_RDD = "DBFCDX";
  // Runs on every exit, also without `template_flag`. The saved driver is put back, but while
  // ADS.DEF exists in the program folder the session ends up on "ADSCDX" whatever was saved.
  struct Restore {
    std::string driver;
    ~Restore() {
      DEF_RDD = driver;
      if (data::file_exists(PATH + "ADS.DEF")) DEF_RDD = "ADSCDX";
    }
  } restore{saved_driver};
  const std::string name = data::shared_table_name(file);
  // Packing waits for nobody: a table another program holds is not packed, and the caller
  // hears so instead of a retry without end.
  try {
    // Forced, because inside a transaction a normal close would park the table and keep it locked
    // for everyone else.
    data::ScopedTable t(data::use_exclusive_once(std::move(owner), file, template_flag ? "PROFILE\\" : "BASES\\",
                                                 template_flag ? "DBFCDX" : ""),
                        data::ScopedTable::Close::Forced);
    if (dialog) {
      HWND box = HWND(dialog);
      SetDlgItemTextA(box, control, name.c_str());
      // UpdateWindow paints the name at once; an ordinary repaint would wait for the message loop,
      // which does not run during the pack.
      if (HWND item = GetDlgItem(box, control)) UpdateWindow(item);
    }
    if (!t->table().flock()) return false;
    t->table().pack();
    // Closed by hand so that an error while closing reaches the handler below; the destructor
    // would swallow it.
    t.close();
    return true;
  } catch (const xb::Error& e) {
    data::handle_open_error(e);
    return false;
  }
}

// Works on the current area, which the caller must have selected. Arrays and fields both count
// from 1 and the shorter one sets the limit: 5 elements against 8 fields copy fields 1 to 5, and
// surplus elements stay as they were.
void COPY_REC1(const xb::Value& values) {
  dbf::Table& t = data::workspace().current();
  const std::size_t n = xb::len(values);
  for (std::size_t i = 1; i <= n && int(i) <= t.field_count(); ++i) values[i] = t.get(int(i));
}

// The same pairing in the other direction; the current record must already be locked by the
// caller.
void COPY_REC2(const xb::Value& values) {
  dbf::Table& t = data::workspace().current();
  const std::size_t n = xb::len(values);
  for (std::size_t i = 1; i <= n && int(i) <= t.field_count(); ++i) t.put(int(i), values[i]);
}

bool COPY_ST2(xb::ObjectRef, int area, std::string_view name, std::string_view folder) {
  data::copy_structure_insisting(area, PATH + data::with_backslash(folder) + std::string(name));
  return true;
}

bool COPY_STRUC(xb::ObjectRef owner, const TableRef& table, std::string_view name,
                std::string_view folder) {
  return COPY_ST2(std::move(owner), table ? table->Area : 0, name, folder);
}

// Looks only under the program folder, not in the user's sub-base, and does not shorten the name
// as an opening does.
bool IS_FILE(xb::ObjectRef, std::string_view file, std::string_view folder) {
  return data::file_exists(PATH + data::with_backslash(folder) + xb::alltrim(file) + ".DBF");
}

int COPY_BFILE(const std::string& source, const std::string& target, int pumps) {
  // The source is opened first, so a missing one leaves an existing target untouched; opening the
  // target with "wb" empties it.
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return 3;
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 1;
  }
  int result = 0;
  char block[500];
  // A file of 1200 bytes goes in blocks of 500, 500 and 200; with `pumps` at 2, MULTITASK runs 6
  // times.
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) {
    if (std::fwrite(block, 1, n, out) != n) {
      result = 2;
      break;
    }
    for (int i = 0; i < pumps; ++i) MULTITASK();
  }
  std::fclose(in);
  // Buffered bytes may reach the disk only here, so a failing close also counts as an incomplete
  // write.
  if (std::fclose(out) != 0 && result == 0) result = 2;
  return result;
}

void XDBCOMMIT() {
  // MULTITASK or a commit may lead back here; the flag turns such a nested call into nothing, and
  // Clear lowers it even when a commit throws.
  if (XCOMMITALL != 0) return;
  XCOMMITALL = 1;
  struct Clear {
    ~Clear() { XCOMMITALL = 0; }
  } clear;
  dbf::Workspace& ws = data::workspace();
  // Walks a copy, so the list may change during the commits; an entry whose area no longer holds a
  // table is skipped.
  for (const OpenTableEntry& e : std::vector<OpenTableEntry>(XFILES_AREA)) {
    if (dbf::Table* t = ws.table(e.area)) t->commit();
  }
}
