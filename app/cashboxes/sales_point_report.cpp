/*
 * Collects and prints the closing of a point of sale box: a sheet that sets the payments and
 * credit against the sales, discounts and taxes, then the same payments per payment type on a new
 * page. V_CIERRE shows the session, reads the print options and hands a SalesPointReport to
 * print_sales_point_closing. There SalesPointClosing reads the tables into PaymentRow and Arqueo
 * values, and SalesPointPrint lays these out as a page or as a ticket. The payment rows must be
 * read first, because the sheet's payment figures are summed from them. The reading methods share
 * one set of open tables, so the current record and index order of each table are state that
 * passes between them.
 */
#include "app/cashboxes/sales_point_report.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/invoice_lists.h"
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

constexpr const char* kSheetTitle = "ARQUEO DE CAJA";
constexpr const char* kQuantityPicture = "99,999.99";
constexpr const char* kRatePicture = "99999.99";
constexpr const char* kInvoiceModule = "1";  // DOCUMENT.TIPO_DOC of the point of sale's invoices
constexpr const char* kRateCurrency = "01";  // the rate line converts the sales currency into it
constexpr int kArticles = 5;                 // F_VENTAS.ARTICULO1..ARTICULO5
constexpr const char* kRegularTables = "DATOS ESTADISTICOS MESAS REGULARES";
constexpr const char* kExecutiveTables = "DATOS ESTADISTICOS MESAS EJECUTIVAS";
constexpr const char* kWithoutTaxes = "(Sin Impuestos)";

// Columns of the page layout (portrait, the small font): payments on the left, sales on the
// right; a total's wider picture ends where the line amounts end.
constexpr double kLeftCol = 0, kLeftAmountCol = 26, kLeftTotalCol = 23, kRightCol = 46, kQuantityCol = 70,
                 kBaseCol = 66, kRightAmountCol = 81, kRightTotalCol = 78, kRuleWidth = 96;
// The second part: one line per movement.
constexpr double kDateCol = 0, kTimeCol = 12, kMovementCol = 22, kClientCol = 38, kReferenceCol = 65,
                 kAmountCol = 81, kTotalCol = 78;
// The ticket: one column.
constexpr double kTicketAmountCol = 26, kTicketTotalCol = 23;

xb::Value v(const std::string& s) { return xb::Value(s); }
// A zero divisor gives 0, so a period without table checks prints averages of 0.00 instead of
// dividing by zero.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

// One row of a working list: a payment type, a product line or a tax.
struct Figure {
  std::string description;
  double quantity = 0;  // the product line's units
  // Kept unrounded while it is summed; cents are made only when a figure prints.
  double amount = 0;    // the payments, the line's sales, the tax's taxable base
  double tax = 0;       // the tax
};
// By code, the order the report lists them in.
using Figures = std::map<std::string, Figure>;

// The counters of the regular or of the executive table checks.
struct TableCounts {
  // Counts take the sign of the document's concept, so a subtracting document takes its persons,
  // tables and sales out again. The averages are not kept here but worked out at printing.
  double persons = 0, tables = 0, sales = 0;
};

// A payment row of a movement of the box in the period.
struct PaymentRow {
  std::string type;
  xb::Date date;
  std::string time, movement, client, reference;
  // 0 for a payment type that is not on file; arqueo skips such rows and the second part never
  // reaches them, as it goes by the types on file.
  double amount = 0;  // signed by the type
};

// What the first part prints.
struct Arqueo {
  Figures payments, lines, taxes;
  // Kept apart from the sales, which are gross, and printed negated.
  double discounts = 0;
  double credit = 0;  // the balances left owing at the period's end
  TableCounts regular, executive;
  // Slot i belongs to the setting ARTICULO(i+1). The description stays empty when the setting is
  // blank or its article is not on file, and such a slot is not printed.
  std::array<std::pair<std::string, double>, kArticles> units;  // description, units sold
};

// Reads the figures of one print run. The helpers look rows up by moving the shared tables, so a
// caller must read what it needs from a row before another helper moves the same table. It keeps a
// reference to the report, which has to outlive it.
class SalesPointClosing {
 public:
  SalesPointClosing(const SalesPointReport& r, bool leave_out) : r_(r), leave_out_(leave_out) {}

  // The box's movements of the period that pay no excluded document, their payment rows.
  std::vector<PaymentRow> payment_rows() {
    std::vector<PaymentRow> rows;
    dbf::Table& m = movements_->table();
    // Set here rather than relied on, since paid_after_the_end leaves this table in another order.
    m.set_order("ENC_MOV7");
    const std::string prefix = key(padded(r_.box, 2));
    // The soft seek lands on the first movement at or after the opening when none has exactly that
    // key. From there the loop ends at another box's key or at the first movement past the closing
    // time, which needs the index to run by date and time within the box.
    m.seek(xb::Value(prefix + r_.period.start_key()), true);
    for (; !m.eof() && data::key_starts_with(m, prefix); m.skip(1)) {
      const xb::Date date = m.get("FECHA").date_or(xb::Date());
      const std::string time = data::field_text(m, "HORA");
      if (period_key(date, time) > r_.period.end_key()) break;
      const std::string movement = data::field_text(m, "MOVIMIENTO");
      const std::vector<std::string> documents = paid_documents(movement, data::field_text(m, "DOCUMENTO"));
      // One excluded document drops the whole movement, with its payments for other documents too.
      bool skip = false;
      for (const std::string& d : documents) skip = skip || excluded(d);
      if (skip) continue;
      PaymentRow base;
      base.date = date;
      base.time = xb::rtrim(time);
      base.movement = xb::rtrim(movement);
      if (!documents.empty()) {
        // A movement that pays several documents shows the last one with an asterisk: for
        // documents 101 and 102 the reference is "*102" and the client is that of 102.
        base.reference = (documents.size() > 1 ? "*" : "") + xb::rtrim(documents.back());
        base.client = client_of(documents.back());
      }
      // Payment rows are found by document, so a movement with no document yields no rows. The
      // documents are distinct; a repeated one would have its payments added twice.
      for (const std::string& d : documents) {
        dbf::Table& p = payments_->table();
        data::walk_key_prefix(p, key(d), [&] {
          // The same document may have been paid in other movements as well; their rows belong to
          // those movements. Both texts are compared untrimmed, which is why the trimmed copy goes
          // only into the printed row.
          if (data::field_text(p, "MOVIMIENTO") != movement) return true;
          PaymentRow row = base;
          row.type = xb::rtrim(data::field_text(p, "CODIGO"));
          // The amount is signed here once, so later sums just add: 50.00 of a type whose TIPO is
          // not 0 becomes -50.00.
          row.amount = type_sign(row.type) * data::field_number(p, "MONTO");
          rows.push_back(std::move(row));
          return true;
        });
      }
    }
    return rows;
  }

  // Builds the first part from rows already collected by payment_rows, then adds the sales and the
  // invoices read from the tables.
  Arqueo arqueo(const std::vector<PaymentRow>& payments) {
    Arqueo a;
    for (const PaymentRow& p : payments) {
      // The test also leaves the types table on the type's row, and the description below is read
      // from there.
      if (!type_known(p.type)) continue;
      Figure& f = a.payments[p.type];
      f.description = data::trimmed_field_text(types_->table(), "DESCRIP");
      f.amount += p.amount;
    }
    std::array<std::string, kArticles> articles;
    for (int i = 0; i < kArticles; ++i) {
      // Trailing blanks are cut because add_sales compares these codes with trimmed article codes.
      articles[i] = xb::rtrim(company_setting("F_VENTAS", ("ARTICULO" + std::to_string(i + 1)).c_str(), r_.company).text_or(""));
      if (!articles[i].empty() && articles_->table().seek(xb::Value(key(padded(articles[i], 15)))))
        a.units[i].first = data::trimmed_field_text(articles_->table(), "DESCRIP");
    }
    add_sales(a, articles);
    add_invoices(a);
    return a;
  }

  // The sales currency's rate into currency "01".
  double rate() {
    // Trimmed before the rate lookup; the result is how much of currency "01" the session lines
    // show as "Tipo Cambio:".
    const std::string currency = xb::rtrim(company_setting("F_VENTAS", "MONEDA", r_.company).text_or(""));
    return CAMBIO_ACT(r_.company, rates_, kRateCurrency, currency);
  }
  // The company's payment types in code order: code, description, counted as collected.
  struct Type {
    std::string code, description;
    bool collected = true;
  };
  std::vector<Type> types() {
    std::vector<Type> list;
    dbf::Table& t = types_->table();
    // The empty rest leaves the company key alone as prefix, so the walk covers all payment types
    // of the company.
    data::walk_key_prefix(t, key(""), [&] {
      list.push_back({xb::rtrim(data::field_text(t, "CODIGO")), data::trimmed_field_text(t, "DESCRIP"),
                      data::field_number(t, "NO_CIERRE") == 0});
      return true;
    });
    return list;
  }

 private:
  // Index keys used here start with the company, and the parts after it must be padded to their
  // field widths, or the seek misses or a prefix matches longer codes.
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  // The documents a movement pays: its payment lines' (DET_MOVE), else its own.
  std::vector<std::string> paid_documents(const std::string& movement, const std::string& own) {
    // Distinct documents in the order they are met. payment_rows relies on both: no document may
    // repeat, and the last one becomes the reference.
    std::vector<std::string> list;
    dbf::Table& lines = movement_lines_->table();
    // Set on each call, because paid_after_the_end uses the same table in the order DET_MOV3.
    lines.set_order("DET_MOV5");
    data::walk_key_prefix(lines, key(padded(movement, 15)), [&] {
      const std::string d = data::field_text(lines, "DOCUMENTO");
      bool listed = false;
      for (const std::string& e : list) listed = listed || e == d;
      if (!listed) list.push_back(d);
      return true;
    });
    // The movement's own document counts only when it has no payment lines, and a blank one adds
    // nothing. Padding to 15 gives it the width the document keys are built with.
    if (list.empty() && !xb::alltrim(own).empty()) list.push_back(padded(own, 15));
    return list;
  }

  // Whether the document is left out of this print: it has payment rows and every one of them
  // is of a type marked NO_INCLUIR.
  bool excluded(const std::string& document) {
    if (!leave_out_) return false;
    // Padded first, so that a trimmed and a padded form of the same number share one entry in the
    // map.
    const std::string d = padded(document, 15);
    if (const auto at = excluded_.find(d); at != excluded_.end()) return at->second;
    // `all` starts true and would stay so for a document without payment rows; `any` keeps such a
    // document in the report.
    bool any = false, all = true;
    dbf::Table& p = payments_->table();
    data::walk_key_prefix(p, key(d), [&] {
      any = true;
      dbf::Table& t = types_->table();
      // A payment type that is not on file counts as one to include. A document paid partly with a
      // marked type and partly with an unmarked one therefore stays in.
      all = all && t.seek(xb::Value(key(padded(data::field_text(p, "CODIGO"), 2)))) &&
            data::field_number(t, "NO_INCLUIR") != 0;
      return true;
    });
    return excluded_[d] = any && all;
  }

  // Moves the types table to the type's row when it is found; type_sign and arqueo read their
  // fields from that row.
  bool type_known(const std::string& type) { return types_->table().seek(xb::Value(key(padded(type, 2)))); }
  // A payment type's sign: TIPO 0 adds, any other subtracts, an unknown type counts nothing.
  double type_sign(const std::string& type) {
    if (!type_known(type)) return 0;
    return data::field_number(types_->table(), "TIPO") == 0 ? 1 : -1;
  }
  // A document concept's sign, alike by CONCEPT1.TIPO2.
  double concept_sign(const std::string& concept_code) {
    // An unknown concept gives 0, so the document's lines and table checks then add nothing to the
    // figures.
    dbf::Table& c = concepts_->table();
    if (!c.seek(xb::Value(key(padded(concept_code, 2))))) return 0;
    return data::field_number(c, "TIPO2") == 0 ? 1 : -1;
  }
  // The document's row in DOCUMENT; whether it is there.
  bool find_document(const std::string& document) {
    // Needs the order DOCUMEN1, which add_invoices restores after its own walk. On success the
    // documents table stands on the row, and callers read the box, the concept or the client from
    // it.
    return documents_->table().seek(xb::Value(key(padded(document, 15))));
  }
  std::string client_of(const std::string& document) {
    // Cut to 25 characters to fit between the client column at 38 and the reference column at 65.
    return find_document(document) ? xb::left(data::trimmed_field_text(documents_->table(), "NOM_CLIENT"), 25)
                                   : std::string();
  }

  // The lines of the box's documents in the period: the product lines, the discounts, the
  // taxes and the configured articles' units.
  void add_sales(Arqueo& a, const std::array<std::string, kArticles>& articles) {
    dbf::Table& lines = lines_->table();
    const std::string prefix = key("");
    // The seek goes by date only, so lines of the first day from before the opening time come up
    // too; the test with holds drops them.
    lines.seek(xb::Value(prefix + xb::dtos(r_.period.start_date)), true);
    for (; !lines.eof() && data::key_starts_with(lines, prefix); lines.skip(1)) {
      const xb::Date date = lines.get("FECHA").date_or(xb::Date());
      const std::string time = data::field_text(lines, "HORA");
      if (period_key(date, time) > r_.period.end_key()) break;
      if (!r_.period.holds(date, time)) continue;
      const std::string document = data::field_text(lines, "DOCUMENTO");
      // The line itself does not tell the box or the concept, so without its document it cannot be
      // assigned and is skipped.
      if (!find_document(document)) continue;
      dbf::Table& d = documents_->table();
      // The walk covers the lines of the whole company in the period; the box is picked out here
      // through the document.
      if (xb::rtrim(data::field_text(d, "CAJA")) != xb::rtrim(r_.box) || excluded(document)) continue;
      const double sign = concept_sign(data::field_text(d, "CONCEPTO"));
      const double quantity = data::field_number(lines, "CANTIDAD");
      const double gross = quantity * data::field_number(lines, "PRECIO");
      // For 2 units at 50.00 with 10 percent off, gross is 100.00 and the discount 10.00. The
      // product line gets 100.00, the discounts 10.00, and each tax of the line a base of 90.00.
      const double discount = gross * data::field_number(lines, "DESCUENTO") / 100;
      const std::string article = xb::rtrim(data::field_text(lines, "CODIGO"));
      std::string line;
      if (articles_->table().seek(xb::Value(key(padded(article, 15)))))
        line = xb::rtrim(data::field_text(articles_->table(), "LINEA"));
      // An article that is not on file goes under the empty line code, so its sales still reach
      // the total. That code sorts first in the map.
      Figure& f = a.lines[line];
      if (f.description.empty() && product_lines_->table().seek(xb::Value(key(padded(line, 4)))))
        f.description = data::trimmed_field_text(product_lines_->table(), "DESCRIP");
      f.quantity += sign * quantity;
      f.amount += sign * gross;
      a.discounts += sign * discount;
      for (int i = 0; i < kArticles; ++i)
        if (!articles[i].empty() && articles[i] == article) a.units[i].second += sign * quantity;
      dbf::Table& taxes = line_taxes_->table();
      const int index = int(data::field_number(lines, "N_INDEX"));
      // The key ends in the line's index as a number right-aligned in 4 places, 7 becoming three
      // blanks and "7", so only this line's taxes are walked.
      data::walk_key_prefix(taxes, key(padded(document, 15) + xb::str(index, 4)), [&] {
        const std::string code = xb::rtrim(data::field_text(taxes, "COD_IMP"));
        Figure& t = a.taxes[code];
        if (t.description.empty() && tax_types_->table().seek(xb::Value(key(padded(code, 2)))))
          t.description = data::trimmed_field_text(tax_types_->table(), "DESCRIP");
        t.amount += sign * (gross - discount);
        // Tax is worked out again from the line's net amount and the rate: 90.00 at 18 percent
        // adds 16.20. A line with two taxes adds its base to both, so the printed bases are not
        // meant to be summed.
        t.tax += sign * (gross - discount) * data::field_number(taxes, "IMPUESTO") / 100;
        return true;
      });
    }
  }

  // The box's invoices of the period: their table checks and the balances they leave owing at
  // the period's end.
  void add_invoices(Arqueo& a) {
    dbf::Table& d = documents_->table();
    d.set_order("DOCUMEN6");
    const std::string prefix = key(padded(r_.box, 2));
    // The record numbers are gathered in the box and date order first. The second loop then runs
    // in the order DOCUMEN1, the one find_document needs afterwards.
    std::vector<std::uint32_t> invoices;
    d.seek(xb::Value(prefix + r_.period.start_key()), true);
    for (; !d.eof() && data::key_starts_with(d, prefix); d.skip(1)) {
      if (period_key(d.get("FECHA").date_or(xb::Date()), data::field_text(d, "HORA")) > r_.period.end_key()) break;
      if (xb::rtrim(data::field_text(d, "TIPO_DOC")) == kInvoiceModule) invoices.push_back(d.recno());
    }
    d.set_order("DOCUMEN1");
    for (const std::uint32_t rec : invoices) {
      d.go_to(rec);
      const std::string document = data::field_text(d, "DOCUMENTO");
      const double sign = concept_sign(data::field_text(d, "CONCEPTO"));
      const double balance = data::field_number(d, "SALDO");
      if (excluded(document)) continue;
      add_checks(a, document, sign);
      // SALDO is the balance as it stands now, so what was paid after the period is put back. For
      // an invoice of 100.00 with 30.00 paid in the period and 20.00 later, SALDO is 50.00 and the
      // credit 70.00.
      a.credit += balance + paid_after_the_end(document);
    }
  }

  void add_checks(Arqueo& a, const std::string& document, double sign) {
    dbf::Table& checks = checks_->table();
    std::vector<std::uint32_t> records = data::records_under(checks, key(padded(document, 15)));
    for (const std::uint32_t rec : records) {
      checks.go_to(rec);
      TableCounts& c = data::field_number(checks, "EJECUTIVA") == 0 ? a.regular : a.executive;
      c.persons += sign * data::field_number(checks, "PERSONAS");
      // Persons count from each check record but a table only from one whose MASTER is "1". A
      // document with two checks, one of them so marked, counts one table and the persons of both.
      if (xb::alltrim(data::field_text(checks, "MASTER")) == "1") c.tables += sign;
      // Sales without taxes: the two amounts of the check plus its lines less their discounts.
      // With 5.00 and 10.00 here and a line of 2 at 30.00 less 10 percent, that is 15.00 + 54.00 =
      // 69.00.
      double sales = data::field_number(checks, "M_EXTRATIP") + data::field_number(checks, "R_SERVICE");
      dbf::Table& lines = check_lines_->table();
      data::walk_key_prefix(lines, key(padded(document, 15)), [&] {
        const double gross = data::field_number(lines, "MONTO") * data::field_number(lines, "CANTIDAD");
        sales += gross - gross * data::field_number(lines, "DESCUENTO") / 100;
        return true;
      });
      c.sales += sign * sales;
    }
  }

  // What the document's payments made after the period's end took off its balance.
  double paid_after_the_end(const std::string& document) {
    double paid = 0;
    dbf::Table& lines = movement_lines_->table();
    // Both orders set here stay in force after the return; payment_rows and paid_documents set
    // their own before they read.
    lines.set_order("DET_MOV3");
    dbf::Table& m = movements_->table();
    m.set_order("ENC_MOVE");
    data::walk_key_prefix(lines, key(padded(document, 15)), [&] {
      // The payment line carries no date that is used here, so its movement is looked up for it. A
      // line whose movement is not found is not put back.
      if (m.seek(xb::Value(key(padded(data::field_text(lines, "MOVIMIENTO"), 15)))) &&
          period_key(m.get("FECHA").date_or(xb::Date()), data::field_text(m, "HORA")) > r_.period.end_key())
        paid += data::field_number(lines, "ABONO");
      return true;
    });
    return paid;
  }

  const SalesPointReport& r_;
  const bool leave_out_;
  // Holds negative answers as well, so the payments of a document are walked once per run although
  // several methods ask about it.
  std::map<std::string, bool> excluded_;  // by document
  // From here on each table is opened once per run with its starting order. Those used only for
  // lookups stay in that order, while the movements, their lines and the documents are switched
  // between orders by the methods.
  data::ScopedTable movements_{USE(nullptr, "ENC_MOVE", "ENC_MOV7")};
  data::ScopedTable movement_lines_{USE(nullptr, "DET_MOVE", "DET_MOV5")};
  data::ScopedTable payments_{USE(nullptr, "DET_MOV2", "DET_MOV4")};
  data::ScopedTable types_{USE(nullptr, "TIPO_MOV", "TIPO_MOV")};
  data::ScopedTable documents_{USE(nullptr, "DOCUMENT", "DOCUMEN1")};
  data::ScopedTable lines_{USE(nullptr, "DET_DOC", "DET_DOC5")};
  data::ScopedTable line_taxes_{USE(nullptr, "DET_DOC4", "DET_DOC4")};
  data::ScopedTable concepts_{USE(nullptr, "CONCEPT1", "CONCEPT1")};
  data::ScopedTable articles_{USE(nullptr, "DEF_ART", "DEF_ART")};
  data::ScopedTable product_lines_{USE(nullptr, "LINEAS", "LINEAS")};
  data::ScopedTable tax_types_{USE(nullptr, "TIPO_IMP", "TIPO_IMP")};
  data::ScopedTable checks_{USE(nullptr, "ENC_CTA", "ENC_CTA3")};
  data::ScopedTable check_lines_{USE(nullptr, "DET_CTA", "DET_CTA")};
  data::ScopedTable rates_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
};

// Prints the collected report.
class SalesPointPrint {
 public:
  SalesPointPrint(prn::PrinterFunction& p, const SalesPointReport& r, const ClosingHeading& h, SalesPointClosing& c)
      : p_(p), r_(r), h_(h), c_(c) {}

  void print() {
    // All figures are read before the first line prints, and both parts use the same rows, so
    // their payments agree for the types on file.
    const std::vector<PaymentRow> rows = c_.payment_rows();
    const Arqueo a = c_.arqueo(rows);
    if (r_.ticket) {
      ticket_arqueo(a);
    } else {
      page_arqueo(a);
    }
    p_.END_PAGE();
    p_.START_PAGE();
    payments_by_type(rows);
  }

 private:
  double lines_total(const Arqueo& a) const {
    double t = 0;
    for (const auto& [code, f] : a.lines) t += f.amount;
    return t;
  }
  double taxes_total(const Arqueo& a) const {
    double t = 0;
    for (const auto& [code, f] : a.taxes) t += f.tax;
    return t;
  }
  double payments_total(const Arqueo& a) const {
    // The credit belongs to this side: an invoice of 106.20 with 70.00 paid in the period leaves
    // 36.20 owing, and the two together come to 106.20 again.
    double t = a.credit;
    for (const auto& [code, f] : a.payments) t += f.amount;
    return t;
  }
  // Totals are summed unrounded and rounded only here, so a total may differ by a cent from the
  // sum of its printed lines: two amounts of 10.004 print as 10.00 each, their total as 20.01.
  static double money(double amount) { return xb::round(amount, 2); }
  // Where a total of the page layout prints: its wider picture ends under the amounts; in
  // spreadsheet mode it goes into its heading's column.
  double total_col(double total, double amount) const { return p_.EXCEL() ? amount : total; }

  std::string period_start() const { return xb::dtoc(r_.period.start_date) + " " + r_.period.start_time; }
  std::string period_end() const { return xb::dtoc(r_.period.end_date) + " " + r_.period.end_time; }

  // The heading of a page of the page layout: the printer's page head, the box and the cashier.
  void page_heading() {
    p_.HEADER();
    print_box_band(p_, h_);
    p_.LETRAPP();
  }
  // The ticket's head; `stamped` on a summary's continuation pages.
  void ticket_heading(bool stamped = false) {
    print_ticket_header(p_, h_, stamped);
    p_.LETRAPP();
  }

  void session_lines(double col, double value_col) {
    p_.PRINTOUT(p_.PRow + 2, col, v("Cajero:  " + h_.cashier + " " + h_.cashier_name));
    p_.PRINTOUT(p_.PRow + 1, col, v("Tipo Cambio:"));
    // Label and value share a row: the printing code counts on PRow being the row last printed, so
    // PRow + 1 starts a new line and plain PRow continues it.
    p_.PRINTOUT(p_.PRow, value_col, xb::Value(c_.rate()), kRatePicture);
    p_.PRINTOUT(p_.PRow + 1, col, v("Fecha y Hora de Apertura:  " + period_start()));
    p_.PRINTOUT(p_.PRow + 1, col, v("Fecha y Hora de Cierre:       " + period_end()));
  }

  // The statistics of one kind of table checks; the ticket puts "(Sin Impuestos)" on a line of
  // its own.
  void statistics(const std::string& title, const TableCounts& c, double label_col, double value_col) {
    p_.LETRAPPB();
    if (r_.ticket) {
      p_.PRINTOUT(p_.PRow + 2, label_col, v(title));
      p_.PRINTOUT(p_.PRow + 1, label_col, v(kWithoutTaxes));
    } else {
      p_.PRINTOUT(p_.PRow + 2, label_col, v(title + " " + kWithoutTaxes));
    }
    p_.LETRAPP();
    // With 12 persons, 4 tables and sales of 600.00 the averages are 3.00 persons per table and
    // 50.00 per person.
    const std::pair<const char*, double> figures[] = {{"Total de Personas:", c.persons},
                                                      {"Mesas Atendidas:", c.tables},
                                                      {"Personas por Mesa:", ratio(c.persons, c.tables)},
                                                      {"Ventas por Persona:", ratio(c.sales, c.persons)}};
    for (const auto& [label, value] : figures) {
      p_.PRINTOUT(p_.PRow + 1, label_col, v(label));
      p_.PRINTOUT(p_.PRow, value_col, xb::Value(money(value)), kLinePicture);
      next_page();
    }
  }

  void next_page() {
    // Called after a row is printed; the callback heads the new page. In the page layout it prints
    // only the heading with box and cashier, not the column titles of the sheet.
    p_.NEXT_PAGE([this](prn::PrinterFunction&) { r_.ticket ? ticket_heading() : page_heading(); });
  }

  void page_arqueo(const Arqueo& a) {
    page_heading();
    session_lines(kLeftCol, kLeftAmountCol);
    p_.LETRAPB();
    p_.PRINTOUT(p_.PRow + 2, kLeftCol, v("A R Q U E O   D E   C A J A"));
    p_.LETRAPPB();
    // The row is fixed before the titles print, because PRow moves with the printing and all five
    // titles and the rule belong to one row.
    const double heads = p_.PRow + 2;
    if (p_.EXCEL()) p_.BEGIN_HEADER();
    p_.PRINTOUT(heads, kLeftCol, v("INGRESOS"));
    p_.PRINTOUT(heads, kLeftAmountCol, v(xb::padl("MONTO", 14)), "", prn::Align::Right);
    p_.PRINTOUT(heads, kRightCol, v("VENTAS"));
    p_.PRINTOUT(heads, kQuantityCol, v(xb::padl("CANTIDAD", 9)), "", prn::Align::Right);
    p_.PRINTOUT(heads, kRightAmountCol, v(xb::padl("MONTO", 14)), "", prn::Align::Right);
    if (p_.EXCEL()) p_.END_HEADER();
    p_.SUBRAYA(heads, 0, kRuleWidth);
    p_.LETRAPP();

    // The two columns side by side, one row of each at a time.
    using Cell = std::function<void(double row)>;
    // Each cell prints one row of its column at the row it is given, so lists of different length
    // can be paired by index. Some cells refer to the sheet's figures by reference, which holds
    // because they run before this method returns.
    std::vector<Cell> left, right;
    for (const auto& [code, f] : a.payments)
      left.push_back([this, f = f](double row) {
        // 24 characters keep the text clear of the amounts at column 26.
        p_.PRINTOUT(row, kLeftCol, v(xb::left(f.description, 24)));
        p_.PRINTOUT(row, kLeftAmountCol, xb::Value(money(f.amount)), kLinePicture);
      });
    left.push_back([this, &a](double row) {
      p_.PRINTOUT(row, kLeftCol, v("Ventas de Crédito"));
      p_.PRINTOUT(row, kLeftAmountCol, xb::Value(money(a.credit)), kLinePicture);
    });
    double units = 0;
    for (const auto& [code, f] : a.lines) {
      units += f.quantity;
      right.push_back([this, f = f](double row) {
        // 22 characters from column 46 end at 68, before the quantities at 70.
        p_.PRINTOUT(row, kRightCol, v(xb::left(f.description, 22)));
        p_.PRINTOUT(row, kQuantityCol, xb::Value(f.quantity), kQuantityPicture);
        p_.PRINTOUT(row, kRightAmountCol, xb::Value(money(f.amount)), kLinePicture);
      });
    }
    const double sales = lines_total(a), taxes = taxes_total(a);
    right.push_back([this, units, sales](double row) {
      // The rule goes under the previous row, the last product line, to set off the subtotal.
      p_.SUBRAYA(row - 1, kRightCol, kRuleWidth - kRightCol);
      p_.PRINTOUT(row, kQuantityCol, xb::Value(units), kQuantityPicture);
      p_.PRINTOUT(row, total_col(kRightTotalCol, kRightAmountCol), xb::Value(money(sales)), kTotalPicture);
    });
    right.push_back([this, &a](double row) {
      p_.PRINTOUT(row, kRightCol, v("Descuentos"));
      p_.PRINTOUT(row, kRightAmountCol, xb::Value(money(-a.discounts)), kLinePicture);
    });
    right.push_back([this, &a, sales](double row) {
      p_.PRINTOUT(row, kRightCol, v("Tot.Antes de Impuestos"));
      p_.PRINTOUT(row, total_col(kRightTotalCol, kRightAmountCol), xb::Value(money(sales - a.discounts)), kTotalPicture);
    });
    for (const auto& [code, f] : a.taxes)
      right.push_back([this, f = f](double row) {
        // A tax row prints its base at column 66, further left than the quantities, so its text is
        // cut to 18 characters and ends at 64.
        p_.PRINTOUT(row, kRightCol, v(xb::left(f.description, 18)));
        p_.PRINTOUT(row, kBaseCol, xb::Value(money(f.amount)), kLinePicture);
        p_.PRINTOUT(row, kRightAmountCol, xb::Value(money(f.tax)), kLinePicture);
      });
    right.push_back([this, taxes](double row) {
      p_.SUBRAYA(row - 1, kRightCol, kRuleWidth - kRightCol);
      p_.PRINTOUT(row, total_col(kRightTotalCol, kRightAmountCol), xb::Value(money(taxes)), kTotalPicture);
    });
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
      const double row = p_.PRow + 1;
      if (i < left.size()) left[i](row);
      if (i < right.size()) right[i](row);
      // Put back by hand, so the next pair starts exactly one line below whatever the cells left
      // in PRow, also after one column has run out.
      p_.PRow = row;
      next_page();
    }
    p_.LETRAPPB();
    const double row = p_.PRow + 2;
    p_.PRINTOUT(row, kLeftCol, v("Total :"));
    p_.PRINTOUT(row, total_col(kLeftTotalCol, kLeftAmountCol), xb::Value(money(payments_total(a))), kTotalPicture);
    p_.PRINTOUT(row, kRightCol, v("Total :"));
    // Gross sales less discounts plus taxes: 100.00 - 10.00 + 16.20 = 106.20.
    p_.PRINTOUT(row, total_col(kRightTotalCol, kRightAmountCol), xb::Value(money(sales - a.discounts + taxes)), kTotalPicture);
    p_.LETRAPP();
    next_page();
    statistics(kRegularTables, a.regular, kLeftCol, kLeftAmountCol);
    statistics(kExecutiveTables, a.executive, kLeftCol, kLeftAmountCol);
    p_.LETRAPPB();
    p_.PRINTOUT(p_.PRow + 2, kLeftCol, v("UNIDADES VENDIDAS:"));
    p_.LETRAPP();
    for (const auto& [description, quantity] : a.units) {
      if (description.empty()) continue;
      p_.PRINTOUT(p_.PRow + 1, kLeftCol, v(xb::left(description, 24)));
      p_.PRINTOUT(p_.PRow, kLeftAmountCol + 5, xb::Value(quantity), kQuantityPicture);
      next_page();
    }
    p_.PRINTOUT(p_.PRow + 2, kLeftCol, v("Revisado por:"));
  }

  void ticket_line(const std::string& label, double amount, bool total = false) {
    // A total starts three columns further left than an amount, at 23 instead of 26, so its label
    // is cut to 22 characters instead of 25.
    p_.PRINTOUT(p_.PRow + 1, 0, v(xb::left(label, total ? 22 : 25)));
    p_.PRINTOUT(p_.PRow, total ? kTicketTotalCol : kTicketAmountCol, xb::Value(money(amount)),
                total ? kTotalPicture : kLinePicture);
    next_page();
  }

  void ticket_arqueo(const Arqueo& a) {
    ticket_heading();
    session_lines(0, kTicketAmountCol);
    p_.LETRAPPB();
    p_.PRINTOUT(p_.PRow + 2, 0, v("CIERRE DE CAJA:"));
    p_.PRINTOUT(p_.PRow + 1, 0, v("Ingreso:"));
    p_.LETRAPP();
    for (const auto& [code, f] : a.payments) ticket_line(f.description, f.amount);
    ticket_line("Ventas de Crédito", a.credit);
    p_.LETRAPPB();
    ticket_line("Total Ingreso:", payments_total(a), true);
    p_.PRINTOUT(p_.PRow + 2, 0, v("Venta:"));
    p_.LETRAPP();
    for (const auto& [code, f] : a.lines) ticket_line(f.description, f.amount);
    const double sales = lines_total(a), taxes = taxes_total(a);
    ticket_line("Descuentos", -a.discounts);
    ticket_line("Tot.Antes de Impuestos", sales - a.discounts, true);
    for (const auto& [code, f] : a.taxes) ticket_line(f.description, f.tax);
    p_.LETRAPPB();
    ticket_line("Total Venta:", sales - a.discounts + taxes, true);
    p_.LETRAPP();
    statistics(kRegularTables, a.regular, 0, kTicketAmountCol);
    statistics(kExecutiveTables, a.executive, 0, kTicketAmountCol);
    p_.PRINTOUT(p_.PRow + 2, 0, v("Revisado por:"));
  }

  // The second part: the payments per payment type.
  void payments_heading(bool continued = false) {
    if (r_.ticket) {
      // Only continuation pages of the summary are stamped; the first page and the detailed list
      // get the plain head.
      ticket_heading(continued && !r_.detail);
    } else {
      page_heading();
    }
    // The summary prints one line per type and has no column titles.
    if (!r_.detail) return;
    p_.LETRAPPB();
    const double at = p_.PRow + 2;
    if (r_.ticket) {
      p_.PRINTOUT(at, 0, v("Fecha/Hora"));
      p_.PRINTOUT(at, kTicketAmountCol, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      p_.SUBRAYA(at, 0, kTicketRuleWidth);
    } else {
      const std::pair<double, const char*> titles[] = {{kDateCol, "Fecha"},           {kTimeCol, "Hora"},
                                                       {kMovementCol, "Movimiento"}, {kClientCol, "Cliente"},
                                                       {kReferenceCol, "Referencia"}};
      for (const auto& [col, text] : titles) p_.PRINTOUT(at, col, v(text));
      p_.PRINTOUT(at, kAmountCol, v(xb::padl("Monto", 14)), "", prn::Align::Right);
      p_.SUBRAYA(at, 0, kRuleWidth);
    }
    p_.LETRAPP();
  }

  void payments_by_type(const std::vector<PaymentRow>& rows) {
    payments_heading();
    const auto next = [this] { p_.NEXT_PAGE([this](prn::PrinterFunction&) { payments_heading(true); }); };
    const double amount_col = r_.ticket ? kTicketAmountCol : kAmountCol;
    const double total_col = r_.ticket ? kTicketTotalCol : kTotalCol;
    double all = 0, collected = 0;
    // Going by the type list gives code order and includes each type once; within a type the rows
    // keep the order of the movements.
    for (const SalesPointClosing::Type& t : c_.types()) {
      double own = 0;
      bool any = false;
      for (const PaymentRow& row : rows) {
        if (row.type != t.code) continue;
        // The type's heading waits for its first row, so types without payments leave no trace on
        // the paper.
        if (!any && r_.detail) {
          p_.LETRAPPB();
          p_.PRINTOUT(p_.PRow + 2, 0, v(t.code + ": " + t.description));
          p_.LETRAPP();
        }
        any = true;
        own += row.amount;
        if (!r_.detail) continue;
        const double at = p_.PRow + 1;
        if (r_.ticket) {
          p_.PRINTOUT(at, 0, v(xb::dtoc(row.date) + " " + row.time));
        } else {
          p_.PRINTOUT(at, kDateCol, v(xb::dtoc(row.date)));
          p_.PRINTOUT(at, kTimeCol, v(row.time));
          p_.PRINTOUT(at, kMovementCol, v(row.movement));
          p_.PRINTOUT(at, kClientCol, v(row.client));
          p_.PRINTOUT(at, kReferenceCol, v(xb::left(row.reference, 16)));
        }
        p_.PRINTOUT(at, amount_col, xb::Value(money(row.amount)), kLinePicture);
        next();
      }
      if (!any) continue;
      all += own;
      // A type with NO_CIERRE set counts in the grand total only: 100.00 of a collected type and
      // 40.00 of such a type print 140.00 and then 100.00.
      if (t.collected) collected += own;
      p_.LETRAPPB();
      p_.PRINTOUT(p_.PRow + 1, 0, v(r_.detail ? "***Total " + t.description : t.code + ": " + t.description));
      p_.PRINTOUT(p_.PRow, total_col, xb::Value(money(own)), kTotalPicture);
      p_.LETRAPP();
      next();
    }
    p_.LETRAPPB();
    p_.PRINTOUT(p_.PRow + 2, 0, v("***Gran Total: "));
    p_.PRINTOUT(p_.PRow, total_col, xb::Value(money(all)), kTotalPicture);
    p_.PRINTOUT(p_.PRow + 1, 0, v(r_.ticket ? "***G.Tot. Recaudado:" : "***Gran Total Recaudado:"));
    p_.PRINTOUT(p_.PRow, total_col, xb::Value(money(collected)), kTotalPicture);
    print_reviewed_by(p_);
    p_.LETRAPP();
  }

  prn::PrinterFunction& p_;
  const SalesPointReport& r_;
  const ClosingHeading& h_;
  SalesPointClosing& c_;
};

}  // namespace

bool print_sales_point_closing(prn::PrinterFunction& p, const SalesPointReport& r, bool leave_out_excluded) {
  const ClosingHeading heading = closing_heading(BoxKind::SalesPoint, r.company, r.box, r.cashier, r.period);
  p.ORIENTACION(1);
  set_closing_titles(p, p.EXCEL() ? kSheetTitle : kClosingTitle, heading);
  // Comes before the closing object is built, so no table is opened when the document cannot be
  // started. The titles and the orientation are set before it.
  if (!p.START_DOC(kClosingTitle)) return false;
  SalesPointClosing closing(r, leave_out_excluded);
  SalesPointPrint(p, r, heading, closing).print();
  p.RESETPRINT();
  return true;
}

V_CIERRE::V_CIERRE(HWND parent, SalesPointReport report) : parent_(parent), report_(std::move(report)) {}
V_CIERRE::~V_CIERRE() = default;

void V_CIERRE::BindControls() {
  ui::bind_button(*this, print_, kPrint, &V_CIERRE::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void V_CIERRE::CONFIGBROW() {
  const ReportPeriod& p = report_.period;
  const std::string name = box_description(BoxKind::SalesPoint, report_.company, report_.box);
  const std::pair<int, std::string> texts[] = {{kBox, xb::rtrim(report_.box)},     {kBoxName, name},
                                               {kStartDate, xb::dtoc(p.start_date)}, {kStartTime, p.start_time},
                                               {kEndDate, xb::dtoc(p.end_date)},     {kEndTime, p.end_time}};
  for (const auto& [id, text] : texts) SetDlgItemTextA(hwnd, id, text.c_str());
  CheckDlgButton(hwnd, kDetail, BST_CHECKED);
  // Paired with ONNCDESTROY, which enables the parent again; without that the parent would stay
  // locked after this window goes.
  if (parent_) EnableWindow(parent_, FALSE);
}

void V_CIERRE::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (parent_) EnableWindow(parent_, TRUE);
}

SalesPointReport V_CIERRE::report() const {
  // Works on a copy, so the stored report keeps its session data while the two options come from
  // the check boxes at the moment of printing.
  SalesPointReport r = report_;
  r.detail = IsDlgButtonChecked(hwnd, kDetail) == BST_CHECKED;
  r.ticket = IsDlgButtonChecked(hwnd, kTicket) == BST_CHECKED;
  return r;
}

void V_CIERRE::IMPRIMIR() {
  const SalesPointReport r = report();
  bool printed = false;
  {
    // The inner block ends the printer object's life before TERMINAR closes the window whose
    // handle it was given.
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1)) {
      // With the marker file, first the report without the documents paid only with payment
      // types marked NO_INCLUIR, then the whole report.
      printed = !no_include_marker_present() || print_sales_point_closing(printer, r, true);
      // With the marker file two separate documents print, and the second only if the first did.
      // After a cancelled dialog or a failed start, printed is false and the window stays open for
      // another try.
      printed = printed && print_sales_point_closing(printer, r);
    }
  }
  if (printed) TERMINAR();
}

V_CIERRE* open_V_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session) {
  SalesPointReport r;
  r.company = company;
  r.box = box;
  r.session = session;
  r.period = session_period(BoxKind::SalesPoint, session);
  {
    data::ScopedTable sessions(USE(nullptr, "DET_VCAJ"));
    // The session is a record number of DET_VCAJ, not a key, so it is reached directly. The block
    // closes the table before the window opens.
    sessions->table().go_to(session);
    r.cashier = data::trimmed_field_text(sessions->table(), "AGENTE");
  }
  return ui::open_kept_window<V_CIERRE>("V_CIERRE", {}, parent, r);
}

}  // namespace cashboxes
