/*
 * Prints the closing of a reservations box in one of two forms and runs the dialog that picks the
 * form. RS_CIERR turns its controls into a ReservationReport, and print_reservation_closing
 * follows it: either the prepayment report prints, with the annex of created reservations supplied
 * as a callback, or a detailed document is printed here. ReservationClosing serves both, holding
 * the tables open and printing section after section from the printer's current row. Its methods
 * share those tables, so each depends on the index order that is active. Amounts are added up by
 * currency, and a reservation's total is worked out from its lines.
 */
#include "app/cashboxes/reservation_report.h"

#include <cmath>
#include <utility>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/prepayment_report.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "core/data/text_helpers.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

xb::Value v(const std::string& s) { return xb::Value(s); }
// Whether two amounts are the same in cents.
bool same_cents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

// The annex of created reservations: "Fecha ", "Hora", "Reserva", "Comentario", "M", "Monto"; on
// the ticket the date, time, reservation and amount.
struct AnnexColumns {
  double date, time, code, description, symbol, amount, rule;
};
constexpr AnnexColumns kAnnexPage{0, 12, 22, 40, 68, 74, 90};
// A column of -1 is left out. Only description and symbol are tested for this, so the other
// columns always need a real position.
constexpr AnnexColumns kAnnexTicket{0, 9, 18, -1, -1, 34, kTicketRuleWidth};

// The detailed report, wide paper: the movement's line, then its applications at the right.
constexpr double kDateCol = 0, kTimeCol = 10, kMovementCol = 20, kDepositCol = 35, kReferenceCol = 50,
                 kAmountCol = 98, kAppliedReservationCol = 113, kAppliedDocumentCol = 129, kAppliedAmountCol = 145,
                 kWideRule = 160;
constexpr TotalsColumns kWideTotals{0, 90, 95};
// "Cuenta por Cobrar.": "Fecha", "Hora", "Reserva", "Factura", "Referencia", "Saldo", "Monto".
constexpr double kInvoiceCol = 38, kClientCol = 54, kBalanceCol = 98, kTotalCol = 113;
// "Anexo de Facturas Creadas.": date, time, document, client (28), reservation, symbol, amount.
constexpr double kAnnexDocumentCol = 20, kAnnexClientCol = 36, kAnnexReservationCol = 66, kAnnexSymbolCol = 82,
                 kAnnexAmountCol = 88;
constexpr TotalsColumns kAnnexTotals{0, 82, 85};

// A reservation the box created in the period.
struct CreatedReservation {
  // An empty invoice means the reservation has not been invoiced, which keeps it out of the
  // receivables.
  std::string code, description, currency, invoice, client;
  xb::Date date;
  std::string time;
  bool voided = false;
  // Filled in after the table walk, from the reservation's lines.
  double total = 0;
};

// Keeps a reference to the report, which must outlive the object. The tables are opened with it
// and closed with it, so callers limit its life to the printing.
class ReservationClosing {
 public:
  explicit ReservationClosing(const ReservationReport& r)
      : r_(r), heading_(closing_heading(BoxKind::Reservations, r.company, r.box, r.cashier, r.period)) {}

  // "Anexo de Reservas Creadas." on the page the caller started.
  void created_reservations(prn::PrinterFunction& p) {
    // Voided reservations are listed here as well; it is receivables() that drops them.
    const std::vector<CreatedReservation> list = reservations();
    const AnnexColumns& c = r_.ticket ? kAnnexTicket : kAnnexPage;
    // Called once by hand for the page already started, then passed to NEXT_PAGE so that a further
    // page gets the same titles. That is why it takes the printer as an argument.
    const auto heading = [&](prn::PrinterFunction& pr) {
      if (r_.ticket)
        print_ticket_header(pr, heading_);
      else
        pr.HEADER();
      closing_bold_font(pr, r_.ticket);
      pr.PRINTOUT(pr.PRow + 2, 0, v(kCreatedReservationsAnnex));
      const double at = pr.PRow + 2;
      pr.PRINTOUT(at, c.date, v("Fecha "));
      pr.PRINTOUT(at, c.time, v("Hora"));
      pr.PRINTOUT(at, c.code, v("Reserva"));
      if (c.description >= 0) pr.PRINTOUT(at, c.description, v("Comentario"));
      if (c.symbol >= 0) pr.PRINTOUT(at, c.symbol, v("M"));
      // Padded to 14 characters and aligned right so that the title ends where the amounts end.
      pr.PRINTOUT(at, c.amount, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      pr.SUBRAYA(at, 0, c.rule);
      closing_body_font(pr, r_.ticket);
    };
    heading(p);
    for (const CreatedReservation& res : list) {
      // Printing moves PRow to the row printed, so the line's row is worked out once, before its
      // first cell.
      const double row = p.PRow + 1;
      p.PRINTOUT(row, c.date, v(xb::dtoc(res.date)));
      p.PRINTOUT(row, c.time, v(res.time));
      p.PRINTOUT(row, c.code, v(res.code));
      if (c.description >= 0) p.PRINTOUT(row, c.description, v(xb::left(res.description, 25)));
      if (c.symbol >= 0) p.PRINTOUT(row, c.symbol, v(symbol(res.currency)));
      p.PRINTOUT(row, c.amount, xb::Value(xb::round(res.total, 2)), kLinePicture);
      p.NEXT_PAGE(heading);
    }
  }

  void detailed(prn::PrinterFunction& p) {
    // Read once, then scanned for each concept and used again for the voided movements at the end.
    const std::vector<DepositMovement> movements =
        deposit_movements(DepositBook::Reservations, r_.company, r_.box, r_.period);
    const auto heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      print_box_band(pr, heading_);
      pr.LETRAPPB();
      const double at = pr.PRow + 2;
      const std::pair<double, const char*> titles[] = {
          {kDateCol, "Fecha"},       {kTimeCol, "Hora"},
          {kMovementCol, "Mov."},    {kDepositCol, "Depósito"},
          {kReferenceCol, "Referencia"}, {kAppliedReservationCol, "Reserva"},
          {kAppliedDocumentCol, "Documento"}};
      for (const auto& [col, text] : titles) pr.PRINTOUT(at, col, v(text));
      pr.PRINTOUT(at, kAmountCol, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      pr.PRINTOUT(at, kAppliedAmountCol, v(xb::padl("Aplicado", 14)), "", prn::Align::Right);
      pr.SUBRAYA(at, 0, kWideRule);
      pr.LETRAPP();
    };
    heading(p);
    CurrencyTotals all;
    dbf::Table& concepts = concepts_->table();
    // The bare company key matches all of the company's concepts, so the groups follow the order
    // of the concept table. A movement is printed and totalled only if its concept is found there.
    data::walk_key_prefix(concepts, key(""), [&] {
      const std::string code = xb::rtrim(data::field_text(concepts, "CONCEPTO"));
      const std::string description = data::trimmed_field_text(concepts, "DESCRIP");
      CurrencyTotals own;
      bool any = false;
      for (const DepositMovement& m : movements) {
        // Both codes are compared without trailing blanks, so "A1 " matches "A1". Voided movements
        // stay out of the totals and are printed in their own section later.
        if (m.voided || xb::rtrim(m.concept_code) != code) continue;
        // The concept's title waits for its first movement, so a concept without any leaves no
        // trace on paper.
        if (!any) {
          p.LETRAPPB();
          p.PRINTOUT(p.PRow + 2, kDateCol, v(code + ": " + description));
          p.LETRAPP();
        }
        any = true;
        movement_line(p, m, heading);
        // The same amount goes into the concept's total and the grand total, in the movement's own
        // currency; nothing is converted here.
        add_to(own, m.currency, printed_amount(DepositBook::Reservations, m));
        add_to(all, m.currency, printed_amount(DepositBook::Reservations, m));
      }
      // Returning true keeps the walk going to the next concept.
      if (!any) return true;
      p.LETRAPPB();
      print_currency_totals(p, "***Total " + description, own, kWideTotals, symbols());
      p.LETRAPP();
      p.NEXT_PAGE(heading);
      return true;
    });
    // The receivables add up in a total of their own, so the grand total printed after them still
    // covers the deposit movements alone.
    receivables(p, heading);
    p.LETRAPPB();
    p.PRow += 1;
    print_currency_totals(p, "***Gran Total ", all, kWideTotals, symbols());
    p.LETRAPP();
    p.NEXT_PAGE(heading);
    print_voided_movements(p, {DepositBook::Reservations, r_.company, r_.box, r_.period, r_.cashier}, movements,
                           heading);
    print_reviewed_by(p);
    // Has to come last, because it closes the current page and continues on a new one with a
    // different heading.
    created_invoices(p);
  }

 private:
  // Puts the company in front of the rest of the key, which confines a seek or a walk to that
  // company's rows.
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  std::string symbol(const std::string& currency) {
    dbf::Table& m = currencies_->table();
    // A currency missing from the table prints as an empty symbol instead of stopping the report.
    return m.seek(xb::Value(key(padded(currency, 2)))) ? data::trimmed_field_text(m, "SIMBOLO") : std::string();
  }
  // The function returned holds `this`, so it may be used only while this object lives.
  std::function<std::string(const std::string&)> symbols() {
    return [this](const std::string& c) { return symbol(c); };
  }

  // The reservations the box created in the period, in their order.
  std::vector<CreatedReservation> reservations() {
    // Relies on reservations_ being in order ENC_RDC16, by box and then by creation date and time.
    // The walk starts at the period's first moment and ends at another box or the first row
    // outside the period.
    std::vector<CreatedReservation> list;
    dbf::Table& t = reservations_->table();
    const std::string prefix = key(padded(r_.box, 2));
    // The `true` asks for the nearest following row when no reservation was created at exactly the
    // start of the period.
    t.seek(xb::Value(prefix + r_.period.start_key()), true);
    for (; !t.eof() && data::key_starts_with(t, prefix); t.skip(1)) {
      const xb::Date date = t.get("F_CREACION").date_or(xb::Date());
      // Stopping here, instead of skipping the row, is right only because the rows come in time
      // order.
      if (!r_.period.holds(date, data::field_text(t, "H_CREACION"))) break;
      CreatedReservation res;
      res.code = data::trimmed_field_text(t, "CODIGO");
      res.description = data::trimmed_field_text(t, "DESCRIP");
      res.currency = xb::rtrim(data::field_text(t, "MONEDA"));
      res.invoice = data::trimmed_field_text(t, "NUM_FACT");
      res.client = data::trimmed_field_text(t, "NOM_CLIENT");
      // Any mark that isn't blank counts as voided.
      res.voided = !xb::alltrim(data::field_text(t, "ANULADO")).empty();
      res.date = date;
      res.time = data::trimmed_field_text(t, "H_CREACION");
      list.push_back(std::move(res));
    }
    // Each total walks the reservation's lines in a table opened for that call, so this costs one
    // opening per reservation.
    for (CreatedReservation& res : list) res.total = reservation_total(r_.company, res.code);
    return list;
  }

  // The movement's line and, below it, the reservations its deposit was applied to.
  void movement_line(prn::PrinterFunction& p, const DepositMovement& m,
                     const std::function<void(prn::PrinterFunction&)>& heading) {
    const double row = p.PRow + 1;
    p.PRINTOUT(row, kDateCol, v(xb::dtoc(m.date)));
    p.PRINTOUT(row, kTimeCol, v(m.time));
    p.PRINTOUT(row, kMovementCol, v(m.movement));
    p.PRINTOUT(row, kDepositCol, v(m.deposit));
    // The comment is cut or padded to exactly 20 characters, so the reservation starts at the 22nd
    // in every line: "Adelanto" gets 12 blanks, then the separator. The limit of 46 ends the text
    // at column 96, before the amount at 98.
    p.PRINTOUT(row, kReferenceCol, v(xb::left(xb::padr(xb::left(m.comment, 20), 20) + " " + m.reservation, 46)));
    p.PRINTOUT(row, kAmountCol, xb::Value(xb::round(printed_amount(DepositBook::Reservations, m), 2)), kLinePicture);
    p.NEXT_PAGE(heading);
    dbf::Table& a = applications_->table();
    // prepaid() reads the same table in another order, so each method sets the order it needs
    // before walking. This one finds the applications by deposit movement.
    a.set_order("DET_RDC8B");
    std::vector<std::pair<std::string, double>> applied;  // reservation, amount
    std::vector<std::string> payments;
    // Both lists are filled in step, so one index gives an application's amount and its payment.
    // Printing waits until the walk is over.
    data::walk_key_prefix(a, key(padded(m.movement, 15)), [&] {
      applied.push_back({data::trimmed_field_text(a, "CODIGO"), data::field_number(a, "MONTO")});
      payments.push_back(data::field_text(a, "ABONO"));
      return true;
    });
    for (std::size_t i = 0; i < applied.size(); ++i) {
      const double at = p.PRow + 1;
      p.PRINTOUT(at, kAppliedReservationCol, v(applied[i].first));
      p.PRINTOUT(at, kAppliedDocumentCol, v(payment_document(payments[i])));
      p.PRINTOUT(at, kAppliedAmountCol, xb::Value(xb::round(applied[i].second, 2)), kLinePicture);
      p.NEXT_PAGE(heading);
    }
  }

  // The document the payment movement of an application paid (DET_MOVE); "" when it is unknown.
  std::string payment_document(const std::string& payment) {
    // An application without a payment has no document, and a key of blanks is not looked up.
    if (xb::alltrim(payment).empty()) return {};
    dbf::Table& d = payment_lines_->table();
    return d.seek(xb::Value(key(padded(payment, 15)))) ? data::trimmed_field_text(d, "DOCUMENTO") : std::string();
  }

  // What the applications of the reservation's deposits paid, in the reservation's currency:
  // each applied amount, in its deposit's currency, converted at the deposit's date.
  double prepaid(const CreatedReservation& res) {
    dbf::Table& a = applications_->table();
    // In this order the applications are found by reservation, as opposed to by movement in
    // movement_line().
    a.set_order("DET_RDC8");
    std::vector<std::pair<std::string, double>> applied;  // deposit movement, amount
    data::walk_key_prefix(a, key(padded(res.code, 15)), [&] {
      applied.push_back({data::field_text(a, "MOVIMIENTO"), data::field_number(a, "MONTO")});
      return true;
    });
    double sum = 0;
    dbf::Table& d = deposits_->table();
    for (const auto& [movement, amount] : applied) {
      // The amount counts at face value when the deposit isn't found or no rate comes back. Left
      // at 0, the rate would make the payment vanish and the reservation look unpaid. For example,
      // 50 at rate 2 adds 100, and 50 with no rate adds 50.
      double rate = 1;
      if (d.seek(xb::Value(key(padded(movement, 15))))) {
        rate = CAMBIO_SPEC(r_.company, rates_, res.currency, xb::rtrim(data::field_text(d, "MONEDA")),
                           d.get("FECHA").date_or(xb::Date()));
        if (rate == 0) rate = 1;
      }
      sum += amount * rate;
    }
    return sum;
  }

  // "Cuenta por Cobrar.": the invoiced reservations of the period, not voided, that the
  // applications do not pay in full.
  void receivables(prn::PrinterFunction& p, const std::function<void(prn::PrinterFunction&)>& heading) {
    p.LETRAPPB();
    p.PRINTOUT(p.PRow + 2, kDateCol, v(kReceivablesHeading));
    const double at = p.PRow + 1;
    const std::pair<double, const char*> titles[] = {{kDateCol, "Fecha"},     {kTimeCol, "Hora"},
                                                     {kMovementCol, "Reserva"}, {kInvoiceCol, "Factura"},
                                                     {kClientCol, "Referencia"}};
    for (const auto& [col, text] : titles) p.PRINTOUT(at, col, v(text));
    p.PRINTOUT(at, kBalanceCol, v(xb::padl("Saldo", 14)), "", prn::Align::Right);
    p.PRINTOUT(at, kTotalCol, v(xb::padl("Monto", 14)), "", prn::Align::Right);
    p.SUBRAYA(at, 0, kWideRule);
    p.LETRAPP();
    CurrencyTotals owed;
    for (const CreatedReservation& res : reservations()) {
      // A reservation becomes a receivable only once invoiced, and a voided one is no longer owed.
      if (res.invoice.empty() || res.voided) continue;
      const double paid = prepaid(res);
      // Compared in cents, so leftovers of conversion don't count as debt: 100.004 against 100
      // gives 10000 on both sides and is skipped.
      if (same_cents(res.total, paid)) continue;
      const double row = p.PRow + 1;
      p.PRINTOUT(row, kDateCol, v(xb::dtoc(res.date)));
      p.PRINTOUT(row, kTimeCol, v(res.time));
      p.PRINTOUT(row, kMovementCol, v(res.code));
      p.PRINTOUT(row, kInvoiceCol, v(res.invoice));
      p.PRINTOUT(row, kClientCol, v(xb::left(res.client, 40)));
      // The balance is paid less total, so a debt is negative: a total of 100 with 60 paid prints
      // -40. A reservation paid beyond its total is also listed, with a positive balance.
      p.PRINTOUT(row, kBalanceCol, xb::Value(xb::round(paid - res.total, 2)), kLinePicture);
      p.PRINTOUT(row, kTotalCol, xb::Value(xb::round(res.total, 2)), kLinePicture);
      add_to(owed, res.currency, paid - res.total);
      p.NEXT_PAGE(heading);
    }
    p.LETRAPPB();
    print_currency_totals(p, "***Total Cuenta por Cobrar", owed, kWideTotals, symbols());
    p.LETRAPP();
    p.NEXT_PAGE(heading);
  }

  // "Anexo de Facturas Creadas." on a page of its own, when the box made reservation invoices
  // in the period.
  void created_invoices(prn::PrinterFunction& p) {
    struct Invoice {
      std::string document, client, reservation, currency;
      xb::Date date;
      std::string time;
      double amount = 0;
    };
    std::vector<Invoice> list;
    {
      // This table is needed only to gather the list, and the block closes it before printing
      // starts.
      data::ScopedTable documents(USE(nullptr, "DOCUMENT", "DOCUMEN6"));
      dbf::Table& d = documents->table();
      const std::string prefix = key(padded(r_.box, 2));
      d.seek(xb::Value(prefix + r_.period.start_key()), true);
      for (; !d.eof() && data::key_starts_with(d, prefix); d.skip(1)) {
        const xb::Date date = d.get("FECHA").date_or(xb::Date());
        // Leaving the period ends the walk, since the rows follow in time order; a wrong type or a
        // voided document below only skips one row.
        if (!r_.period.holds(date, data::field_text(d, "HORA"))) break;
        if (xb::alltrim(data::field_text(d, "TIPO_DOC")) != "3") continue;
        if (!xb::alltrim(data::field_text(d, "ANULADO")).empty()) continue;
        Invoice i;
        i.document = data::trimmed_field_text(d, "DOCUMENTO");
        i.client = data::trimmed_field_text(d, "NOM_CLIENT");
        i.currency = xb::rtrim(data::field_text(d, "MONEDA"));
        i.date = date;
        i.time = data::trimmed_field_text(d, "HORA");
        i.amount = data::field_number(d, "MONTO");
        list.push_back(std::move(i));
      }
    }
    // Checked before the page is changed, so a period without such invoices adds no empty annex
    // page.
    if (list.empty()) return;
    dbf::Table& res = reservations_->table();
    // Switches to the order that finds a reservation by its invoice number. An invoice with no
    // match keeps an empty reservation and is still printed.
    res.set_order("ENC_RDC17");
    for (Invoice& i : list)
      if (res.seek(xb::Value(key(padded(i.document, 15))))) i.reservation = data::trimmed_field_text(res, "CODIGO");
    // Puts back the order that reservations() depends on; without it a later call would walk the
    // table by invoice.
    res.set_order("ENC_RDC16");
    const auto heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      pr.LETRAPPB();
      pr.PRINTOUT(pr.PRow + 2, 0, v(kCreatedInvoicesAnnex));
      const double at = pr.PRow + 2;
      const std::pair<double, const char*> titles[] = {{kDateCol, "Fecha"},
                                                       {kTimeCol, "Hora"},
                                                       {kAnnexDocumentCol, "Documento"},
                                                       {kAnnexClientCol, "Cliente"},
                                                       {kAnnexReservationCol, "Reserva"},
                                                       {kAnnexSymbolCol, "M"}};
      for (const auto& [col, text] : titles) pr.PRINTOUT(at, col, v(text));
      pr.PRINTOUT(at, kAnnexAmountCol, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      // The rule runs to column 102: the amount starts at 88 and is 14 characters wide.
      pr.SUBRAYA(at, 0, kAnnexAmountCol + 14);
      pr.LETRAPP();
    };
    p.END_PAGE();
    p.START_PAGE();
    // The page was started by hand, so its heading has to be printed by hand too; NEXT_PAGE deals
    // with the later ones.
    heading(p);
    CurrencyTotals totals;
    for (const Invoice& i : list) {
      const double row = p.PRow + 1;
      p.PRINTOUT(row, kDateCol, v(xb::dtoc(i.date)));
      p.PRINTOUT(row, kTimeCol, v(i.time));
      p.PRINTOUT(row, kAnnexDocumentCol, v(i.document));
      p.PRINTOUT(row, kAnnexClientCol, v(xb::left(i.client, 28)));
      p.PRINTOUT(row, kAnnexReservationCol, v(i.reservation));
      p.PRINTOUT(row, kAnnexSymbolCol, v(symbol(i.currency)));
      p.PRINTOUT(row, kAnnexAmountCol, xb::Value(xb::round(i.amount, 2)), kLinePicture);
      add_to(totals, i.currency, i.amount);
      p.NEXT_PAGE(heading);
    }
    p.LETRAPPB();
    print_currency_totals(p, "***Gran Total ", totals, kAnnexTotals, symbols());
    p.LETRAPP();
  }

  const ReservationReport& r_;
  ClosingHeading heading_;
  // Each table opens in the order its first lookup expects. reservations_ and applications_ are
  // switched while printing, so a new method should set or restore the order it uses.
  data::ScopedTable concepts_{USE(nullptr, "CON_RLIB", "CON_RLIB")};
  data::ScopedTable currencies_{USE(nullptr, "MONEDAS", "MONEDAS")};
  data::ScopedTable reservations_{USE(nullptr, "ENC_RDC", "ENC_RDC16")};
  data::ScopedTable applications_{USE(nullptr, "DET_RDC8", "DET_RDC8B")};
  data::ScopedTable payment_lines_{USE(nullptr, "DET_MOVE", "DET_MOV5")};
  data::ScopedTable deposits_{USE(nullptr, "ENC_RLIB", "ENC_RLIB")};
  data::ScopedTable rates_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
};

}  // namespace

// Adds up the lines as quantity times price less the percentage discount, rounding each line with
// ROUND5 before adding, so the total agrees with the rounded lines. Two units at 50 with a
// discount of 10 give 100 * 90 / 100 = 90. A reservation without lines totals 0.
double reservation_total(const std::string& company, const std::string& reservation) {
  data::ScopedTable lines(USE(nullptr, "DET_RDC", "DET_RDC1"));
  dbf::Table& l = lines->table();
  double total = 0;
  data::walk_key_prefix(l, data::company_key(company) + padded(reservation, 15), [&] {
    total += ROUND5(data::field_number(l, "CANTIDAD") * data::field_number(l, "PRECIO") *
                    (100 - data::field_number(l, "DESCUENTO")) / 100);
    return true;
  });
  return total;
}

// Answers whether the report was printed; the dialog closes only on true. The detailed form
// ignores the `detail` and `ticket` options.
bool print_reservation_closing(prn::PrinterFunction& p, const ReservationReport& r) {
  if (!r.detailed) {
    const PrepaymentReport prepayment{DepositBook::Reservations, r.company, r.box, r.period, r.cashier, r.detail,
                                      r.ticket};
    // The annex's object is built inside the callback, so its tables open only if and when the
    // annex is printed.
    return print_prepayment_closing(p, prepayment, [&r](prn::PrinterFunction& pr) {
      ReservationClosing report(r);
      report.created_reservations(pr);
    });
  }
  const ClosingHeading heading = closing_heading(BoxKind::Reservations, r.company, r.box, r.cashier, r.period);
  // Orientation and titles are set before the document starts, so that its first page already has
  // them.
  p.ORIENTACION(2);
  set_closing_titles(p, kClosingTitle, heading);
  if (!p.START_DOC(kClosingTitle)) return false;
  {
    ReservationClosing report(r);
    report.detailed(p);
  }
  p.RESETPRINT();
  return true;
}

RS_CIERR::RS_CIERR(HWND parent, ReservationReport report) : parent_(parent), report_(std::move(report)) {}
RS_CIERR::~RS_CIERR() = default;

void RS_CIERR::BindControls() {
  ui::bind_button(*this, print_, kPrint, &RS_CIERR::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void RS_CIERR::CONFIGBROW() {
  // Shows the session fixed when the window was opened; the user chooses only the form of the
  // report.
  show_report_session(hwnd, BoxKind::Reservations, report_.company, report_.box, report_.period);
  // The currency is shown as the front desk's report offers it, but this report does not
  // convert.
  fill_report_currencies(GetDlgItem(hwnd, kCurrency), report_.company);
  EnableWindow(GetDlgItem(hwnd, kCurrency), FALSE);
  OPCION(kPrepayment);
  // The parent stays disabled while this window is open and is enabled again in ONNCDESTROY.
  // Without a parent both steps are skipped.
  if (parent_) EnableWindow(parent_, FALSE);
}

// Both check boxes apply to the prepayment form only, so a change of option clears them and
// enables them just for that form. Clicking the option already selected clears them too.
void RS_CIERR::OPCION(int id) {
  const bool prepayment = id == kPrepayment;
  CheckRadioButton(hwnd, kPrepayment, kDetailed, id);
  for (int control : {int(kDetail), int(kTicket)}) {
    masters::set_item_checked(hwnd, control, false);
    EnableWindow(GetDlgItem(hwnd, control), prepayment ? TRUE : FALSE);
  }
}

// Takes only clicks on the two options; returning nullopt leaves every other message to the usual
// handling.
std::optional<LRESULT> RS_CIERR::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return std::nullopt;
  const int id = LOWORD(w);
  if (id != kPrepayment && id != kDetailed) return std::nullopt;
  OPCION(id);
  return 0;
}

void RS_CIERR::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (parent_) EnableWindow(parent_, TRUE);
}

// Works on a copy, so the stored report keeps its first values. Both options are forced off for
// the detailed form, whatever the check boxes hold.
ReservationReport RS_CIERR::report() const {
  ReservationReport r = report_;
  r.detailed = masters::item_checked(hwnd, kDetailed);
  r.detail = !r.detailed && masters::item_checked(hwnd, kDetail);
  r.ticket = !r.detailed && masters::item_checked(hwnd, kTicket);
  return r;
}

// The window stays open when the printer setup is cancelled or the document can't be started, so
// the user can try again.
void RS_CIERR::IMPRIMIR() {
  const ReservationReport r = report();
  bool printed = false;
  {
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1)) printed = print_reservation_closing(printer, r);
  }
  if (printed) TERMINAR();
}

// Period and cashier are looked up once here from the session's record, and the window then works
// from that copy.
RS_CIERR* open_RS_CIERR(HWND parent, const std::string& company, const std::string& box, std::uint32_t session) {
  ReservationReport r;
  r.company = company;
  r.box = box;
  r.period = session_period(BoxKind::Reservations, session);
  r.cashier = session_cashier(BoxKind::Reservations, session);
  return ui::open_kept_window<RS_CIERR>("RS_CIERRE", {}, parent, r);
}

}  // namespace cashboxes
