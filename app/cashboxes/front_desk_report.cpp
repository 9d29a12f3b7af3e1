#include "app/cashboxes/front_desk_report.h"

#include <map>
#include <utility>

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

constexpr const char* kLinePicture = "999,999,999.99";
constexpr const char* kTotalPicture = "99,999,999,999.99";
constexpr double kDateCol = 0, kTimeCol = 12, kFolioCol = 22, kRoomCol = 38, kReferenceCol = 50, kInvoiceCol = 72,
                 kCurrencyCol = 88, kAmountCol = 94, kTotalCol = 91, kRuleWidth = 110, kBandWidth = 60;

xb::Value v(const std::string& s) { return xb::Value(s); }
std::string padded(const std::string& code, int width) { return xb::padr(xb::rtrim(code), width); }

// One printed line: a folio line of a cash transaction, its amount in the report's currency.
struct CashLine {
  std::string transaction;
  xb::Date date;
  std::string time, folio, room, reference, currency;
  double amount = 0;  // credit - debit
};

// Totals kept per currency, in the order the currencies first came.
using Totals = std::vector<std::pair<std::string, double>>;
void add_to(Totals& totals, const std::string& currency, double amount) {
  for (auto& [c, t] : totals)
    if (c == currency) {
      t += amount;
      return;
    }
  totals.push_back({currency, amount});
}

class FrontDeskClosing {
 public:
  explicit FrontDeskClosing(const FrontDeskReport& r) : r_(r) {}

  void print(prn::PrinterFunction& p) {
    const std::vector<CashLine> lines = collect();
    const std::string box_text = "Caja: " + xb::rtrim(r_.box) + " " + box_name();
    const std::string cashier_text = "Cajero: " + cashier_name();
    const auto heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      pr.LETRAPB();
      const double row = pr.PRow + 1;
      pr.WALLPAPER(0, row, 0, 2, kBandWidth);
      pr.PRINTOUT(row, 0, v(box_text));
      pr.PRINTOUT(row + 1, 0, v(cashier_text));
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
    Totals all, collected;
    dbf::Table& t = transactions_->table();
    data::walk_key_prefix(t, key(""), [&] {
      const std::string code = xb::rtrim(data::field_text(t, "CODIGO"));
      const std::string description = data::trimmed_field_text(t, "DESCRIP");
      const bool counts = data::field_number(t, "NO_CIERRE") == 0;
      Totals own;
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
    p.SUBRAYA(p.PRow + 5, 0, 40);
    p.PRINTOUT(p.PRow + 1, 0, v("Revisado por:"));
    p.PRINTOUT(p.PRow + 3, 0, v("."));
  }

 private:
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  // The label with the first total, one line per further currency.
  void totals_lines(prn::PrinterFunction& p, const std::string& label, const Totals& totals) {
    p.PRINTOUT(p.PRow + 1, kDateCol, v(label));
    if (totals.empty()) p.PRINTOUT(p.PRow, kTotalCol, xb::Value(0.0), kTotalPicture);
    for (std::size_t i = 0; i < totals.size(); ++i) {
      const double row = i == 0 ? p.PRow : p.PRow + 1;
      if (r_.currency.empty()) p.PRINTOUT(row, kCurrencyCol, v(symbol(totals[i].first)));
      p.PRINTOUT(row, kTotalCol, xb::Value(xb::round(totals[i].second, 2)), kTotalPicture);
    }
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
  std::string box_name() {
    dbf::Table& b = boxes_->table();
    return b.seek(xb::Value(key(padded(r_.box, 2)))) ? data::trimmed_field_text(b, "DESCRIP") : std::string();
  }
  std::string cashier_name() {
    dbf::Table& c = cashiers_->table();
    return c.seek(xb::Value(key(padded(r_.cashier, 15)))) ? data::trimmed_field_text(c, "NOMBRE") : std::string();
  }

  const FrontDeskReport& r_;
  data::ScopedTable lines_{USE(nullptr, "DET_FOL", "DET_FOL11")};
  data::ScopedTable transactions_{USE(nullptr, "TRANSACS", "TRANSACS1")};
  data::ScopedTable folios_{USE(nullptr, "ENC_FOL", "ENC_FOL")};
  data::ScopedTable company_{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable currencies_{USE(nullptr, "MONEDAS", "MONEDAS")};
  data::ScopedTable rates_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
  data::ScopedTable boxes_{USE(nullptr, "ENC_HCAJ", "ENC_HCAJ")};
  data::ScopedTable cashiers_{USE(nullptr, "DIGITA", "DIGITA")};
};

}  // namespace

bool print_front_desk_closing(prn::PrinterFunction& p, const FrontDeskReport& r) {
  const ReportPeriod& period = r.period;
  p.ORIENTACION(1);
  p._TITLE1("CIERRE DE CAJA");
  p._TITLE2("Caja: " + xb::rtrim(r.box));
  p._TITLE3("Entre: " + xb::dtoc(period.start_date) + " " + period.start_time + "  y " + xb::dtoc(period.end_date) +
            " " + period.end_time);
  p._TITLE4(period.preliminary ? kPreliminaryMark : kFinalClosingMark);
  if (!p.START_DOC("CIERRE DE CAJA")) return false;
  {
    FrontDeskClosing report(r);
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
  std::string name;
  {
    data::ScopedTable boxes(USE(nullptr, "ENC_HCAJ", "ENC_HCAJ"));
    if (boxes->table().seek(xb::Value(data::company_key(report_.company) + xb::padr(xb::rtrim(report_.box), 2))))
      name = data::trimmed_field_text(boxes->table(), "DESCRIP");
  }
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
    if (prn::SETUPPRINTER(printer, 1)) printed = print_front_desk_closing(printer, r);
  }
  if (printed) TERMINAR();
}

HP_CIERRE* open_HP_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session) {
  FrontDeskReport r;
  r.company = company;
  r.box = box;
  r.period = session_period(BoxKind::FrontDesk, session);
  {
    data::ScopedTable sessions(USE(nullptr, "DET_HCAJ"));
    sessions->table().go_to(session);
    r.cashier = data::trimmed_field_text(sessions->table(), "AGENTE");
  }
  return ui::open_kept_window<HP_CIERRE>("HP_CIERRE", {}, parent, r);
}

}  // namespace cashboxes
