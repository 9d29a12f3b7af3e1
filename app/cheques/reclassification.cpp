/*
 * Puts two windows on top of the reclassification posting: an editor that shows a document's
 * present counterpart lines beside the new ones, and a browser of the logged changes. The editor
 * loads the document while opening its tables, copies its lines into a work table and, on
 * acceptance, passes the typed lines and date to the posting, which does the storing. The history
 * uses no record numbers to find its rows: it narrows three grids by key prefixes, and the two
 * line grids stay hidden until a change is chosen.
 */
#include "app/cheques/reclassification.h"

#include "app/masters/entry_fields.h"
#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

constexpr char kAmountPicture[] = "9,999,999,999.99";

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

// The lines of a stored change and the lines as they are show the editor's columns, read-only.
masters::CounterpartOptions shown_lines() {
  masters::CounterpartOptions o;
  o.read_only = true;
  o.axes = false;
  o.totals = false;
  o.insert_key = false;
  return o;
}

}  // namespace

// --- RECL_BAN

RECL_BAN::RECL_BAN(HWND parent, std::string company, ReclassSource source, std::uint32_t record)
    : EntryForm(parent, std::move(company)), source_(source), record_(record) {}

RECL_BAN::~RECL_BAN() = default;

// A document that cannot be loaded does not stop the opening here: doc_ stays empty, and
// CONFIGBROW, which must run later, closes the window.
void RECL_BAN::ABRIRBASES() {
  open_work(kBlankRows);
  old_work_ = Use("TMP_AS1.DBF", "", false);
  posting_ = std::make_unique<ReclassificationPosting>();
  doc_ = posting_->LOAD(source_, record_);
}

void RECL_BAN::BindControls() {
  bind_grid(kReclassDialog);
  masters::bind_grid(*this, old_grid_, kOldGrid, old_work_, kReclassDialog);
  accept_ = std::make_unique<ui::WPushButton>(this, kAccept);
  Add(accept_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    PROCESAR();
    return 1;
  });
}

masters::LineCurrency RECL_BAN::line_currency() {
  // A line takes the bank account's currency at today's rate from the accounting currency.
  masters::LineCurrency c;
  // Without a document the default currency is returned, so the columns can still be built before
  // the window closes itself.
  if (!doc_) return c;
  c.code = doc_->moneda;
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  if (currencies->table().seek(xb::Value(company_key() + xb::padr(c.code, 2)))) {
    c.descrip = xb::rtrim(currencies->table().get("DESCRIP").text_or(""));
  }
  // The rate is looked up only when the company's record is found, because its MONEDA_CON is the
  // currency converted from; otherwise the default rate of LineCurrency stands.
  if (companies->table().seek(xb::Value(company_key()))) {
    c.rate = CAMBIO_ACT(company_, rates,
                        xb::rtrim(companies->table().get("MONEDA_CON").text_or("")), c.code);
  }
  return c;
}

void RECL_BAN::MONTARCOLUMNAS() {
  masters::CounterpartOptions o;
  o.axes = false;
  o.totals = false;
  o.insert_key = false;
  o.item_picker = false;
  o.clear_unknown_item = false;
  o.allow_subaccounts = false;
  o.currency = [this] { return line_currency(); };
  // The field is read again at each call, so the year follows the application date as it is typed.
  // An empty or unreadable date gives the current year.
  o.year = [this] {
    const xb::Date d = xb::ctod(masters::item_text(hwnd, kApplication));
    return xb::year(d.empty() ? XDATE() : d);
  };
  make_lines(o);
  old_lines_ = std::make_unique<masters::CounterpartGrid>(*this, old_grid_, old_work_, company_,
                                                          shown_lines());
  old_lines_->MONTARCOLUMNAS();
}

void RECL_BAN::CONFIGBROW() {
  configure_grid();
  // "Salir" and Esc close without a question.
  _Set_lNoCancel(false);
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  old_browse_.BROWMARKS(old_grid_, old_work_->table(), args);
  for (int id : {kDate, kNumber, kNumberLabel, kAmount, kBankName, kAccountName}) {
    CHANGE_FONT(id, "Times Roman", 12);
  }
  // The shared set-up limits the field of the same id in the entry forms to a typist's code.
  SendMessageA(item(kApplication), EM_LIMITTEXT, 10, 0);
  masters::set_item_text(hwnd, kApplication, xb::dtoc(XDATE()));
  hold_parent();
  // The parent is already held at this point, and ONNCDESTROY releases it on this path too. The
  // close is posted, not carried out here, so the window is not destroyed in the middle of its own
  // set-up.
  if (!doc_) {
    PostMessageA(hwnd, masters::kMsgCloseEntry, 0, 0);
    return;
  }
  SET_ITEMS();
  SetFocus(grid_.hWnd());
}

// Needs a loaded document: doc_ is used here without a test, and CONFIGBROW calls this only after
// making one.
void RECL_BAN::SET_ITEMS() {
  const bool cheque = source_ == ReclassSource::Cheque;
  masters::set_item_text(hwnd, kNumberLabel, cheque ? "#Chk:" : "#Mov :");
  masters::set_item_text(hwnd, kDate, xb::dtoc(doc_->fecha));
  masters::set_item_text(hwnd, kNumber, doc_->numero);
  masters::set_item_text(hwnd, kAmount, masters::shown_amount(doc_->monto, kAmountPicture));
  masters::set_item_text(hwnd, kBankName, doc_->bank_name);
  masters::set_item_text(hwnd, kAccountName, doc_->account_descrip);
  dbf::Table& w = old_work_->table();
  // The work table is emptied first, so that the grid holds the document's lines and nothing left
  // from before.
  w.zap();
  for (const ReclassLine& l : doc_->lines) {
    w.append_blank();
    w.put("CUENTA_CON", xb::Value(l.cuenta_con));
    w.put("DESCRIP", xb::Value(l.descrip));
    w.put("DEBITO", xb::Value(l.debito));
    w.put("CREDITO", xb::Value(l.credito));
    w.put("PARTIDA", xb::Value(l.partida));
    w.put("FLUJO", xb::Value(l.flujo));
    w.put("C_COSTO", xb::Value(l.c_costo));
    w.put("COMENTARIO", xb::Value(l.comentario));
    w.put("MOVIMIENTO", xb::Value(l.movimiento));
    w.put("INDEX_N", xb::Value(l.index_n));
    w.put("MONEDA", xb::Value(doc_->moneda));
    w.put("RECNO", xb::Value(double(l.recno)));
  }
  w.go_top();
  old_grid_.REFRESHALL();
}

// The date and the lines are read from the controls before anything else happens. When the posting
// refuses, the window stays open with the typed lines still in place, so they can be corrected and
// accepted again.
bool RECL_BAN::PROCESAR() {
  const xb::Date application = xb::ctod(masters::item_text(hwnd, kApplication));
  const std::vector<ReclassLine> lines = masters::work_lines_as<ReclassLine>(work());
  bool done = false;
  {
    const WaitCursorScope wait;
    // The lines have already been copied out, so anything typed during the posting would be lost;
    // both grids refuse input until it returns.
    EnableWindow(grid_.hWnd(), FALSE);
    EnableWindow(old_grid_.hWnd(), FALSE);
    done = posting_->PROCESAR(source_, record_, lines, application);
    EnableWindow(grid_.hWnd(), TRUE);
    EnableWindow(old_grid_.hWnd(), TRUE);
  }
  // Posted, because this runs inside the button's own handler and the window must outlive that
  // call.
  if (done) PostMessageA(hwnd, masters::kMsgCloseEntry, 0, 0);
  return done;
}

std::optional<LRESULT> RECL_BAN::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (common_message(msg)) return 0;
  return EntryForm::HandleMessage(msg, w, l);
}

void RECL_BAN::ONNCDESTROY() {
  const HWND parent = parent_;
  release_parent();
  if (parent && IsWindow(parent)) BringWindowToTop(parent);
  EntryForm::ONNCDESTROY();
}

// --- RECL_BA2

RECL_BA2::RECL_BA2(HWND parent, std::string company, std::string numero, std::string banco,
                   std::string cuenta)
    : parent_(parent), company_(std::move(company)), numero_(std::move(numero)),
      banco_(std::move(banco)), cuenta_(std::move(cuenta)) {}

RECL_BA2::~RECL_BA2() = default;

// The common start of the keys in both log tables: the company key, then bank, account and number
// at 15 characters each. The padding keeps number "12" from also matching the rows of "123". The
// posting writes the same number into MOVIMIENTO, for cheques as well.
std::string RECL_BA2::document_key() const {
  return data::company_key(company_) + pad15(banco_) + pad15(cuenta_) + pad15(numero_);
}

void RECL_BA2::ABRIRBASES() {
  changes_ = Use("E_CA_LIB", "E_CA_LIB");
  // The same table is opened twice on purpose: each line grid needs its own position and scope to
  // show the old and the new lines side by side.
  originals_ = Use("D_CA_LIB", "D_CA_LIB");
  news_ = Use("D_CA_LIB", "D_CA_LIB");
}

void RECL_BA2::BindControls() {
  masters::bind_grid(*this, changes_grid_, kChanges, changes_, kReclassHistoryDialog);
  masters::bind_grid(*this, original_grid_, kOriginal, originals_, kReclassHistoryDialog);
  masters::bind_grid(*this, new_grid_, kNew, news_, kReclassHistoryDialog);
}

void RECL_BA2::MONTARCOLUMNAS() {
  dbf::Table& c = changes_->table();
  ui::AGREGARCOL(changes_grid_, c, "Fecha", "FECHA", std::nullopt);
  ui::AGREGARCOL(changes_grid_, c, "Hora", "HORA", std::string(8, 'X'));
  ui::AGREGARCOL(changes_grid_, c, "Usuario", "USUARIO", std::string(10, 'X'));
  ui::AGREGARCOL(changes_grid_, c, "Info.  Usuario", "INFO_USER", std::string(40, 'X'));
  changes_grid_.CONFIGURE();
  original_lines_ = std::make_unique<masters::CounterpartGrid>(*this, original_grid_, originals_,
                                                               company_, shown_lines());
  original_lines_->MONTARCOLUMNAS();
  new_lines_ = std::make_unique<masters::CounterpartGrid>(*this, new_grid_, news_, company_,
                                                          shown_lines());
  new_lines_->MONTARCOLUMNAS();
}

void RECL_BA2::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  args.first_key = xb::Value(document_key());
  changes_browse_.BROWMARKS(changes_grid_, changes_->table(), args);
  // Until a change is chosen the line lists show nothing: no date begins with "-".
  args.first_key = xb::Value(document_key() + "-");
  original_browse_.BROWMARKS(original_grid_, originals_->table(), args);
  new_browse_.BROWMARKS(new_grid_, news_->table(), args);
  changes_grid_.Double_Block = [this](std::uint32_t, int) { SHOW_CHANGE(); };
  // The block that was installed before is moved into the new one and runs first, so its work is
  // kept. Selecting the shown change again leaves its lines visible; moving to another row hides
  // them, since they would no longer belong to the current row.
  changes_grid_.Sel_Block = [this, before = std::move(changes_grid_.Sel_Block)](std::uint32_t record) {
    if (before) before(record);
    if (shown_ && record != shown_change_) HIDE_CHANGE();
  };
  HIDE_CHANGE();
  // The caller waits for the history to close, as for the reclassification itself.
  if (parent_ && IsWindow(parent_)) EnableWindow(parent_, FALSE);
}

void RECL_BA2::SHOW_CHANGE() {
  const std::uint32_t record = changes_grid_.current_record();
  if (record == 0) return;
  changes_->GoTo(record);
  dbf::Table& c = changes_->table();
  // The document key is followed by eight digits of date and eight characters of time, the stamp
  // shared by a change and its lines. One more character splits those lines: "1" for the old ones,
  // "0" for the new ones.
  const std::string change = document_key() + xb::dtos(c.get("FECHA").date_or({})) +
                             xb::padr(c.get("HORA").text_or(""), 8);
  original_browse_.SET_SCOPE(xb::Value(change + "1"), {}, true);
  new_browse_.SET_SCOPE(xb::Value(change + "0"), {}, true);
  for (ui::WBLISTBOX* grid : {&original_grid_, &new_grid_}) {
    grid->GOTOP();
    grid->VLShow(5);
  }
  for (int id : {kOriginalLabel, kNewLabel}) ShowWindow(GetDlgItem(hwnd, id), SW_SHOW);
  shown_change_ = record;
  shown_ = true;
}

// The scopes are left as they are; only the grids and labels disappear. SHOW_CHANGE sets new
// scopes before showing them again.
void RECL_BA2::HIDE_CHANGE() {
  for (ui::WBLISTBOX* grid : {&original_grid_, &new_grid_}) grid->VLShow(0);
  for (int id : {kOriginalLabel, kNewLabel}) ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
  shown_change_ = 0;
  shown_ = false;
}

void RECL_BA2::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  // CONFIGBROW disabled the parent directly, so it has to be enabled here or it would stay dead to
  // input. IsWindow covers a parent that was destroyed in the meantime.
  if (parent_ && IsWindow(parent_)) {
    EnableWindow(parent_, TRUE);
    BringWindowToTop(parent_);
  }
}

// --- entry points

RECL_BAN* open_reclassification(HWND parent, ReclassSource source, std::uint32_t record) {
  return ui::open_kept_window<RECL_BAN>(kReclassDialog, {}, parent, XU_COMP, source, record);
}

RECL_BA2* open_reclassification_history(HWND parent, ReclassSource source, std::uint32_t record) {
  std::optional<ReclassDocument> doc;
  {
    // This posting serves only to read the document and is gone, with its tables, before the
    // window opens. The history is given number, bank and account instead of the record, because
    // the log is keyed by them.
    ReclassificationPosting reading;
    doc = reading.LOAD(source, record);
  }
  if (!doc) return nullptr;
  return ui::open_kept_window<RECL_BA2>(kReclassHistoryDialog, {}, parent, XU_COMP, doc->numero,
                                        doc->banco, doc->cuenta);
}

}  // namespace cheques
