/*
 * Prints two reports from a company's invoices of a period: a list of invoices with their taxes
 * and payments, and the amounts of one chosen tax per waiter. Each window turns its fields into an
 * InvoiceListRange and hands it to a print function, whose collector reads the tables completely
 * before the document is started. The range's kind steers the work throughout: which index is
 * walked, whether the period can be typed, which invoices and columns count and when the window
 * closes. Period limits are compared as text keys built by period_key, so index order and the
 * start and end tests depend on the same key format.
 */
#include "app/cashboxes/invoice_lists.h"

#include <map>
#include <tuple>
#include <utility>

#include "app/cashboxes/box_state.h"
#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/closing_reports.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

constexpr const char* kInvoiceDocument = "Lista de Facturas";
constexpr const char* kSalesPointDocuments = "1";  // DOCUMENT.TIPO_DOC of the point of sale's invoices

// Columns of the landscape page in the smallest font.
constexpr double kDocumentCol = 0, kDateCol = 16, kTimeCol = 26, kGrossCol = 35, kDiscountCol = 50,
                 kSalesTaxCol = 65, kServiceTaxCol = 80, kOtherTaxCol = 95, kTipCol = 110, kRoomServiceCol = 125,
                 kAmountCol = 140, kPaymentCol = 157, kRoomCol = 173, kPaymentAmountCol = 184, kExecutiveCol = 200,
                 kRuleWidth = 258;


// One payment of an invoice, its amount already signed by payments_of, so totals can simply add
// it.
struct Payment {
  std::string type;
  std::string description;
  std::string room;
  double amount = 0;
};

// One invoice ready to print. The gross, discount and tax figures are rounded to 2 decimals when
// stored; extra_tip and room_service are taken as the account holds them.
struct InvoiceLine {
  std::string document;
  xb::Date date;
  std::string time;
  double gross = 0, discount = 0, sales_tax = 0, service_tax = 0, other_tax = 0, extra_tip = 0, room_service = 0;
  std::string executive;
  std::vector<Payment> payments;
  // The tip and room service are left out, although they have columns of their own. Gross 200,
  // discount 20, sales tax 23.40 and service tax 18 give 221.40.
  double amount() const { return xb::round(gross - discount + sales_tax + service_tax + other_tax, 2); }
};

// The invoices of the range, as the list prints them.
class InvoiceCollector {
 public:
  // Keeps a reference to the range, not a copy, so the range must outlive the collector.
  explicit InvoiceCollector(const InvoiceListRange& range) : r_(range) {}

  // Walks the invoices in index order from the period's start and stops at the first one past its
  // end. The settings are read first because invoice() sorts the taxes by them and the concept
  // filter needs them.
  std::vector<InvoiceLine> collect() {
    read_settings();
    const bool by_box = r_.kind == "1";
    dbf::Table& d = document_->table();
    // The order must match the prefix built next: the box's order has the box between company and
    // period, the other goes straight from company to period.
    d.set_order(by_box ? "DOCUMEN6" : "DOCUMEN4");
    const std::string prefix = key(by_box ? padded(r_.box, 2) : "");
    const std::string end = prefix + period_key(r_.end_date, r_.end_time);
    std::vector<InvoiceLine> list;
    // The result is not tested, since an invoice at exactly the start moment is not required; the
    // loop's own tests end the walk when nothing follows.
    d.seek(xb::Value(prefix + period_key(r_.start_date, r_.start_time)), true);
    for (; !d.eof(); d.skip(1)) {
      // Leaving the company, or the box in a box list, ends the walk: keys with the same prefix
      // lie together.
      if (!data::key_starts_with(d, prefix)) break;
      const std::string at = prefix + period_key(d.get("FECHA").date_or(xb::Date()), data::field_text(d, "HORA"));
      // The end moment itself still belongs to the period, as only a greater key stops the walk.
      if (at > end) break;
      // The document type is tested only when all boxes are read; a box's list takes every type
      // found under its key.
      if (!by_box && data::trimmed_field_text(d, "TIPO_DOC") != kSalesPointDocuments) continue;
      // An empty setting switches this filter off, so invoices with a blank concept are kept.
      if (!left_out_concept_.empty() && data::trimmed_field_text(d, "CONCEPTO") == left_out_concept_) continue;
      InvoiceLine line = invoice(d);
      // Has to come after invoice(), because the discount is a sum over the lines and is not known
      // from the header. A discount that rounds to 0.00 counts as none.
      if (discounts_only() && xb::round(line.discount, 2) == 0) continue;
      list.push_back(std::move(line));
    }
    return list;
  }

  // Both codes are empty until collect() has read the settings, so ask for them afterwards.
  const std::string& sales_tax() const { return sales_tax_; }
  const std::string& service_tax() const { return service_tax_; }
  // The short name of a tax type.
  std::string short_name(const std::string& code) {
    // An unknown code gives an empty name, which leaves the column's heading blank rather than
    // stopping the list.
    return tipo_imp_->table().seek(xb::Value(key(padded(code, 2)))) ? data::trimmed_field_text(tipo_imp_->table(), "ABREVIA")
                                                                   : std::string();
  }

 private:
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }
  bool discounts_only() const { return r_.kind == "2" || r_.kind == "3"; }
  // Whether the payments are listed.
  bool with_payments() const { return r_.kind != "3"; }

  void read_settings() {
    sales_tax_ = xb::rtrim(company_setting("F_VENTAS", "IMP_VENT", r_.company).text_or(""));
    service_tax_ = xb::rtrim(company_setting("F_VENTAS", "IMP_SERV", r_.company).text_or(""));
    // The concept is read only when the marker file exists; without it left_out_concept_ stays
    // empty and no invoice is dropped for its concept.
    if (no_include_marker_present()) left_out_concept_ = xb::alltrim(company_setting("F_VENTAS", "CXC_NO_INC", r_.company).text_or(""));
  }

  // Builds one invoice from its header, its lines with their taxes, and its account. It moves the
  // other tables but not d, so collect() can go on with its walk.
  InvoiceLine invoice(dbf::Table& d) {
    InvoiceLine inv;
    // Kept with its trailing blanks because it is part of the keys searched below; only the
    // printed copy is trimmed.
    const std::string document = data::field_text(d, "DOCUMENTO");
    inv.document = xb::rtrim(document);
    inv.date = d.get("FECHA").date_or(xb::Date());
    inv.time = xb::rtrim(data::field_text(d, "HORA"));
    // Each tax column sums, over the lines that carry its tax, the line's net at the line's rate.
    double sales = 0, service = 0, other = 0;
    dbf::Table& lines = det_doc_->table();
    dbf::Table& taxes = det_doc4_->table();
    std::vector<std::uint32_t> records = data::records_under(lines, key(document));
    for (const std::uint32_t rec : records) {
      lines.go_to(rec);
      const double gross = data::field_number(lines, "PRECIO") * data::field_number(lines, "CANTIDAD");
      // DESCUENTO is a percentage: price 100, quantity 2 and discount 10 give gross 200 and
      // discount 20.
      const double discount = gross * data::field_number(lines, "DESCUENTO") / 100;
      inv.gross += gross;
      inv.discount += discount;
      const int n_index = int(data::field_number(lines, "N_INDEX"));
      // The line's taxes lie under the document followed by the line index in 4 characters, so
      // index 7 is searched with three blanks before it.
      data::walk_key_prefix(taxes, key(document + xb::str(n_index, 4)), [&] {
        const std::string code = data::trimmed_field_text(taxes, "COD_IMP");
        // Each tax is taken on the net, not on top of another tax: net 180 at 13 adds 23.40. A
        // code that is empty or matches neither setting goes to the other taxes, so an unset
        // setting cannot catch blank codes.
        const double tax = (gross - discount) * data::field_number(taxes, "IMPUESTO") / 100;
        (!code.empty() && code == sales_tax_ ? sales : !code.empty() && code == service_tax_ ? service : other) += tax;
        return true;
      });
    }
    // Rounding waits until all lines are summed, so the fractions of single lines do not pile up
    // as rounding differences.
    inv.gross = xb::round(inv.gross, 2);
    inv.discount = xb::round(inv.discount, 2);
    inv.sales_tax = xb::round(sales, 2);
    inv.service_tax = xb::round(service, 2);
    inv.other_tax = xb::round(other, 2);
    dbf::Table& account = enc_cta_->table();
    // An invoice without an account is still listed, with zero tip and room service and no
    // executive.
    if (account.seek(xb::Value(key(document)))) {
      inv.extra_tip = data::field_number(account, "M_EXTRATIP");
      inv.room_service = data::field_number(account, "R_SERVICE");
      const std::string executive = data::field_text(account, "COD_EJECT");
      // The executive is looked up for kinds 0 and 1, for kind 2 when there is a discount, and not
      // for kind 3.
      const bool shown = r_.kind == "0" || r_.kind == "1" || (r_.kind == "2" && inv.discount != 0);
      if (shown && !xb::alltrim(executive).empty() && ejecutiv_->table().seek(xb::Value(key(padded(executive, 15)))))
        inv.executive = data::trimmed_field_text(ejecutiv_->table(), "NOMBRE");
    }
    if (with_payments()) inv.payments = payments_of(document);
    return inv;
  }

  // The document's payments of a known type whose movement was not voided within the period.
  std::vector<Payment> payments_of(const std::string& document) {
    std::vector<Payment> list;
    dbf::Table& rows = det_mov2_->table();
    data::walk_key_prefix(rows, key(document), [&] {
      // Returning true goes on to the next payment, so a skipped one does not end the walk. A
      // payment voided after the period stays in the list, as it still stood when the period
      // ended.
      if (voided_in_period(data::field_text(rows, "MOVIMIENTO"))) return true;
      dbf::Table& types = tipo_mov_->table();
      if (!types.seek(xb::Value(key(padded(data::field_text(rows, "CODIGO"), 2))))) return true;
      Payment p;
      p.type = data::trimmed_field_text(types, "CODIGO");
      p.description = data::trimmed_field_text(types, "DESCRIP");
      p.room = data::trimmed_field_text(rows, "ROOM");
      const double amount = data::field_number(rows, "MONTO");
      // Type 0 adds and any other type subtracts: 50 under a type with TIPO 1 is stored as -50 and
      // lowers the totals.
      p.amount = data::field_number(types, "TIPO") == 0 ? amount : -amount;
      list.push_back(std::move(p));
      return true;
    });
    return list;
  }

  // Tells whether the movement's voiding moment lies in the period, both limits included. A blank
  // or unknown movement, or one without a voiding date, counts as not voided.
  bool voided_in_period(const std::string& movement) {
    if (xb::alltrim(movement).empty()) return false;
    dbf::Table& m = enc_move_->table();
    if (!m.seek(xb::Value(key(padded(movement, 15))))) return false;
    const xb::Date voided = m.get("F_ANULADO").date_or(xb::Date());
    if (voided.empty()) return false;
    const std::string at = period_key(voided, data::field_text(m, "H_ANULADO"));
    return at >= period_key(r_.start_date, r_.start_time) && at <= period_key(r_.end_date, r_.end_time);
  }

  const InvoiceListRange& r_;
  std::string sales_tax_, service_tax_, left_out_concept_;
  // These tables are opened with the collector. The order named here for DOCUMENT is just the
  // starting one, since collect() sets its own.
  data::ScopedTable document_{USE(nullptr, "DOCUMENT", "DOCUMEN4")};
  data::ScopedTable det_doc_{USE(nullptr, "DET_DOC", "DET_DOC")};
  data::ScopedTable det_doc4_{USE(nullptr, "DET_DOC4", "DET_DOC4")};
  data::ScopedTable det_mov2_{USE(nullptr, "DET_MOV2", "DET_MOV4")};
  data::ScopedTable enc_move_{USE(nullptr, "ENC_MOVE", "ENC_MOVE")};
  data::ScopedTable enc_cta_{USE(nullptr, "ENC_CTA", "ENC_CTA3")};
  data::ScopedTable ejecutiv_{USE(nullptr, "EJECUTIV", "EJECUTIV")};
  data::ScopedTable tipo_mov_{USE(nullptr, "TIPO_MOV", "TIPO_MOV")};
  data::ScopedTable tipo_imp_{USE(nullptr, "TIPO_IMP", "TIPO_IMP")};
};

xb::Value v(const std::string& s) { return xb::Value(s); }

// Kinds 2 and 3 share a title, the box is named only for kind 1, and any other kind gets the plain
// title.
std::string list_title(const InvoiceListRange& r) {
  if (r.kind == "1") return "CONSECUTIVO DE FACTURAS CAJA:" + xb::rtrim(r.box);
  if (r.kind == "2" || r.kind == "3") return "FACTURAS CON DESCUENTOS ";
  return "CONSECUTIVO DE FACTURAS ";
}

// Adds up figures that are already rounded per invoice, so the printed totals agree with the
// printed lines.
struct Totals {
  double gross = 0, discount = 0, sales_tax = 0, service_tax = 0, other_tax = 0, extra_tip = 0, room_service = 0,
         amount = 0, payments = 0;
  void add(const InvoiceLine& l) {
    gross += l.gross;
    discount += l.discount;
    sales_tax += l.sales_tax;
    service_tax += l.service_tax;
    other_tax += l.other_tax;
    extra_tip += l.extra_tip;
    room_service += l.room_service;
    amount += l.amount();
    for (const Payment& p : l.payments) payments += p.amount;
  }
};

// The period fields of both windows: a session's values, kept; a free period from today.
constexpr int kStartDateId = 501, kEndDateId = 502, kStartTimeId = 503, kEndTimeId = 504;

// These kinds come with a fixed period, which the windows show but do not let the user change.
bool session_kind(const std::string& kind) { return kind == "1" || kind == "3"; }

// For a free period it also writes today's limits into r, so the window's own range changes along
// with the fields. A session's range is left as it came.
void show_period(HWND dialog, InvoiceListRange& r) {
  const bool session = session_kind(r.kind);
  if (!session) {
    r.start_date = r.end_date = xb::today();
    r.start_time = "00:00:01";
    r.end_time = "23:59:59";
  }
  SetDlgItemTextA(dialog, kStartDateId, xb::dtoc(r.start_date).c_str());
  SetDlgItemTextA(dialog, kEndDateId, xb::dtoc(r.end_date).c_str());
  SetDlgItemTextA(dialog, kStartTimeId, r.start_time.c_str());
  SetDlgItemTextA(dialog, kEndTimeId, r.end_time.c_str());
  for (int id : {kStartDateId, kEndDateId, kStartTimeId, kEndTimeId}) EnableWindow(GetDlgItem(dialog, id), !session);
}

// Takes the range by value and replaces only the period, so company, box and kind come through
// unchanged. Disabled fields are read back as well, which returns a session's own period.
InvoiceListRange read_period(HWND dialog, InvoiceListRange r) {
  // Text that is no date becomes an empty date, which dates_given then refuses. The times are
  // taken as typed.
  r.start_date = xb::ctod(xb::alltrim(masters::item_text(dialog, kStartDateId)));
  r.end_date = xb::ctod(xb::alltrim(masters::item_text(dialog, kEndDateId)));
  r.start_time = xb::alltrim(masters::item_text(dialog, kStartTimeId));
  r.end_time = xb::alltrim(masters::item_text(dialog, kEndTimeId));
  return r;
}

// The refusal of an empty date (with what was typed); whether the dates were both there.
bool dates_given(HWND dialog, const InvoiceListRange& r, const char* start_text, const char* end_text) {
  if (!r.start_date.empty() && !r.end_date.empty()) return true;
  // When both dates are missing the start date is the one reported, so the user gets one message
  // at a time.
  const bool start = r.start_date.empty();
  const std::string typed = xb::alltrim(masters::item_text(dialog, start ? kStartDateId : kEndDateId));
  data::show_message({std::string(start ? start_text : end_text) + typed, " Error", data::MessageIcon::Stop});
  return false;
}

}  // namespace

bool no_include_marker_present() {
  // PATH is joined to the name directly, with no separator added between them.
  const std::string file = PATH + kNoIncludeMarker;
  return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Collects first, then sets orientation and titles, then starts the document, because the titles
// belong to the pages the start opens. Returns false when the document does not start and true
// after the last line.
bool print_invoice_list(prn::PrinterFunction& p, const InvoiceListRange& r) {
  InvoiceCollector collector(r);
  const std::vector<InvoiceLine> invoices = collector.collect();
  // The names can be looked up only now, as collect() has set the two tax codes.
  const std::string sales_name = collector.short_name(collector.sales_tax());
  const std::string service_name = collector.short_name(collector.service_tax());

  p.ORIENTACION(2);
  p._TITLE1(list_title(r));
  p._TITLE2("Del día inicial: " + xb::dtoc(r.start_date) + " hora inicial: " + r.start_time);
  p._TITLE3("Al  día   final: " + xb::dtoc(r.end_date) + "  hora  final: " + r.end_time);
  if (!p.START_DOC(kInvoiceDocument)) return false;
  // Takes the printer as an argument because it is also passed to NEXT_PAGE, which needs it to
  // repeat the heading on a new page.
  const auto heading = [&](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAXPB();
    pr.BEGIN_HEADER();
    const double row = pr.PRow + 2;
    const std::pair<double, std::string> left[] = {
        {kDocumentCol, "Documento"}, {kDateCol, "Fecha"}, {kTimeCol, "Hora"}, {kPaymentCol, "Forma Pago"},
        {kRoomCol, "Room"},          {kExecutiveCol, "Ejecutivo"}};
    for (const auto& [col, text] : left) pr.PRINTOUT(row, col, v(text));
    const std::pair<double, std::string> right[] = {
        {kGrossCol, "        Bruto"},        {kDiscountCol, "   Descuento"},
        {kSalesTaxCol, xb::padl(sales_name, 12)}, {kServiceTaxCol, xb::padl(service_name, 12)},
        {kOtherTaxCol, "  Imp. Otros"},      {kTipCol, "   Extra Tip"},
        {kRoomServiceCol, "Room Service"},   {kAmountCol, "        Monto"},
        {kPaymentAmountCol, "  Monto F. P."}};
    for (const auto& [col, text] : right) pr.PRINTOUT(row, col, v(text), "", prn::Align::Right);
    pr.END_HEADER();
    pr.SUBRAYA(row, 0, kRuleWidth);
    pr.LETRAXP();
  };
  heading(p);
  Totals totals;
  // Keyed by type code, so the summary at the end comes out in code order whatever order the
  // payments were met in.
  std::map<std::string, std::pair<std::string, double>> by_type;  // code: description, total
  for (const InvoiceLine& l : invoices) {
    // Fixed for the whole invoice: PRow moves on while the payments print, but the first payment
    // must share the invoice's row.
    const double row = p.PRow + 1;
    p.PRINTOUT(row, kDocumentCol, v(l.document));
    p.PRINTOUT(row, kDateCol, v(xb::dtoc(l.date)));
    p.PRINTOUT(row, kTimeCol, v(l.time));
    const std::pair<double, double> amounts[] = {
        {kGrossCol, l.gross},         {kDiscountCol, l.discount},        {kSalesTaxCol, l.sales_tax},
        {kServiceTaxCol, l.service_tax}, {kOtherTaxCol, l.other_tax},    {kTipCol, l.extra_tip},
        {kRoomServiceCol, l.room_service}, {kAmountCol, l.amount()}};
    for (const auto& [col, amount] : amounts) p.PRINTOUT(row, col, xb::Value(amount), kLinePicture);
    // The executive is the last column and is cut to the space left before the rule's end, 258 -
    // 200 = 58.
    if (!l.executive.empty()) p.PRINTOUT(row, kExecutiveCol, v(p.CUT(l.executive, kRuleWidth - kExecutiveCol)));
    for (std::size_t i = 0; i < l.payments.size(); ++i) {
      const Payment& pay = l.payments[i];
      // The first payment goes beside the invoice and each further one on a row below, so three
      // payments take three rows in all.
      const double at = i == 0 ? row : p.PRow + 1;
      p.PRINTOUT(at, kPaymentCol, v(xb::left(pay.description, 15)));
      p.PRINTOUT(at, kRoomCol, v(xb::left(pay.room, 10)));
      p.PRINTOUT(at, kPaymentAmountCol, xb::Value(pay.amount), kLinePicture);
      auto& [description, total] = by_type[pay.type];
      description = pay.description;
      total += pay.amount;
    }
    totals.add(l);
    // Asked for only after the last payment, so a page change does not separate an invoice from
    // its payments.
    p.NEXT_PAGE(heading);
  }
  p.SUBRAYA(p.PRow + 1, 0, kRuleWidth);
  p.LETRAXPB();
  const double row = p.PRow + 1;
  const std::pair<double, double> sums[] = {
      {kGrossCol, totals.gross},           {kDiscountCol, totals.discount},  {kSalesTaxCol, totals.sales_tax},
      {kServiceTaxCol, totals.service_tax}, {kOtherTaxCol, totals.other_tax}, {kTipCol, totals.extra_tip},
      {kRoomServiceCol, totals.room_service}, {kAmountCol, totals.amount},   {kPaymentAmountCol, totals.payments}};
  // The totals use another picture than the lines and start 3 columns further left. Rounding here
  // removes the tiny remainders that adding doubles leaves.
  for (const auto& [col, amount] : sums) p.PRINTOUT(row, col - 3, xb::Value(xb::round(amount, 2)), kTotalPicture);
  p.NEXT_PAGE(heading);
  p.PRINTOUT(p.PRow + 3, kDocumentCol, v("Resumen por Forma de Pago"));
  p.LETRAXP();
  // Summed again from the types instead of taken from totals.payments; both add the same payments,
  // so they should agree.
  double all = 0;
  for (const auto& [code, entry] : by_type) {
    p.PRINTOUT(p.PRow + 1, kDocumentCol, v(entry.first));
    // PRow is now the row the description was just printed on, so the amount lands beside it.
    p.PRINTOUT(p.PRow, kGrossCol, xb::Value(xb::round(entry.second, 2)), kLinePicture);
    all += entry.second;
    p.NEXT_PAGE(heading);
  }
  p.LETRAXPB();
  p.PRINTOUT(p.PRow + 1, kDocumentCol, v("TOTAL: "));
  p.PRINTOUT(p.PRow, kGrossCol - 3, xb::Value(xb::round(all, 2)), kTotalPicture);
  p.RESETPRINT();
  return true;
}

CON_FAC::CON_FAC(InvoiceListRange range) : range_(std::move(range)) {}
CON_FAC::~CON_FAC() = default;

void CON_FAC::BindControls() {
  ui::bind_button(*this, print_, kPrint, &CON_FAC::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

// Only the discount kinds change the window's caption. show_period must run before range() is
// used, since range() reads what it puts in the fields.
void CON_FAC::CONFIGBROW() {
  if (range_.kind == "2" || range_.kind == "3") SetWindowTextA(hwnd, "Facturas con Descuentos");
  show_period(hwnd, range_);
}

// Built anew from the fields at each call, so it reflects what is typed now and not what range_
// holds.
InvoiceListRange CON_FAC::range() const { return read_period(hwnd, range_); }

// A refused date leaves the window open for correction. Past that point it closes, even when
// SETUPPRINTER returns false and nothing is printed.
void CON_FAC::IMPRIMIR() {
  const InvoiceListRange r = range();
  if (!dates_given(hwnd, r, "Fecha inicial...  No es valida..", "Fecha final...  No es valida..")) return;
  {
    // The inner block ends the printer's life before TERMINAR closes the window whose handle it
    // was given.
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1)) print_invoice_list(printer, r);
  }
  TERMINAR();
}

CON_FAC* open_CON_FAC(HWND, const InvoiceListRange& range) {
  return ui::open_kept_window<CON_FAC>("CON_FAC", {}, range);
}

namespace {

// One row of the tax report: a waiter's invoice, a waiter's day, or a waiter.
struct TaxRow {
  std::string waiter;  // code
  std::string invoice;
  xb::Date date;
  std::string time, table, area;
  double gross = 0, discount = 0, tax = 0;
  int persons = 0;
  // The tax is not included, so averages and amounts are before tax.
  double net() const { return gross - discount; }
};
// The rows in the working table's order: day (grouped by day), waiter, invoice (detail).
using TaxKey = std::tuple<std::string, std::string, std::string>;

// Reads the invoices that carry the chosen tax and spreads their lines over waiters. Both the
// range and the options are held by reference and must outlive it.
class TaxCollector {
 public:
  TaxCollector(const InvoiceListRange& r, const TaxReportOptions& o) : r_(r), o_(o) {}

  // The map does both grouping and sorting: lines with the same key add to one row, and the report
  // can rely on days, waiters and invoices coming in key order.
  std::map<TaxKey, TaxRow> collect() {
    std::map<TaxKey, TaxRow> rows;
    const bool all_boxes = r_.kind == "0";
    dbf::Table& d = document_->table();
    // Kind 0 reads every box; for any other kind the box becomes part of the key, so the order has
    // to change with it.
    d.set_order(all_boxes ? "DOCUMEN4" : "DOCUMEN6");
    const std::string prefix = key(all_boxes ? "" : padded(r_.box, 2));
    const std::string end = prefix + period_key(r_.end_date, r_.end_time);
    d.seek(xb::Value(prefix + period_key(r_.start_date, r_.start_time)), true);
    for (; !d.eof() && data::key_starts_with(d, prefix); d.skip(1)) {
      const xb::Date date = d.get("FECHA").date_or(xb::Date());
      const std::string time = data::field_text(d, "HORA");
      // Tested before the filters below, so a skipped invoice past the end also stops the walk.
      if (prefix + period_key(date, time) > end) break;
      // Anything but blanks in ANULADO leaves the invoice out.
      if (!xb::alltrim(data::field_text(d, "ANULADO")).empty()) continue;
      const std::string document = data::field_text(d, "DOCUMENTO");
      const std::optional<double> rate = rate_of(document);
      // Only a missing tax row drops the invoice. A row with rate 0 still counts, with its amount
      // and a tax of 0.
      if (!rate) continue;
      dbf::Table& account = enc_cta_->table();
      // Area, table and persons come from the account, so an invoice without one cannot be placed
      // and is left out.
      if (!account.seek(xb::Value(key(document)))) continue;
      const std::string area = data::trimmed_field_text(account, "COD_AREA");
      if (o_.area_only && area != xb::rtrim(o_.area)) continue;
      const std::string table = data::trimmed_field_text(account, "MESA");
      const int persons = int(data::field_number(account, "PERSONAS"));
      // Belongs to the invoice, not the row: with 4 persons and lines of two waiters, the waiter
      // of the first counted line gets 4 and the other 0, so the grand total stays 4.
      bool persons_counted = false;
      dbf::Table& lines = det_cta_->table();
      for (const std::uint32_t rec : data::records_under(lines, key(document))) {
        lines.go_to(rec);
        const std::string waiter = data::field_text(lines, "MESERO");
        // Lines of a waiter who is not defined are left out of all figures. They are skipped
        // before the persons are counted, so these wait for the first line that does count.
        if (!waiters_->table().seek(xb::Value(key(padded(waiter, 15))))) continue;
        // A part that is not wanted stays empty and so groups nothing. By day in summary, the key
        // is day and waiter and all the waiter's invoices of that day fall into one row; dtos
        // gives a date text that sorts by time.
        const TaxKey k{o_.by_day ? xb::dtos(date) : "", xb::rtrim(waiter), o_.summary ? "" : xb::rtrim(document)};
        TaxRow& row = rows[k];
        row.waiter = xb::rtrim(waiter);
        // Overwritten with each line. In a summary the row keeps the last invoice's number, time,
        // table and area, which are printed only in detail; by day the date is the same for the
        // whole row.
        row.invoice = xb::rtrim(document);
        row.date = date;
        row.time = xb::rtrim(time);
        row.table = table;
        row.area = area;
        const double gross = data::field_number(lines, "MONTO") * data::field_number(lines, "CANTIDAD");
        const double discount = gross * data::field_number(lines, "DESCUENTO") / 100;
        row.gross += gross;
        row.discount += discount;
        // The invoice's one rate is applied to every line's net: amount 50, quantity 2, discount
        // 10 and rate 10 give net 90 and tax 9. Rounding is left to the printing.
        row.tax += (gross - discount) * *rate / 100;
        // The check's persons once, on the row of its first counted line.
        if (!persons_counted) row.persons += persons;
        persons_counted = true;
      }
    }
    return rows;
  }

  std::string waiter_name(const std::string& code) {
    return waiters_->table().seek(xb::Value(key(padded(code, 15)))) ? data::trimmed_field_text(waiters_->table(), "NOMBRE")
                                                                  : std::string();
  }
  std::string table_name(const std::string& area, const std::string& table) {
    dbf::Table& t = tables_->table();
    // A table is known by area and number together, each filled to its width in the key, so the
    // same number may exist in several areas.
    return t.seek(xb::Value(key(padded(area, 4) + padded(table, 10)))) ? data::trimmed_field_text(t, "DESCRIP")
                                                                      : std::string();
  }
  std::string tax_name() {
    return tipo_imp_->table().seek(xb::Value(key(padded(o_.tax, 2)))) ? data::trimmed_field_text(tipo_imp_->table(), "DESCRIP")
                                                                     : std::string();
  }
  std::string area_name() {
    return areas_->table().seek(xb::Value(key(padded(o_.area, 4)))) ? data::trimmed_field_text(areas_->table(), "DESCRIP")
                                                                   : std::string();
  }

 private:
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }
  // The rate of the document's first tax row of the chosen type; none when it carries none.
  std::optional<double> rate_of(const std::string& document) {
    std::optional<double> rate;
    dbf::Table& taxes = det_doc4_->table();
    data::walk_key_prefix(taxes, key(document), [&] {
      // Returning true looks further and returning false stops, so the first matching row decides
      // and later ones of the same type are not seen.
      if (data::trimmed_field_text(taxes, "COD_IMP") != xb::rtrim(o_.tax)) return true;
      rate = data::field_number(taxes, "IMPUESTO");
      return false;
    });
    return rate;
  }

  const InvoiceListRange& r_;
  const TaxReportOptions& o_;
  data::ScopedTable document_{USE(nullptr, "DOCUMENT", "DOCUMEN4")};
  data::ScopedTable det_doc4_{USE(nullptr, "DET_DOC4", "DET_DOC4")};
  data::ScopedTable enc_cta_{USE(nullptr, "ENC_CTA", "ENC_CTA3")};
  data::ScopedTable det_cta_{USE(nullptr, "DET_CTA", "DET_CTA")};
  data::ScopedTable waiters_{USE(nullptr, "DEF_MESE", "DEF_MESE")};
  data::ScopedTable tables_{USE(nullptr, "DEF_MESA", "DEF_MESA")};
  data::ScopedTable tipo_imp_{USE(nullptr, "TIPO_IMP", "TIPO_IMP")};
  data::ScopedTable areas_{USE(nullptr, "DEF_AREA", "DEF_AREA")};
};

// Figures a report line adds up.
struct TaxSums {
  double net = 0, tax = 0;
  int persons = 0;
  void add(const TaxRow& r) {
    net += r.net();
    tax += r.tax;
    persons += r.persons;
  }
  // Computed from the sums, not from the rows' averages: net 90 for 4 persons gives 22.50. With no
  // persons it is 0, which avoids the division.
  double average() const { return persons == 0 ? 0 : net / persons; }
};

constexpr double kNameCol = 0, kInvoiceCol = 4, kNetCol = 22, kTaxCol = 38, kPersonsCol = 54, kAverageCol = 62,
                 kTableCol = 78, kRowDateCol = 100, kRowTimeCol = 110, kTaxRuleWidth = 120;

}  // namespace

// Prints the collected rows in one pass with control breaks: headings when the day or waiter
// changes, totals when the next row shows that a group ends. Returns false when the document does
// not start.
bool print_tax_report(prn::PrinterFunction& p, const InvoiceListRange& r, const TaxReportOptions& o) {
  TaxCollector collector(r, o);
  const std::map<TaxKey, TaxRow> rows = collector.collect();
  p.ORIENTACION(1);
  p._TITLE1("Reporte de Impuestos");
  p._TITLE2("Del día inicial: " + xb::dtoc(r.start_date) + " Hora Inicial:" + r.start_time);
  p._TITLE3("Al  día  final:  " + xb::dtoc(r.end_date) + " Hora Final:   " + r.end_time);
  p._TITLE4("Tipo de Impuesto: " + xb::rtrim(o.tax) + " " + collector.tax_name());
  if (!p.START_DOC("Reporte Impuestos Restaurante")) return false;
  const bool detail = !o.summary;
  const auto heading = [&](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAPPB();
    double row = pr.PRow + 1;
    // The area line moves the column titles one row down; without the area filter they take its
    // place.
    if (o.area_only) pr.PRINTOUT(row++, kNameCol, v("Area: " + xb::rtrim(o.area) + " " + collector.area_name()));
    row += 1;
    pr.PRINTOUT(row, kNameCol, v(detail ? "Documento" : "Salonero"));
    pr.PRINTOUT(row, kNetCol, v("        Monto"), "", prn::Align::Right);
    pr.PRINTOUT(row, kTaxCol, v("     Impuesto"), "", prn::Align::Right);
    // By day, the persons, their average and the row's date are left out; figures and the detail
    // line make the same choice, so titles and columns stay matched.
    if (!o.by_day) {
      pr.PRINTOUT(row, kPersonsCol, v("#Pers."));
      pr.PRINTOUT(row, kAverageCol, v("         Prom"), "", prn::Align::Right);
    }
    if (detail) {
      pr.PRINTOUT(row, kTableCol, v("Mesa"));
      if (!o.by_day) pr.PRINTOUT(row, kRowDateCol, v("Fecha"));
      pr.PRINTOUT(row, kRowTimeCol, v("Hora"));
    }
    pr.SUBRAYA(row, 0, kTaxRuleWidth);
    pr.LETRAPP();
  };
  // Prints the figures of a line or a total in the same columns; a total only changes the picture
  // and starts 3 columns further left.
  const auto figures = [&](double row, const TaxSums& s, bool bold_total) {
    const char* picture = bold_total ? kTotalPicture : kLinePicture;
    const double shift = bold_total ? 3 : 0;
    p.PRINTOUT(row, kNetCol - shift, xb::Value(xb::round(s.net, 2)), picture);
    p.PRINTOUT(row, kTaxCol - shift, xb::Value(xb::round(s.tax, 2)), picture);
    if (!o.by_day) {
      p.PRINTOUT(row, kPersonsCol, xb::Value(double(s.persons)), "9999");
      p.PRINTOUT(row, kAverageCol - shift, xb::Value(xb::round(s.average(), 2)), picture);
    }
  };
  // Switches to bold and back itself, so callers go on in the normal letter. The page is checked
  // after the total, which keeps it on the page of its last line.
  const auto totals_line = [&](const char* label, const TaxSums& s) {
    p.LETRAPPB();
    const double row = p.PRow + 1;
    p.PRINTOUT(row, kNameCol, v(label));
    figures(row, s, true);
    p.LETRAPP();
    p.NEXT_PAGE(heading);
  };
  heading(p);
  // Three levels add up side by side; day and waiter are cleared after their totals print, while
  // all runs to the end.
  TaxSums all, day, waiter;
  std::string day_at, waiter_at;
  bool first = true;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    const auto& [k, row] = *it;
    const std::string& row_day = std::get<0>(k);
    if (o.by_day && (first || row_day != day_at)) {
      p.LETRAPPB();
      p.PRINTOUT(p.PRow + 2, kNameCol, v(xb::dtoc(row.date)));
      p.LETRAPP();
      day_at = row_day;
      // Forgets the waiter so that a waiter working on two days in a row gets the name printed
      // again under the new day.
      waiter_at.clear();
    }
    // In detail the waiter's name is a heading over the invoices; in a summary it is printed on
    // the row itself.
    if (detail && (first || row.waiter != waiter_at || std::get<0>(k) != day_at)) {
      p.LETRAPPB();
      p.PRINTOUT(p.PRow + 1, kNameCol, v(collector.waiter_name(row.waiter)));
      p.LETRAPP();
    }
    waiter_at = row.waiter;
    first = false;
    const double at = p.PRow + 1;
    // Putting the row into sums of its own gives the line its net and average by the same rules as
    // the totals.
    TaxSums line;
    line.add(row);
    if (detail) {
      p.PRINTOUT(at, kInvoiceCol, v(row.invoice));
      figures(at, line, false);
      // By day there is no date column, so the table's name may take 20 characters instead of 10.
      p.PRINTOUT(at, kTableCol, v(xb::left(collector.table_name(row.area, row.table), o.by_day ? 20 : 10)));
      if (!o.by_day) p.PRINTOUT(at, kRowDateCol, v(xb::dtoc(row.date)));
      p.PRINTOUT(at, kRowTimeCol, v(row.time));
    } else {
      p.PRINTOUT(at, kNameCol, v(collector.waiter_name(row.waiter)));
      figures(at, line, false);
    }
    p.NEXT_PAGE(heading);
    all.add(row);
    day.add(row);
    waiter.add(row);
    const auto next = std::next(it);
    // Looks ahead at the next row, since the end of a group shows only there; the last row ends
    // every group.
    const bool day_ends = next == rows.end() || std::get<0>(next->first) != row_day;
    // The end of a day also ends the waiter, even when the next day begins with the same one.
    const bool waiter_ends = day_ends || next->second.waiter != row.waiter;
    // Must come before the day's total, so that the inner group closes first. A summary needs no
    // waiter total, its row already being one.
    if (detail && waiter_ends) {
      totals_line("Totales:", waiter);
      waiter = {};
    }
    if (o.by_day && day_ends) {
      totals_line("Totales por día:", day);
      day = {};
    }
  }
  // Printed even without rows, so an empty period gives a page with zero totals.
  totals_line("Totales:", all);
  p.RESETPRINT();
  return true;
}

REP_IMPS::REP_IMPS(InvoiceListRange range) : range_(std::move(range)) {}
REP_IMPS::~REP_IMPS() = default;

void REP_IMPS::BindControls() {
  ui::bind_button(*this, print_, kPrint, &REP_IMPS::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

// The two lists are kept as members because chosen_code needs the same entries later to turn a
// selection back into its code.
void REP_IMPS::CONFIGBROW() {
  show_period(hwnd, range_);
  const std::string company = data::company_key(range_.company);
  taxes_ = masters::combo_entries("TIPO_IMP", "TIPO_IMP", company, "DESCRIP", "CODIGO");
  areas_ = masters::combo_entries("DEF_AREA", "DEF_AREA", company, "DESCRIP", "CODIGO");
  masters::fill_combo(GetDlgItem(hwnd, kTax), taxes_);
  masters::fill_combo(GetDlgItem(hwnd, kArea), areas_);
  // For this kind the company's service tax is chosen beforehand; with other kinds the user has to
  // choose a tax.
  if (range_.kind == "1")
    masters::select_combo_code(GetDlgItem(hwnd, kTax), taxes_,
                               company_setting("F_VENTAS", "IMP_SERV", range_.company).text_or(""));
  CheckDlgButton(hwnd, kKept, BST_CHECKED);
}

InvoiceListRange REP_IMPS::range() const { return read_period(hwnd, range_); }

// A list without a selection gives an empty code, which looks the same as no value at all; the
// caller has to test the selection itself where one is required.
TaxReportOptions REP_IMPS::options() const {
  TaxReportOptions o;
  o.tax = masters::chosen_code(GetDlgItem(hwnd, kTax), taxes_).value_or("");
  o.area = masters::chosen_code(GetDlgItem(hwnd, kArea), areas_).value_or("");
  o.area_only = masters::item_checked(hwnd, kAreaOnly);
  o.by_day = masters::item_checked(hwnd, kByDay);
  o.summary = masters::item_checked(hwnd, kSummary);
  return o;
}

// Checks the choices in turn and shows only the first refusal, leaving the window open. The
// options and range are locals that live until the print is over, as the collector holds
// references to them.
void REP_IMPS::IMPRIMIR() {
  const TaxReportOptions o = options();
  const auto refuse = [](const char* text) { data::show_message({text, " Error", data::MessageIcon::Stop}); };
  // Asked again here because options() has already turned a missing selection into an empty code.
  if (!masters::chosen_code(GetDlgItem(hwnd, kTax), taxes_)) return refuse(kNoTaxChosen);
  // The area is required only when the report is limited to one.
  if (o.area_only && !masters::chosen_code(GetDlgItem(hwnd, kArea), areas_)) return refuse(kNoAreaChosen);
  const InvoiceListRange r = range();
  // Only the free period can be typed, so only there can a date be missing through the user's
  // input.
  if (r.kind == "0" && !dates_given(hwnd, r, "Fecha inicial no es válida...", "Fecha final no es válida...")) return;
  {
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1)) print_tax_report(printer, r, o);
  }
  // A session's report closes after its print; a free period's stays for another.
  if (r.kind != "0") TERMINAR();
}

REP_IMPS* open_REP_IMPS(HWND, const InvoiceListRange& range) {
  return ui::open_kept_window<REP_IMPS>("REP_IMPS", {}, range);
}

}  // namespace cashboxes
