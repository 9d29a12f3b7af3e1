#pragma once
// Rule: application code opens and closes tables with USE/KILLTABLA (or data::ScopedTable) and
// appends, locks and unlocks only with the helpers of core/data/locks.h, on the table it names;
// the engine's table (WDBTable::table()) is for reads, seeks and field writes of a locked record.
//
// Table objects: every table is opened with USE (shared tables from BASES\ or a user's sub-base,
// private temporary copies of PROFILE\ templates) and closed with KILLTABLA. An open that meets a
// file another program holds (a sharing or lock violation) is retried every 100 ms; after 5 s
// each failure shows its "Alerta" message, and inside a transaction it interrupts the caller's
// guarded sequence (xb::Break). A missing table, structural index or memo file is reported once
// ("Error", naming the file) and ends the step (xb::Break); other errors reach the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/data/hook_scope.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/value.h"

namespace data {

// The session's work areas (both drivers share them).
dbf::Workspace& workspace();

// The runtime's default table driver: the one the start-up made the default (DEF_RDD), the
// engine's own driver while it has made none.
std::string default_driver();

}  // namespace data

// An open table bound to one work area.
class WTable : public xb::Object {
 public:
  xb::Value Cargo;       // NIL, or "BORRAR"[+"->"+index path] for a temporary copy
  std::string Alias;     // work-area alias (CUEN_LI012)
  int Area = 0;          // work-area number
  std::string Name;      // upper-case file name without folder (CUEN_LIB, T0345127.CHK)
  std::string RDD;       // driver it was opened with
  xb::ObjectRef oParent; // owning object; may be null

  std::string class_name() const override { return "WTABLE"; }
  // Binds the object to an open area.
  void Init(xb::ObjectRef parent, int area, std::string name, std::string rdd);
  // Closes the area and forgets it in the session's list of open tables.
  void Axit();
  // Whether the object still owns its area.
  bool is_open() const { return open_; }
  // Folder of the files of a temporary copy (with a trailing backslash).
  const std::string& temp_folder() const { return temp_folder_; }

 protected:
  friend struct TableAccess;
  bool open_ = false;
  std::string temp_folder_;
};

// A table object with one-line operations: each makes the table's area current, does one engine
// operation and makes the previously current area current again.
class WDBTable : public WTable {
 public:
  std::string class_name() const override { return "WDBTABLE"; }

  void Append();
  bool BOF();
  // End of file (the C library owns the name EOF as a macro).
  bool Eof();
  void Commit();
  xb::Value DBStruct();  // {{name, type, width, decimals}, ...}
  void Delete();
  int FCount();
  xb::Value FieldGet(std::string_view name);
  xb::Value FieldGet(int n);
  std::string FieldName(int n);
  int FieldPos(std::string_view name);
  void FieldPut(std::string_view name, const xb::Value& value);
  void FieldPut(int n, const xb::Value& value);
  bool FLock();
  bool Found();
  void GoBottom();
  void GoTo(std::uint32_t recno);
  void GoTop();
  std::uint32_t LastRec();
  std::uint32_t RecCount();
  std::uint32_t RecNo();
  // Assigning the record number moves to that record.
  void RecNo(std::uint32_t recno);
  bool RLock();
  bool Seek(const xb::Value& key, bool soft = false);
  void Skip(long n = 1);
  void Unlock();
  bool Used();

  // The engine's table of the area (throws EG_NOTABLE when closed).
  dbf::Table& table();

 private:
  template <class F>
  auto in_area(F&& f);
};

using TableRef = std::shared_ptr<WDBTable>;

// Opens a table (see the header's note) and leaves its area current with `order` active.
// `file` without a point is a shared table (cut to 8 characters); with one, a temporary copy of
// that template. `folder` lies below the base (the program folder, or `base` when `own_base`).
TableRef USE(xb::ObjectRef owner, std::string_view file, std::string_view order = "",
             bool shared = true, bool read_only = false, std::string_view folder = "BASES\\",
             std::string_view driver = "", bool own_base = false, std::string_view base = "");

// Closes a table object (null is ignored): parks it in the file bag when the bag applies, and
// deletes the files of a temporary copy. The reference is cleared.
void KILLTABLA(TableRef& table, bool force = false);

namespace data {

// Opens a shared table of `folder` exclusively in one attempt, for the work that must hold a
// table alone and wait for nobody (packing, the company maintenance): a table another program
// holds, or that cannot be opened, throws its error to the caller at once.
TableRef use_exclusive_once(xb::ObjectRef owner, std::string_view file, std::string_view folder = "BASES\\",
                            std::string_view driver = "");

// Keeps the caller's current work area across a step that selects others; the second form
// makes the table's area current for the step.
class KeepArea {
 public:
  KeepArea() : area_(workspace().current_area()) {}
  explicit KeepArea(const TableRef& table) : KeepArea() { workspace().select(table->Area); }
  ~KeepArea() { workspace().select(area_); }
  KeepArea(const KeepArea&) = delete;
  KeepArea& operator=(const KeepArea&) = delete;

 private:
  int area_;
};

// Keeps a table's active order across a step that sets others; the second form sets `order` for
// the step.
class KeepOrder {
 public:
  explicit KeepOrder(dbf::Table& table) : table_(table), order_(table.order_number()) {}
  KeepOrder(dbf::Table& table, std::string_view order) : KeepOrder(table) { table.set_order(order); }
  ~KeepOrder() { table_.set_order(order_); }
  KeepOrder(const KeepOrder&) = delete;
  KeepOrder& operator=(const KeepOrder&) = delete;

 private:
  dbf::Table& table_;
  int order_;
};

// Keeps a table's order and record across a step that sets others and moves: both are put
// back when the scope ends, the end of the file included. A null table keeps nothing.
class KeepPlace {
 public:
  explicit KeepPlace(const TableRef& table);
  ~KeepPlace();
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  dbf::Table* table_;
  int order_;
  std::uint32_t recno_;
  bool eof_;
};

// A table opened for one function or one object's life: closed with KILLTABLA when the scope
// ends, whether it ends normally, by an error or by an interrupted sequence.
class ScopedTable {
 public:
  // Forced: closed even where a transaction would park it (KILLTABLA's `force`).
  enum class Close { Normal, Forced };

  ScopedTable() = default;
  explicit ScopedTable(TableRef table, Close close = Close::Normal)
      : table_(std::move(table)), close_(close) {}
  ~ScopedTable();
  ScopedTable(ScopedTable&& other) noexcept
      : table_(std::move(other.table_)), close_(other.close_) {}
  ScopedTable& operator=(ScopedTable&& other) noexcept;
  ScopedTable(const ScopedTable&) = delete;
  ScopedTable& operator=(const ScopedTable&) = delete;

  // Closes the table now (nothing when closed already).
  void close() { KILLTABLA(table_, close_ == Close::Forced); }
  // Hands the table to the caller, who closes it from then on.
  TableRef release() { return std::move(table_); }
  WDBTable* operator->() const { return table_.get(); }
  operator const TableRef&() const { return table_; }
  explicit operator bool() const { return table_ != nullptr; }

 private:
  TableRef table_;
  Close close_ = Close::Normal;
};

}  // namespace data

// Closes every parked table (most recent first) and empties the bag; also closes the tables
// whose close waited for the end of the transaction.
void CLEAR_FILEBAG();

// Packs a table of BASES\ (PROFILE\ with `template_flag`): exclusive open, file lock, removal
// of deleted records and index rebuild. `dialog`/`control` show the file name when given.
// One attempt: a table that cannot be opened exclusively (another program holds it) or fails
// while packing shows the packing error (data::handle_open_error) and answers false.
bool SAVE_PACK(xb::ObjectRef owner, std::string_view file, void* dialog = nullptr, int control = 0,
               bool template_flag = false);

// Field values of the current record into the array (field n into element n) and back.
void COPY_REC1(const xb::Value& values);
void COPY_REC2(const xb::Value& values);

// Empties the current area (unless `keep`) and appends `rows` blank records.
void CLEAR_FORM(int rows, bool keep = false);

// Creates an empty table with the structure of a table object / work area as `name` in `folder`
// of the program folder; retried as the opens are. Answers true.
bool COPY_STRUC(xb::ObjectRef owner, const TableRef& table, std::string_view name,
                std::string_view folder);
bool COPY_ST2(xb::ObjectRef owner, int area, std::string_view name, std::string_view folder);

// Whether `file`.DBF exists in `folder` of the program folder.
bool IS_FILE(xb::ObjectRef owner, std::string_view file, std::string_view folder = "BASES\\");

// Copies a file in blocks of 500 bytes, pumping MULTITASK `pumps` times after each block.
// 0 done, 1 target not created, 2 a block not written whole, 3 source not opened.
int COPY_BFILE(const std::string& source, const std::string& target, int pumps = 0);

// Writes the buffers of every open area; a call made while one runs returns at once.
void XDBCOMMIT();

namespace data {

// Empties a shared table physically, in the file USE opens it from (the user's sub-base when
// the table is there): opened exclusively at one attempt, every record removed and its index
// rebuilt. False, leaving the table as it is, while another program has it open.
bool empty_shared_table(std::string_view file);

// The clock of temporary names (seconds since midnight); tests replace it. Answers the clock it
// replaces; empty restores the workstation clock.
using TemporaryNameClock = std::function<double()>;
TemporaryNameClock set_temporary_name_clock(TemporaryNameClock clock);
using ScopedTemporaryNameClock = HookScope<TemporaryNameClock, set_temporary_name_clock>;

// Where a note for the administrator goes (an ignored sub-base, ...); by default a line in
// "Error.txt" of the program folder. Answers the sink it replaces; empty restores the default.
using LogSink = std::function<void(const std::string&)>;
LogSink set_log_sink(LogSink sink);
using ScopedLogSink = HookScope<LogSink, set_log_sink>;
void log_entry(const std::string& text);

}  // namespace data
