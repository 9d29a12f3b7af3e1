/*
 * Opens tables by name and shares one open table among its callers by counting them. Init
 * completes the name and looks it up in the registry; if it is unknown, Init2 picks a driver and
 * opens the table in a work area, then the entry is registered and its index files are checked.
 * Axit counts down and closes the table at zero. Failures run through report, which logs them and,
 * with message boxes on, throws xb::Break, so code after a report runs only with the boxes off.
 * The registry is one static list, which the lookup and close functions further down use too.
 */
#include "core/framework/nettable.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/framework/app.h"
#include "core/framework/errlog.h"
#include "core/framework/resources.h"
#include "platform/dbf/os.h"
#include "platform/tableserver/client.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

// Strings of the resource module for the failures.
constexpr unsigned kStrMissing = 213, kStrShare = 214, kStrNoIndex = 216, kStrNotOpenable = 217,
                   kStrKeyNoFit = 218, kStrTitle = 106;

// One entry per table name: count is the number of Inits not yet given back by Axit, and object
// keeps the table object alive while it is registered.
struct Entry {
  std::string name;
  int count = 0;
  NetTableRef object;
};
std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

// The drive or share the table server was last found to serve.
std::string& served_drive() {
  // Empty until Init2 has found a drive served; it then spares the server the same question for
  // the next table on that drive.
  static std::string drive;
  return drive;
}

// Names are compared with the runtime's exact comparison, put back as the caller had it.
class ExactComparison {
 public:
  ExactComparison() : was_(xb::settings().exact) { xb::settings().exact = true; }
  ~ExactComparison() { xb::settings().exact = was_; }
  ExactComparison(const ExactComparison&) = delete;
  ExactComparison& operator=(const ExactComparison&) = delete;

 private:
  bool was_;
};

// Gives registry().end() for an unknown name. The iterator holds only until an entry is added or
// erased. Without the exact setting, the runtime's comparison could accept a name that merely
// begins with the one sought.
std::vector<Entry>::iterator find_entry(const std::string& name) {
  ExactComparison exact;
  auto& r = registry();
  return std::find_if(r.begin(), r.end(), [&](const Entry& e) {
    return xb::compare_text(e.name, name, xb::settings().exact) == 0;
  });
}

bool repository() { return oApp && oApp->lRepository; }
// The framework's "slot 13" switch, on whenever the application object lives.
bool attach_without_test() { return oApp != nullptr; }

// A driver of three letters, such as "CDX" or "NTX", only hints at the kind of index and leaves
// the choice to Init2. kDriverServer is excepted and counts as a driver named outright.
bool is_hint(const std::string& driver) { return driver.size() == 3 && xb::upper(driver) != kDriverServer; }

std::string file_text(const std::string& s, const std::string& file) { return xb::strtran(s, "%s", file); }

std::string load_string(HMODULE module, unsigned id) {
  char buffer[1024] = {};
  // LoadStringA answers 0 for a missing string, which becomes an empty text; a longer one is cut
  // to fit the buffer with its closing zero.
  const int n = LoadStringA(GETLLIB(module), GETLSTRING(id), buffer, sizeof buffer);
  return std::string(buffer, std::size_t(std::max(n, 0)));
}

// The drive ("C:") or share ("\\server\share") a path begins with; "" for neither.
std::string drive_of(const std::string& name) {
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return name.substr(0, 2);
  if (name.rfind("\\\\", 0) == 0) {
    // The search starts behind the two leading backslashes: in "\\SRV\DATA\X.DBF" third is 5 and
    // fourth is 10, giving "\\SRV\DATA". A server without a share gives "", and a share without a
    // further backslash is the whole name.
    const std::size_t third = name.find('\\', 2);
    if (third == std::string::npos) return "";
    const std::size_t fourth = name.find('\\', third + 1);
    return name.substr(0, fourth);
  }
  return "";
}

// The fields of a table as names of an expression.
class FieldAccessor : public xb::Accessor {
 public:
  // Keeps a reference to the table and reads the field at each get(), so the value is that of the
  // record the table stands on then. The table must outlive the accessor.
  FieldAccessor(const dbf::Table& table, int pos) : table_(table), pos_(pos) {}
  xb::Value get() const override { return table_.get(pos_); }

 private:
  const dbf::Table& table_;
  int pos_;
};
class TableFields : public xb::Resolver {
 public:
  explicit TableFields(const dbf::Table& table) : table_(table) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    // A name with no alias, with FIELD or with this table's own alias belongs here; other aliases
    // and unknown fields give nullopt, leaving the name unresolved.
    if (!alias.empty() && alias != "FIELD" && alias != xb::upper(table_.alias())) return std::nullopt;
    const int pos = table_.field_pos(name);
    if (pos == 0) return std::nullopt;
    const dbf::FieldDef& f = table_.field(pos);
    xb::Binding b;
    b.accessor = std::make_shared<FieldAccessor>(table_, pos);
    // A memo's len is the size of its reference in the record and says nothing about its text,
    // hence width 0.
    b.width = f.type == 'M' ? 0 : f.len;
    b.decimals = f.dec;
    b.type = f.type == 'N' || f.type == 'F' ? xb::Type::Number
             : f.type == 'D'                ? xb::Type::Date
             : f.type == 'L'                ? xb::Type::Logical
                                            : xb::Type::Text;
    return b;
  }

 private:
  const dbf::Table& table_;
};

// Low byte first, whatever the processor: the bytes 0, 4 give 1024. The result is unsigned, so
// dword_at can shift the upper word by 16 without touching a sign bit.
std::uint32_t word_at(const unsigned char* p) { return std::uint32_t(p[0] | p[1] << 8); }
std::uint32_t dword_at(const unsigned char* p) { return word_at(p) | word_at(p + 2) << 16; }

// Opens a table with a driver of the engine; any other driver is refused.
void open_with(const std::string& driver, const std::string& file, const dbf::OpenOptions& o) {
  auto& ws = data::workspace();
  const std::string d = xb::upper(driver);
  if (d == kDriverCdx) {
    ws.use(file, o);
  } else if (d == kDriverServer || d == "ADSCDX") {
    tableserver::open_table(ws, file, o, 0);
  } else {
    // This error has EG_UNSUPPORTED, not EG_OPEN, so network_error is false for it and Init2 turns
    // it into cError instead of passing it on as a sharing problem.
    xb::Error e(xb::EG_UNSUPPORTED, d, 0, "DBUSEAREA",
                "Tabellentreiber " + d + " wird nicht unterstützt (nur DBF/FPT/CDX)");
    e.filename = file;
    throw e;
  }
}

// The routine of a source location as a call level names it: "bool fw::QZ_NETTABLE::Init2(const
// std::string&, bool)" is fw::QZ_NETTABLE::Init2, the name before the parameters after the
// return type's last blank.
std::string routine_name(const std::source_location& where) {
  std::string_view name = where.function_name();
  name = name.substr(0, name.find('('));
  if (const std::size_t blank = name.rfind(' '); blank != std::string_view::npos) name.remove_prefix(blank + 1);
  return std::string(name);
}

// A file that another program holds: the runtime's network error.
bool network_error(const xb::Error& e) {
  return e.gen_code == xb::EG_OPEN &&
         (e.os_code == ERROR_SHARING_VIOLATION || e.os_code == ERROR_LOCK_VIOLATION);
}

}  // namespace

QZ_NETTABLE::QZ_NETTABLE() = default;
QZ_NETTABLE::~QZ_NETTABLE() = default;

std::string QZ_NETTABLE::Aufrufende(std::source_location where) {
  std::string chain = "\r\n   Aufgerufen von: \r\n" + routine_name(where) + "(" + std::to_string(where.line()) + ")";
  // The levels further out are the steps open around the caller.
  for (const std::string& level : xb::call_levels()) chain += "\r\n" + level;
  return chain;
}

// Makes a work area name from a file name: "C:\DATA\2024 KUND.DBF" becomes "2024_KUND", and the
// leading digit is raised by 17 to a letter, '2' to 'C', giving "C024_KUND". Leading digits that
// read as zero stay as they are.
std::string nettable_alias(const std::string& cFile) {
  std::string a = cFile.substr(cFile.find_last_of('\\') == std::string::npos ? 0 : cFile.find_last_of('\\') + 1);
  std::replace(a.begin(), a.end(), ' ', '_');
  if (const std::size_t colon = a.find(':'); colon != std::string::npos) a = a.substr(colon + 1);
  if (const std::size_t dot = a.find('.'); dot != std::string::npos) a = a.substr(0, dot);
  std::replace(a.begin(), a.end(), '~', '1');
  if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0])) && std::atoi(a.c_str()) > 0)
    a[0] = char(a[0] + 17);
  // While an area already has this alias its last character is raised by one, so a second KUNDEN
  // becomes KUNDEO.
  auto& ws = data::workspace();
  while (!a.empty() && ws.area_of(a) != 0) a.back() = char(a.back() + 1);
  return a;
}

// The caller must go on with the object returned, which is the registered one if the name is open
// already, and must test lOK. The object has to be owned by a shared_ptr, since shared_from_this
// is used on the way.
std::shared_ptr<QZ_NETTABLE> QZ_NETTABLE::Init(const std::string& cFile, const NetTableOptions& options) {
  lShowErrorBox = options.show_error_box;
  lShared = options.shared;
  cError.clear();
  const bool named = !options.driver.empty() && !is_hint(options.driver);
  std::string name = xb::upper(cFile);
  // A dot among the last four characters counts as an extension: "KUNDEN" becomes "KUNDEN.DBF",
  // "KUNDEN.DBF" stays. Repository tables keep their bare name unless a driver is named.
  if (xb::right(name, 4).find('.') == std::string::npos && (!repository() || named)) name += ".DBF";
  const bool local_installation = oApp && oApp->lLocalInstallation && attach_without_test();
  // The file is looked for on disk except in a local installation or for repository tables without
  // a named driver, whose name need not be a path.
  if (!local_installation && (!repository() || named) && !EXISTFILE(name)) {
    report(Failure::MissingTable, name);
    return shared_from_this();
  }
  Alias = nettable_alias(name);
  cName = name;
  // Goes round again only when the user answers yes to the share question. The name is then looked
  // up afresh, so an entry closed while the question stood is seen as gone and the table is opened
  // anew.
  for (;;) {
    auto it = find_entry(cName);
    if (it == registry().end()) break;
    NetTableRef known = it->object;
    // Only an exclusive wish for a table held shared is a conflict; a shared wish for a table held
    // exclusively gets the same object.
    if (known->lShared && !lShared) {
      bool no_module = false;
      if (lShowErrorBox && ask_share(cName, no_module)) continue;
      report(no_module ? Failure::ShareNoModule : Failure::Share3, cName);
      return shared_from_this();
    }
    // The caller gets the known object with its area selected, and the index files of this call
    // play no part. This object stays outside the registry.
    ++it->count;
    lOK = true;
    data::workspace().select(known->Area);
    return known;
  }
  try {
    (void)Init2(name, lShared, options.new_area, options.read_only, options.driver);
  } catch (const xb::Error& e) {
    // Init2 passes on sharing and lock errors so that the user can be asked here. After a yes
    // there is exactly one more attempt; if that fails the same way too, the case is Share1.
    if (!network_error(e)) throw;
    bool no_module = false;
    bool again = lShowErrorBox && ask_share(cName, no_module);
    if (!again) {
      report(no_module ? Failure::ShareNoModule : Failure::Share2, cName);
      return shared_from_this();
    }
    try {
      (void)Init2(name, lShared, options.new_area, options.read_only, options.driver);
    } catch (const xb::Error& e2) {
      if (!network_error(e2)) throw;
      report(Failure::Share1, cName);
      return shared_from_this();
    }
  }
  // Init2 has already put the reason into cError and the log, and nothing is registered yet that
  // would need undoing.
  if (!lOK) return shared_from_this();
  // Registered before the indexes are looked at, because Axit finds the table by its entry;
  // without one, the Unregister below would leave the table open.
  registry().push_back({cName, 1, shared_from_this()});

  // A given index_block takes the place of the list and runs only now, after the table has been
  // opened.
  aIndex = options.index_block ? options.index_block() : options.indexes;
  // An index that does not open leaves nothing behind, also when the report ends the task: a
  // later Init of the name must not find a registered table without its index.
  struct Unregister {
    QZ_NETTABLE& table;
    bool armed = true;
    ~Unregister() {
      if (armed) table.Axit(true);
    }
  } unregister{*this};
  if (!attach_indexes()) {
    lOK = false;
    return shared_from_this();
  }
  unregister.armed = false;
  lOK = true;
  return shared_from_this();
}

bool ISRDDCDX(const std::string& cDriver) {
  // A driver name containing "CDX" is enough; otherwise the table server's type decides, and only
  // while lDBFNTXAX is on.
  if (xb::upper(cDriver).find("CDX") != std::string::npos) return true;
  return oApp && oApp->lDBFNTXAX && tableserver::table_type() == 2;
}

bool QZ_NETTABLE::attach_indexes() {
  // A copy, so that cutting the list below leaves aIndex as the caller gave it.
  std::vector<std::string> files = aIndex;
  // Too many files are no failure: the developer is told, the log gets an entry, and the files
  // beyond kMaxIndexFiles are dropped.
  if (int(files.size()) > kMaxIndexFiles) {
    const std::string text = cName + "\rDie Höchstzahl der Indexdateien je Tabelle ist überschritten\r\n"
                             "Anzahl Soll: " + std::to_string(files.size()) + "\r\ngeöffnet: " +
                             std::to_string(kMaxIndexFiles);
    if (lShowErrorBox) data::show_message({text, "Hinweis für den Entwickler", data::MessageIcon::Information});
    QZ_ERRLOG(cName, text);
    files.resize(kMaxIndexFiles);
  }
  if (attach_without_test()) {
    dbf::Table* t = data::workspace().table(Area);
    for (const std::string& f : files) {
      // The engine keeps one structural compound index per table: that one is attached already,
      // any other index file cannot be.
      const std::string structural = xb::upper(without_extension(t->path())) + ".CDX";
      std::string file = xb::upper(f);
      // A file without a folder is taken from the table's own: for "C:\DATA\KUNDEN.DBF",
      // "kunden.cdx" becomes "C:\DATA\KUNDEN.CDX", equals the structural name and passes. Names
      // are compared, the disk is not asked.
      if (file.find('\\') == std::string::npos)
        file = xb::upper(t->path().substr(0, t->path().find_last_of("\\/") + 1)) + file;
      if (file == structural) continue;
      // Set before report, which does not return when message boxes are on.
      cError = "Indexdatei " + f + " wird nicht unterstützt: nur die Strukturindexdatei (CDX) der Tabelle" +
               Aufrufende();
      report(Failure::IndexNotOpenable, f);
      return false;
    }
    return true;
  }
  if (ISRDDCDX(RDD)) return true;
  // Reached without an application object and for a driver that is not CDX. The first file
  // TestIndex turns down ends the loop.
  for (std::string f : files) {
    if (xb::right(f, 4).find('.') == std::string::npos) f += ".NTX";
    if (!TestIndex(f)) return false;
  }
  return true;
}

// False has two meanings that the caller must tell apart: with module_missing set the question
// could not be asked, otherwise the user did not answer yes.
bool QZ_NETTABLE::ask_share(const std::string& cFile, bool& module_missing) {
  const std::string module_name = oApp ? oApp->settings.cBLINTEP : std::string("BLINTEP32.DLL");
  ResourceModule module(module_name.empty() ? "BLINTEP32.DLL" : module_name);
  module_missing = !module;
  if (!module) return false;
  const std::string text = file_text(load_string(module.handle(), kStrShare), cFile);
  return MessageBoxA(oApp ? oApp->hwnd : nullptr, text.c_str(), _T2(kStrTitle).c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Settles the driver, then opens the table. Sharing and lock errors are thrown on to Init; other
// errors of the first open are caught and end in lOK, cError and the log.
bool QZ_NETTABLE::Init2(const std::string& cFile, bool lShared_, bool lNewArea, bool lReadOnly,
                        const std::string& cDriver) {
  auto& ws = data::workspace();
  std::string hint;
  std::string driver;
  bool named = false;
  if (!cDriver.empty() && is_hint(cDriver)) {
    hint = xb::upper(cDriver);
  } else if (!cDriver.empty()) {
    driver = xb::upper(cDriver);
    named = true;
  }
  // Must come before Area is read, so that Area is the new work area; without lNewArea the table
  // goes into the current one.
  if (lNewArea) ws.select(ws.next_free_area());
  Area = ws.current_area();
  const std::string name = xb::upper(cFile);

  // Whether the table server opens the file. Files under TempDir are local, the drive last found
  // served is taken as served, and another drive is asked about. A name without drive or share
  // leaves the switch as lDBFNTXAX set it.
  bool served = oApp && oApp->lDBFNTXAX;
  if (served) {
    const std::string drive = drive_of(name);
    if (!drive.empty()) {
      if (!oApp->TempDir.empty() && name.rfind(xb::upper(oApp->TempDir), 0) == 0) {
        served = false;
      } else if (xb::upper(drive) == xb::upper(served_drive())) {
        served = true;
      } else {
        served = !tableserver::served_path().empty() &&
                 tableserver::path_is_served(tableserver::served_path(), drive + "\\");
        // Only a yes is kept; a drive not served is asked about again next time.
        if (served) served_drive() = drive;
      }
    }
    // Without proprietary locking, a table with a named NTX or CDX driver does not go through the
    // server. With it, a named NTX driver loses its name, so the choice below is made from the
    // files on disk.
    if (served && named && (driver == kDriverNtx || driver == kDriverCdx) &&
        !tableserver::proprietary_locking())
      served = false;
    if (served && named && driver == kDriverNtx && tableserver::proprietary_locking()) named = false;
  }

  if (!named || driver == kDriverNtx || driver == kDriverCdx) {
    if (named) {
      // Named local drivers are used as they are.
    } else {
      const std::string base = without_extension(name);
      const std::string dflt = oApp ? oApp->cDBFNTX : std::string(kDriverNtx);
      // The first match wins, so a .DBT beside the table outweighs a .CDX. With "KUNDEN.FPT"
      // beside "KUNDEN.DBF" the driver is kDriverServer if the table is served, else kDriverCdx.
      // The default driver counts only when none of these files exists.
      if (EXISTFILE(base + ".DBT")) {
        driver = served ? kDriverServer : kDriverNtx;
      } else if (EXISTFILE(base + ".FPT") || EXISTFILE(base + ".CDX") || (oApp && hint == "CDX")) {
        driver = served ? kDriverServer : kDriverCdx;
      } else if (oApp && xb::upper(dflt) == cxFLEXFILE) {
        driver = cxFLEXFILE;
      } else if (EXISTFILE(base + ".DBV")) {
        driver = cxFLEXFILE;
      } else if (oApp) {
        driver = xb::upper(dflt);
        // An "NTX" hint overrides a default that begins with the CDX driver's name; the "CDX" hint
        // has been dealt with above.
        if (hint == "NTX" && driver.rfind(kDriverCdx, 0) == 0) driver = kDriverNtx;
      } else {
        driver = kDriverNtx;
      }
    }
  }
  RDD = driver;
  xRDD = driver;
  // An alias already in use counts as success: its area is selected and no file is opened.
  if (ws.area_of(Alias) != 0) {
    ws.select(ws.area_of(Alias));
    lOK = true;
    return true;
  }
  // Holds until the function is left, so Windows shows no box of its own for a missing file or
  // drive during the open or its repetition.
  QuietErrorMode quiet;
  std::string alias = Alias;
  // The engine gets a cleaned alias, "#TMP$1" becoming "TMPS1", while Alias keeps its own text.
  if (!alias.empty() && alias[0] == '#') alias.erase(0, 1);
  std::string open_driver = driver;
  // Changes just the driver used for opening; RDD and xRDD keep the one chosen above.
  if (oApp && oApp->lDBFNTXAX && open_driver == cxFLEXFILE && !served) open_driver = kDriverNtx;
  std::replace(alias.begin(), alias.end(), '$', 'S');
  dbf::OpenOptions o;
  o.shared = lShared_;
  o.read_only = lReadOnly;
  o.alias = alias;
  o.area = Area;
  try {
    open_with(open_driver, name, o);
    lOK = true;
    opened_here_ = true;
  } catch (const xb::Error& e) {
    // Has to come first: if it were handled here, Init could neither ask the user nor try again.
    if (network_error(e)) throw;
    lOK = false;
    cError = e.description + " DosCode " + std::to_string(e.os_code) + " SubCode " +
             std::to_string(e.sub_code) + "\r\nArgs " + CONVERTARGS(e.args) + "\r\nOp. " +
             (e.operation.empty() ? std::string("unbekannt?") : IFEMPTY(e.operation)) + Aufrufende();
    const std::string file = e.filename.empty() ? name : e.filename;
    QZ_ERRLOG(file + " Fehler in QZ_NETTABLE bei DBUSEAREA() Area->" + xb::padl(std::to_string(Area), 10),
              "\r\n   F " + open_driver + " " + name + " " + alias + " " + (lShared_ ? "T" : "F") + " " +
                  (lReadOnly ? "T" : "F") + "\r\n   " + cError);
    // A sub code counts as a server error only if a server driver was used; 0 rules out the
    // repetition below.
    const int server_error = (open_driver == kDriverServer || open_driver == "ADSCDX") ? e.sub_code : 0;
    if (oApp && oApp->lDBFNTXAX && server_error > 0) {
      // A repository name without a folder is no path a local driver could open, so here it ends
      // without a second attempt.
      if (repository() && file.find('\\') == std::string::npos &&
          e.description.find("7041") != std::string::npos) {
        QZ_ERRLOG("Repository-Filename: " + file + " Datenbank oder Index fehlt!",
                  "\r\n   ADS-Fehler-Nr: " + std::to_string(server_error) + Aufrufende());
        return false;
      }
      QZ_ERRLOG(file + " DBUSEAREA wiederholt mit DBFNTX, weil mit ADS ein Fehler auftrat",
                "\r\n   ADS-Fehler-Nr: " + std::to_string(server_error) + Aufrufende());
      // The second attempt goes round the server, with the alias stripped of '$' instead of having
      // it replaced. An error it throws is not caught here and reaches the caller of Init2.
      const std::string again = driver.find(kDriverCdx) != std::string::npos ? kDriverCdx : kDriverNtx;
      std::string plain = Alias;
      plain.erase(std::remove(plain.begin(), plain.end(), '$'), plain.end());
      o.alias = plain;
      open_with(again, cFile, o);
      xRDD = again;
      RDD = again;
      lOK = true;
      opened_here_ = true;
    }
    return lOK;
  }
  // RDD stays the plain driver; xRDD alone tells that the server is involved.
  if (served) xRDD = driver == cxFLEXFILE ? driver + " und DBFNTXAX" : driver;
  return true;
}

// Answers nullptr on every path, so the caller can assign the result to the variable that held the
// table. A name no longer registered is left alone.
std::shared_ptr<QZ_NETTABLE> QZ_NETTABLE::Axit(bool lForce, bool lKeepOne) {
  auto it = find_entry(cName);
  if (it == registry().end()) return nullptr;
  // With lKeepOne the last use stays counted: 2 goes to 1, and 1 stays 1, so the table remains
  // open. lForce outweighs it and closes whatever the count.
  if (lForce) it->count = 0;
  else if (!(lKeepOne && it->count <= 1)) --it->count;
  auto& ws = data::workspace();
  dbf::Table* t = ws.table(it->object->Area);
  if (it->count <= 0) {
    // This copy keeps the object alive past the erase, which may drop the last other reference to
    // it; the iterator is not used after that.
    NetTableRef object = it->object;
    registry().erase(it);
    if (t) {
      t->commit();
      ws.close(object->Area);
    }
    // Area 0 marks the table as closed for those who still hold the object. Both are cleared
    // because the registered object need not be this one.
    object->Area = 0;
    Area = 0;
  } else if (t) {
    // Others still use the table, so it is only committed, not closed.
    t->commit();
  }
  return nullptr;
}

void QZ_NETTABLE::report(Failure kind, const std::string& cFile) {
  // fixed is the text used when the module's string cannot be or is not loaded, id the number of
  // that string. title goes to the log; the box takes its title from kStrTitle.
  struct Text {
    std::string fixed;
    unsigned id = 0;
    std::string prefix;  // before the module's string
    std::string title;
    bool index_case = false;
  };
  const std::string f = cFile;
  Text t;
  switch (kind) {
    case Failure::MissingTable:
      t = {"Die Datenbank " + f + " existiert nicht!", kStrMissing, "", "Datenbank " + f + " wurde nicht gefunden!"};
      break;
    case Failure::ShareNoModule:
      t = {"Die Datenbank " + f + " kann momentan nicht geöffnet werden!", 0, "",
           "Datenbank " + f + " konnte nicht geöffnet werden (Shareproblem)!"};
      break;
    case Failure::Share1:
      t = {"", 0, "", "Datenbank " + f + " konnte nicht geöffnet werden (Shareproblem (1))!"};
      break;
    case Failure::Share2:
      t = {"", 0, "", "Datenbank " + f + " konnte nicht geöffnet werden (Shareproblem (2))!"};
      break;
    case Failure::Share3:
      t = {"Die Datenbank " + f + " kann momentan nicht geöffnet werden!", 0, "",
           "Datenbank " + f + " konnte nicht geöffnet werden (Shareproblem (3))!"};
      break;
    case Failure::NoIndexFile:
      t = {"Die Datei " + f + " ist keine dBase Indexdatei!", kStrNoIndex, "",
           "Die Datei " + f + " ist keine dBase Indexdatei!", true};
      break;
    case Failure::IndexNotOpenable:
      t = {"Die Datei " + f + " läßt sich nicht öffnen!\r\nMöglicherweise wird sie von einem anderem Programm "
           "benutzt, oder sie existiert nicht.",
           kStrNotOpenable, "",
           "Die Datei " + f + " läßt sich nicht öffnen! Möglicherweise wird sie von einem anderem Programm "
           "benutzt, oder sie existiert nicht.",
           true};
      break;
    case Failure::KeyDoesNotFit1:
      t = {"1-Die Indexdatei " + f + " ist fehlerhaft oder paßt nicht zur Datenbank! " + cName, kStrKeyNoFit, "1-",
           "Die Indexdatei " + f + " ist fehlerhaft oder paßt nicht zur Datenbank! " + cName, true};
      break;
    case Failure::KeyDoesNotFit2:
      t = {"2-Die Indexdatei " + f + " ist fehlerhaft oder paßt nicht zur Datenbank!", kStrKeyNoFit, "2-",
           "(2) Die Indexdatei " + f + " ist fehlerhaft oder paßt nicht zur Datenbank! " + cName, true};
      break;
  }
  // The share cases with the module loaded have asked their question already.
  const bool asked = kind == Failure::Share1 || kind == Failure::Share2 || kind == Failure::Share3;
  // Without the module the fixed text appears under a notice that the module is missing. With it,
  // its string is shown, except for the share cases: those already asked about show nothing more,
  // and ShareNoModule shows its fixed text.
  if (lShowErrorBox) {
    const std::string module_name = oApp && !oApp->settings.cBLINTEP.empty() ? oApp->settings.cBLINTEP : "BLINTEP32.DLL";
    QuietErrorMode quiet;
    ResourceModule module(module_name);
    if (!module) {
      data::show_message({"     " + module_name + " nicht gefunden!\r\n   Bitte installieren Sie " + module_name +
                              " in Ihr System\r\n" + t.fixed,
                          "Doppelfehler", data::MessageIcon::Stop});
    } else if (!asked && kind != Failure::ShareNoModule) {
      std::string title = _T2(kStrTitle);
      if (t.index_case) title += " " + cName;
      data::show_message({t.prefix + file_text(load_string(module.handle(), t.id), f), title,
                          data::MessageIcon::Stop});
    } else if (kind == Failure::ShareNoModule) {
      data::show_message({t.fixed, _T2(kStrTitle), data::MessageIcon::Stop});
    }
  }
  std::string text = std::string("Programm wurde ") +
                     (lShowErrorBox ? "nach Hinweis an User mit KillTask() beendet " : "nicht beendet ") +
                     Aufrufende();
  if (t.index_case) text = "Doppelfehler, " + text;
  // Logged before the throw, so the entry exists also when the task ends here.
  QZ_ERRLOG(t.title, text);
  lOK = false;
  if (lShowErrorBox) throw xb::Break();
}

std::optional<std::string> QZ_NETTABLE::ReadIndex(const std::string& cIndexFile) {
  std::ifstream in(cIndexFile, std::ios::binary);
  if (!in) {
    cError = "Datei läßt sich nicht öffnen" + Aufrufende();
    QZ_ERRLOG(cIndexFile, cError);
    report(Failure::IndexNotOpenable, cIndexFile);
    return std::nullopt;
  }
  // Zeroed first, so the bytes a short file does not fill are defined; the length check then turns
  // such a file down.
  unsigned char h[kNtxHeaderSize] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  std::string fault;
  if (in.gcount() < kNtxHeaderSize) fault = "Datei zu klein";
  else if (word_at(h) < 1) fault = "Kennzeichnungstyp falsch";
  else if (word_at(h + 2) < 1) fault = "Versionsnummer der Indizierung falsch";
  else if (dword_at(h + 4) < 1024) fault = "Offset der ersten Indexseite nicht möglich";
  else if (word_at(h + 12) != word_at(h + 14) + 8) fault = "Schlüssellänge nicht möglich";
  if (!fault.empty()) {
    cError = fault + Aufrufende();
    QZ_ERRLOG(cIndexFile, cError);
    report(Failure::NoIndexFile, cIndexFile);
    return std::nullopt;
  }
  std::string key;
  // The key expression starts at byte 22 and ends at a zero byte or, without one, at the end of
  // the header.
  for (int i = 22; i < kNtxHeaderSize && h[i] != 0; ++i) key += char(h[i]);
  return key;
}

bool QZ_NETTABLE::TestIndex(const std::string& cIndexFile) {
  const std::optional<std::string> key = ReadIndex(cIndexFile);
  if (!key) return false;
  dbf::Table* t = data::workspace().table(Area);
  bERROR = false;
  try {
    // Thrown inside the try so that a missing table takes the same way as a key that cannot be
    // evaluated: bERROR, cError and a report.
    if (!t) throw xb::Error(xb::EG_NOTABLE, "BASE", 0, "TestIndex", "Keine Tabelle");
    // Evaluating the key on the current record shows whether its fields exist in this table. A
    // result other than text, number or date, such as a logical, is refused as well.
    const xb::Value v = xb::evaluate(*key, TableFields(*t));
    if (!v.is_text() && !v.is_number() && !v.is_date()) throw xb::Error(xb::EG_ARG, "BASE", 0, "TestIndex", "Schlüsseltyp");
  } catch (const xb::Error& e) {
    bERROR = true;
    cError = e.description + Aufrufende();
    report(Failure::KeyDoesNotFit1, cIndexFile);
    return false;
  }
  // The key fits the table; the engine has no single-order index driver to attach it with.
  bERROR = true;
  cError = "NTX-Indexdateien werden nicht unterstützt (nur DBF/FPT/CDX): " + cIndexFile + Aufrufende();
  report(Failure::KeyDoesNotFit2, cIndexFile);
  return false;
}

// Wants the name as Init registered it, upper case and with its extension: "KUNDEN" does not find
// "KUNDEN.DBF". An unknown name counts 0.
int nettable_open_count(const std::string& cName) {
  auto it = find_entry(cName);
  return it == registry().end() ? 0 : it->count;
}

NetTableRef nettable_lookup(const std::string& cName) {
  auto it = find_entry(cName);
  return it == registry().end() ? nullptr : it->object;
}

void FASTSKIP(long n) {
  dbf::Table& t = data::workspace().current();
  // Short moves, and moves without the deleted filter, count exactly as the engine does.
  if (!xb::settings().deleted || (n <= 100 && n >= -100)) {
    t.skip(n);
    return;
  }
  {
    // A long jump runs with the filter off, so deleted records count as steps: 500 records with 20
    // deleted among them move over 480 visible ones. Hide turns the filter on again even if skip
    // throws.
    xb::settings().deleted = false;
    struct Hide {
      ~Hide() { xb::settings().deleted = true; }
    } hide;
    t.skip(n);
  }
  // The filter is on again here, so one step forward leaves a deleted record for the next visible
  // one, after backward jumps too.
  if (!t.eof() && t.deleted()) t.skip(1);
}

// nullopt stands for the repository, which has no folders; "" for an unknown area, a table opened
// exclusively or an index number past the list.
std::optional<std::string> GETCSTANDARDDBFDIR(int nArea, int nIndex) {
  if (repository()) return std::nullopt;
  for (const Entry& e : registry()) {
    if (e.object->Area != nArea) continue;
    if (!e.object->lShared) return std::string();
    // Keeps the closing backslash: "C:\DATA\KUNDEN.DBF" gives "C:\DATA\". A name without a folder
    // gives "", since npos + 1 is 0.
    const std::string folder = e.name.substr(0, e.name.rfind('\\') + 1);
    if (nIndex <= 0) return folder;
    if (nIndex > int(e.object->aIndex.size())) return std::string();
    // nIndex counts from 1. With the folder "C:\DATA\", the entry "KUNDNR" becomes
    // "C:\DATA\KUNDNR.NTX".
    std::string index = e.object->aIndex[std::size_t(nIndex - 1)];
    if (index.find('\\') == std::string::npos) index = folder + index;
    if (index.find('.') == std::string::npos) index += ".NTX";
    return index;
  }
  return std::string();
}

int NETTABLECLOSEALLDBFS() {
  data::workspace().close_all();
  // Objects still held elsewhere learn from Area 0 that their table is closed; a later Axit on
  // them finds no entry and does nothing.
  for (Entry& e : registry()) e.object->Area = 0;
  registry().clear();
  return 0;
}

std::string without_extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("\\/");
  // A dot before the last slash belongs to a folder: "C:\A.B\KUNDEN" stays whole,
  // "C:\A.B\KUNDEN.DBF" loses ".DBF".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The error mode belongs to the whole process, so the former one is kept and put back by the
// destructor.
QuietErrorMode::QuietErrorMode() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
QuietErrorMode::~QuietErrorMode() { SetErrorMode(previous_); }

bool EXISTFILE(const std::string& cFile) { return !cFile.empty() && dbf::os::exists(cFile); }

namespace {

struct SplitPath {
  std::string prefix;
  std::vector<std::string> folders;
  std::string last;
};

// "C:\DATA\X.DBF" gives the prefix "C:\", the folder "DATA" and the last part "X.DBF". With dos a
// path without a drive has an empty prefix; without dos the first three characters are taken as
// the prefix unchecked.
SplitPath split_path(const std::string& path, bool dos) {
  SplitPath s;
  std::string rest;
  if (path.rfind("\\\\", 0) == 0) {
    s.prefix = "\\\\";
    rest = path.substr(2);
  } else if (dos && !(path.size() >= 3 && path[1] == ':' && path[2] == '\\')) {
    rest = path;
  } else {
    s.prefix = path.substr(0, std::min<std::size_t>(3, path.size()));
    rest = path.size() > 3 ? path.substr(3) : "";
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = rest.find('\\', start);
    if (slash == std::string::npos) break;
    s.folders.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  s.last = rest.substr(start);
  return s;
}

std::string no_blanks(const std::string& s) { return xb::strtran(s, " ", ""); }

// Blanks go first, then the length is measured: "Eigene Dateien" becomes "Eigene~1". The number is
// fixed at 1; the disk is not asked for the real short name.
std::string dos_part(const std::string& s) {
  std::string p = no_blanks(s);
  return p.size() > 8 ? p.substr(0, 6) + "~1" : p;
}

}  // namespace

std::string MAKEDOSFILENAME(const std::string& cPath) {
  const SplitPath s = split_path(cPath, true);
  std::string out = s.prefix;
  for (const std::string& f : s.folders) out += dos_part(f) + "\\";
  // With exactly one dot the name is shortened and the extension kept, "Kunden Liste.dbf" becoming
  // "Kunden~1.dbf". With none or several the last part stays untouched.
  if (std::count(s.last.begin(), s.last.end(), '.') == 1) {
    const std::size_t dot = s.last.find('.');
    out += dos_part(s.last.substr(0, dot)) + s.last.substr(dot);
  } else {
    out += s.last;
  }
  return out;
}

std::string MAKEOPENFILENAME(const std::string& cPath) {
  const SplitPath s = split_path(cPath, false);
  std::string out = s.prefix;
  for (const std::string& f : s.folders) out += no_blanks(f).substr(0, 8) + "\\";
  // Names are cut to eight characters without "~1", and the extension runs from the first dot to
  // the second: "Kundenliste.alt.dbf" becomes "Kundenli.alt".
  if (const std::size_t dot = s.last.find('.'); dot != std::string::npos) {
    const std::size_t next = s.last.find('.', dot + 1);
    out += s.last.substr(0, std::min<std::size_t>(dot, 8)) + "." +
           s.last.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
  } else {
    out += s.last.substr(0, 8);
  }
  return out;
}

namespace {

std::string arg_text(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Text: return v.text();
    case xb::Type::Number: return xb::alltrim(xb::str(v));
    case xb::Type::Date: return xb::dtoc(v.date());
    case xb::Type::Logical: return v.logical() ? ".T." : ".F.";
    // An empty object reference has no class to ask, so it gives just " Object".
    case xb::Type::Object: return (v.object() ? v.object()->class_name() : std::string()) + " Object";
    case xb::Type::Nil: return "NIL";
    default: return "";
  }
}

}  // namespace

std::string CONVERTARGS(const std::vector<xb::Value>& aArgs) {
  if (aArgs.empty()) return "<none>";
  std::string out = "{ ";
  // The separator precedes each value but the first: the text A and the number 1 give "{ A, 1 }".
  for (std::size_t i = 0; i < aArgs.size(); ++i) out += (i ? ", " : "") + arg_text(aArgs[i]);
  return out + " }";
}

std::string IFEMPTY(const xb::Value& x) {
  if (xb::is_empty(x)) return "<none>";
  return xb::alltrim(arg_text(x));
}

}  // namespace fw
