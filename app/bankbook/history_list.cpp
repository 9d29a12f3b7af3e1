/*
 * Drives the historic bank-book list and the window that splits one movement into cash flows.
 * LIB_HIST takes the current or marked rows as ENC_LIB record numbers, asks for dates or amounts
 * in a dialog and passes them to the functions of history_tools, which do the writing. LIB_BAN5
 * edits the DET_LIB3 rows of one movement, found by company, bank, account and number; it disables
 * its parent while open and posts it a refresh when destroyed. The reclassification openers live
 * in one pair shared by the lists and must be set before a list is configured, since CONFIGBROW
 * copies them.
 */
#include <utility>

#include "app/bankbook/history_tools.h"
#include "app/bankbook/movement_lists.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/app.h"
#include "core/ui/button_binding.h"
#include "core/ui/grid/columns.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/ui/wait.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

// Built on the first call, so it can be filled during static initialization too. Both openers
// start empty, and an empty one leaves its method unregistered in CONFIGBROW.
std::pair<MovementWindowOpener, MovementWindowOpener>& reclassification_windows() {
  static std::pair<MovementWindowOpener, MovementWindowOpener> windows;
  return windows;
}

}  // namespace

// Replaces both openers at once. A list already configured keeps the copies it took, so a later
// call reaches only lists configured afterwards.
void set_reclassification_windows(MovementWindowOpener reclassify, MovementWindowOpener history) {
  reclassification_windows() = {std::move(reclassify), std::move(history)};
}

namespace {

constexpr char kRecalcDialog[] = "DIAG_RECALC";
constexpr char kRateDialog[] = "E_CAMBIO";
// Shared by CALC_FLUJO and CALC2_FLUJO through ask_range, so a change to this dialog shows in
// both.
constexpr char kRangeDialog[] = "CALC_FLUJO";
constexpr char kFlowDialog[] = "MOD_FLUJO";
constexpr char kOpeningPicture[] = "999,999,999.99";
constexpr char kRatePicture[] = "999999.999999";
constexpr char kSplitPicture[] = "99,999,999,999.99";
// The default start of a range. Its year is also the lowest one valid_range lets through, so the
// untouched default passes the check.
constexpr char kFirstDay[] = "01/01/1900";
constexpr int kCodeWidth = 15;

// Index keys are joined from fixed-width parts, so a code must fill its 15 places before the next
// part follows: "102" gets 12 blanks. An unpadded code would shift the rest of the key and the
// seek would miss.
std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }

// A date with its century, as the range dialog shows its defaults.
std::string long_date(xb::Date d) {
  // Cuts the YYYYMMDD text by position: "20240305" gives "05/03/2024". Text of another length
  // gives an empty string.
  const std::string s = xb::dtos(d);
  return s.size() == 8 ? s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4) : "";
}

// For columns whose text is worked out per row by a block, where field_column shows a field as
// stored. The block is kept in the column and called later, so what it captures must outlive the
// grid or be a copy.
ui::grid::ColumnDesc value_column(char type, int width, const std::string& title, ui::grid::ValueBlock value,
                                  const std::string& picture = "") {
  ui::grid::ColumnDesc c;
  c.type = type;
  c.width = width;
  c.title = title;
  c.picture = picture;
  c.value = std::move(value);
  return c;
}

// A wait window over the frame while a run lasts; none without a frame (an unattended run).
class WaitScope {
 public:
  // The order of the tests matters: NEW is tried only over a live frame window, and shown_ is true
  // only if it succeeded. The other members rely on that flag, so without a window they do
  // nothing.
  explicit WaitScope(const std::string& text) {
    shown_ = ui::frame() && IsWindow(ui::frame()->hwnd) && wait_.NEW();
    if (shown_) wait_.PUT_TEXT(text);
  }
  // Stops the window on every way out of the scope, an early return or an exception included.
  ~WaitScope() {
    if (shown_) wait_.STOP();
  }
  // A copy would stop the same wait window a second time.
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
  // Passing nullopt first leaves the heading given to the constructor alone and changes just the
  // progress line.
  void line(const std::string& text) {
    if (shown_) wait_.PUT_TEXT(std::nullopt, text);
  }

 private:
  ui::WAIT wait_;
  bool shown_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// LIB_HIST

LIB_HIST::LIB_HIST(std::string company) : MovementList(std::move(company)) {}

LIB_HIST::~LIB_HIST() = default;

std::vector<ui::grid::ColumnDesc> LIB_HIST::columns() {
  using ui::grid::field_column;
  return {field_column("MOVIMIENTO", 'C', 80, "#Movimiento"),
          field_column("FECHA", 'D', 65, "Fecha"),
          field_column("MONTO", 'N', 110, "Monto", "999,999,999,999.99"),
          field_column("DOCUMENTO", 'C', 85, "#Documento"),
          value_column('C', 110, "Tipo",
                       [this](dbf::Table* t) {
                         // The order is set on each call because the seek depends on it: company,
                         // then the concept code padded to 2 places. A code not found shows as
                         // empty text.
                         dbf::Table& c = concepts_->table();
                         c.set_order("CONCEPT5");
                         if (!t || !c.seek(xb::Value(NEGOCIO + xb::padr(t->get("CONCEPTO").text_or(""), 2))))
                           return xb::Value(std::string());
                         return xb::Value(xb::rtrim(c.get("DESCRIP").text_or("")));
                       }),
          field_column("USUARIO", 'C', 40, "Usr"),
          field_column("INFO_USER", 'C', 90, "Info Usr"),
          value_column('I', 60, "Conciliado", [](dbf::Table* t) {
            // An 'I' column draws the bitmap its block names. Only CONSOLIDA "1" gets the mark; an
            // empty field counts as not reconciled, just as set_reconciled reads it.
            if (t && xb::alltrim(t->get("CONSOLIDA").text_or("")) == "1") return xb::Value(ui::kMarkBitmap);
            return xb::Value(std::string());
          })};
}

// Two sets of four ENC_LIB orders, one for the list narrowed by concept and one for the list
// without it. Keep both the same length and in matching positions, so that a sort choice means the
// same in either.
std::vector<std::string> LIB_HIST::orders(bool by_concept) const {
  if (by_concept) return {"ENC_LIB17", "ENC_LIB18", "ENC_LIB19", "ENC_LIB21"};
  return {"ENC_LIB", "ENC_LIB15", "ENC_LIB16", "ENC_LIB20"};
}

void LIB_HIST::BindControls() {
  MovementList::BindControls();
  ui::bind_button(*this, print_, kPrint, [this] { PRINT(); });
  ui::bind_button(*this, leave_, kLeave, [this] { TERMINAR(); });
}

// The base configuration runs first so that the title and menu set here are the ones that stand.
// Each method is registered under a name with a lambda holding `this`, so the registrations must
// not outlive the window.
void LIB_HIST::CONFIGBROW() {
  MovementList::CONFIGBROW();
  SetWindowTextA(hwnd, "Movimientos Históricos Libro de Banco");
  nMenuContext = kMenuContext;
  REGISTER_METHOD("RECALC_SALDOS", [this] { RECALC_SALDOS(); });
  REGISTER_METHOD("CONCILIAR", [this] { CONCILIAR(); });
  REGISTER_METHOD("NO_CONCILIAR", [this] { NO_CONCILIAR(); });
  REGISTER_METHOD("SHOW_FLUJO", [this] { SHOW_FLUJO(); });
  REGISTER_METHOD("CALC_FLUJO", [this] { CALC_FLUJO(); });
  REGISTER_METHOD("CALC2_FLUJO", [this] { CALC2_FLUJO(); });
  REGISTER_METHOD("E_CAMBIO", [this] { E_CAMBIO(); });
  // "Reclasificar Contrapartidas" and "Cambios Históricos de Contrapartidas", on the current
  // movement.
  const auto& [reclassify, history] = reclassification_windows();
  // `open` is captured by copy because the pairs of this list exist only while the loop runs. The
  // current record is read when the method is invoked, not here, and record 0 (no row) opens
  // nothing.
  for (const auto& [method, open] : {std::pair{"RECLA_CONTRAPARTIDAS", reclassify},
                                     std::pair{"VER_CAMBIOS_CONTRAPARTIDAS", history}}) {
    if (!open) continue;
    REGISTER_METHOD(method, [this, open] {
      if (const std::uint32_t record = current()) open(hwnd, record);
    });
  }
}

// The handle is tested before the pointer is given out, since split_object_ keeps its old value
// after the window closes. A null handle, before the first opening, fails the same test and gives
// nullptr.
LIB_BAN5* LIB_HIST::split_window() const {
  // The kept object lives as long as its window.
  return IsWindow(split_) ? split_object_ : nullptr;
}

// Copies the marks before handing them over, then clears them whether or not a voucher printer was
// set. Without marks it stops at any_marked.
void LIB_HIST::PRINT() {
  if (!any_marked()) return;
  const std::vector<std::uint32_t> marked = GET_MARKS();
  if (voucher_) voucher_(hwnd, company_, marked);
  NUB_CLEAR();
}

// Proposes the balance before the current movement and rewrites the balances from that movement on
// with whatever is accepted. A movement with SALDO 1,500.00 after a deposit of 500.00 proposes
// 1,000.00; typing 1,200.00 instead raises it and the later ones by 200.00, if they were
// consistent before.
void LIB_HIST::RECALC_SALDOS() {
  const std::uint32_t record = current();
  if (record == 0) return;
  double opening = balance_before(record);
  const bool accepted = masters::run_edit_dialog(
      kRecalcDialog, {[&](HWND h) {
                        masters::set_item_text(h, kOpening, xb::alltrim(xb::transform(xb::Value(opening),
                                                                                      kOpeningPicture)));
                      },
                      [&](HWND h) {
                        // The dialog's text is what counts, so even an untouched proposal comes
                        // back through the two decimals of the picture.
                        opening = masters::typed_amount(masters::item_text(h, kOpening));
                        return true;
                      }});
  if (!accepted) return;
  {
    // The inner block ends the wait window before the list is refreshed.
    WaitScope wait("Un momento por favor...");
    recalc_balances(record, opening, [&](const std::string& line) { wait.line(line); });
  }
  refresh();
}

// Asks first, then lets set_reconciled check and write the whole set of marks. Only marking shows
// a wait window with progress; unmarking runs without one.
void LIB_HIST::reconcile(bool reconciled) {
  if (!any_marked()) return;
  const char* question = reconciled ? "¿Desea marcar como conciliados los movimientos marcados?"
                                    : "¿Desea quitar el estado de conciliado a los movimientos marcados?";
  if (ui::XMESSAGE_BOX(hwnd, question, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  bool changed = false;
  if (reconciled) {
    WaitScope wait("Procesando Datos...");
    changed = set_reconciled(GET_MARKS(), true, [&](const std::string& line) { wait.line(line); });
  } else {
    changed = set_reconciled(GET_MARKS(), false);
  }
  // A refusal was already explained by set_reconciled and wrote nothing, so the marks stay for the
  // user to correct.
  if (!changed) return;
  NUB_CLEAR();
  refresh();
  data::show_message({"Fin de Proceso", "", data::MessageIcon::Information});
}

// Opens at most one split window per list: while split_window gives one, the call does nothing.
// The movement's key fields are copied into the arguments, so the new window does not depend on
// where this table stands later.
void LIB_HIST::SHOW_FLUJO() {
  const std::uint32_t record = current();
  if (record == 0 || split_window()) return;
  dbf::Table& t = oB->table();
  t.go_to(record);
  LIB_BAN5::Args a;
  a.parent = hwnd;
  a.company = company_;
  a.movement = t.get("MOVIMIENTO").text_or("");
  a.bank = t.get("BANCO").text_or("");
  a.account = t.get("CUENTA").text_or("");
  // Handle and object are stored together, because split_window judges the object by the handle. A
  // failed opening stores null in both.
  LIB_BAN5* w = ui::open_kept_window<LIB_BAN5>(kCashFlowSplitDialog, {}, a);
  split_ = w ? w->hwnd : nullptr;
  split_object_ = w;
}

// Gives the dates accepted in the dialog, or nullopt when it was cancelled. The check runs inside
// the accept step, so a range that comes back has passed valid_range and callers need not test it
// again.
std::optional<std::pair<xb::Date, xb::Date>> LIB_HIST::ask_range() {
  std::pair<xb::Date, xb::Date> range;
  const bool accepted = masters::run_edit_dialog(kRangeDialog, {[](HWND h) {
                                                                  masters::set_item_text(h, kFrom, kFirstDay);
                                                                  masters::set_item_text(h, kTo, long_date(XDATE()));
                                                                },
                                                                [&](HWND h) {
                                                                  range = {xb::ctod(masters::item_text(h, kFrom)),
                                                                           xb::ctod(masters::item_text(h, kTo))};
                                                                  return valid_range(range.first, range.second);
                                                                }});
  if (!accepted) return std::nullopt;
  return range;
}

// Works on the list's chosen bank and account, so it does nothing until an account is chosen. The
// rows it writes to DET_LIB4 are the ones CALC2_FLUJO adds up, so run this first when movements
// have changed.
void LIB_HIST::CALC_FLUJO() {
  if (C_CUENTA.empty()) return;
  const auto range = ask_range();
  if (!range) return;
  WaitCursorScope wait;
  rebuild_cash_flow_detail(C_BANCO, C_CUENTA, range->first, range->second);
}

// Covers the whole company and therefore needs no chosen account. It reads DET_LIB4 as it stands
// and does not rebuild it.
void LIB_HIST::CALC2_FLUJO() {
  const auto range = ask_range();
  if (!range) return;
  WaitCursorScope wait;
  rebuild_month_totals(range->first, range->second);
}

// Shows the stored rate and writes the typed one from within the accept step, so a rate of 0 is
// refused there with its message and the record stays unchanged. The refresh also runs after a
// cancel, which does no harm.
void LIB_HIST::E_CAMBIO() {
  const std::uint32_t record = current();
  if (record == 0) return;
  oB->table().go_to(record);
  const double stored = oB->table().get("CAMBIO").number_or(0);
  masters::run_edit_dialog(kRateDialog, {[&](HWND h) {
                                           masters::set_item_text(
                                               h, kRate, xb::alltrim(xb::transform(xb::Value(stored), kRatePicture)));
                                         },
                                         [&](HWND h) {
                                           return set_movement_rate(
                                               record, masters::typed_amount(masters::item_text(h, kRate)));
                                         }});
  refresh();
}

// ---------------------------------------------------------------------------------------------
// LIB_BAN5

LIB_BAN5::LIB_BAN5(Args args) : args_(std::move(args)) {}

LIB_BAN5::~LIB_BAN5() = default;

// The DET_LIB3 key of the movement: company, then bank, account and number at 15 places each. The
// parts must keep this order and width for the browse to stay on this movement's rows.
std::string LIB_BAN5::key() const {
  return data::company_key(args_.company) + pad15(args_.bank) + pad15(args_.account) + pad15(args_.movement);
}

void LIB_BAN5::ABRIRBASES() {
  oB = Use("DET_LIB3", "DET_LIB3");
  flows_ = Use("FLUJOS", "FLUJOS");
}

void LIB_BAN5::BindControls() {
  ui::bind_button(*this, leave_, kLeave, [this] { TERMINAR(); });
}

// The company key is copied into the block, which runs each time a row is drawn, long after this
// method returns. The flow's name is sought under the company and the code padded to 4 places; an
// unknown flow shows an empty description.
void LIB_BAN5::MONTARCOLUMNAS() {
  using ui::grid::field_column;
  const std::string company = data::company_key(args_.company);
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGrid, &oB->table(),
             {field_column("FLUJO", 'C', 50, "Flujo"),
              value_column('C', 200, "Descripción",
                           [this, company](dbf::Table* t) {
                             if (!t || !flows_->table().seek(xb::Value(company + xb::padr(t->get("FLUJO").text_or(""), 4))))
                               return xb::Value(std::string());
                             return xb::Value(xb::rtrim(flows_->table().get("DESCRIP").text_or("")));
                           }),
              field_column("DEBITO", 'N', 110, "Débito", kSplitPicture),
              field_column("CREDITO", 'N', 110, "Crédito", kSplitPicture)},
             o);
}

void LIB_BAN5::CONFIGBROW() {
  SetWindowTextA(hwnd, "Flujos de Caja");
  BrowMarksArgs a;
  a.orders = {{1, "DET_LIB3"}};
  // Limits the browse to the rows under this movement's key, with marks turned off.
  a.first_key = xb::Value(key());
  a.no_marks = true;
  BROWMARKS(grid_, oB->table(), a);
  nMenuContext = kMenuContext;
  REGISTER_METHOD("ADD_ITEM", [this] { ADD_ITEM(); });
  REGISTER_METHOD("MOD_ITEM", [this] { MOD_ITEM(); });
  REGISTER_METHOD("DEL_ITEM", [this] { DEL_ITEM(); });
  // Disabling the parent keeps the user from moving or changing the list while its movement is
  // being split. ONNCDESTROY is the counterpart that enables it again.
  if (args_.parent) EnableWindow(args_.parent, FALSE);
}

// The parent may already be gone, hence the IsWindow test. The refresh is posted, not sent, so the
// list handles it after this window has finished its own destruction.
void LIB_BAN5::ONNCDESTROY() {
  if (args_.parent && IsWindow(args_.parent)) {
    EnableWindow(args_.parent, TRUE);
    PostMessageA(args_.parent, kMsgListRefresh, 0, 0);
  }
  WDIAG::ONNCDESTROY();
}

// Adds a row when `recno` is 0, else changes the row at that record. Answers whether the dialog
// was accepted; the browse is shown again in both cases.
bool LIB_BAN5::edit(std::uint32_t recno) {
  std::vector<masters::ComboEntry> flows =
      masters::combo_entries("FLUJOS", "FLUJOS", data::company_key(args_.company), "DESCRIP", "CODIGO");
  // The code is added to the text, so that flows with equal names can be told apart: "Ventas
  // (0101)".
  for (masters::ComboEntry& e : flows) e.text = xb::rtrim(e.text) + " (" + xb::rtrim(e.code) + ")";
  dbf::Table& t = oB->table();
  const bool saved = masters::run_edit_dialog(
      kFlowDialog,
      {[&](HWND h) {
         // The combo must be filled before a code can be selected in it. A new row stops here and
         // leaves the amounts as the dialog has them.
         masters::fill_combo(GetDlgItem(h, kFlow), flows);
         if (recno == 0) return;
         t.go_to(recno);
         masters::select_combo_code(GetDlgItem(h, kFlow), flows, t.get("FLUJO").text_or(""));
         masters::set_item_text(h, kDebit, masters::shown_amount(t.get("DEBITO").number_or(0), kSplitPicture));
         masters::set_item_text(h, kCredit, masters::shown_amount(t.get("CREDITO").number_or(0), kSplitPicture));
       },
       [&](HWND h) {
         const std::optional<std::string> flow = masters::chosen_code(GetDlgItem(h, kFlow), flows);
         const double debit = masters::typed_amount(masters::item_text(h, kDebit));
         const double credit = masters::typed_amount(masters::item_text(h, kCredit));
         const auto write = [&] {
           // With no flow chosen the field is not touched: a changed row keeps its old flow and a
           // new one is left without any.
           if (flow) t.put("FLUJO", xb::Value(*flow));
           t.put("DEBITO", xb::Value(debit));
           t.put("CREDITO", xb::Value(credit));
         };
         if (recno == 0) {
           // Must come before the puts, which would otherwise overwrite the row the table stands
           // on. The four key fields tie the new row to this movement; without them the browse
           // would not show it.
           const data::NewRecord row(oB);
           t.put("NEGOCIO", xb::Value(args_.company));
           t.put("MOVIMIENTO", xb::Value(args_.movement));
           t.put("C_BANCO", xb::Value(args_.bank));
           t.put("CUENTA", xb::Value(args_.account));
           write();
         } else {
           // Goes to the row again, since the grid behind the dialog draws from this same table
           // and may have moved it.
           t.go_to(recno);
           const data::RecordLock lock(oB);
           write();
         }
         return true;
       }});
  ORDERSHOW();
  return saved;
}

void LIB_BAN5::ADD_ITEM() { edit(0); }

// Record 0 means no current row and has to be stopped here, because edit would take it as a
// request for a new one.
void LIB_BAN5::MOD_ITEM() {
  const std::uint32_t record = grid_.current_record();
  if (record != 0) edit(record);
}

// Deletes the current row after a confirmation. The lock's block ends before the browse is shown
// again, so the record is not held while it redraws.
void LIB_BAN5::DEL_ITEM() {
  const std::uint32_t record = grid_.current_record();
  if (record == 0) return;
  if (ui::XMESSAGE_BOX(hwnd, "Desea borrar el ítem?", "Advertencia", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  oB->table().go_to(record);
  {
    const data::RecordLock lock(oB);
    oB->Delete();
  }
  ORDERSHOW();
}

}  // namespace bankbook
