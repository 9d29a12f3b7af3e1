/*
 * Runs a two-level window, the sales-point boxes and the sessions of one chosen box, and hands a
 * chosen session to a report. A double click on a box stores its code and record and scopes the
 * session grid to that code. The session commands and the report buttons first ask
 * sessions_shown(), which looks at the stored code; selecting another box or deleting one clears
 * it. Both edit dialogs have a fill step that loads the controls and an accept step that writes,
 * with record 0 standing for a new row. Boxes are written through save_sales_box and
 * delete_sales_box, session rows directly here.
 */
#include "app/cashboxes/register_windows.h"

#include <utility>

#include "app/cashboxes/box_state.h"
#include "app/cashboxes/closing_reports.h"
#include "app/cashboxes/invoice_lists.h"
#include "app/cashboxes/register_definitions.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

constexpr char kDialog[] = "V_CAJA2";
constexpr char kBoxDialog[] = "AGR_VCAJA";
constexpr char kSessionDialog[] = "AGREGAR_HDET";
// Starting at control 502, six labels take 502 to 507 and end just before kPassword at 508, so a
// seventh would need new control numbers.
constexpr int kLabels = 6;  // ROTULO2 to ROTULO7

// A combo of the box dialog: the table it lists (company rows in key order) and the field of
// VCAJAS that keeps the chosen code.
struct BoxCombo {
  int id;
  const char* table;
  const char* order;
  const char* shown;
  const char* code;
  const char* field;
};
// The position in this array is also the index into the lists that edit_box builds: lists[i]
// belongs to kCombos[i]. TIPO_MOV appears seven times because each of DEF_B1 to DEF_B7 has a combo
// of its own.
constexpr BoxCombo kCombos[] = {
    {614, "PREDET_P", "PREDET_P", "DESCRIP", "CODIGO", "PREDET_P"},
    {601, "BODEGAS", "BODEGAS", "DESCRIP", "CODIGO", "DEF_BODEGA"},
    {606, "CLIENTES", "CLIENTE2", "NOMBRE", "CODIGO", "DEF_CLIEN"},
    {607, "CONCEPT1", "CONCEPT1", "DESCRIP", "CONCEPTO", "DEF_CONC"},
    {603, "MONEDAS", "MONEDAS", "DESCRIP", "CODIGO", "DEF_MONEDA"},
    {604, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B1"},
    {605, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B2"},
    {608, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B3"},
    {609, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B4"},
    {610, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B5"},
    {611, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B6"},
    {612, "TIPO_MOV", "TIPO_MOV", "DESCRIP", "CODIGO", "DEF_B7"},
    {613, "ENC_PREC", "ENC_PREC2", "DESCRIP", "CODIGO", "DEF_PREC"},
};
// The register switches, check boxes 1001 to 1009 in this order.
constexpr const char* kSwitches[] = {"POS",      "LEER_PAGO", "REST_BOD", "REST_AGE",  "REST_MON",
                                     "REST_CON", "REST_PRE",  "RESET1",   "LEE_CAMBIO"};

// Runs while the constructor is still preparing the base's argument, before the window's own
// members exist. The menu entries may therefore store `self` for later, but nothing here may use
// it.
masters::ListLayout layout(V_CAJA2* self) {
  masters::ListLayout l;
  l.dialog = kDialog;
  l.table = "VCAJAS";
  l.order = "VCAJAS";
  l.columns = {{"Código", "CODIGO", "!!", ""}, {"Descripción", "DESCRIP", std::string(40, 'X'), ""}};
  l.menu_context = V_CAJA2::kContext;
  l.entries = {{"ADD_CAJA", [self] { self->ADD_CAJA(); }},       {"MOD_CAJA", [self] { self->MOD_CAJA(); }},
               {"DEL_CAJA", [self] { self->DEL_CAJA(); }},       {"ADD_DETALLE", [self] { self->ADD_DETALLE(); }},
               {"MOD_DETALLE", [self] { self->MOD_DETALLE(); }}, {"DEL_DETALLE", [self] { self->DEL_DETALLE(); }}};
  return l;
}

std::string text_of(dbf::Table& t, const char* field) { return xb::rtrim(data::field_text(t, field)); }

// A session's period as the invoice lists and the tax report take it.
InvoiceListRange list_range(const SessionRange& r, const char* kind) {
  // The session's record number is not copied: box and period are what the lists get to select by.
  InvoiceListRange range;
  range.company = r.company;
  range.kind = kind;
  range.box = r.box;
  range.start_date = r.start_date;
  range.start_time = r.start_time;
  range.end_date = r.end_date;
  range.end_time = r.end_time;
  return range;
}

}  // namespace

// The openers live in one static object returned by reference, so an opener replaced by a caller
// stays replaced for later reports. The lambdas fill SessionReports by position, so their order
// must follow the struct's fields.
SessionReports& session_reports() {
  static SessionReports reports{
      [](HWND parent, const SessionRange& r) {
        open_closing_report(parent, BoxKind::SalesPoint, r.company, r.box, r.session);
      },
      [](HWND parent, const SessionRange& r) { open_REP_IMPS(parent, list_range(r, "1")); },
      [](HWND parent, const SessionRange& r) { open_CON_FAC(parent, list_range(r, "1")); },
      [](HWND parent, const SessionRange& r) { open_CON_FAC(parent, list_range(r, "3")); },
  };
  return reports;
}

V_CAJA2::V_CAJA2(std::string company) : MasterList(std::move(company), layout(this)) {}

V_CAJA2::~V_CAJA2() = default;

// The session table has to be open before BindControls and MONTARCOLUMNAS, which use it. Its order
// must begin with company and box code, since that is the key the grid is scoped by.
void V_CAJA2::ABRIRBASES() {
  MasterList::ABRIRBASES();
  sessions_ = Use("DET_VCAJ", "DET_VCJ2");
}

void V_CAJA2::BindControls() {
  MasterList::BindControls();
  masters::bind_grid(*this, sessions_grid_, kSessions, sessions_, kDialog);
  for (int id : {kClosingReport, kTaxReport, kInvoiceList, kDiscountList}) {
    buttons_.push_back(std::make_unique<ui::WPushButton>(this, id));
    // Add receives a raw pointer, so buttons_ has to keep each control alive. The id is captured
    // by value because the loop variable is gone when the button is pressed.
    Add(buttons_.back().get(), [this, id](ui::WDIALOG&, ui::WControlWindow&, int) {
      REPORT(id);
      return 1;
    });
  }
}

void V_CAJA2::MONTARCOLUMNAS() {
  MasterList::MONTARCOLUMNAS();
  dbf::Table& s = sessions_->table();
  ui::AGREGARCOL(sessions_grid_, s, "Fecha Ap.", "FECHA_INI", std::nullopt);
  ui::AGREGARCOL(sessions_grid_, s, "Hora Ap.", "HORA_INI", "XXXXXXXXXX");
  ui::AGREGARCOL(sessions_grid_, s, "Fecha Cierre", "FECHA_FIN", std::nullopt);
  ui::AGREGARCOL(sessions_grid_, s, "Hora Cierre", "HORA_FIN", "XXXXXXXXXX");
  sessions_grid_.CONFIGURE();
}

void V_CAJA2::CONFIGBROW() {
  MasterList::CONFIGBROW();
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  // Until a box is chosen the list shows nothing: no box code begins with "\xff".
  args.first_key = xb::Value(data::company_key(company()) + "\xff");
  sessions_browse_.BROWMARKS(sessions_grid_, sessions_->table(), args);
  grid().Double_Block = [this](std::uint32_t, int) { CHOOSE_BOX(); };
  // The handler already installed is moved into the new one and still runs first. Selecting the
  // chosen box again leaves its sessions on screen; any other record hides them, so the two grids
  // can't disagree.
  grid().Sel_Block = [this, before = std::move(grid().Sel_Block)](std::uint32_t record) {
    if (before) before(record);
    if (sessions_shown() && record != chosen_record_) hide_sessions();
  };
  hide_sessions();
}

// The code is kept untrimmed because it completes the index key of the scope; uses for display or
// reports trim it later. Storing it is also what makes sessions_shown() true.
void V_CAJA2::CHOOSE_BOX() {
  if (!has_current()) return;
  chosen_box_ = data::field_text(rows(), "CODIGO");
  chosen_record_ = rows().recno();
  sessions_browse_.SET_SCOPE(xb::Value(data::company_key(company()) + chosen_box_), {}, true);
  sessions_grid_.GOTOP();
  sessions_grid_.VLShow(5);
  EnableWindow(sessions_grid_.hWnd(), TRUE);
}

// Clearing the code is what turns off the session commands and reports. The grid's old scope stays
// as it was, out of sight, until CHOOSE_BOX sets a new one.
void V_CAJA2::hide_sessions() {
  sessions_grid_.VLShow(0);
  EnableWindow(sessions_grid_.hWnd(), FALSE);
  chosen_box_.clear();
  chosen_record_ = 0;
}

// Looks the box up through a table opened for this call instead of rows(), so the box list keeps
// its place. An unknown code gives an empty description.
std::string V_CAJA2::box_description(const std::string& code) {
  data::ScopedTable boxes(USE(nullptr, "VCAJAS", "VCAJAS"));
  if (!boxes->Seek(xb::Value(data::company_key(company()) + box_code(BoxKind::SalesPoint, code)))) return {};
  return data::trimmed_field_text(boxes->table(), "DESCRIP");
}

void V_CAJA2::REPORT(int button) {
  // Having no box chosen and having no current session both end up as 0 here, and so share one
  // message.
  const std::uint32_t record = sessions_shown() ? sessions_grid_.current_record() : 0;
  if (record == 0) {
    data::show_message({kNoSessionChosen, " Error", data::MessageIcon::Stop});
    return;
  }
  dbf::Table& s = sessions_->table();
  // The grid knows the record, but the fields are read from the table, which must be moved there
  // first.
  s.go_to(record);
  SessionRange range;
  range.company = company();
  range.box = xb::rtrim(chosen_box_);
  range.session = record;
  range.start_date = s.get("FECHA_INI").date_or({});
  range.start_time = text_of(s, "HORA_INI");
  range.end_date = s.get("FECHA_FIN").date_or({});
  range.end_time = text_of(s, "HORA_FIN");
  // Only the date decides whether the session is still open: an end time stored without an end
  // date is replaced too. The change is made to the range alone, never to the session's row.
  if (range.end_date.empty()) {
    range.end_date = XDATE();
    range.end_time = kOpenEndTime;
  }
  const SessionReports& reports = session_reports();
  // Points at the chosen opener inside the shared object, which avoids copying it and lets an
  // empty one be skipped below.
  const std::function<void(HWND, const SessionRange&)>* open = nullptr;
  switch (button) {
    case kClosingReport: open = &reports.closing; break;
    case kTaxReport: open = &reports.taxes; break;
    case kInvoiceList: open = &reports.invoices; break;
    case kDiscountList: open = &reports.discounts; break;
    default: return;
  }
  if (*open) (*open)(hwnd, range);
}

bool V_CAJA2::edit_box(std::uint32_t recno) {
  // Loaded once before the dialog opens and shared by both steps, so the index found in a combo on
  // accept refers to the same list that filled it.
  std::vector<std::vector<masters::ComboEntry>> lists;
  for (const BoxCombo& c : kCombos)
    lists.push_back(masters::combo_entries(c.table, c.order, data::company_key(company()), c.shown, c.code));
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND h) {
    SendDlgItemMessageA(h, kPassword, EM_LIMITTEXT, 10, 0);
    for (std::size_t i = 0; i < std::size(kCombos); ++i) masters::fill_combo(GetDlgItem(h, kCombos[i].id), lists[i]);
    // A new box starts closed, with no combo choice made, and returns before rows() is moved.
    if (recno == 0) {
      CheckRadioButton(h, kClosedState, kOpenState, kClosedState);
      return;
    }
    dbf::Table& t = rows();
    t.go_to(recno);
    masters::set_item_text(h, kCode, text_of(t, "CODIGO"));
    masters::set_item_text(h, kDescription, text_of(t, "DESCRIP"));
    for (int i = 0; i < kLabels; ++i)
      masters::set_item_text(h, kFirstLabel + i, text_of(t, ("ROTULO" + std::to_string(i + 2)).c_str()));
    // Anything but "A" is shown as closed, so a box with a blank ESTADO is saved as "C" when the
    // dialog is accepted unchanged.
    CheckRadioButton(h, kClosedState, kOpenState, text_of(t, "ESTADO") == "A" ? kOpenState : kClosedState);
    for (std::size_t i = 0; i < std::size(kCombos); ++i)
      masters::select_combo_code(GetDlgItem(h, kCombos[i].id), lists[i], text_of(t, kCombos[i].field));
    for (int i = 0; i < int(std::size(kSwitches)); ++i)
      masters::set_item_checked(h, kFirstSwitch + i, data::field_number(t, kSwitches[i]) == 1);
  };
  steps.accept = [&](HWND h) {
    SalesBoxDefinition box;
    // Trimmed and put in capitals before saving, so " a1" and "A1" are the same code.
    box.code = xb::upper(xb::alltrim(masters::item_text(h, kCode)));
    box.description = masters::item_text(h, kDescription);
    box.password = masters::item_text(h, kPassword);
    // The typed password is taken first and then wiped from the control, even when the checks or
    // the save below refuse the box.
    SetDlgItemTextA(h, kPassword, "");
    if (!filled(box.code, box.description)) return false;
    for (int i = 0; i < kLabels; ++i)
      box.fields.push_back({"ROTULO" + std::to_string(i + 2), xb::Value(masters::item_text(h, kFirstLabel + i))});
    box.fields.push_back({"ESTADO", xb::Value(masters::item_checked(h, kOpenState) ? "A" : "C")});
    // A combo left without a choice keeps the field's value.
    for (std::size_t i = 0; i < std::size(kCombos); ++i)
      if (const auto code = masters::chosen_code(GetDlgItem(h, kCombos[i].id), lists[i]))
        box.fields.push_back({kCombos[i].field, xb::Value(*code)});
    for (int i = 0; i < int(std::size(kSwitches)); ++i)
      box.fields.push_back({kSwitches[i], xb::Value(masters::item_checked(h, kFirstSwitch + i) ? 1.0 : 0.0)});
    const std::uint32_t saved = save_sales_box(company(), recno, box);
    if (saved == 0) return false;
    // save_sales_box answers the record written, which for a new box is not known earlier, so the
    // list can be refreshed on it.
    refresh(saved);
    return true;
  };
  return masters::run_edit_dialog(kBoxDialog, steps);
}

void V_CAJA2::ADD_CAJA() { edit_box(0); }

void V_CAJA2::MOD_CAJA() {
  if (has_current()) edit_box(rows().recno());
}

void V_CAJA2::DEL_CAJA() {
  if (!has_current() || !confirm(kDeleteBox)) return;
  const std::uint32_t recno = rows().recno();
  // The neighbour is looked up while the box still exists. With boxes at records 4 and 9 in that
  // order, deleting 4 passes on 9, and deleting 9 reaches the end and passes on 0.
  rows().skip(1);
  const std::uint32_t next = rows().eof() ? 0 : rows().recno();
  // The box being deleted may be the chosen one, so its sessions leave the screen before their
  // rows go.
  hide_sessions();
  if (delete_sales_box(company(), recno)) refresh(next);
}

bool V_CAJA2::edit_session(std::uint32_t recno) {
  // A copy, so the row written on accept belongs to the box the dialog was opened for, whatever
  // happens to chosen_box_ meanwhile.
  const std::string box = chosen_box_;
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND h) {
    masters::set_item_text(h, kBoxCode, xb::rtrim(box));
    masters::set_item_text(h, kBoxName, box_description(box));
    // A new session is offered the present date and time as its start. Its end stays blank, which
    // REPORT later reads as a session still open.
    if (recno == 0) {
      masters::set_item_text(h, kStartDate, xb::dtoc(XDATE()));
      masters::set_item_text(h, kStartTime, XTIME());
      return;
    }
    dbf::Table& s = sessions_->table();
    s.go_to(recno);
    masters::set_item_text(h, kStartDate, xb::dtoc(s.get("FECHA_INI").date_or({})));
    masters::set_item_text(h, kStartTime, text_of(s, "HORA_INI"));
    masters::set_item_text(h, kEndDate, xb::dtoc(s.get("FECHA_FIN").date_or({})));
    masters::set_item_text(h, kEndTime, text_of(s, "HORA_FIN"));
  };
  steps.accept = [&](HWND h) {
    // Writes to whichever record is current, so both branches below must first position the table
    // and hold the row.
    auto write = [&] {
      dbf::Table& s = sessions_->table();
      s.put("FECHA_INI", xb::Value(xb::ctod(masters::item_text(h, kStartDate))));
      s.put("HORA_INI", xb::Value(masters::item_text(h, kStartTime)));
      s.put("FECHA_FIN", xb::Value(xb::ctod(masters::item_text(h, kEndDate))));
      s.put("HORA_FIN", xb::Value(masters::item_text(h, kEndTime)));
    };
    if (recno == 0) {
      const data::NewRecord row(sessions_);
      // Company and box are set only on a new row; editing a session can't move it to another box.
      sessions_->table().put("NEGOCIO", xb::Value(data::company_key(company())));
      sessions_->table().put("CAJA", xb::Value(box));
      write();
    } else {
      // The table is positioned again because the grid may have moved it since the fill step.
      sessions_->GoTo(recno);
      const data::RecordLock lock(sessions_);
      write();
    }
    sessions_grid_.REFRESHALL();
    return true;
  };
  return masters::run_edit_dialog(kSessionDialog, steps);
}

void V_CAJA2::ADD_DETALLE() {
  if (sessions_shown()) edit_session(0);
}

void V_CAJA2::MOD_DETALLE() {
  if (sessions_shown() && sessions_grid_.current_record() != 0) edit_session(sessions_grid_.current_record());
}

void V_CAJA2::DEL_DETALLE() {
  const std::uint32_t record = sessions_shown() ? sessions_grid_.current_record() : 0;
  if (record == 0 || !confirm(kDeleteSession)) return;
  sessions_->GoTo(record);
  {
    // The inner block ends the lock before the grid reads the rows again.
    const data::RecordLock lock(sessions_);
    sessions_->table().delete_record();
  }
  sessions_grid_.REFRESHALL();
}

V_CAJA2* open_V_CAJA2(const std::string& company) { return masters::open_window<V_CAJA2>(kDialog, company); }

}  // namespace cashboxes
