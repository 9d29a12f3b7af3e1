// QZ_BROWSE, the framework's data browse, on its data side: the temporary table of an array
// browse with its sort orders, the rows as an array again, the selection of records and the
// export to a text file or a table. The list window is ui::QZ_BROWSE (core/ui/browse).
//
// The temporary table and its index files lie in the program's TEMP folder, the one the
// program's temporary copies use; the name is taken by creating the table file exclusively, so
// that no other workstation using the same folder can take it as well. They go when the browse
// closes, when a new array replaces them and when making them fails half-way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace xb {
class Value;
}

namespace fw {

class QZ_NETTABLE;

// Messages of the browse, shown under this title.
inline constexpr char kBrowseTitle[] = "Hinweis";
// The export's target when none is given.
inline constexpr char kDefaultExport[] = "__Export.DBF";
// The export reports its progress every this many records.
inline constexpr long kExportProgressStep = 100;

// One sortable column: its initial number and its orders, one or {ascending, descending}.
// A table browse names the table's order numbers; an array browse builds its own orders, as
// many as listed (their numbers are not read).
struct ColSort {
  int column = 0;
  std::vector<int> orders;
};

// One exported column: its title, the field it reads and, for a table target, its type,
// length and decimals.
struct ExportColumn {
  std::string title;
  std::string field;
  char type = 'C';
  int len = 10;
  int dec = 0;
};

// How DBF_EXPORT runs.
struct ExportOptions {
  std::string target = kDefaultExport;  // ".CSV"/".XLS": a text file; anything else a table
  int order = -1;                       // the order to walk; -1 = the active one
  // Told the records written so far every kExportProgressStep records; false cancels.
  std::function<bool(long)> progress;
};

class QZ_BROWSE {
 public:
  // cName names the browse in the log.
  explicit QZ_BROWSE(std::string cName = "QZ_BROWSE");
  ~QZ_BROWSE();
  QZ_BROWSE(const QZ_BROWSE&) = delete;
  QZ_BROWSE& operator=(const QZ_BROWSE&) = delete;

  // Browses the table in work area nArea (a table of the caller).
  void BrowseTable(int nArea);
  // Browses the rows of aArray; its first element holds the field widths. With lIndex the first
  // order sorts on the first column, empty values last. Whether the table was made.
  bool BrowseArray(const std::vector<std::vector<std::string>>& aArray, bool lIndex = false);
  // The temporary table of the rows, with fields F1, F2, ...; the previous one goes first.
  bool Array2TmpDBF(const std::vector<std::vector<std::string>>& aArray, bool lIndex = false);
  // The temporary table's non-empty rows, in record order.
  std::vector<std::vector<std::string>> GetArray() const;
  // Marks the sortable columns' titles with " * " and, for an array, gives each its orders; the
  // first one's order becomes active.
  void _Set_aColSort(const std::vector<ColSort>& aColSort);
  // A click on the title of nColumn: its first order, or the next of its orders when it is
  // already sorted by. Whether the column is sortable.
  bool SetIndexOrder(int nColumn);

  // Selects every record of the table's scope, however many; the select-change callback is
  // told once.
  void SelectAll();
  void SelectNone();
  const std::set<std::uint32_t>& SelectedRecords() const { return aSelRecords; }
  // The window's changes of the selection: exactly these records, or one record in or out.
  void set_selection(std::set<std::uint32_t> records) { aSelRecords = std::move(records); }
  void toggle_selected(std::uint32_t recno);

  // Writes the records of the scope, deleted ones hidden, to the target: the number written,
  // -1 on failure (told in a box). In a CSV or XLS text file a title or text field that begins
  // with "=", "+", "-", "@", a tab or a CR gets an apostrophe in front, so that a spreadsheet
  // shows it as text and never evaluates it; numbers stay numbers.
  long DBF_EXPORT(const std::vector<ExportColumn>& aDefinitions, const ExportOptions& options = {});

  // The area browsed; 0 while none.
  int Area() const;
  // Folder and name without extension of the temporary table; "" while none.
  const std::string& TempName() const { return cTmpName; }

  std::vector<std::string> aTitles;          // column titles, a sortable one with " * " in front
  std::vector<ColSort> aColSort;
  std::function<void()> bSelectChange;       // told when the selection changed
  bool lMultiSelect = true;

 private:
  class TempTable;
  void drop_temp();
  std::string name_;
  int area_ = 0;
  std::unique_ptr<TempTable> temp_;
  std::string cTmpName;
  std::set<std::uint32_t> aSelRecords;
  std::vector<std::vector<int>> sort_orders_;  // per descriptor: its order numbers
  int sort_pos_ = -1, sort_step_ = 0;
};

// A field's value as the export writes it: texts without trailing blanks, numbers trimmed,
// dates in the session's format, logicals ".T."/".F.".
std::string export_text(const xb::Value& v);

// The program's TEMP folder, with a trailing backslash: the local temporary folder when one is
// set, else TEMP\ in the program's folder.
std::string program_temp_folder();

}  // namespace fw
