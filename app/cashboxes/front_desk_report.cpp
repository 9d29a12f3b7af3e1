#include "app/cashboxes/front_desk_report.h"

#include <functional>
#include <map>
#include <utility>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/prepayment_report.h"
#include "app/hotel/folio_library.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

constexpr double kDateCol = 0, kTimeCol = 12, kFolioCol = 22, kRoomCol = 38, kReferenceCol = 50, kInvoiceCol = 72,
                 kCurrencyCol = 88, kAmountCol = 94, kTotalCol = 91, kRuleWidth = 110;

xb::Value v(const std::string& s) { return xb::Value(s); }
std::string padded(const std::string& code, int width) { return xb::padr(xb::rtrim(code), width); }

// One printed line: a folio line of a cash transaction, its amount in the report's currency.
struct CashLine {
  std::string transaction;
  xb::Date date;
  std::string time, folio, room, reference, currency;
  double amount = 0;  // credit - debit
};

class FrontDeskClosing {
 public:
  FrontDeskClosing(const FrontDeskReport& r, const ClosingHeading& heading) : r_(r), heading_(heading) {}

  void print(prn::PrinterFunction& p) {
    const std::vector<CashLine> lines = collect();
    const auto heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      print_box_band(pr, heading_);
      if (r_.detail) {
        pr.LETRAPPB();
        const double at = pr.PRow + 2;
        const std::pair<double, const char*> titles[] = {{kDateCol, "Fecha"},        {kTimeCol, "Hora"},
                                                         {kFolioCol, "Folio"},       {kRoomCol, "Room"},
                                                         {kReferenceCol, "Referencia"}, {kInvoiceCol, "Factura"}};
        for (const auto& [col, text] : titles) pr.PRINTOUT(at, col, v(text));
        if (r_.currency.empty()) pr.PRINTOUT(at, kCurrencyCol, v("M"));
        pr.PRINTOUT(at, kAmountCol, v("         Monto"), "", prn::Align::Right);
        pr.SUBRAYA(at, 0, kRuleWidth);
      }
      pr.LETRAPP();
    };
    heading(p);
    CurrencyTotals all, collected;
    dbf::Table& t = transactions_->table();
    data::walk_key_prefix(t, key(""), [&] {
      const std::string code = xb::rtrim(data::field_text(t, "CODIGO"));
      const std::string description = data::trimmed_field_text(t, "DESCRIP");
      const bool counts = data::field_number(t, "NO_CIERRE") == 0;
      CurrencyTotals own;
      bool any = false;
      for (const CashLine& l : lines) {
        if (l.transaction != code) continue;
        if (!any && r_.detail) {
          p.LETRAPPB();
          p.PRINTOUT(p.PRow + 2, kDateCol, v(code + ": " + description));
          p.LETRAPP();
        }
        any = true;
        if (r_.detail) {
          const double row = p.PRow + 1;
          p.PRINTOUT(row, kDateCol, v(xb::dtoc(l.date)));
          p.PRINTOUT(row, kTimeCol, v(l.time));
          p.PRINTOUT(row, kFolioCol, v(l.folio));
          p.PRINTOUT(row, kRoomCol, v(l.room));
          p.PRINTOUT(row, kReferenceCol, v(xb::left(l.reference, 19)));
          if (r_.currency.empty()) p.PRINTOUT(row, kCurrencyCol, v(symbol(l.currency)));
          p.PRINTOUT(row, kAmountCol, xb::Value(xb::round(l.amount, 2)), kLinePicture);
          p.NEXT_PAGE(heading);
        }
        add_to(own, l.currency, l.amount);
        add_to(all, l.currency, l.amount);
        if (counts) add_to(collected, l.currency, l.amount);
      }
      if (!any) return true;
      p.LETRAPPB();
      totals_lines(p, r_.detail ? "***Total " + description : code + ": " + description, own);
      p.LETRAPP();
      p.NEXT_PAGE(heading);
      return true;
    });
    p.LETRAPPB();
    p.PRow += 1;
    totals_lines(p, "***Gran Total: ", all);
    totals_lines(p, "***Gran Total Recaudado:", collected);
    print_reviewed_by(p);
  }

 private:
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  // The label with the first total, one line per further currency.
  void totals_lines(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& totals) {
    std::function<std::string(const std::string&)> symbols;
    if (r_.currency.empty()) symbols = [this](const std::string& c) { return symbol(c); };
    print_currency_totals(p, label, totals, {kDateCol, kCurrencyCol, kTotalCol}, symbols);
  }

  std::vector<CashLine> collect() {
    std::vector<CashLine> list;
    dbf::Table& d = lines_->table();
    const std::string prefix = key(padded(r_.box, 2));
    d.seek(xb::Value(prefix + r_.period.start_key()), true);
    for (; !d.eof() && data::key_starts_with(d, prefix); d.skip(1)) {
      const xb::Date date = d.get("FECHA").date_or(xb::Date());
      if (period_key(date, data::field_text(d, "HORA")) > r_.period.end_key()) break;
      const std::string transaction = xb::rtrim(data::field_text(d, "COD_TRANS"));
      dbf::Table& t = transactions_->table();
      if (!t.seek(xb::Value(key(padded(transaction, 4)))) || data::field_number(t, "DEPOSITA") != 1) continue;
      CashLine l;
      l.transaction = transaction;
      l.date = date;
      l.time = data::trimmed_field_text(d, "HORA");
      l.folio = data::trimmed_field_text(d, "NUMERO");
      l.room = data::trimmed_field_text(d, "ROOM");
      l.reference = data::trimmed_field_text(d, "DOCUMEN");
      const std::string folio_currency = folio_currency_of(data::field_text(d, "NUMERO"));
      double amount = data::field_number(d, "CREDITO") - data::field_number(d, "DEBITO");
      if (r_.currency.empty()) {
        l.currency = folio_currency;
      } else {
        const double rate = CAMBIO_SPEC(r_.company, rates_, r_.currency, folio_currency, date);
        amount *= rate == 0 ? 1 : rate;
        l.currency = r_.currency;
      }
      l.amount = amount;
      list.push_back(std::move(l));
    }
    return list;
  }

  std::string folio_currency_of(const std::string& folio) {
    dbf::Table& f = folios_->table();
    if (!company_->table().seek(xb::Value(data::company_key(r_.company)))) return {};
    if (!f.seek(xb::Value(key(padded(folio, 15))))) return xb::rtrim(data::field_text(company_->table(), "MONEDA_CON"));
    return xb::rtrim(GET_MON_FOLIO(nullptr, folios_, company_));
  }
  std::string symbol(const std::string& currency) {
    dbf::Table& m = currencies_->table();
    return m.seek(xb::Value(key(padded(currency, 2)))) ? data::trimmed_field_text(m, "SIMBOLO") : std::string();
  }

  const FrontDeskReport& r_;
  const ClosingHeading& heading_;
  data::ScopedTable lines_{USE(nullptr, "DET_FOL", "DET_FOL11")};
  data::ScopedTable transactions_{USE(nullptr, "TRANSACS", "TRANSACS1")};
  data::ScopedTable folios_{USE(nullptr, "ENC_FOL", "ENC_FOL")};
  data::ScopedTable company_{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable currencies_{USE(nullptr, "MONEDAS", "MONEDAS")};
  data::ScopedTable rates_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
};

}  // namespace

bool print_front_desk_closing(prn::PrinterFunction& p, const FrontDeskReport& r) {
  const ClosingHeading heading = closing_heading(BoxKind::FrontDesk, r.company, r.box, r.cashier, r.period);
  p.ORIENTACION(1);
  set_closing_titles(p, kClosingTitle, heading);
  if (!p.START_DOC(kClosingTitle)) return false;
  {
    FrontDeskClosing report(r, heading);
    report.print(p);
  }
  p.RESETPRINT();
  return true;
}

HP_CIERRE::HP_CIERRE(HWND parent, FrontDeskReport report) : parent_(parent), report_(std::move(report)) {}
HP_CIERRE::~HP_CIERRE() = default;

void HP_CIERRE::BindControls() {
  ui::bind_button(*this, print_, kPrint, &HP_CIERRE::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void HP_CIERRE::CONFIGBROW() {
  const ReportPeriod& p = report_.period;
  const std::string name = box_description(BoxKind::FrontDesk, report_.company, report_.box);
  const std::pair<int, std::string> texts[] = {{kBox, xb::rtrim(report_.box)},   {kBoxName, name},
                                               {kStartDate, xb::dtoc(p.start_date)}, {kStartTime, p.start_time},
                                               {kEndDate, xb::dtoc(p.end_date)},     {kEndTime, p.end_time}};
  for (const auto& [id, text] : texts) SetDlgItemTextA(hwnd, id, text.c_str());
  currencies_ = {{kNoCurrency, ""}};
  for (const masters::ComboEntry& e :
       masters::combo_entries("MONEDAS", "MONEDAS", data::company_key(report_.company), "DESCRIP", "CODIGO"))
    currencies_.push_back(e);
  masters::fill_combo(GetDlgItem(hwnd, kCurrency), currencies_);
  SendDlgItemMessageA(hwnd, kCurrency, CB_SETCURSEL, 0, 0);
  // The prepayment report converts by each movement's own rate.
  if (report_.prepayment) EnableWindow(GetDlgItem(hwnd, kCurrency), FALSE);
  CheckDlgButton(hwnd, kDetail, BST_CHECKED);
  // The ticket layout, the folded charge groups and the invoice summary are not offered.
  for (int id : {kTicket, kFoldGroups, kInvoices}) EnableWindow(GetDlgItem(hwnd, id), FALSE);
  if (parent_) EnableWindow(parent_, FALSE);
}

void HP_CIERRE::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (parent_) EnableWindow(parent_, TRUE);
}

FrontDeskReport HP_CIERRE::report() const {
  FrontDeskReport r = report_;
  r.currency = masters::chosen_code(GetDlgItem(hwnd, kCurrency), currencies_).value_or("");
  r.detail = masters::item_checked(hwnd, kDetail);
  return r;
}

void HP_CIERRE::IMPRIMIR() {
  const FrontDeskReport r = report();
  bool printed = false;
  {
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1))
      printed = r.prepayment ? print_prepayment_closing(printer, {DepositBook::FrontDesk, r.company, r.box, r.period,
                                                                   r.cashier, r.detail})
                             : print_front_desk_closing(printer, r);
  }
  if (printed) TERMINAR();
}

HP_CIERRE* open_HP_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session) {
  FrontDeskReport r;
  r.company = company;
  r.box = box;
  r.period = session_period(BoxKind::FrontDesk, session);
  r.cashier = session_cashier(BoxKind::FrontDesk, session);
  {
    data::ScopedTable boxes(USE(nullptr, "ENC_HCAJ", "ENC_HCAJ"));
    r.prepayment = boxes->table().seek(xb::Value(data::company_key(company) + box_code(BoxKind::FrontDesk, box))) &&
                   data::field_number(boxes->table(), "T_CONTROL") == 1;
  }
  return ui::open_kept_window<HP_CIERRE>("HP_CIERRE", {}, parent, r);
}

}  // namespace cashboxes
