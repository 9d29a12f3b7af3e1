/*
 * Rebuilds the index orders listed in a control table, one row per order, and shows progress in a
 * window that can cancel the run. INIT first turns rows given as an array into a temporary control
 * table; run then fixes names and drivers, opens the control table and walks it twice, once to add
 * up the work and once to build. Run carries what the steps share, while lOK is the common stop
 * flag: Cancel and lack of disk space clear it and the loops test it. Tables are opened
 * exclusively for building, so each pass must give its table back before the next one opens it.
 * RunLeftovers removes the window and the temporary files on every way out.
 */
#include "core/framework/index_rebuild.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "core/data/tables.h"
#include "core/framework/app.h"
#include "core/framework/errlog.h"
#include "core/framework/files.h"
#include "core/framework/inifiles.h"
#include "core/framework/language.h"
#include "core/framework/nettable.h"
#include "core/framework/paths.h"
#include "core/framework/pump.h"
#include "core/framework/resources.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/placement.h"
#include "core/winbridge/system.h"
#include "core/data/messages.h"
#include "platform/dbf/os.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

constexpr unsigned kStrRebuilding = 108;
constexpr char kIniSection[] = "Indexklasse";
constexpr char kPlacementSection[] = "Fenster";
// A build reports its progress every this many records.
constexpr unsigned long kProgressStep = 10;
constexpr COLORREF kBarFill = RGB(0, 0, 255);
// The log entry of the rows refused for naming files outside the folder (the folder follows;
// the text names each row's table and index).
const std::string kRefusedRowsTitle =
    "QZ_INDEX rechaza filas de control con ficheros fuera de la carpeta de datos (unidad, raíz o \"..\"): ";

bool is_compound(const std::string& driver) { return ISRDDCDX(driver); }

std::string upper_trim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

// The file's date in the program's format and its time "hh:mm:ss"; "" when it is not there.
std::string file_stamp(const std::string& file) {
  // Date and time are joined without a separator: the text is compared for equality with the
  // stored one and not taken apart again.
  const auto stamp = wb::file_stamp(file);
  return stamp ? xb::dtoc(stamp->date) + stamp->time : std::string();
}

// A missing section, key or file gives "". Values longer than 255 characters are cut to the
// buffer.
std::string ini_read(const std::string& section, const std::string& key, const std::string& file) {
  char buffer[256] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer, file.c_str());
  return buffer;
}

// A compound index goes with the mark in its table's header, so that the table still opens.
void drop_compound_index(const std::string& index_file, const std::string& table_file) {
  // A failure is logged and the run goes on; callers that depend on the file being gone test for
  // it again.
  try {
    dbf::Workspace::drop_structural_index(table_file, index_file);
  } catch (const xb::Error& e) {
    QZ_ERRLOG("Fehler in QZ_INDEX: " + table_file, e.description);
  }
}

// A table of the run, opened exclusively through the table object and given back at the end.
class RunTable {
 public:
  RunTable() = default;
  ~RunTable() { close(); }
  RunTable(const RunTable&) = delete;
  RunTable& operator=(const RunTable&) = delete;
  // Holds one table at a time: opening gives back the previous one first. No error box is shown,
  // so reporting a false result is up to the caller.
  bool open(const std::string& file, const std::string& driver, bool shared = false) {
    close();
    auto t = std::make_shared<QZ_NETTABLE>();
    NetTableOptions o;
    o.show_error_box = false;
    o.shared = shared;
    o.driver = driver;
    ref_ = t->Init(file, o);
    if (!ref_->lOK) ref_ = nullptr;
    file_ = file;
    return ref_ != nullptr;
  }
  void close() {
    if (ref_) ref_->Axit();
    ref_ = nullptr;
    file_.clear();
  }
  // Looked up by work area on each call. The pointer must not be used after close() or another
  // open().
  dbf::Table* table() const { return ref_ ? data::workspace().table(ref_->Area) : nullptr; }
  const std::string& file() const { return file_; }
  explicit operator bool() const { return ref_ != nullptr; }

 private:
  NetTableRef ref_;
  std::string file_;
};

// The progress window described in memory: text 101, Cancel 102, bars 200 and 300.
std::vector<WORD> progress_template() {
  std::vector<WORD> t;
  // The low word goes first, as in memory: 0x00010002 is stored as 0x0002, 0x0001.
  auto dword = [&](DWORD d) {
    t.push_back(LOWORD(d));
    t.push_back(HIWORD(d));
  };
  auto text = [&](const char* s) {
    for (; *s; ++s) t.push_back(WORD(static_cast<unsigned char>(*s)));
    t.push_back(0);
  };
  // Each control description must start on a four-byte boundary, that is, at an even number of
  // words; an odd count gets one word of padding.
  auto align = [&] {
    if (t.size() % 2) t.push_back(0);
  };
  // WS_VISIBLE is left out because the window is shown in WM_INITDIALOG, after it has been placed.
  // No font style is set either, so no font fields may follow the title.
  dword(WS_POPUP | WS_CAPTION | DS_MODALFRAME);
  dword(0);
  // The number of controls; it must match the entries of the items array below.
  t.push_back(4);
  for (int v : {0, 0, 220, 84}) t.push_back(WORD(v));
  t.push_back(0);  // menu
  t.push_back(0);  // class
  text("Indices");
  struct Item {
    DWORD style;
    int x, y, cx, cy, id;
    WORD cls;
    const char* text;
  };
  const Item items[] = {
      {WS_CHILD | WS_VISIBLE | SS_LEFT, 8, 6, 204, 18, kIdxText, 0x0082, ""},
      {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER | ES_READONLY, 8, 28, 204, 12, kIdxBarCurrent, 0x0081, ""},
      {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER | ES_READONLY, 8, 44, 204, 12, kIdxBarTotal, 0x0081, ""},
      {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 82, 64, 56, 14, kIdxCancel, 0x0080, "Cancelar"},
  };
  for (const Item& i : items) {
    align();
    dword(i.style);
    dword(0);
    for (int v : {i.x, i.y, i.cx, i.cy, i.id}) t.push_back(WORD(v));
    // 0xFFFF announces a predefined window class by number: 0x0080 is a button, 0x0081 an edit
    // control and 0x0082 a static text. The bars are thus read-only edit controls.
    t.push_back(0xFFFF);
    t.push_back(i.cls);
    text(i.text);
    t.push_back(0);
  }
  return t;
}

INT_PTR CALLBACK progress_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const wb::BoundMessage<QZ_INDEX> self(h, m, l, wb::BindFrom::DialogParam);
  // Windows sends some messages before WM_INITDIALOG, when no object is bound yet; FALSE leaves
  // those to the default handling.
  return self ? self->NtxEvent(h, m, w, l) : FALSE;
}

// Draws the percentage twice at the same place, white on blue clipped to the filled part and black
// on white clipped to the rest, so the digits change colour exactly at the edge. At 25 percent of
// a 200 pixel wide bar the edge is at pixel 50.
void paint_bar(HWND bar, int percent) {
  RECT r{};
  GetClientRect(bar, &r);
  const std::string text = std::to_string(percent) + " %";
  wb::WindowDC window_dc(bar);
  HDC dc = window_dc.get();
  wb::Selected font(dc, HGDIOBJ(SendMessageA(GetParent(bar), WM_GETFONT, 0, 0)));
  const int filled = std::min(int(r.right * percent / 100), int(r.right));
  RECT done = r, rest = r;
  done.right = filled;
  rest.left = filled;
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  const int x = (r.right - size.cx) / 2, y = (r.bottom - size.cy) / 2;
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, kBarFill);
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text.c_str(), UINT(text.size()), nullptr);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text.c_str(), UINT(text.size()), nullptr);
}

// Whether a row's name stays inside the run's folder: no drive (nor any other ":"), no root,
// no ".." among its parts.
bool inside_folder(const std::string& name) {
  if (name.find(':') != std::string::npos) return false;
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return false;
  std::size_t start = 0;
  // Running up to and including size() lets an empty part after a trailing separator end the loop
  // normally. "SUB\NAME" and "A..B" pass; "SUB\..\NAME" is refused, also with blanks around the
  // dots.
  while (start <= name.size()) {
    const std::size_t end = name.find_first_of("\\/", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (xb::alltrim(part) == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

// What a run holds while it works and must not outlive it, whichever way it ends: the progress
// window and the temporary control table of the array form (closed before this goes, as the
// run's tables are locals of the run). A run left by an error has failed.
class QZ_INDEX::RunLeftovers {
 public:
  // The number of exceptions under way at the start is kept, so the destructor recognises one that
  // began during the run, even if the run itself was started while another was being handled.
  explicit RunLeftovers(QZ_INDEX& run) : run_(run), uncaught_(std::uncaught_exceptions()) {}
  ~RunLeftovers() {
    finish();
    if (std::uncaught_exceptions() > uncaught_) run_.lOK = false;
  }
  RunLeftovers(const RunLeftovers&) = delete;
  RunLeftovers& operator=(const RunLeftovers&) = delete;

  void close_window() {
    // WM_DESTROY is handled inside this call, which is where the window's position is saved.
    if (run_.hwnd) DestroyWindow(run_.hwnd);
    run_.hwnd = nullptr;
  }
  void finish() {
    close_window();
    // The name is set by Array2TmpDBF alone. For a run on an existing control table it stays empty
    // and no file is deleted.
    if (!run_.cTmpDbfName.empty())
      for (const char* ext : {".DBF", ".NTX", ".CDX"}) dbf::os::remove_file(run_.cTmpDbfName + ext);
  }

 private:
  QZ_INDEX& run_;
  int uncaught_;
};

// Reads the hours from the first two characters and the minutes from the fourth on: "07:45" gives
// 7 * 60 + 45 = 465. Seconds behind a second colon are ignored because atoi stops there.
int TIMETOMIN(const std::string& cTime) {
  return std::atoi(xb::left(cTime, 2).c_str()) * 60 + std::atoi(xb::substr(cTime, 4).c_str());
}

QZ_INDEX::QZ_INDEX(std::string xControl, IndexRunOptions options)
    : control_(std::move(xControl)), options_(std::move(options)) {}

QZ_INDEX::QZ_INDEX(std::vector<IndexRow> aRows, IndexRunOptions options)
    : rows_(std::move(aRows)), from_rows_(true), options_(std::move(options)) {
  // Rows given directly are built even if their index files exist: count_work drops those files
  // first, and build_orders then finds them missing.
  lMakeIndexAnyway = true;
}

bool QZ_INDEX::INIT() {
  // Declared before the run starts so that it is destroyed after the run's tables; files still
  // open could not be deleted.
  RunLeftovers leftovers(*this);
  run(from_rows_ ? xb::upper(Array2TmpDBF(rows_)) : control_, options_, leftovers);
  return lOK;
}

QZ_INDEX::~QZ_INDEX() {
  if (hwnd) DestroyWindow(hwnd);
}

std::string QZ_INDEX::Get_cDlgName() const {
  return oApp && oApp->aEVars.ctl3d ? "NTXWIN" : "NTXWIN32";
}

std::string QZ_INDEX::Array2TmpDBF(const std::vector<IndexRow>& aRows) {
  std::string folder = oApp ? oApp->TempDir : GETTMPPFAD("");
  // Doubled backslashes are reduced only in paths with a drive, since the two at the start of a
  // network path belong to it.
  if (folder.find(':') != std::string::npos) folder = xb::strtran(folder, "\\\\", "\\");
  if (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "\\\\") == 0) folder.pop_back();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::string name = "_AAAAAAA";
  bool free = false;
  // Tries "_BAAAAAA" to "_ZAAAAAA" first. If those all exist the Z stays and the next position is
  // varied, starting with "_ZBAAAAA".
  for (std::size_t pos = 1; pos < name.size() && !free; ++pos) {
    for (char c = 'B'; c <= 'Z'; ++c) {
      name[pos] = c;
      if (!EXISTFILE(folder + name + ".DBF")) {
        free = true;
        break;
      }
    }
  }
  const dbf::Structure fields{{"DATABASE", 'C', 20, 0, 0},
                              {"INDEXFILE", 'C', 20, 0, 0},
                              {"INDEX", 'C', 200, 0, 0},
                              {"RDD", 'C', 8, 0, 0}};
  DBCREATELOCAL(folder + name + ".DBF", fields);
  {
    // The inner block closes the table before the name is returned, because open_control_table
    // opens the same file exclusively.
    RunTable t;
    if (t.open(folder + name + ".DBF", kDriverCdx)) {
      for (const IndexRow& row : aRows) {
        t.table()->append_blank();
        // Fields are numbered from 1, the elements of a row from 0.
        for (int i = 0; i < 4; ++i) t.table()->put(i + 1, row[std::size_t(i)]);
      }
      t.table()->commit();
    }
  }
  cTmpDbfName = folder + name;
  return cTmpDbfName;
}

void QZ_INDEX::open_window() {
  const std::vector<WORD> t = progress_template();
  hwnd = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                    hWndParent, progress_proc, LPARAM(this));
  // The handle is null when creation failed. The run then works without a window, which is why
  // later steps test hwnd.
  if (hwnd) SETCAPTIONTEXT(hwnd, 0, nullptr, true, Get_cDlgName());
}

INT_PTR QZ_INDEX::NtxEvent(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_INITDIALOG: {
      percent_current_ = percent_total_ = 0;
      // Placed before it is shown, so the window does not jump.
      SetWnd(hDlg);
      for (int id : {int(kIdxBarCurrent), int(kIdxBarTotal)}) {
        HWND bar = GetDlgItem(hDlg, id);
        SendMessageA(bar, EM_SETREADONLY, TRUE, 0);
        wb::bind_window(bar, this);
        // Both bars are edit controls with the same original procedure, so one field is enough to
        // keep it. The object is bound first because Progess_Proc looks it up to find that
        // procedure.
        bar_edit_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, LONG_PTR(&Progess_Proc)));
      }
      if (oApp && oApp->lDBFNTXAX) SetDlgItemTextA(hDlg, kIdxBarCurrent, ("ADS: " + _T2(kStrRebuilding)).c_str());
      ShowWindow(hDlg, SW_SHOW);
      return TRUE;
    }
    case kMsgIndexProgress: {
      percent_current_ = std::min(int(wParam), 100);
      // An lParam of -1 leaves the total bar as it is; show_build uses this to reset the other bar
      // alone.
      if (int(lParam) != -1) percent_total_ = std::min(int(lParam), 100);
      if (!(oApp && oApp->lDBFNTXAX)) paint_bar(GetDlgItem(hDlg, kIdxBarCurrent), percent_current_);
      if (int(lParam) != -1) paint_bar(GetDlgItem(hDlg, kIdxBarTotal), percent_total_);
      return TRUE;
    }
    // Windows asks for the colours when a bar is about to draw itself, and that drawing would
    // cover the percentage. The posted message repaints the bar afterwards. Read-only edit
    // controls ask with WM_CTLCOLORSTATIC, hence both cases.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(HWND(lParam));
      if ((id == kIdxBarCurrent && !(oApp && oApp->lDBFNTXAX)) || id == kIdxBarTotal)
        PostMessageA(hDlg, kMsgIndexProgress, WPARAM(percent_current_), LPARAM(percent_total_));
      return FALSE;
    }
    case WM_DESTROY:
      // The window still has its rectangle here, so its position can be saved.
      GetWnd(hDlg);
      hwnd = nullptr;
      return TRUE;
    case WM_COMMAND:
      // Cancel just clears the flag. The record walk in build_order sees it at its next step and
      // returns before the order is created.
      if (LOWORD(wParam) == kIdxCancel) lOK = false;
      return TRUE;
  }
  return FALSE;
}

// The bars answer the cursor question themselves, so that no edit cursor shows over them.
LRESULT CALLBACK QZ_INDEX::Progess_Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const wb::BoundMessage<QZ_INDEX> self(h, m, l);
  const WNDPROC old = self ? self->bar_edit_proc_ : nullptr;
  if (!old) return DefWindowProcA(h, m, w, l);
  if (m == WM_SETCURSOR) return 1;
  // The original procedure is put back with the last message a window gets, and that message is
  // still passed on to it.
  if (m == WM_NCDESTROY) SetWindowLongPtrA(h, GWLP_WNDPROC, LONG_PTR(old));
  return CallWindowProcA(old, h, m, w, l);
}

void QZ_INDEX::SetWnd(HWND hDlg) {
  const std::string ini = DLGGETINIFILENAME();
  // The position is one number with left in the low and top in the high word; -1 stands for
  // nothing stored.
  const LONG pos = ini.empty() ? -1 : LONG(GetPrivateProfileIntA(kPlacementSection, cIniEntry.c_str(), -1, ini.c_str()));
  const LONG size = ini.empty() ? -1 : LONG(GetPrivateProfileIntA(kPlacementSection, (cIniEntry + "_SIZE").c_str(), -1, ini.c_str()));
  if (pos == -1) {
    if (!hWndParent) {
      wb::CENTERWINDOW(xb::Value(double(wb::num(hDlg))));
    } else {
      RECT p{};
      GetWindowRect(hWndParent, &p);
      SetWindowPos(hDlg, nullptr, p.left, p.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      wb::CLIPORCENTERWINDOWTOMONITOR(wb::num(hDlg), xb::Value(0));
    }
    return;
  }
  // The cast to short brings back negative coordinates, which the test below then rejects. A
  // rejected position leaves the window where it was created.
  const int left = short(LOWORD(pos)), top = short(HIWORD(pos));
  const bool one_monitor = GetSystemMetrics(SM_CMONITORS) < 2;
  // At least 100 pixels must remain between the corner and the screen edge. With several monitors
  // the horizontal limit is dropped, as the window may stand to the right of the main screen.
  if (left > 0 && top > 0 && (!one_monitor || left + 100 < GetSystemMetrics(SM_CXSCREEN)) &&
      top + 100 < GetSystemMetrics(SM_CYSCREEN)) {
    UINT flags = SWP_NOZORDER;
    // Without a stored size the two size arguments are meaningless, and the flag makes Windows
    // ignore them.
    if (size == -1) flags |= SWP_NOSIZE;
    SetWindowPos(hDlg, nullptr, left, top, LOWORD(size), HIWORD(size), flags);
  }
}

void QZ_INDEX::GetWnd(HWND hDlg) {
  const std::string ini = DLGGETINIFILENAME();
  // A minimised window's rectangle is not the place it returns to, so it is not saved.
  if (ini.empty() || IsIconic(hDlg)) return;
  RECT r{};
  GetWindowRect(hDlg, &r);
  // Left 100 and top 50 are stored as 50 * 65536 + 100 = 3276900, which SetWnd splits again.
  wb::WRITEPVPROFSTRING(kPlacementSection, cIniEntry, std::to_string(MAKELPARAM(r.left, r.top)), ini);
  if (GetWindowLongA(hDlg, GWL_STYLE) & WS_THICKFRAME)
    wb::WRITEPVPROFSTRING(kPlacementSection, cIniEntry + "_SIZE",
                          std::to_string(MAKELPARAM(r.right - r.left, r.bottom - r.top)), ini);
}

// The sign of n chooses the report: 0 during the record walk, positive after an order is finished
// or cancelled, negative to set both bars to 0.
bool QZ_INDEX::NtxFortschritt(long n) {
  int current = 0, total = 0;
  if (n == 0) {
    current = current_count_ ? int(current_recno_ * 100 / current_count_) : 0;
    // With 1200 units in total, 600 done and record 300 of 500 reached, the bars show 60 and (600
    // + 300) * 100 / 1200 = 75 percent. Zero totals are caught before the division.
    total = nGesamtRecords ? int((nGesamtStand + long(current_recno_)) * 100 / nGesamtRecords) : 0;
  } else if (n > 0) {
    current = 100;
    total = nGesamtStand + n >= nGesamtRecords ? 100 : (nGesamtRecords ? int(nGesamtStand * 100 / nGesamtRecords) : 0);
  }
  if (hwnd) SendMessageA(hwnd, kMsgIndexProgress, WPARAM(current), LPARAM(total));
  if (oApp) oApp->LocalExec();
  else LOCAL_FRAGE();
  // Read after the calls above, so a Cancel handled during them already shows in the result.
  return lOK;
}

// What one run works with, worked out once at its start, and what it has met so far.
struct QZ_INDEX::Run {
  explicit Run(const IndexRunOptions& o) : options(o) {}
  const IndexRunOptions& options;
  std::string driver;         // the run's driver, upper case
  bool compound_run = false;  // the run's driver is a compound-index one
  std::string index_ext;      // upper case
  std::string folder;         // upper case, without a trailing backslash
  std::string control;        // the control table without extension: the key of its stamp
  std::string control_file;   // the control table and its own index
  std::string control_index;
  bool repository = false;    // connected to a repository
  bool own_index = true;      // the run brings the control table's own order up to date
  RunTable control_table;
  // What the run met.
  bool open_failed = false;
  std::string failed_tables;
  std::string refused;        // the rows naming files outside the folder
  std::string last_index, last_tag;
  bool space_failure = false;
  // The row read before, for the driver a table keeps while its rows follow each other.
  std::string previous_database, previous_driver;
};

// What a control row names, with the run's folder, driver and extensions applied.
struct QZ_INDEX::RowFacts {
  std::string driver, index_file, table_file, database, tag;
  bool refused = false;  // the row names a file outside the folder
};

void QZ_INDEX::run(std::string control, const IndexRunOptions& options, RunLeftovers& leftovers) {
  Run r(options);
  plan(r, std::move(control));
  open_control_table(r);
  if (r.control_table) {
    dbf::Table& c = *r.control_table.table();
    // The order sorts the rows by table, so the rows of one table follow each other. The driver
    // rule in row_facts and the same_table test in build_orders depend on that.
    c.set_order(1);
    count_work(r, c);
    build_orders(r, c);
  }
  leftovers.close_window();
  // The control table must be closed before finish() deletes the temporary files, and the outcome
  // is reported last, when window and files are gone.
  r.control_table.close();
  leftovers.finish();
  report_outcome(r);
}

void QZ_INDEX::plan(Run& r, std::string control) {
  const IndexRunOptions& options = r.options;
  loApp = oApp != nullptr;
  hWndParent = oApp ? oApp->hwnd : nullptr;
  r.driver = xb::upper(!options.driver.empty() ? options.driver
                       : oApp               ? oApp->cDBFNTX
                                            : std::string(kDriverNtx));
  r.repository = oApp && oApp->lRepository;
  r.compound_run = is_compound(r.driver);
  r.index_ext = xb::upper(!options.index_ext.empty() ? options.index_ext : r.compound_run ? ".CDX" : ".NTX");
  std::string folder = options.folder;
  if (folder.empty()) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    folder = cwd;
  }
  folder = xb::upper(folder);
  // Later steps put their own backslash between folder and name.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  r.folder = folder;
  if (control.empty()) control = "REORG";
  control = xb::upper(control);
  // A name with a drive or a network path is kept; otherwise the folder goes in front: "REORG" in
  // "C:\DATA" becomes "C:\DATA\REORG". Names of a repository run stay as given.
  if (!(control.size() > 1 && control[1] == ':') && control.rfind("\\\\", 0) != 0 && !r.repository)
    control = folder + "\\" + control;
  lOK = true;
  hwnd = nullptr;
  nGesamtRecords = nGesamtStand = 0;
  // The name is tried as it stands first, so one that already has its extension does not get a
  // second.
  r.control_file = EXISTFILE(control) ? control : control + ".DBF";
  r.control = without_extension(control);
  r.control_index = r.control + r.index_ext;
  // False only for a repository run that does not force its indexes. The control table is then
  // opened shared and read through the order it already has.
  r.own_index = !(r.repository && !lMakeIndexAnyway);
}

void QZ_INDEX::open_control_table(Run& r) {
  const std::string& control = r.control;
  // The control table's own order is current while the INI stamp matches the file.
  bool current = false;
  const std::string central = DLGGETCENTINIFILENAME();
  const bool stamped = r.own_index && !r.repository && EXISTFILE(r.control_index);
  if (stamped) {
    current = !central.empty() && ini_read(kIniSection, control, central) == file_stamp(r.control_file);
    // An outdated index is removed first, so the new tag is created in a fresh file.
    if (!current) drop_compound_index(r.control_index, r.control_file);
  }
  // The compound form serves every run here: the engine writes no single-order files.
  if (!current && r.own_index) {
    // Opened exclusively here because an order is written; the other branch only reads and opens
    // shared.
    if (!r.control_table.open(r.control_file, kDriverCdx)) {
      r.open_failed = true;
      r.failed_tables = r.control_file;
    } else {
      dbf::Table* t = r.control_table.table();
      // Where the control table has an INDEXORDER field it decides the sequence of a table's
      // orders, otherwise their names do.
      const std::string key = t->field_pos("INDEXORDER") ? "database+indexorder" : "database+indexfile";
      t->create_tag("INDEX1", "(" + key + ")");
      t->commit();
    }
    // The stamp is taken once the order is written: building it touches the table's header.
    if (stamped && !central.empty())
      wb::WRITEPVPROFSTRING(kIniSection, control, file_stamp(r.control_file), central);
  } else if (!r.control_table.open(r.control_file, kDriverCdx, true)) {
    r.open_failed = true;
    r.failed_tables = r.control_file;
  }
}

// Although const for the object, this changes r: it remembers the row's table and driver for the
// next call. Call it once per row and in row order.
QZ_INDEX::RowFacts QZ_INDEX::row_facts(Run& r, dbf::Table& c) const {
  auto text_field = [&](const char* name) -> std::string {
    // A field the control table lacks reads as "", so optional columns may be missing.
    return c.field_pos(name) ? upper_trim(c.get(name).text_or("")) : std::string();
  };
  RowFacts row;
  row.database = text_field("DATABASE");
  row.tag = text_field("INDEXFILE");
  // Both names are tested because both can become part of a file name.
  row.refused = !inside_folder(row.database) || !inside_folder(row.tag);
  std::string rdd = text_field("RDD");
  if (rdd.empty()) rdd = r.driver;
  // Following rows of the same table keep the driver of its first row, whatever their own RDD
  // field says, so one table is not built with two drivers.
  row.driver = (row.database == r.previous_database && !r.previous_driver.empty()) ? r.previous_driver : rdd;
  // Without a backslash rfind gives npos, and adding 1 wraps to 0, which takes the whole name.
  // "SUB\ITEMS.DBF" gives "ITEMS".
  const std::string table_name = without_extension(row.database.substr(row.database.rfind('\\') + 1));
  // A compound driver keeps a table's orders in one file named after the table; otherwise each
  // order has a file named after itself. In "C:\DATA", table "ITEMS" with order "NR" gives
  // "C:\DATA\ITEMS.CDX" or, with ".NTX", "C:\DATA\NR.NTX".
  row.index_file = is_compound(row.driver) ? r.folder + "\\" + table_name + ".CDX" : r.folder + "\\" + row.tag + r.index_ext;
  row.table_file = r.folder + "\\" +
                   (row.database.find('.') == std::string::npos ? row.database + xb::upper(r.options.table_ext) : row.database);
  r.previous_database = row.database;
  r.previous_driver = row.driver;
  return row;
}

void QZ_INDEX::count_work(Run& r, dbf::Table& c) {
  // Local to this pass, so the last table is given back before build_orders opens it exclusively.
  RunTable counted;
  for (c.go_top(); !c.eof(); c.skip()) {
    const RowFacts row = row_facts(r, c);
    if (row.refused) {
      r.refused += (r.refused.empty() ? "" : "; ") + std::string("tabla \"") + row.database + "\" índice \"" + row.tag + "\"";
      continue;
    }
    // Dropping belongs in this first pass: in the second one an existing file can be one this run
    // has just made.
    if (lMakeIndexAnyway && EXISTFILE(row.index_file)) drop_compound_index(row.index_file, row.table_file);
    // The same rows that build_orders leaves out add nothing to the total.
    if (!EXISTFILE(row.table_file) || row.tag.empty() || EXISTFILE(row.index_file)) continue;
    if (counted.file() != row.table_file && !counted.open(row.table_file, row.driver)) continue;
    // The extra 100 gives even an empty table some weight. build_order adds the same amount per
    // order, so both sums meet at the end: 500 records with two orders count 2 * 600 = 1200.
    nGesamtRecords += long(counted.table()->record_count()) + 100;
  }
}

void QZ_INDEX::build_orders(Run& r, dbf::Table& c) {
  // Otherwise the last row of the counting pass would act as the predecessor of the first row here
  // and could pass its driver on.
  r.previous_database.clear();
  r.previous_driver.clear();
  std::string remembered, built_for;
  for (c.go_top(); !c.eof() && lOK; c.skip()) {
    // Taken before row_facts replaces it with the current row's table.
    const std::string before = r.previous_database;
    const RowFacts row = row_facts(r, c);
    if (row.refused || !EXISTFILE(row.table_file) || row.tag.empty()) continue;
    const bool exists = EXISTFILE(row.index_file);
    // In a compound run an index file found before this run has built anything for its table means
    // the table is up to date, and its rows are passed over.
    if (r.compound_run && exists && row.database != remembered) continue;
    remembered = row.database;
    // Lets further orders into a file this run has begun. The first order of "ITEMS" creates the
    // file; for the second the file exists, but the preceding row and built_for name the same
    // table, so it is added.
    const bool same_table = is_compound(row.driver) && row.database == before && built_for == row.table_file;
    if (exists && !same_table) continue;
    RunTable t;
    if (!t.open(row.table_file, row.driver)) {
      // The run must not end in success with this table's orders missing.
      r.open_failed = true;
      r.failed_tables += (r.failed_tables.empty() ? "" : ", ") + row.table_file;
      QZ_ERRLOG("Fehler in QZ_INDEX: Tabelle nicht geöffnet " + row.table_file,
                "Index " + row.tag + " nicht erstellt (" + row.driver + ")");
      continue;
    }
    // False means Cancel or too little space. Both have cleared lOK, and the remaining rows are
    // not tried.
    if (!build_order(r, c, row, *t.table())) break;
    built_for = row.table_file;
  }
}

bool QZ_INDEX::build_order(Run& r, dbf::Table& c, const RowFacts& row, dbf::Table& table) {
  std::string key = xb::alltrim(c.get("INDEX").text_or(""));
  show_build(r, row);
  bool unique = false;
  // The suffix is seven characters with its blank: "NR UNIQUE" becomes the key "NR" with unique
  // set. A UNIQUE field in the control table, where present, overrides it in both directions.
  if (xb::right(key, 7) == " UNIQUE") {
    key = xb::alltrim(key.substr(0, key.size() - 7));
    unique = true;
  }
  if (c.field_pos("UNIQUE")) unique = c.get("UNIQUE").logical_or(false);
  const bool descending = c.field_pos("DESC") ? c.get("DESC").logical_or(false) : false;
  if (!enough_space(r, row, table, key)) return false;

  // The engine builds an order in one pass; the walk before it reports the progress and
  // lets Cancel through.
  current_count_ = table.record_count();
  // Record order makes the record number rise steadily, which the percentage is computed from.
  table.set_order(0);
  for (table.go_top(); !table.eof() && lOK; table.skip()) {
    current_recno_ = table.recno();
    if (current_recno_ % kProgressStep == 0) NtxFortschritt(0);
  }
  if (!lOK) {
    NtxFortschritt(100);
    return false;
  }
  {
    QuietErrorMode quiet;
    table.create_tag(row.tag, key, "", descending, unique);
  }
  table.set_order(0);
  // Must be the same sum that count_work added for this order, or the total bar would not end at
  // 100.
  nGesamtStand += long(table.record_count()) + 100;
  NtxFortschritt(long(table.record_count()));
  table.commit();
  return true;
}

void QZ_INDEX::show_build(Run& r, const RowFacts& row) {
  // The window is opened at the first order to be built, so a run with nothing to do shows none.
  // last_index is set from then on, which also keeps a failed creation from being repeated.
  if (!hwnd && nGesamtStand == 0 && r.last_index.empty()) {
    open_window();
    NtxFortschritt(-1);
    if (hwnd) SendMessageA(hwnd, kMsgIndexProgress, 0, 0);
  } else if (hwnd) {
    SendMessageA(hwnd, kMsgIndexProgress, 0, LPARAM(-1));
  }
  // Recorded before the order is built, so report_outcome knows which file to drop when the build
  // is broken off.
  r.last_index = row.index_file;
  r.last_tag = row.tag;
  if (hwnd)
    SetDlgItemTextA(hwnd, kIdxText,
                    (row.index_file + (is_compound(row.driver) ? " TAG: " + row.tag : std::string()) + "\r" +
                     _T2(kStrRebuilding)).c_str());
}

bool QZ_INDEX::enough_space(Run& r, const RowFacts& row, dbf::Table& table, const std::string& key) {
  const std::string& folder = r.folder;
  // Only folders with a drive letter are tested; network paths pass without a check.
  if (!(folder.rfind("\\\\", 0) != 0 && folder.size() > 1 && folder[1] == ':')) return true;
  std::size_t key_length = 1;
  try {
    table.go_top();
    // If the key is a field, its value in the first record gives the key length; for an expression
    // the length of its text is the estimate, so "UPPER(NAME)" counts 11 bytes per record. An
    // error while reading leaves the estimate at 1.
    const xb::Value v = table.field_pos(key) ? table.get(key) : xb::Value(std::string(key.size(), ' '));
    key_length = v.is_text() ? v.text().size() : v.is_number() ? xb::str(v).size() : v.is_date() ? 8 : 1;
  } catch (const xb::Error&) {
  }
  ULARGE_INTEGER free{};
  const std::string drive = folder.substr(0, 1);
  GetDiskFreeSpaceExA((drive + ":\\").c_str(), &free, nullptr, nullptr);
  // 10000 records with a key of 20 bytes need 200000 bytes on top of the spare. If the query above
  // failed, free is still 0 and the order is refused.
  if (free.QuadPart >= kIndexSpareBytes + table.record_count() * key_length) return true;
  QZ_ERRLOG("Fehler in QZ_INDEX (zuwenig Speicher auf " + drive + ": verfügbarer Restplatz:",
            std::to_string(free.QuadPart));
  data::show_message({"Verfügbarer Platz auf " + drive + ":" + " reicht nicht für Indexerstellung\r\n" + folder +
                          "\\" + row.database + " " + row.tag,
                      "Fehler", data::MessageIcon::Stop});
  lOK = false;
  r.space_failure = true;
  return false;
}

void QZ_INDEX::report_outcome(Run& r) {
  if (!r.refused.empty()) {
    // A refused row makes the run fail, even though the other rows were built.
    r.open_failed = true;
    QZ_ERRLOG(kRefusedRowsTitle + r.folder, r.refused);
  }
  // Must come before the test of open_failed, which clears lOK as well: a table that could not be
  // opened is no reason to drop the index built last.
  if (!lOK) {
    QZ_ERRLOG("Fehler in QZ_INDEX (vermutlich CANCEL gedrueckt), cOrderBagName",
              r.last_index + " " + r.index_ext + (r.space_failure ? " " + r.last_tag : std::string()));
    if (!r.last_index.empty()) {
      const std::string table_file = without_extension(r.last_index) + xb::upper(r.options.table_ext);
      // The file may lack some of its orders, and a later run would take its mere existence as
      // complete. Dropping it makes that run build the table's orders again.
      drop_compound_index(r.last_index, table_file);
    }
  }
  if (r.open_failed) {
    QZ_ERRLOG("Fehler in QZ_INDEX: Tabellen nicht geöffnet", r.failed_tables);
    lOK = false;
  }
  // Sent at the very end, when the failure is logged and the progress window closed. The run waits
  // until the main window has handled it.
  if (!lOK && r.options.notify && oApp && oApp->hwnd) SendMessageA(oApp->hwnd, kMsgIndexFailed, 1, 0);
}

}  // namespace fw
