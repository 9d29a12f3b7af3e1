/*
 * Lets the user arrange a cheque form on screen and keeps it in the account's CUEN_LIB row.
 * MANT_B2 leads from a tree node to the designer by record number, or to MANT_B3 by bank and
 * account code. In FORMA_CHQ the child edits are the layout: CONFIGBROW places them from the row,
 * the key and mouse handlers only move windows, and store() reads the positions back. The other
 * parameters are saved by their own dialog, apart from store(). Test printing and copying both
 * work from the stored row, not from what is on screen.
 */
#include "app/masters/cheque_forms.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/controls.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/subclass.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kListDialog[] = "Mant_B2";
constexpr char kDesignerDialog[] = "FORMATO_CHEQUES";
constexpr char kCopyDialog[] = "MANT_B3";
constexpr char kOtherDialog[] = "OTROS_CHQ";
// Bank and account codes each fill this many characters in the key of CUEN_LIB, and the bank code
// does in that of ENTIDA.
constexpr std::size_t kCodeWidth = 15;

// The controls of "Otros Parámetros de Impresión": an edit per number and text, a check box
// per switch, and the three radios of P_FAC.
struct OtherField {
  const char* field;
  int control;
  bool check;
};
// Both halves of other_data() walk this table, so a line added here is shown and saved without
// further code. `check` decides between a 1/0 switch and an edit.
constexpr OtherField kOtherFields[] = {
    {"MES_LETRAS", 1001, true}, {"ANO4", 1002, true},       {"JUNTAR", 1003, true},
    {"LETRA_ANO", 601, false},  {"LUGAR", 602, false},      {"LINEAS", 603, false},
    {"ANCHO", 604, false},      {"VERTICAL", 1004, true},   {"LETRA_PROV", 605, false},
    {"SEPARA", 606, false},     {"LETRA_DET", 607, false},  {"LETRA_CON", 608, false},
    {"P_C_BANCO", 1005, true},  {"LETRA_HEC", 609, false},  {"LETRA_MN2", 610, false},
    {"LETRA_MN1", 611, false},  {"SEPARA2", 612, false},    {"NT", 1006, true},
};
constexpr int kFacRadio = 1101;  // P_FAC 0, 1, 2: 1101 to 1103

// The key for order CUEN_LIB. Each code is padded to its full width so that the next part starts
// at a fixed place: bank "01" becomes "01" and 13 blanks before the account begins.
std::string key(const std::string& company, const AccountRef& a) {
  return data::company_key(company) + xb::padr(a.bank, kCodeWidth) + xb::padr(a.account, kCodeWidth);
}

// A field as the dialog shows it: a number without blanks, a text trimmed.
std::string shown_value(const dbf::Table& t, const std::string& field) {
  const xb::Value v = t.get(field);
  // Str right-aligns the number in 10 places without decimals, so 12 comes back with eight leading
  // blanks and is trimmed to "12". A text without a value shows as empty.
  return v.is_number() ? xb::alltrim(xb::str(v.number(), 10, 0)) : xb::alltrim(v.text_or(""));
}

}  // namespace

void copy_layout(const std::string& company, const AccountRef& source, const std::vector<AccountRef>& targets) {
  TableRef from = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
  data::ScopedTable source_table(from);
  if (!from->table().seek(xb::Value(key(company, source)))) return;
  // All the source values are held in memory before the first target is written, so the later
  // seeks and writes cannot change what is copied. An unknown source has already returned with
  // nothing done.
  std::vector<std::pair<std::string, xb::Value>> values;
  for (const std::string& f : layout_copy_fields()) values.emplace_back(f, from->table().get(f));
  TableRef to = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
  data::ScopedTable target_table(to);
  for (const AccountRef& t : targets) {
    if (!to->table().seek(xb::Value(key(company, t)))) continue;
    data::RecordLock lock(to);
    // A target whose lock is not obtained is passed over and the rest still get the form; the
    // caller is not told which.
    if (!lock.ok()) continue;
    for (const auto& [f, v] : values) to->FieldPut(f, v);
  }
}

// ---------------------------------------------------------------------------------------------
// FORMA_CHQ

FORMA_CHQ::FORMA_CHQ(std::uint32_t account_recno)
    : recno_(account_recno), keys_alive_(std::make_shared<FORMA_CHQ*>(this)) {}

// The edits' subclass handlers were given this shared cell. Emptying it leaves them a null to find
// instead of a pointer to a destroyed window object.
FORMA_CHQ::~FORMA_CHQ() { *keys_alive_ = nullptr; }

void FORMA_CHQ::BindControls() {
  const struct {
    int id;
    // Both closing buttons store the layout first, so leaving by kCancel keeps the changes too.
    std::function<void()> run;
  } buttons[] = {
      {kOk, [this] { store(); TERMINAR(); }},
      {kCancel, [this] { store(); TERMINAR(); }},
      {kOtherData, [this] { other_data(); }},
      {kTestPrint, [this] { test_print(); }},
  };
  for (const auto& b : buttons) {
    buttons_.push_back(std::make_unique<ui::WPushButton>(this, b.id));
    // The handler takes its own copy of `run`, because the local `buttons` array is gone once
    // BindControls returns.
    Add(buttons_.back().get(), [run = b.run](ui::WDIALOG&, ui::WControlWindow&, int) {
      run();
      return 1;
    });
  }
}

void FORMA_CHQ::CONFIGBROW() {
  SetWindowTextA(hwnd, "Formato de Cheque");
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  accounts->table().go_to(recno_);
  for (const LayoutElement& e : layout_elements()) {
    HWND edit = GetDlgItem(hwnd, e.control);
    if (!edit) continue;
    const LayoutBox b = layout_box(accounts->table(), e.code);
    SetWindowTextA(edit, e.shown);
    // An element that was never placed keeps its position from the dialog template, and the next
    // store() writes that position as its box.
    if (b.placed()) MoveWindow(edit, b.x, b.y, b.width, b.height, TRUE);
    ui::subclass(edit, keys_alive_, {WM_KEYDOWN}, &FORMA_CHQ::on_key);
    ui::subclass(edit, keys_alive_,
                 {WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED},
                 &FORMA_CHQ::on_mouse);
  }
  for (int id : {int(kOk), int(kCancel), int(kOtherData), int(kTestPrint)}) FIX_OBJ(id, 3);
}

// Moves or sizes the focused element by kStep. With a box at (100, 40) of 80 x 20, Right moves it
// to (103, 40), while Shift+Right leaves it there and makes it 83 wide. Handled arrows return 0
// without reaching the edit, so its caret does not move; other keys are passed on.
LRESULT FORMA_CHQ::on_key(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l) {
  int dx = 0, dy = 0;
  switch (w) {
    case VK_LEFT: dx = -kStep; break;
    case VK_RIGHT: dx = kStep; break;
    case VK_UP: dy = -kStep; break;
    case VK_DOWN: dy = kStep; break;
    default: return std::int32_t(ui::pass_on(index, h, msg, w, l));
  }
  RECT r{};
  GetWindowRect(h, &r);
  // GetWindowRect answers in screen coordinates but MoveWindow wants a child's position in its
  // parent's client area. The RECT is converted as two points.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (GetKeyState(VK_SHIFT) < 0) {
    // The size stops at 1, so an element cannot be shrunk to nothing: a width of 2 less 3 gives 1.
    width = std::max(1, width + dx);
    height = std::max(1, height + dy);
  } else {
    r.left += dx;
    r.top += dy;
  }
  MoveWindow(h, r.left, r.top, width, height, TRUE);
  return 0;
}

LRESULT FORMA_CHQ::on_mouse(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l) {
  // The halves are read as signed. While the mouse is captured it can be left of or above the
  // element, and -5 would otherwise arrive as 65531.
  const POINT at{short(LOWORD(l)), short(HIWORD(l))};
  // The edges a point of the element's client area grips.
  auto grips = [&](POINT p, bool& right, bool& bottom) {
    RECT c{};
    GetClientRect(h, &c);
    // In a client area 80 wide, x from 76 on grips the right edge. Both flags set means the
    // corner, neither means a move.
    right = p.x >= c.right - kGrip;
    bottom = p.y >= c.bottom - kGrip;
  };
  switch (msg) {
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      // A drag in progress keeps the edges it began with; otherwise the shape follows the point
      // under the mouse.
      bool right = drag_.right, bottom = drag_.bottom;
      if (!drag_.edit) grips(p, right, bottom);
      const char* shape = right && bottom ? IDC_SIZENWSE : right ? IDC_SIZEWE : bottom ? IDC_SIZENS : IDC_SIZEALL;
      SetCursor(LoadCursorA(nullptr, shape));
      // TRUE ends the cursor handling, so the edit's own text cursor is not put back.
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      drag_ = Drag{h};
      grips(at, drag_.right, drag_.bottom);
      drag_.start = at;
      // The start is kept in screen coordinates because the element moves under the mouse, and a
      // client point would shift along with it.
      ClientToScreen(h, &drag_.start);
      GetWindowRect(h, &drag_.box);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&drag_.box), 2);
      // The press is not passed to the edit, so focus is given by hand; the arrow keys then act on
      // the element just clicked.
      SetFocus(h);
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (drag_.edit != h) return std::int32_t(ui::pass_on(index, h, msg, w, l));
      POINT p = at;
      ClientToScreen(h, &p);
      // The distance is measured from the start of the drag and applied to the box of that moment,
      // not to the last position, so the size limit cannot build up an error. From 300,200 to
      // 310,205 moves a box at (100, 40) to (110, 45); gripped by the right edge, it only becomes
      // 10 wider.
      const int dx = p.x - drag_.start.x, dy = p.y - drag_.start.y;
      RECT b = drag_.box;
      int width = b.right - b.left, height = b.bottom - b.top;
      if (drag_.right || drag_.bottom) {
        if (drag_.right) width = std::max(1, width + dx);
        if (drag_.bottom) height = std::max(1, height + dy);
      } else {
        OffsetRect(&b, dx, dy);
      }
      MoveWindow(h, b.left, b.top, width, height, TRUE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (drag_.edit == h) {
        // The drag is cleared before the release, since ReleaseCapture sends WM_CAPTURECHANGED
        // back to this handler.
        drag_ = {};
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture lost for another reason ends the drag as well, with the element left where it was
      // last drawn.
      drag_ = {};
      return std::int32_t(ui::pass_on(index, h, msg, w, l));
    default:  // a double click selects nothing: the element is being placed, not edited
      return 0;
  }
}

LayoutBox FORMA_CHQ::shown_box(const std::string& code) const {
  // The edit's outer box in the window's client area, exactly as it was placed: the frame an
  // edit draws is not always two pixels wide, and a rule built on that width would move every
  // element a little each time the form is stored.
  RECT r{};
  GetWindowRect(GetDlgItem(hwnd, layout_element(code).control), &r);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// Writes the whole layout under one record lock; without the lock nothing is written.
void FORMA_CHQ::store() {
  TableRef accounts = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
  data::ScopedTable scope(accounts);
  accounts->table().go_to(recno_);
  data::RecordLock lock(accounts);
  if (!lock.ok()) return;
  for (const LayoutElement& e : layout_elements()) {
    const LayoutBox b = shown_box(e.code);
    const auto f = layout_box_fields(e.code);
    // The order must match layout_box_fields: for NOM these go to P_NOM_X, P_NOM_Y, S_NOM_X and
    // S_NOM_Y.
    const int values[] = {b.x, b.y, b.width, b.height};
    for (std::size_t i = 0; i < f.size(); ++i) accounts->FieldPut(f[i], xb::Value(double(values[i])));
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  accounts->FieldPut("S_WND_X", xb::Value(double(client.right)));
  accounts->FieldPut("S_WND_Y", xb::Value(double(client.bottom)));
}

// Hands the dialog two callbacks: the first fills the controls from the row, the second writes
// them back and returns false, with nothing written, when the row cannot be locked.
void FORMA_CHQ::other_data() {
  run_edit_dialog(kOtherDialog, {
      [&](HWND h) {
        data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
        const dbf::Table& t = accounts->table();
        accounts->table().go_to(recno_);
        for (const OtherField& f : kOtherFields) {
          if (f.check) {
            set_item_checked(h, f.control, std::lround(t.get(f.field).number_or(0)) == 1);
          } else {
            set_item_text(h, f.control, shown_value(t, f.field));
          }
        }
        const long fac = std::lround(t.get("P_FAC").number_or(0));
        // A P_FAC outside 0 to 2 checks no radio. If the user leaves it so, the saving loop finds
        // none checked and the stored value stays.
        if (fac >= 0 && fac <= 2) CheckRadioButton(h, kFacRadio, kFacRadio + 2, kFacRadio + int(fac));
      },
      [&](HWND h) {
        TableRef accounts = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
        data::ScopedTable scope(accounts);
        accounts->table().go_to(recno_);
        data::RecordLock lock(accounts);
        if (!lock.ok()) return false;
        for (const OtherField& f : kOtherFields) {
          if (f.check) {
            accounts->FieldPut(f.field, xb::Value(item_checked(h, f.control) ? 1.0 : 0.0));
          } else if (accounts->table().get(f.field).is_number()) {
            // The type of the stored field, not the text typed, decides whether the entry is
            // converted to a number.
            accounts->FieldPut(f.field, xb::val(item_text(h, f.control)));
          } else {
            accounts->FieldPut(f.field, xb::Value(item_text(h, f.control)));
          }
        }
        for (int n = 0; n < 3; ++n)
          if (item_checked(h, kFacRadio + n)) accounts->FieldPut("P_FAC", xb::Value(double(n)));
        return true;
      }});
}

void FORMA_CHQ::test_print() {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& t = accounts->table();
  t.go_to(recno_);
  prn::PrinterFunction p(hwnd);
  // The orientation is set before the printer setup and the start of the document; if either of
  // those fails, nothing is printed.
  if (std::lround(t.get("VERTICAL").number_or(0)) == 1) p.ORIENTACION(2);
  if (!prn::SETUPPRINTER(p, 1)) return;
  if (!p.START_DOC("Prueba de Impresión de Cheque")) return;
  // Prints the same form on two pages, with END_PAGE only between them; RESETPRINT follows the
  // second.
  for (int page = 0; page < 2; ++page) {
    p.LETRAPB();
    for (const LayoutElement& e : layout_elements()) {
      // An element with an empty test label, such as LU, is left off the test page.
      if (!*e.test_label) continue;
      const LayoutBox b = layout_box(t, e.code);
      // The box is stored as position and size but drawn from corner to corner: 100, 40 with 80 x
      // 20 ends at 180, 60.
      p.CUADRO_ABS(b.x, b.y, b.x + b.width, b.y + b.height, e.test_label);
    }
    if (page == 0) p.END_PAGE();
  }
  p.RESETPRINT();
}

FORMA_CHQ* open_FORMA_CHQ(std::uint32_t account_recno) { return open_window<FORMA_CHQ>(kDesignerDialog, account_recno); }

// ---------------------------------------------------------------------------------------------
// MANT_B2

MANT_B2::MANT_B2(std::string company) : company_(std::move(company)) {}
MANT_B2::~MANT_B2() = default;

void MANT_B2::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  show_node_codes(*tree_);
  tree_->MULTIPLE = false;
  // The copy stands where a tree's "Agregar..." goes.
  tree_->DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...", "",
                      "Limpiar Sub-Arbol", "Duplicar Formato", "Modificar...", "", "Buscar...", "Limpiar Busqueda"});
  // ADD_BLK answers the slot relabelled above, so "Duplicar Formato" runs duplicate().
  tree_->ADD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { duplicate(n); };
  tree_->MOD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { modify(n); };
}

void MANT_B2::CONFIGBROW() {
  SetWindowTextA(hwnd, "Formatos de Impresión de Cheques");
  load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
}

FORMA_CHQ* MANT_B2::modify(const ui::TreeNode& node) {
  // A bank node has no form of its own: here it is ignored and null returned, while duplicate()
  // shows a message.
  if (!is_account(node)) return nullptr;
  return open_FORMA_CHQ(recno_of(node));
}

void MANT_B2::duplicate(const ui::TreeNode& node) {
  if (!is_account(node)) {
    data::show_message({"Debe seleccionar una cuenta bancaria", "Error", data::MessageIcon::Stop});
    return;
  }
  // The check above matters here: an account's parent node is its bank, which supplies the first
  // half of the reference.
  open_MANT_B3(hwnd, company_, {code_of(node->GetParent()->shared_from_this()), code_of(node)});
}

MANT_B2* open_MANT_B2(HWND, const std::string& company) { return open_window<MANT_B2>(kListDialog, company); }

// ---------------------------------------------------------------------------------------------
// MANT_B3

MANT_B3::MANT_B3(HWND owner, std::string company, AccountRef source)
    : owner_(owner), company_(std::move(company)), source_(std::move(source)) {}
MANT_B3::~MANT_B3() = default;

void MANT_B3::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  show_node_codes(*tree_);
  tree_->MULTIPLE = true;
  tree_->ONLY_LEAFS = true;
  buttons_.push_back(std::make_unique<ui::WPushButton>(this, IDOK));
  Add(buttons_.back().get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    accept();
    return 1;
  });
}

void MANT_B3::CONFIGBROW() {
  SetWindowTextA(hwnd, "Duplicación de Formatos ");
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  const std::string company = data::company_key(company_);
  // A name that is not found leaves its control as the dialog template has it.
  if (banks->table().seek(xb::Value(company + xb::padr(source_.bank, kCodeWidth))))
    set_item_text(hwnd, kSourceBank, xb::rtrim(banks->table().get("NOMBRE").text_or("")));
  if (accounts->table().seek(xb::Value(key(company_, source_))))
    set_item_text(hwnd, kSourceAccount, xb::rtrim(accounts->table().get("DESCRIP").text_or("")));
  load_bank_nodes(*tree_, company_, source_.bank, source_.account);
  tree_->REFRESH();
  // The owner is disabled while the copy window is open, which makes the window act as modal.
  // ONNCDESTROY must undo this.
  if (owner_) EnableWindow(owner_, FALSE);
}

// Collects the marked nodes of the second level, where the accounts are, pairing each with its
// bank's code. With none marked the window stays open for another try.
bool MANT_B3::accept() {
  std::vector<AccountRef> targets;
  for (const ui::TreeNode& bank : tree_->GetRoot()->Children())
    for (const ui::TreeNode& account : bank->Children())
      if (account->TreeItem().Marked()) targets.push_back({code_of(bank), code_of(account)});
  if (targets.empty()) {
    data::show_message({"Debe seleccionar al menos una cuenta destino", "Error", data::MessageIcon::Stop});
    return false;
  }
  {
    // The inner block ends the wait cursor before the window closes.
    WaitCursorScope wait;
    copy_layout(company_, source_, targets);
  }
  TERMINAR();
  return true;
}

// Undoes the disabling done in CONFIGBROW. IsWindow covers an owner that was destroyed first.
void MANT_B3::ONNCDESTROY() {
  // However the window closes, its owner is usable again.
  if (owner_ && IsWindow(owner_)) {
    EnableWindow(owner_, TRUE);
    BringWindowToTop(owner_);
  }
  WDIAG::ONNCDESTROY();
}

MANT_B3* open_MANT_B3(HWND owner, const std::string& company, const AccountRef& source) {
  return open_window<MANT_B3>(kCopyDialog, owner, company, source);
}

}  // namespace masters
