// QZ_INDEX, the index rebuild: every row of a control table (default "REORG", or one made from
// an array) names a table, an order, its key and a driver; INIT brings the control table's own
// index up to date, counts the work and builds every missing order under a progress window with
// Cancel, then cleans up. lOK tells the outcome.
//
// The rows name tables and index files inside the run's folder only: a name with a drive, a
// root or ".." is refused (logged, and the run fails), so that no row reaches, rebuilds or
// deletes the files of another folder.
//
// The engine writes compound (CDX) indexes only: a run or a row with the single-order driver
// cannot open its tables, and that counts as a failed run.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace fw {

// Minutes of "hh:mm".
int TIMETOMIN(const std::string& cTime);

// The progress window's messages and controls.
inline constexpr UINT kMsgIndexProgress = 2049;
inline constexpr UINT kMsgIndexFailed = 17408;
enum IndexWindowControl : int { kIdxText = 101, kIdxCancel = 102, kIdxBarCurrent = 200, kIdxBarTotal = 300 };
// Free space an index build needs beyond its keys.
inline constexpr unsigned long long kIndexSpareBytes = 1200000;

// How a run is made; the defaults of the rebuild.
struct IndexRunOptions {
  std::string folder;            // "" = the current folder
  bool notify = true;            // a failed run tells the frame (17408)
  std::string index_ext;         // "" = ".CDX" for a compound-index driver, else ".NTX"
  std::string table_ext = ".DBF";
  std::string driver;            // "" = the application object's default, else "DBFNTX"
};

// One row of the array form: database, indexfile, index, rdd.
using IndexRow = std::array<std::string, 4>;

class QZ_INDEX {
 public:
  // A rebuild of the control table (a name) ...
  explicit QZ_INDEX(std::string xControl = "REORG", IndexRunOptions options = {});
  // ... or of the rows, every one rebuilt even when its file exists.
  explicit QZ_INDEX(std::vector<IndexRow> aRows, IndexRunOptions options = {});
  ~QZ_INDEX();
  QZ_INDEX(const QZ_INDEX&) = delete;
  QZ_INDEX& operator=(const QZ_INDEX&) = delete;

  // Runs the rebuild; lOK. An error of the build (a key expression that does not compile)
  // reaches the caller after the run has closed its progress window and its tables and deleted
  // its temporary control table; lOK is false then.
  bool INIT();

  // Reports progress to the window and lets pending messages through; lOK.
  bool NtxFortschritt(long n);
  // The progress window's callback.
  INT_PTR NtxEvent(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam);
  // The procedure of the two bars: answers the cursor question itself and passes the rest on.
  static LRESULT CALLBACK Progess_Proc(HWND h, UINT m, WPARAM w, LPARAM l);
  // The temporary control table of the rows; its folder and name without extension.
  std::string Array2TmpDBF(const std::vector<IndexRow>& aRows);
  void SetWnd(HWND hDlg);
  void GetWnd(HWND hDlg);
  std::string Get_cDlgName() const;

  bool lOK = true;
  bool lMakeIndexAnyway = false;
  HWND hwnd = nullptr;
  HWND hWndParent = nullptr;
  bool loApp = false;
  std::string cTmpDbfName;
  std::string cIniEntry = "ntxwin";
  double sec_zaehl = 0;
  long nGesamtRecords = 0;
  long nGesamtStand = 0;

 private:
  class RunLeftovers;
  struct Run;
  struct RowFacts;
  void run(std::string control, const IndexRunOptions& options, RunLeftovers& leftovers);
  // The steps of run, in their order.
  // The run's driver, folder and extensions, and the control table's names.
  void plan(Run& r, std::string control);
  // The control table's own order brought up to date (unless its stamp says it is), and the
  // table opened.
  void open_control_table(Run& r);
  // Pass 1: the work to be done; rows naming files outside the folder are refused here.
  void count_work(Run& r, dbf::Table& control);
  // Pass 2: the builds, until one fails or is cancelled.
  void build_orders(Run& r, dbf::Table& control);
  // One order of a row whose table is open; false when the pass must end (no space, Cancel).
  bool build_order(Run& r, dbf::Table& control, const RowFacts& row, dbf::Table& table);
  // The progress window for the build of the row: made at the first build, told at the next.
  void show_build(Run& r, const RowFacts& row);
  // On a local drive: whether it has room for the order's keys (after a box when not).
  bool enough_space(Run& r, const RowFacts& row, dbf::Table& table, const std::string& key);
  // The logs of what went wrong, the last index of a failed run deleted, the frame told.
  void report_outcome(Run& r);
  // What the current control row names; it becomes the row before.
  RowFacts row_facts(Run& r, dbf::Table& control) const;
  std::string control_;
  std::vector<IndexRow> rows_;
  bool from_rows_ = false;
  IndexRunOptions options_;
  void open_window();
  // The record the build stands on and the count, for the progress.
  unsigned long current_recno_ = 0, current_count_ = 0;
  int percent_current_ = 0, percent_total_ = 0;
  WNDPROC bar_edit_proc_ = nullptr;  // the bars' own procedure, behind Progess_Proc
};

}  // namespace fw
