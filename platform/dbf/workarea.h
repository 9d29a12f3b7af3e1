#pragma once
// The xBase work-area model over DBF/FPT/CDX files: numbered areas with aliases, a current
// area, orders with scopes, seeks and skips, locks, relations and a transaction journal.
// With structure.h, keys.h, recovery.h and os.h it is all the program sees of the engine; the
// file-format classes behind it are private to the engine.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/keys.h"
#include "platform/dbf/recovery.h"
#include "platform/dbf/structure.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/value.h"

namespace dbf {

// The engine's driver (DBF tables, FPT memos, CDX compound indexes) as the runtime names it, in
// its errors too.
inline constexpr char kDriverName[] = "DBFCDX";

class Workspace;
class TableFiles;
class KeySorter;

// How a table is opened.
struct OpenOptions {
  bool shared = true;
  bool read_only = false;
  std::string alias;  // empty: the file's base name
  int area = 0;       // 0: the lowest free area
};

// An order of a table: one tag of its compound index with compiled key and condition.
struct Order {
  TagInfo tag;
  xb::Expression key;
  xb::Expression condition;  // invalid when the tag has none
  char key_type = 'C';       // C N D L
};

// One open table in a work area. Every call works on this table whichever area is current.
class Table {
 public:
  Table(Workspace& ws, int area, std::string alias);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void open(const std::string& path, const OpenOptions& options);
  // Writes what is pending and closes the files (locks go with them).
  void close();

  int area() const { return area_; }
  const std::string& alias() const { return alias_; }
  const std::string& path() const;
  bool shared() const { return shared_; }
  bool read_only() const { return read_only_; }

  // Structure.
  const Structure& structure() const;
  int field_count() const { return int(structure().size()); }
  // 1-based position of a field (any case), 0 when there is none.
  int field_pos(std::string_view name) const;
  // Name of field n (1-based), "" out of range.
  std::string field_name(int n) const;
  // Field n (1-based); throws EG_BOUND out of range.
  const FieldDef& field(int n) const;

  // Field values of the current record; out-of-range or unknown names throw.
  xb::Value get(int n) const;
  xb::Value get(std::string_view name) const;
  // Changes a field of the current record (shared use needs its lock or the file lock).
  void put(int n, const xb::Value& value);
  void put(std::string_view name, const xb::Value& value);

  // Navigation; every move respects the active order, its scope and the deleted switch.
  void go_top();
  void go_bottom();
  void go_to(std::uint32_t recno);
  void skip(long n = 1);
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }
  std::uint32_t recno() const { return recno_; }
  // Records in the file (LASTREC/RECCOUNT), as the header says now.
  std::uint32_t record_count();
  bool deleted() const;

  // Orders: 0 means natural order.
  int order_count() const { return int(orders_.size()); }
  // Makes the named order active; false (natural order) when there is none of that name.
  bool set_order(std::string_view name);
  bool set_order(int number);
  int order_number() const { return active_; }
  std::string order_name() const;
  // Key expression of the active order ("" in natural order).
  std::string order_key() const;
  // Key of the current record in the active order (NIL in natural order).
  xb::Value key_value() const;
  // Keys of the active order within its scope, not counting hidden deleted records.
  std::uint32_t key_count();
  // Seeks a key in the active order (soft: stop at the next greater key; last: the last of
  // equal keys); the result is FOUND().
  bool seek(const xb::Value& key, bool soft = false, bool last = false);
  // Scope of the active order; NIL clears that end.
  void set_scope_top(const xb::Value& key);
  void set_scope_bottom(const xb::Value& key);
  void clear_scope();
  // Adds (or replaces) a tag of the structural index; key or condition that does not compile
  // throws naming the file.
  void create_tag(const std::string& name, const std::string& key, const std::string& condition = "",
                  bool descending = false, bool unique = false);
  // Rebuilds every tag from the records (needs exclusive use; refused inside a transaction).
  void reindex();

  // Changes.
  // Appends a blank record, makes it current and locks it; false when the table's header
  // stays locked by another process.
  bool append_blank();
  void delete_record();
  void recall();
  // Writes pending changes and pushes the files to the disk.
  void commit();
  // Removes deleted records and rebuilds every tag (needs exclusive use; refused inside a
  // transaction, which could not undo it).
  void pack();
  // Removes every record (needs exclusive use; refused inside a transaction).
  void zap();
  // Appends every record of another table, fields matched by name.
  void append_from(Table& source);

  // Locks; each tries once. Locks belong to the program: a lock that another area of the
  // program holds is granted at once; inside a transaction a released lock stays until its end.
  bool rlock(std::uint32_t recno);
  bool rlock() { return rlock(recno_); }
  bool flock();
  void unlock(std::uint32_t recno);
  // The file lock alone released; the records locked before it stay locked.
  void unlock_file();
  void unlock_all();
  // Whether the program holds the record (or the file).
  bool is_locked(std::uint32_t recno) const;
  // The records this area locked.
  std::vector<std::uint32_t> locked_records() const;
  bool file_locked() const { return file_locked_; }

  // Record-cache size (kept and answered; local files need none).
  void set_record_cache(int records) { record_cache_ = records; }
  int record_cache() const { return record_cache_; }

  // Relations: after every move of this table, the child seeks the expression's value in its
  // active order (or goes to it as a record number without one).
  void set_relation(Table& child, const std::string& expression);
  void clear_relations();

  // For expressions: the record they read and its number.
  const std::uint8_t* eval_record() const { return eval_record_; }
  std::uint32_t eval_recno() const { return eval_recno_; }
  std::string memo_text(const FieldDef& f, const std::uint8_t* record) const;

  // Reads the current record again: the rollback of a cut-off commit wrote under it.
  void reread_after_undo();

 private:
  friend class Workspace;
  friend class Evaluation;
  struct Relation {
    Table* child;
    xb::Expression expression;
  };
  struct Scope {
    bool set = false;
    std::string key;  // key bytes (prefix)
  };

  void check_open() const;
  // Writes what the other areas of the table still buffer, so that this one reads it.
  void settle_others();
  // Writes a change at once when another area of the program stands on the same record.
  void share_change();
  // Joins the table to the running transaction before its first change.
  void enlist();
  void load(std::uint32_t recno);
  // The rest of a load, once record_ holds the record.
  void loaded(std::uint32_t recno);
  // Reads the current record again from the file, keeping its place in the active order.
  void refresh_current();
  // Top (true) or bottom of the active order within its scope, skipping hidden records.
  void go_end(bool top);
  // One step of a skip without the index scope, when the index is unchanged since the last
  // move and the step stays inside what it read then; false when the scoped walk must do it.
  bool skip_unlocked(bool forward);
  // A seek of a key that is there, found without the index scope when the index is unchanged
  // since the pages of its way were read; false when the scoped seek must do it.
  bool seek_unlocked(const Order& o, const std::string& prefix);
  // Lands on the record of an entry found without the index scope when that record is there,
  // visible and still carries the entry's key; false (nothing moved) when it is not.
  bool land_unlocked(const Order& o, const KeyEntry& e);
  void load_eof();
  void flush();
  void check_writable(const char* operation);
  xb::Expression compile(const std::string& text, const char* operation);
  Order make_order(const TagInfo& tag);
  // Key of record in order o, or false when its condition excludes it.
  bool key_of(const Order& o, const std::uint8_t* record, std::uint32_t recno, std::string& key);
  std::string key_bytes(const Order& o, const xb::Value& v, bool for_seek) const;
  // The index entries a change of a record moves (none when no key changed).
  struct KeyChange {
    Order* order;
    bool had, has;
    std::string old_key, new_key;
  };
  std::vector<KeyChange> key_changes(const std::vector<std::uint8_t>& before,
                                     const std::vector<std::uint8_t>& after, std::uint32_t recno,
                                     bool is_new);
  // Under the index's write scope.
  void apply_key_changes(const std::vector<KeyChange>& changes, std::uint32_t recno);
  bool in_scope(const Order& o, const std::string& key) const;
  // The one walk over an order (see table_navigation.cpp).
  class Cursor;
  void after_move();
  void refuse_in_transaction(const char* operation);
  // Which records a rebuilt index holds: all, those a pack keeps (numbered as after it), none.
  enum class Rebuild { All, Packed, Empty };
  // The keys of each order, from one pass over the records, sorted within the bound of memory
  // of a rebuild; their runs go to scratch files named from scratch.
  std::vector<std::unique_ptr<KeySorter>> collect_keys(std::span<const Order> orders, Rebuild which,
                                                       const std::string& scratch);
  // A complete new index beside the old one; its path.
  std::string build_new_index(Rebuild which);
  void replace_index(const std::string& built);
  void reload_orders();
  std::string cdx_path() const;

  Workspace& ws_;
  int area_;
  std::string alias_;
  std::shared_ptr<TableFiles> files_;
  bool shared_ = true;
  bool read_only_ = false;
  std::vector<Order> orders_;
  int active_ = 0;
  Scope top_, bottom_;
  std::vector<std::uint8_t> record_, original_;
  const std::uint8_t* eval_record_ = nullptr;
  std::uint32_t eval_recno_ = 0;
  std::map<int, std::string> pending_memos_;  // field index -> new text
  bool dirty_ = false;
  bool appended_ = false;
  std::uint32_t recno_ = 0;
  bool bof_ = false, eof_ = true, found_ = false;
  // The entry of the active order the last move landed on: skips go on from it, so that they
  // advance even where a record's key no longer matches its entry.
  KeyEntry at_;
  int at_order_ = 0;
  // What a move without the index lock reads before it takes it, kept from one move to the
  // next so that a walk's steps allocate nothing.
  struct LockFreeScratch {
    KeyEntry next;
    std::vector<std::uint8_t> record;
    std::string key;
  } lock_free_;
  std::set<std::uint32_t> locks_;
  bool file_locked_ = false;
  int record_cache_ = 0;
  std::vector<Relation> relations_;
};

// The work areas of a session.
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Opens a table in a work area (the next free one by default), makes it current and returns
  // the area; throws EG_OPEN, EG_CORRUPTION or EG_DUPALIAS.
  int use(const std::string& path, const OpenOptions& options = {});
  // Closes the table of an area (the current one with 0).
  void close(int area = 0);
  void close_all();
  // Makes an area current (it may be empty); false for an invalid number.
  bool select(int area);
  // Makes the area of an alias current; its number, or 0 when no area has that alias.
  int select(std::string_view alias);
  // Area of an alias, 0 when none.
  int area_of(std::string_view alias) const;
  int current_area() const { return current_; }
  // The lowest free area.
  int next_free_area() const;
  // Table of an area, null when the area is empty.
  Table* table(int area) const;
  Table* table(std::string_view alias) const;
  // Table of the current area; throws EG_NOTABLE when it is empty.
  Table& current() const;

  // Creates an empty table (and its memo file when it has memo fields); throws on failure.
  static void create(const std::string& path, const Structure& fields);
  // Creates an empty table with the structure of an open one.
  void copy_structure(int area, const std::string& path);
  // Deletes a table's compound index and clears the mark in its header that asks for it, so
  // that the table still opens; the table must not be open. Throws EG_OPEN when the table is
  // there but cannot be opened exclusively; a missing table only loses its index file.
  static void drop_structural_index(const std::string& table_path, const std::string& index_path);

  // Transactions over every area: from begin, changes are kept back in the program (every area
  // reads them) until commit writes them all, behind a journal that lets any program undo a
  // commit that was cut off; rollback drops them. A commit that fails puts back what it wrote
  // and throws; the transaction is over then.
  void begin_transaction();
  void commit_transaction();
  void rollback_transaction();
  bool in_transaction() const { return journaling_; }

  // The process's session, which the registered expression functions (RECNO(), ...) use.
  static Workspace& session();

 private:
  friend class Table;
  // The tables the transaction changed, with every area that has them open.
  void end_transaction(bool reload);
  std::map<int, std::unique_ptr<Table>> areas_;
  int current_ = 1;
  bool journaling_ = false;
  std::vector<std::shared_ptr<TableFiles>> enlisted_;
};

}  // namespace dbf
