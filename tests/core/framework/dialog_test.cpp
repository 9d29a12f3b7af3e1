/*
 * Runs the dialog base class on real windows made from named templates and checks what it does
 * with the messages sent to it. RecordingPart and TracedDialog write the calls they get into one
 * shared trace, so the order between grids, buttons, lists and the dialog's own handlers can be
 * compared as a list of names. The fixture supplies the application the dialogs register with, a
 * folder for the central INI file and the error log, and a recorder for the message boxes. Dialogs
 * live inside a test and end before the fixture does.
 */
#include "core/framework/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/framework/app.h"
#include "core/framework/inifiles.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"
#include "tests/core/framework/test_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

// What reached whom, in order.
using Trace = std::vector<std::string>;

// A part that answers drawing messages as told and writes down every call.
class RecordingPart : public fw::DialogPart {
 public:
  // A draw_answer of 0 means not answered, so the dispatch goes on; 1 ends it once the grids have
  // been called. The trace is held by reference and must outlive the part.
  RecordingPart(std::string name, Trace& trace, int draw_answer = 0)
      : name_(std::move(name)), trace_(trace), draw_answer_(draw_answer) {}
  int ONDRAWITEM(WPARAM, LPARAM) override {
    trace_.push_back(name_ + ".ONDRAWITEM");
    return draw_answer_;
  }
  void ONCOMMAND(WPARAM, LPARAM) override { trace_.push_back(name_ + ".ONCOMMAND"); }
  void ONDESTROY(WPARAM, LPARAM) override { trace_.push_back(name_ + ".ONDESTROY"); }

 private:
  std::string name_;
  Trace& trace_;
  int draw_answer_;
};

class TracedDialog : public fw::QZ_WDIALOG {
 public:
  explicit TracedDialog(Trace& trace) : trace_(trace) {}
  // An empty optional lets the dispatch go on, while a value ends it, even the value 0. With
  // stop_at left at 0 no message sent in these tests is stopped, since 0 is WM_NULL.
  std::optional<LRESULT> HandleMessage(UINT m, WPARAM, LPARAM) override {
    if (m == stop_at) {
      trace_.push_back("HandleMessage");
      return 0;
    }
    return std::nullopt;
  }
  std::optional<LRESULT> OnDRAWITEM(WPARAM, LPARAM) override {
    trace_.push_back("OnDRAWITEM");
    return 0;
  }
  std::optional<LRESULT> OnCOMMAND(WPARAM w, LPARAM l) override {
    trace_.push_back("OnCOMMAND");
    return QZ_WDIALOG::OnCOMMAND(w, l);
  }
  std::optional<LRESULT> OnCTLCOLOR(WPARAM, LPARAM, UINT msg) override {
    ctlcolor = msg;
    return 0;
  }
  std::optional<LRESULT> OnDESTROY(WPARAM w, LPARAM l) override {
    trace_.push_back("OnDESTROY");
    return QZ_WDIALOG::OnDESTROY(w, l);
  }
  UINT stop_at = 0;
  UINT ctlcolor = 0;

 private:
  Trace& trace_;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    // Set before app_.Init so that the application starts with the temporary folder; Error.txt is
    // later read from there too.
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
    fw::AppOptions o;
    o.class_name = "QZTESTDLGFRAME";
    o.caption = "Marco de diálogos";
    o.multi = true;
    ASSERT_TRUE(app_.Init(o));
  }
  void TearDown() override { fw::DLGSETCENTINIFILENAME(saved_ini_); }
  bool listed(HWND h) const {
    for (const auto& e : app_.aDlgWnd) {
      if (e.hwnd == h) return true;
    }
    return false;
  }
  testsupport::TempDir dir_;
  std::string saved_ini_;
  data::MessageRecorder boxes_;
  // Declared after dir_ and boxes_, so it is destroyed before them and can still use the folder
  // and the recorder while closing.
  fw::QZ_APP app_;
  Trace trace_;
};

TEST_F(DialogTest, ListedFromInitDialogToDestroy) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
  HWND h = dlg.hwnd;
  ASSERT_TRUE(IsWindow(h));
  ASSERT_EQ(app_.aDlgWnd.size(), 1u);
  EXPECT_EQ(app_.aDlgWnd[0].hwnd, h);
  EXPECT_EQ(app_.aDlgWnd[0].kind, 0);
  EXPECT_EQ(app_.aDlgWnd[0].name, "PRUEBA");
  EXPECT_TRUE(app_.aDlgWnd[0].active);
  EXPECT_FALSE(app_.aEVars.busy);
  dlg.Ok();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(listed(h));
  EXPECT_TRUE(dlg.lDestroyed);
}

TEST_F(DialogTest, RoutingOrder) {
  TracedDialog dlg(trace_);
  RecordingPart answering("answering", trace_, 1), quiet("quiet", trace_), other("other", trace_),
      button("button", trace_), list("list", trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
  dlg.aButtons = {&button};
  dlg.aListen = {&list};
  struct Case {
    const char* name;
    std::vector<fw::DialogPart*> grids;
    UINT message;
    UINT stop_at;
    Trace expected;
  };
  // Drawing passes the grids, the buttons, the lists and then the dialog's own handler. The
  // command sent here shows up at the grids and then in OnCOMMAND; button and list do not appear.
  const Case cases[] = {
      {"a grid's answer reaches every grid but no later stage", {&answering, &quiet}, WM_DRAWITEM, 0,
       {"answering.ONDRAWITEM", "quiet.ONDRAWITEM"}},
      {"unanswered, every stage in turn", {&quiet, &other}, WM_DRAWITEM, 0,
       {"quiet.ONDRAWITEM", "other.ONDRAWITEM", "button.ONDRAWITEM", "list.ONDRAWITEM", "OnDRAWITEM"}},
      {"HandleMessage answering 0 stops the dispatch", {&quiet}, WM_DRAWITEM, WM_DRAWITEM, {"HandleMessage"}},
      {"commands go to the grids first", {&quiet, &other}, WM_COMMAND, 0,
       {"quiet.ONCOMMAND", "other.ONCOMMAND", "OnCOMMAND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dlg.aBrowseObj = c.grids;
    dlg.stop_at = c.stop_at;
    trace_.clear();
    SendMessageA(dlg.hwnd, c.message, 500, 0);
    EXPECT_EQ(trace_, c.expected);
  }
  dlg.stop_at = 0;

  // A combo box's colour message reaches OnCTLCOLOR as WM_CTLCOLORLISTBOX (308).
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD, 0, 0, 50, 50, dlg.hwnd, HMENU(900), nullptr, nullptr);
  // The message says edit, but lParam names the combo box, and the dialog goes by that control and
  // not by the message alone. For the real edit, 201, the message is passed on unchanged.
  SendMessageA(dlg.hwnd, WM_CTLCOLOREDIT, 0, LPARAM(combo));
  EXPECT_EQ(dlg.ctlcolor, UINT(WM_CTLCOLORLISTBOX));
  SendMessageA(dlg.hwnd, WM_CTLCOLOREDIT, 0, LPARAM(GetDlgItem(dlg.hwnd, 201)));
  EXPECT_EQ(dlg.ctlcolor, UINT(WM_CTLCOLOREDIT));

  // Destruction: off the list first, then memos, grids, buttons and lists, then OnDESTROY.
  trace_.clear();
  dlg.aBrowseObj = {&quiet};
  HWND h = dlg.hwnd;
  // The parts were declared after dlg and are destroyed before it, so the dialog has to close
  // while they still exist to take their ONDESTROY calls.
  dlg.Ok();
  EXPECT_EQ(trace_, (Trace{"quiet.ONDESTROY", "button.ONDESTROY", "list.ONDESTROY", "OnDESTROY"}));
  EXPECT_FALSE(listed(h));
}

TEST_F(DialogTest, EscClosesUnlessNoCancel) {
  struct Case {
    const char* name;
    bool no_cancel;
    UINT message;
    WPARAM w;
    bool closes;
  };
  const Case cases[] = {
      {"Esc", false, WM_COMMAND, IDCANCEL, true},
      {"Esc with lNoCancel", true, WM_COMMAND, IDCANCEL, false},
      {"id 3", false, WM_COMMAND, IDABORT, true},
      {"id 3 with lNoCancel", true, WM_COMMAND, IDABORT, false},
      {"the close box", false, WM_SYSCOMMAND, SC_CLOSE, true},
      {"the close box with lNoCancel", true, WM_SYSCOMMAND, SC_CLOSE, false},
      {"OK is not a cancel", false, WM_COMMAND, IDOK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TracedDialog dlg(trace_);
    ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
    // Set after Init, so the flag has to be looked at when the command comes and not when the
    // dialog is created.
    dlg._Set_lNoCancel(c.no_cancel);
    HWND h = dlg.hwnd;
    ShowWindow(h, SW_SHOW);
    SendMessageA(h, c.message, c.w, 0);
    // The close box posts the Esc command: let it arrive.
    testsupport::pump_until([&] { return !IsWindow(h); }, std::chrono::milliseconds(c.closes ? 5000 : 300));
    // A dialog that should stay is watched for the full 300 ms, so a late close would show; one
    // that should close gets up to 5 s.
    EXPECT_EQ(!IsWindow(h), c.closes);
    EXPECT_EQ(!listed(h), c.closes);
  }
}

TEST_F(DialogTest, BusyFlagClearedOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* tmpl;
    bool created;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"created", "PRUEBA", true, 0},
      {"no such template", "NOEXISTE", false, 1},
      {"a template that cannot be created", "ROTO", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps its messages over the cases, so the boxes of one case are the difference.
    const std::size_t before = boxes_.messages().size();
    TracedDialog dlg(trace_);
    EXPECT_EQ(dlg.Init(nullptr, c.tmpl), c.created);
    EXPECT_FALSE(app_.aEVars.busy);
    EXPECT_EQ(boxes_.messages().size() - before, c.boxes);
  }
  // The last case raises no box, so the newest message is still the one for NOEXISTE.
  const auto& box = boxes_.messages().back();
  EXPECT_EQ(box.text, "No se encontró la plantilla de diálogo: NOEXISTE");
  EXPECT_EQ(box.title, "Error en los recursos");
}

TEST_F(DialogTest, DuplicateControlIdsAreReported) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "DOBLE"));
  ASSERT_EQ(boxes_.messages().size(), 2u);
  EXPECT_EQ(boxes_.messages()[0].text, "Identificador de control repetido: 301");
  EXPECT_EQ(boxes_.messages()[0].icon, data::MessageIcon::Warning);
  EXPECT_EQ(boxes_.messages()[1].text,
            "Hay identificadores de control repetidos. Primer identificador libre: 303");
  EXPECT_EQ(boxes_.messages()[1].icon, data::MessageIcon::Stop);
  EXPECT_TRUE(IsWindow(dlg.hwnd));
}

TEST_F(DialogTest, BitmapsTakeThePlaceOfTheirPlaceholders) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BITMAPAS"));
  const auto client_rect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg.hwnd, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg.hwnd, &p);
    return p;
  };
  // Measured first, because AddBitmap destroys the placeholders it replaces.
  const POINT at501 = client_rect(501), at502 = client_rect(502);
  dlg.AddBitmap({{"QZBMP", 501}, {"QZBMP", 502}, {"NOEXISTE", 503}});
  dlg.AddBitmap("QZBMP", 504);  // only once per dialog
  struct Case {
    const char* name;
    int id;
    POINT at;
    bool enabled;
  };
  const Case cases[] = {
      {"a visible placeholder", 501, at501, true},
      {"a hidden placeholder: not enabled", 502, at502, false},
  };
  ASSERT_EQ(dlg.aBitmap.size(), 2u) << "the bitmap that cannot be loaded is left out";
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& b = dlg.aBitmap[i];
    EXPECT_EQ(b.id, c.id);
    EXPECT_EQ(GetDlgItem(dlg.hwnd, c.id), nullptr) << "the placeholder is gone";
    EXPECT_EQ(b.place.left, c.at.x);
    EXPECT_EQ(b.place.top, c.at.y);
    EXPECT_EQ(b.place.right - b.place.left, 8);
    EXPECT_EQ(b.place.bottom - b.place.top, 6);
    EXPECT_EQ(b.enabled, c.enabled);
  }
  EXPECT_NE(GetDlgItem(dlg.hwnd, 503), nullptr);
  EXPECT_NE(GetDlgItem(dlg.hwnd, 504), nullptr);
  // Positions count from 1, so 1 is aBitmap[0] and 3 is past the end of the two loaded. A name
  // used twice gives the first entry. An unknown position or name gives null.
  EXPECT_EQ(dlg.GetBitmapHandle(1), dlg.aBitmap[0].bitmap.get());
  EXPECT_EQ(dlg.GetBitmapHandle("QZBMP"), dlg.aBitmap[0].bitmap.get());
  EXPECT_EQ(dlg.GetBitmapHandle(3), nullptr);
  EXPECT_EQ(dlg.GetBitmapHandle("NOEXISTE"), nullptr);
  // Light grey became the button face; the other colours stay.
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dlg.GetBitmapHandle(1));
  // On a system whose button face is this same grey, the comparison would hold with or without the
  // replacement and prove nothing.
  if (GetSysColor(COLOR_BTNFACE) != RGB(0xC0, 0xC0, 0xC0)) {
    EXPECT_EQ(GetPixel(mem, 0, 0), GetSysColor(COLOR_BTNFACE));
  }
  EXPECT_EQ(GetPixel(mem, 2, 1), RGB(200, 10, 30));
  SelectObject(mem, old);
  DeleteDC(mem);
}

// What the dialog paints: shown and enabled bitmaps only, transparent where asked.
TEST_F(DialogTest, BitmapsPaintedWhileShown) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BITMAPAS"));
  dlg.AddBitmap({{"QZBMP", 501}, {"QZBMP", 502}}, RGB(0, 255, 0));
  SetWindowPos(dlg.hwnd, HWND_TOPMOST, 700, 300, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  const RECT p1 = dlg.aBitmap[0].place, p2 = dlg.aBitmap[1].place;
  const COLORREF red = RGB(200, 10, 30);
  struct Case {
    const char* name;
    std::function<void()> act;
    bool first_red, second_red;
  };
  // The cases build on each other and need this order: 501 is hidden in the second, is still
  // hidden when 502 appears in the third, and comes back with the range 500 to 502 in the last.
  // Without a second id, a call means a single bitmap.
  const Case cases[] = {
      {"as added: the hidden placeholder's bitmap is not enabled", [] {}, true, false},
      {"hidden", [&] { dlg.ShowBitmap(501, std::nullopt, false); }, false, false},
      {"enabled as a tab page shows it", [&] { dlg.ShowTabBitmap(502, std::nullopt, true); }, false, true},
      {"a range shows both", [&] { dlg.ShowBitmap(500, 502, true); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // Offset (2, 1) is a red pixel of the bitmap, so its colour tells whether the bitmap was
    // painted.
    EXPECT_EQ(fwtest::painted_pixel(dlg.hwnd, p1.left + 2, p1.top + 1) == red, c.first_red);
    EXPECT_EQ(fwtest::painted_pixel(dlg.hwnd, p2.left + 2, p2.top + 1) == red, c.second_red);
  }
  // The transparent colour lets the dialog's background through.
  EXPECT_EQ(fwtest::painted_pixel(dlg.hwnd, p1.left + 5, p1.top + 4), fwtest::painted_pixel(dlg.hwnd, p1.left + 20, p1.top + 4));
}

// Reads the control's own style bit. IsWindowVisible would also be false for a visible control in
// a dialog that is not shown.
bool has_visible_style(HWND dlg, int id) {
  return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DialogTest, HiddenControlsFollowTheList) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
  struct Case {
    const char* name;
    std::vector<int> hidden;
    bool edit_visible, accept_visible, exit_visible;
  };
  const Case cases[] = {
      {"the edit and a control that does not exist", {201, 999}, false, true, true},
      {"the edit comes back when another is listed", {1}, true, false, true},
      {"two at once", {1, 2}, true, false, false},
      {"an empty list shows them all again", {}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new list replaces the old one: when {201, 999} is followed by {1}, the edit is shown
    // again and the control with id 1 disappears. An id without a control stays in the list and is
    // reported in the log, not in a box.
    dlg._Set_aHiddenCtrls(c.hidden);
    EXPECT_EQ(dlg.Get_aHiddenCtrls(), c.hidden);
    EXPECT_EQ(has_visible_style(dlg.hwnd, 201), c.edit_visible);
    EXPECT_EQ(has_visible_style(dlg.hwnd, 1), c.accept_visible);
    EXPECT_EQ(has_visible_style(dlg.hwnd, 2), c.exit_visible);
  }
  const std::string log = read_file(dir_.path() / "Error.txt");
  EXPECT_NE(log.find("No se encontró el control a ocultar: PRUEBA 999"), std::string::npos) << log;
  EXPECT_TRUE(boxes_.messages().empty());
}

// A sizable dialog made 60 pixels wider and 40 higher; a fixed one stays as it was.
TEST_F(DialogTest, SizableDialogsReflowTheirControls) {
  struct Moved {
    int id, dx, dy, dwidth;
  };
  struct Case {
    const char* name;
    const char* dialog;
    std::vector<Moved> expected;
  };
  const Case cases[] = {
      {"sizable", "AJUSTE",
       {{601, 0, 0, 0},     // the top edit stays
        {602, 0, 0, 60},    // the group across the whole width widens
        {603, 0, 0, 0},     // a short group stays
        {604, 0, 0, 0},     // lists size themselves
        {605, 0, 40, 0}}},  // the button of the lower part moves down
      {"fixed", "FIJO", {{602, 0, 0, 0}, {605, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TracedDialog dlg(trace_);
    ASSERT_TRUE(dlg.Init(nullptr, c.dialog));
    // Client coordinates, so the figures show movement within the dialog and would not change if
    // the dialog itself moved.
    const auto rect_of = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(dlg.hwnd, id), &r);
      MapWindowPoints(nullptr, dlg.hwnd, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    std::vector<RECT> before;
    for (const auto& m : c.expected) before.push_back(rect_of(m.id));
    RECT w{};
    GetWindowRect(dlg.hwnd, &w);
    SetWindowPos(dlg.hwnd, nullptr, 0, 0, w.right - w.left + 60, w.bottom - w.top + 40,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const auto& m = c.expected[i];
      SCOPED_TRACE(m.id);
      const RECT after = rect_of(m.id);
      EXPECT_EQ(after.left - before[i].left, m.dx);
      EXPECT_EQ(after.top - before[i].top, m.dy);
      EXPECT_EQ((after.right - after.left) - (before[i].right - before[i].left), m.dwidth);
    }
  }
}

TEST_F(DialogTest, HelpContextTable) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
  // The application takes the help context of the active dialog, so the dialog must really be
  // active before the setter is called.
  dlg.Show();
  SetActiveWindow(dlg.hwnd);
  ASSERT_TRUE(testsupport::pump_until([&] { return GetActiveWindow() == dlg.hwnd; }));
  // One row of the table; its second number is the context, so pair(10, 100) yields 100 when it is
  // the first row.
  const auto pair = [](int a, int b) { return xb::Value::new_array({xb::Value(a), xb::Value(b)}); };
  struct Case {
    const char* name;
    xb::Value given;
    std::vector<std::pair<int, int>> table;
    int context;
  };
  const Case cases[] = {
      {"a table: the first entry's context", xb::Value::new_array({pair(10, 100), pair(11, 110)}), {{10, 100}, {11, 110}}, 100},
      {"a number: no table, that context", xb::Value(7), {}, 7},
      {"a text: no table, context 0", xb::Value("x"), {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dlg._Set_aKontextID(c.given);
    EXPECT_EQ(dlg.Get_aKontextID(), c.table);
    EXPECT_EQ(dlg.aWDIALOG.help_context, c.context);
    EXPECT_EQ(app_.aVars.help_context, c.context) << "the active dialog's context is the application's";
  }
}

TEST_F(DialogTest, SeekRegistrationsCheckTheirControl) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BUSCA"));
  const xb::Block block = [](const xb::Args&) { return xb::Value(); };
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
    std::string box;  // "" = none
  };
  // Registering answers 1 and stays quiet, while refusing answers 0 and raises one box, so a wrong
  // id or a missing block shows at once and not at the first key.
  const Case cases[] = {
      {"a control that does not exist", [&] { return dlg.SeekControl(999, block); }, 0, "Listseek-Element 999 not found!"},
      {"a button is no edit", [&] { return dlg.SeekControl(1, block); }, 0, "Seek-Element 1 is not an Editelement! (Button)"},
      {"no block", [&] { return dlg.SeekControl(201, nullptr); }, 0, "Seek-Block for Id201 missing!"},
      {"an edit", [&] { return dlg.SeekControl(201, block); }, 1, ""},
      {"a combo box's edit", [&] { return dlg.SeekControl(203, block); }, 1, ""},
      {"a list seek on an edit", [&] { return dlg.ListSeek(201); }, 0, "Seek-Element 201 must be Combobox or Listbox! (Edit)"},
      {"a list seek on a list", [&] { return dlg.ListSeek(202); }, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = boxes_.messages().size();
    EXPECT_EQ(c.call(), c.result);
    if (c.box.empty()) {
      EXPECT_EQ(boxes_.messages().size(), before);
    } else {
      ASSERT_EQ(boxes_.messages().size(), before + 1);
      EXPECT_EQ(boxes_.messages().back(), (data::Message{c.box, "Error", data::MessageIcon::Stop}));
    }
  }
}

// Typing into a seek edit: the block runs once, after the pause, with the text and the last key.
TEST_F(DialogTest, SeekRunsWhenTypingPauses) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BUSCA"));
  std::vector<std::string> calls;
  // The block gets the text, the control id and the last key. With 0.2 s as the pause, B and A
  // arrive close enough to share one run, and the key reported is A, 65.
  ASSERT_EQ(dlg.SeekControl(201, [&](const xb::Args& a) {
    calls.push_back(a[0].text() + "|" + std::to_string(int(a[1].number())) + "|" + std::to_string(int(a[2].number())));
    return xb::Value();
  }, 0.2), 1);
  HWND edit = GetDlgItem(dlg.hwnd, 201);
  // Both messages are sent by hand, as SendMessageA goes round the translation that would make
  // WM_CHAR from a key press. Letters must be capitals, whose character codes equal the virtual
  // key codes.
  const auto type = [&](const std::string& keys) {
    for (char k : keys) {
      SendMessageA(edit, WM_KEYDOWN, WPARAM(k), 0);
      SendMessageA(edit, WM_CHAR, WPARAM(k), 0);
    }
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> calls;
  };
  // The edit keeps its text from case to case. N is typed while seeking is off, so it lands in the
  // edit without a run, and the next cases report BAN. The third number is the key after typing, 0
  // when a run is asked for and -1 from ValidateSeek; 999 has no control and is passed over.
  const Case cases[] = {
      {"two letters: one run", [&] { type("BA"); }, {"BA|201|65"}},
      {"a function key is swallowed", [&] { SendMessageA(edit, WM_KEYDOWN, VK_F5, 0); }, {}},
      {"switched off", [&] { dlg._Set_lSeek(false); type("N"); dlg._Set_lSeek(true); }, {}},
      {"the run-now message: mode 0", [&] { SendMessageA(edit, 4088, 0, 0); }, {"BAN|201|0"}},
      {"CallSeek and ValidateSeek", [&] { dlg.CallSeek({201, 999}); dlg.ValidateSeek({201}); }, {"BAN|201|0", "BAN|201|-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    c.act();
    if (!c.calls.empty()) {
      testsupport::pump_until([&] { return calls.size() >= c.calls.size(); }, std::chrono::seconds(3));
    }
    // Long enough for a pending seek's wait (0.2 s) to pass, so that an extra run would show.
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(calls, c.calls);
  }
}

// The demo company's accounts in their order (company + account) fill the combo box from the
// key on; the first entry is chosen and completed only when its key begins with the one sought.
TEST_F(DialogTest, CustomSeekFillsTheComboFromTheKey) {
  // Made once and never deleted, so it lasts until the process ends.
  static const auto* company = new testsupport::DemoCompany({"CUENTAS"});
  dbf::Workspace ws;
  ws.use(company->str() + "BASES\\CUENTAS.DBF");
  dbf::Table& accounts = ws.current();
  ASSERT_TRUE(accounts.set_order("CUENTAS"));
  // The index key is the company padded to 15 characters followed by the account: DEMO, 11 blanks,
  // then for example 101.
  const std::string demo = xb::padr("DEMO", 15);
  // Reads the table's current record and ignores its arguments, so it works when the seek stands
  // on the record whose text is wanted.
  const xb::Block account = [&](const xb::Args&) { return xb::Value(xb::rtrim(accounts.get("CUENTA").text())); };
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BUSCA"));
  HWND combo = GetDlgItem(dlg.hwnd, 203);
  struct Case {
    const char* name;
    std::string key, typed;
    int count;
    xb::Block item;
    std::vector<std::string> items;
    int chosen;
    std::string edit;
    DWORD mark_from, mark_to;
  };
  // In the first case 10 is completed to 101 and positions 2 to 3 are marked, so that the next key
  // overwrites what was added. With the company in front the same happens at 17 to 18, as 15 + 2
  // characters were typed. In the last, the list starts at the next higher key, 4, which does not
  // begin with 3; nothing is chosen and the caret stays after the text.
  const Case cases[] = {
      {"the block's text from the key on", demo + "10", "10", 3, account, {"101", "10101", "10102"}, 0, "101", 2, 3},
      {"the key itself without a block", demo + "50", demo + "50", 2, nullptr,
       {demo + "501", demo + "50101"}, 0, demo + "501", 17, 18},
      {"no key begins with it: the text stays", demo + "3", "3", 2, account, {"4", "401"}, -1, "3", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dlg.CustomSeek_Proc(203, accounts, c.key, c.typed, c.count, c.item), int(c.items.size()));
    std::vector<std::string> items;
    for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[64] = {};
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.chosen);
    char edit[64] = {};
    GetWindowTextA(combo, edit, sizeof edit);
    EXPECT_EQ(std::string(edit), c.edit);
    DWORD from = 0, to = 0;
    SendMessageA(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, c.mark_from);
    EXPECT_EQ(to, c.mark_to);
  }
}

TEST_F(DialogTest, ListSeekSelectsWhatIsTyped) {
  TracedDialog dlg(trace_);
  ASSERT_TRUE(dlg.Init(nullptr, "BUSCA"));
  HWND list = GetDlgItem(dlg.hwnd, 202);
  // Not in alphabetical order: the expected positions hold as long as the list keeps the order in
  // which the items are added.
  for (const char* item : {"Banco Uno", "Banco Dos", "Caja", "Cheques"}) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  ASSERT_EQ(dlg.ListSeek(202, 0.2), 1);
  const fw::SeekEntry& entry = *dlg.aSeekBlocks.back();
  struct Case {
    const char* name;
    std::string typed;
    bool after_pause;  // the typed text was dropped first
    int selected;
  };
  // After the pause, the first b goes on from Cheques, round to the top, and finds Banco Uno; the
  // second goes on from there to Banco Dos. In ca, the c moves on to Caja, and the whole text ca
  // then finds Caja again from the top.
  const Case cases[] = {
      {"a first letter", "c", false, 2},
      {"more letters: the whole text from the top", "h", false, 3},
      {"the first letter again soon: the next entry with it", "b", true, 0},
      {"and again", "b", true, 1},
      {"two letters", "ca", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.after_pause) {
      ASSERT_TRUE(testsupport::pump_until([&] { return entry.text.empty(); }, std::chrono::seconds(3)));
    }
    trace_.clear();
    for (char k : c.typed) SendMessageA(list, WM_CHAR, WPARAM(k), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "OnCOMMAND"), std::ptrdiff_t(c.typed.size()))
        << "each search tells the dialog of the selection change";
  }
}

// A dialog dragged to 5 pixels beside the frame's right edge snaps to it when the application
// snaps windows.
TEST_F(DialogTest, DialogSnapsToTheFrameWithSticky) {
  struct Case {
    const char* name;
    bool sticky;
    long left;
  };
  RECT frame{};
  GetWindowRect(app_.hwnd, &frame);
  // Snapping is switched on and not off again, so the case without it has to come first.
  const Case cases[] = {{"off", false, frame.right + 5}, {"on", true, frame.right}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sticky) app_.SetSticky();
    TracedDialog dlg(trace_);
    ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
    RECT r{};
    GetWindowRect(dlg.hwnd, &r);
    const POINT grab{r.left + 20, r.top + 5};
    SetCursorPos(grab.x, grab.y);
    // HTNOWHERE names no part of the window, so Windows starts no move loop of its own, which
    // would wait for the mouse; the dialog still gets the point where it was grabbed.
    SendMessageA(dlg.hwnd, WM_NCLBUTTONDOWN, HTNOWHERE, MAKELPARAM(grab.x, grab.y));
    RECT proposed{frame.right + 5, r.top + 30, frame.right + 5 + (r.right - r.left), r.top + 30 + (r.bottom - r.top)};
    // Same offset from the corner as the grab, 20 and 5, so the cursor fits the proposed place.
    const POINT cursor{proposed.left + 20, proposed.top + 5};
    SetCursorPos(cursor.x, cursor.y);
    ASSERT_TRUE(testsupport::pump_until([&] {
      POINT at{};
      GetCursorPos(&at);
      return at.x == cursor.x && at.y == cursor.y;
    }));
    // The dialog answers WM_MOVING by changing the rectangle in place: with snapping on, left goes
    // from frame.right + 5 to frame.right.
    SendMessageA(dlg.hwnd, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.left, c.left);
  }
}

}  // namespace
