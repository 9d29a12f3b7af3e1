/*
 * Reads a box's deposit movements for a period and prints them grouped by concept, on a full page
 * or on a ticket. Data flows one way: deposit_movements walks the book's table by creation and
 * then by voiding, movement_at turns each record into a row with a debit or a credit,
 * for_each_concept groups the rows, and PrepaymentClosing prints and totals them. The groups hold
 * pointers into the list of rows, so that list must stay unchanged while it prints. The heading
 * travels through the printing methods as a callback, so that a page break at any depth can repeat
 * it.
 */
#include "app/cashboxes/prepayment_report.h"

#include <utility>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

xb::Value v(const std::string& s) { return xb::Value(s); }

// The tables and orders of a book.
struct BookTables {
  const char* movements;
  const char* created_order;
  const char* voided_order;
  // Used both as the table's name and as its order, whose key is the company and the concept code
  // padded to two characters.
  const char* concepts;
};
BookTables tables_of(DepositBook book) {
  if (book == DepositBook::Reservations) return {"ENC_RLIB", "ENC_RLIB13", "ENC_RLIB15", "CON_RLIB"};
  return {"ENC_HLIB", "ENC_HLIB13", "ENC_HLIB15", "CON_HLIB"};
}

// Where a layout prints: the columns of a movement's line and of the totals.
struct Columns {
  // Print columns counted from the left edge. The ticket leaves movement, deposit and reference at
  // 0 because line() does not print them there.
  double date, time, movement, deposit, reference, amount;
  TotalsColumns totals;
  // Width of the line drawn under the column titles, starting at column 0.
  double rule;
};
// Page layout, small font: "Fecha", "Hora", "Mov.", "Depósito", "Referencia", "Monto".
constexpr Columns kPage{0, 12, 22, 38, 54, 100, {0, 94, 97}, 116};
// Ticket layout: "Fecha/Hora" (date and time together) and "Monto".
constexpr Columns kTicket{0, 9, 0, 0, 0, 28, {0, 20, 25}, kTicketRuleWidth};

// Prints one report, in full through print() or only its second list through voided(). It keeps a
// reference to the PrepaymentReport, which must outlive it, and its own copy of the heading.
class PrepaymentClosing {
 public:
  PrepaymentClosing(const PrepaymentReport& r, ClosingHeading heading) : r_(r), heading_(std::move(heading)) {}

  // Prints the created movements with their grand total, then the voided ones with theirs.
  // concepts() has printed its whole list before grand_total() runs, since its return value is the
  // sum that grand_total() prints.
  void print(prn::PrinterFunction& p, const std::vector<DepositMovement>& movements) {
    const auto heading = [this](prn::PrinterFunction& pr) { head(pr); };
    heading(p);
    grand_total(p, "***Gran Total ", concepts(p, movements, false, heading));
    p.NEXT_PAGE(heading);
    voided(p, movements, heading);
    print_reviewed_by(p);
  }

  // Takes the heading from outside because print_voided_movements calls it within another report,
  // whose heading must then be the one repeated at page breaks.
  void voided(prn::PrinterFunction& p, const std::vector<DepositMovement>& movements,
              const std::function<void(prn::PrinterFunction&)>& heading) {
    bold_font(p);
    p.PRINTOUT(p.PRow + 2, 0, v(kVoidedOutsideHeading));
    body_font(p);
    grand_total(p, "***Gran Total Nulo", concepts(p, movements, true, heading));
  }

  void head(prn::PrinterFunction& p) {
    const Columns& c = columns();
    if (r_.ticket) {
      // The counter moves only in the summary layout, because && stops at !r_.detail. In detail
      // the last argument is therefore false on every heading; in summary it is false on the first
      // one and true from the second on.
      print_ticket_header(p, heading_, !r_.detail && pages_++ > 0);
      bold_font(p);
      // Read once so that both titles and the rule share one row, even if printing moves PRow.
      const double at = p.PRow + 1;
      p.PRINTOUT(at, c.date, v("Fecha/Hora"));
      p.PRINTOUT(at, c.amount, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      p.SUBRAYA(at, 0, c.rule);
      body_font(p);
      return;
    }
    p.HEADER();
    print_box_band(p, heading_);
    // The summary page gets no column titles, as it has only total lines and none per movement.
    if (r_.detail) {
      bold_font(p);
      const double at = p.PRow + 2;
      const std::pair<double, const char*> titles[] = {{c.date, "Fecha"},
                                                       {c.time, "Hora"},
                                                       {c.movement, "Mov."},
                                                       {c.deposit, "Depósito"},
                                                       {c.reference, "Referencia"}};
      for (const auto& [col, text] : titles) p.PRINTOUT(at, col, v(text));
      p.PRINTOUT(at, c.amount, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      p.SUBRAYA(at, 0, c.rule);
    }
    // line() chooses no font itself, so a heading repeated in the middle of a list has to end in
    // the body font.
    body_font(p);
  }

 private:
  const Columns& columns() const { return r_.ticket ? kTicket : kPage; }
  void body_font(prn::PrinterFunction& p) const { closing_body_font(p, r_.ticket); }
  void bold_font(prn::PrinterFunction& p) const { closing_bold_font(p, r_.ticket); }
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  // The front desk keeps its totals in the accounting currency, one per concept.
  std::string currency_of(const DepositMovement& m) const {
    return r_.book == DepositBook::Reservations ? m.currency : std::string();
  }

  // One of the two lists: per concept its movements (in detail) and its total; the list's totals.
  CurrencyTotals concepts(prn::PrinterFunction& p, const std::vector<DepositMovement>& movements, bool voided,
                          const std::function<void(prn::PrinterFunction&)>& heading) {
    // Receives every amount of the list, while `own` starts anew for each concept.
    CurrencyTotals all;
    for_each_concept(r_.book, r_.company, movements, voided,
                     [&](const std::string& code, const std::string& description,
                         const std::vector<const DepositMovement*>& rows) {
                       CurrencyTotals own;
                       if (r_.detail) concept_heading(p, code, description);
                       for (const DepositMovement* m : rows) {
                         if (r_.detail) line(p, *m, heading);
                         // The sums take the amounts before rounding; line() rounds only what it
                         // prints. Two amounts of 10.004 print as 10.00 each and are added up as
                         // 20.008.
                         add_to(own, currency_of(*m), printed_amount(r_.book, *m));
                         add_to(all, currency_of(*m), printed_amount(r_.book, *m));
                       }
                       bold_font(p);
                       totals(p, total_label(code, description, voided), own);
                       body_font(p);
                       p.NEXT_PAGE(heading);
                     });
    return all;
  }
  // For code "05" and description "Abono" the label is "***Total Nulo Abono" in the voided list,
  // "05: Abono" in a summary, "***Total Abono" on a detailed page and just "***Total " on a
  // detailed ticket, where the concept's heading has already named it. The voided case is tested
  // first, so it applies to summaries too.
  std::string total_label(const std::string& code, const std::string& description, bool voided) const {
    if (voided) return "***Total Nulo " + description;
    if (!r_.detail) return code + ": " + description;
    return r_.ticket ? std::string("***Total ") : "***Total " + description;
  }

  void concept_heading(prn::PrinterFunction& p, const std::string& code, const std::string& description) {
    bold_font(p);
    p.PRINTOUT(p.PRow + 2, 0, v(code + ": " + description));
    body_font(p);
  }

  void line(prn::PrinterFunction& p, const DepositMovement& m,
            const std::function<void(prn::PrinterFunction&)>& heading) {
    const Columns& c = columns();
    const double row = p.PRow + 1;
    p.PRINTOUT(row, c.date, v(xb::dtoc(m.date)));
    p.PRINTOUT(row, c.time, v(m.time));
    // Skipped on the ticket, where these columns are 0 and would print over the date.
    if (!r_.ticket) {
      p.PRINTOUT(row, c.movement, v(m.movement));
      p.PRINTOUT(row, c.deposit, v(m.deposit));
      p.PRINTOUT(row, c.reference, v(reference(m)));
    }
    p.PRINTOUT(row, c.amount, xb::Value(xb::round(printed_amount(r_.book, m), 2)), kLinePicture);
    p.NEXT_PAGE(heading);
  }

  // The comment and the reservation the movement is for: the front desk's cut to 40
  // characters, the reservation box's with the first 20 characters of the comment.
  std::string reference(const DepositMovement& m) const {
    // Only the comment is cut here, and the reservation code prints whole: "Anticipo grupo de
    // verano" becomes "Anticipo grupo de ve" followed by the code.
    if (r_.book == DepositBook::Reservations) return xb::rtrim(xb::left(m.comment, 20)) + " " + m.reservation;
    // The cut falls on the joined text, so a long comment pushes the reservation out: after 38
    // characters of comment and the blank, one character of the code remains.
    return xb::left(m.comment + " " + m.reservation, 40);
  }

  // A list's total, a line apart.
  void grand_total(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& list) {
    bold_font(p);
    p.PRow += 1;
    totals(p, label, list);
    body_font(p);
  }

  void totals(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& list) {
    if (r_.book == DepositBook::Reservations)
      print_currency_totals(p, label, list, columns().totals, [this](const std::string& c) { return symbol(c); });
    else
      print_currency_totals(p, label, list, columns().totals);
  }

  // The key needs the currency padded to two characters. A currency missing from MONEDAS gives a
  // blank symbol and its total still prints.
  std::string symbol(const std::string& currency) {
    dbf::Table& m = currencies_->table();
    return m.seek(xb::Value(key(xb::padr(xb::rtrim(currency), 2)))) ? data::trimmed_field_text(m, "SIMBOLO")
                                                                     : std::string();
  }

  const PrepaymentReport& r_;
  ClosingHeading heading_;
  int pages_ = 0;
  // Stays open as long as the report object lives; only the reservation book's totals look
  // anything up in it.
  data::ScopedTable currencies_{USE(nullptr, "MONEDAS", "MONEDAS")};
};

// The movement at the table's record as a row of the report.
DepositMovement movement_at(DepositBook book, dbf::Table& e, dbf::Table& concepts, const std::string& company,
                            bool voided) {
  DepositMovement m;
  // Kept with its trailing blanks, so whoever compares or seeks it trims it first.
  m.concept_code = data::field_text(e, "CONCEPTO");
  m.date = e.get("F_CREACION").date_or(xb::Date());
  m.time = data::trimmed_field_text(e, "H_CREACION");
  m.reservation = data::trimmed_field_text(e, "COD_RES");
  m.deposit = data::trimmed_field_text(e, "NUM_DEP");
  m.name = data::trimmed_field_text(e, "NOMBRE");
  m.comment = data::trimmed_field_text(e, "COMENTARIO");
  m.currency = xb::rtrim(data::field_text(e, "MONEDA"));
  m.movement = data::trimmed_field_text(e, "MOVIMIENTO");
  m.original = data::field_number(e, "MONTO");
  m.voided = voided;
  m.void_date = e.get("F_ANULADO").date_or(xb::Date());
  m.void_time = data::trimmed_field_text(e, "H_ANULADO");
  // An unknown concept is of TIPO 0.
  const double tipo = concepts.seek(xb::Value(data::company_key(company) + xb::padr(xb::rtrim(m.concept_code), 2)))
                          ? data::field_number(concepts, "TIPO")
                          : 0;
  double amount = m.original;
  // Chooses the single side that receives the amount. The other side stays 0, which lets
  // printed_amount get the sign by subtracting one from the other.
  bool debit = false;
  if (book == DepositBook::FrontDesk) {
    // Into the accounting currency; a movement without its rate keeps its amount.
    const double rate = data::effective_rate(data::field_number(e, "CAMBIO_CON"));
    // With a MONTO of 100 and an effective rate of 25 the row carries 2500, while `original` keeps
    // the 100.
    amount *= rate == 0 ? 1 : rate;
    debit = tipo == 0;
  } else {
    debit = tipo == 1;
  }
  (debit ? m.debit : m.credit) = amount;
  return m;
}

}  // namespace

void closing_body_font(prn::PrinterFunction& p, bool ticket) {
  if (ticket)
    p.LETRAP();
  else
    p.LETRAPP();
}
void closing_bold_font(prn::PrinterFunction& p, bool ticket) {
  if (ticket)
    p.LETRAPB();
  else
    p.LETRAPPB();
}

BoxKind box_kind_of(DepositBook book) {
  return book == DepositBook::Reservations ? BoxKind::Reservations : BoxKind::FrontDesk;
}

std::vector<DepositMovement> deposit_movements(DepositBook book, const std::string& company, const std::string& box,
                                               const ReportPeriod& period) {
  const BookTables names = tables_of(book);
  data::ScopedTable rows(USE(nullptr, names.movements, names.created_order));
  data::ScopedTable concepts(USE(nullptr, names.concepts, names.concepts));
  dbf::Table& e = rows->table();
  // The box code is padded to two characters so that the date follows at its fixed place in the
  // key and box "1" does not match box "10".
  const std::string prefix = data::company_key(company) + xb::padr(xb::rtrim(box), 2);
  const auto created_in = [&] {
    return period.holds(e.get("F_CREACION").date_or(xb::Date()), data::field_text(e, "H_CREACION"));
  };
  const auto voided_in = [&] {
    const xb::Date voided = e.get("F_ANULADO").date_or(xb::Date());
    // A movement that was never voided has an empty date, which is ruled out before the period is
    // asked.
    return !voided.empty() && period.holds(voided, data::field_text(e, "H_ANULADO"));
  };
  std::vector<DepositMovement> list;
  // Each order's key is the prefix, then the date and time it is by.
  const auto walk = [&](const char* order, bool voided, const std::function<bool()>& in_period,
                        const std::function<bool()>& also) {
    // The order has to be set before the seek, since the start key is compared with the keys of
    // the active order.
    e.set_order(order);
    // Starts at the first key at or after the period's start, as there need not be a movement at
    // that very moment.
    e.seek(xb::Value(prefix + period.start_key()), true);
    // Within the prefix the keys run by time, so the first record outside the period ends the
    // walk. `also` merely skips a record and must not end it.
    for (; !e.eof() && data::key_starts_with(e, prefix) && in_period(); e.skip(1))
      if (!also()) list.push_back(movement_at(book, e, concepts->table(), company, voided));
  };
  // For a session from 08:00 to 16:00, a movement created at 10:00 and voided at 11:00 is skipped
  // by both walks. One created the day before and voided at 11:00 comes only from the second, and
  // one created at 10:00 and voided the next day only from the first.
  walk(names.created_order, false, created_in, voided_in);
  walk(names.voided_order, true, voided_in, created_in);
  return list;
}

void for_each_concept(DepositBook book, const std::string& company, const std::vector<DepositMovement>& movements,
                      bool voided, const ConceptMovements& visit) {
  // The movements not yet handed to `visit`. Whatever the concept table does not claim is still
  // here afterwards.
  std::vector<const DepositMovement*> left;
  for (const DepositMovement& m : movements)
    if (m.voided == voided) left.push_back(&m);
  // The movements of the concept in front of the list taken out of it.
  const auto take = [&left](const std::string& code) {
    // Splits the list in two and keeps the order within both parts, so a concept's movements stay
    // in the order they were read.
    std::vector<const DepositMovement*> own, rest;
    for (const DepositMovement* m : left) (xb::rtrim(m->concept_code) == code ? own : rest).push_back(m);
    left = std::move(rest);
    return own;
  };
  {
    data::ScopedTable concepts(USE(nullptr, tables_of(book).concepts, tables_of(book).concepts));
    dbf::Table& t = concepts->table();
    data::walk_key_prefix(t, data::company_key(company), [&] {
      const std::string code = xb::rtrim(data::field_text(t, "CONCEPTO"));
      const std::vector<const DepositMovement*> own = take(code);
      if (!own.empty()) visit(code, data::trimmed_field_text(t, "DESCRIP"), own);
      return true;
    });
  }
  // Each pass removes at least the front movement, whose own code is the one taken, so the loop
  // ends.
  while (!left.empty()) {
    const std::string code = xb::rtrim(left.front()->concept_code);
    visit(code, "", take(code));
  }
}

// A debit of 100 gives 100 in the reservation book and -100 at the front desk; a credit gives the
// opposite signs.
double printed_amount(DepositBook book, const DepositMovement& m) {
  return book == DepositBook::Reservations ? m.debit - m.credit : m.credit - m.debit;
}

bool print_prepayment_closing(prn::PrinterFunction& p, const PrepaymentReport& r,
                              const std::function<void(prn::PrinterFunction&)>& annex) {
  const ClosingHeading heading = closing_heading(box_kind_of(r.book), r.company, r.box, r.cashier, r.period);
  p.ORIENTACION(1);
  set_closing_titles(p, kPrepaymentTitle, heading);
  // When the document does not start, no movement is read and the annex does not run.
  if (!p.START_DOC(kPrepaymentTitle)) return false;
  {
    const std::vector<DepositMovement> movements = deposit_movements(r.book, r.company, r.box, r.period);
    PrepaymentClosing report(r, heading);
    report.print(p, movements);
  }
  if (annex) {
    // On a page of its own.
    p.END_PAGE();
    p.START_PAGE();
    annex(p);
  }
  p.RESETPRINT();
  return true;
}

void print_voided_movements(prn::PrinterFunction& p, const PrepaymentReport& r,
                            const std::vector<DepositMovement>& movements,
                            const std::function<void(prn::PrinterFunction&)>& heading) {
  const ClosingHeading h = closing_heading(box_kind_of(r.book), r.company, r.box, r.cashier, r.period);
  // The heading `h` only completes the object: voided() prints with the caller's heading. The
  // document must already be started, and it is left open for the caller.
  PrepaymentClosing report(r, h);
  report.voided(p, movements, heading);
}

}  // namespace cashboxes
