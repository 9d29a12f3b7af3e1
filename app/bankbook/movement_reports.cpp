/*
 * Prints bank movements account by account, with totals and, on request, their ledger lines and a
 * summary by concept. print_movement_report settles the options and the document, then a Report
 * walks the chosen accounts bank by bank, through an index that suits the chosen order. Headings
 * are printed when a group's first row turns up, so a group without movements leaves no trace.
 * Sums, printed flags and table positions are members that the walk, the rows and the headings
 * share, so these steps depend on their order. CANPRINT() turning false ends the walks early.
 */
#include "app/bankbook/movement_reports.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "app/bankbook/running_balance.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

using prn::Align;
using prn::PrinterFunction;

xb::Value v(const std::string& s) { return xb::Value(s); }
xb::Value v(double d) { return xb::Value(d); }
std::string left(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

// Where the columns of a layout stand.
struct Layout {
  double withdrawal, deposit;  // the amount of a withdrawal (credit) and of a deposit (debit)
  std::optional<double> balance;
  double total_caption;
  double width;  // of the rules
  const char* picture;
};

// The accounting layouts put the amounts 30 columns further left than the plain ones, for example
// 85 instead of 115, to leave room for the ledger columns that start at 132. The balance stays
// empty for pending movements, and movement_row tests that before printing it.
Layout layout_of(const MovementReportOptions& o) {
  if (o.pending)
    return o.accounting ? Layout{101, 116, std::nullopt, 68, 207, "999,999,999.99"}
                        : Layout{131, 146, std::nullopt, 99, 160, "999,999,999.99"};
  return o.accounting ? Layout{85, 100, 115.0, 68, 207, "9999,999,999.99"}
                      : Layout{115, 130, 145.0, 99, 160, "9999,999,999.99"};
}

// What the rows of one group (a date range, a concept or the account) share.
struct Group {
  std::optional<std::pair<xb::Date, xb::Date>> range;  // the date listing with a length
  std::string concept_code, concept_name;              // the concept subtotals
};

// Runs one report over one set of open tables. It keeps references to the printer and the options,
// so both must outlive it, and options_text_ and double_currency_ have to be filled in before
// run().
class Report {
 public:
  Report(PrinterFunction& p, std::string_view company, const MovementReportOptions& o)
      : p_(p), o_(o), company_(data::company_key(company)), layout_(layout_of(o)),
        header_(o.pending ? "PENC_LI" : "ENC_LIB"), lines_(o.pending ? "PDET_LI" : "DET_LIB") {}

  void run() {
    // Banks are taken in the order of their first appearance, and the accounts are gathered under
    // them even when the choice mixes them: (A,1), (B,2), (A,3) prints accounts 1 and 3 under A,
    // then 2 under B.
    std::vector<std::string> banks;
    for (const auto& [bank, account] : o_.accounts)
      if (std::find(banks.begin(), banks.end(), bank) == banks.end()) banks.push_back(bank);
    for (const std::string& bank : banks) {
      bank_ = bank;
      bank_name_.clear();
      if (banks_->table().seek(xb::Value(company_ + xb::padr(bank, 15)))) bank_name_ = data::trimmed_field_text(banks_->table(), "NOMBRE");
      bank_printed_ = false;
      first_account_of_bank_ = true;
      for (const auto& [b, account] : o_.accounts) {
        if (b != bank) continue;
        account_run(account);
        if (!p_.CANPRINT()) return;
      }
      if (bank_printed_) {
        const bool ranges = o_.order == MovementOrder::Date;
        p_.MARK_POS(bank_name_ + (ranges ? " (FINAL)" : " (Final)"));
      }
    }
  }

 private:
  // --- the walks

  void account_run(const std::string& account) {
    account_ = account;
    account_description_.clear();
    if (accounts_->table().seek(xb::Value(prefix()))) account_description_ = data::trimmed_field_text(accounts_->table(), "DESCRIP");
    account_w_ = account_d_ = 0;
    account_printed_ = false;
    summary_.clear();
    const bool ranges = o_.order == MovementOrder::Date && o_.days > 0;
    switch (o_.order) {
      case MovementOrder::Date:
        // Without a range length date_ranges returns the whole period as one range, so the loop
        // runs once and prints no range total.
        for (const auto& range : date_ranges(o_.start, o_.end, o_.days)) {
          Group g;
          if (ranges) g.range = range;
          walk_group(g, by_date(), prefix() + xb::dtos(range.first), prefix(), range.first, range.second);
          if (ranges) group_total("Total por Rango", true);
          if (!p_.CANPRINT()) return;
        }
        account_total(!ranges);
        break;
      case MovementOrder::Movement:
        walk_group({}, by_date(), prefix() + xb::dtos(o_.start), prefix(), o_.start, o_.end);
        account_total(true);
        break;
      case MovementOrder::Concept:
        // This index holds the concept between the account and the date. The two blanks start the
        // walk ahead of the nonblank codes, and the final false keeps a late date from ending it,
        // because the next concept may begin with an earlier one.
        if (!o_.subtotal) {
          // Concept by concept: the dates start again under each one.
          walk_group({}, by_concept(), prefix() + "  " + xb::dtos(o_.start), prefix(), o_.start, o_.end, false);
          account_total(true);
          break;
        }
        for (const std::string& code : o_.concepts) {
          Group g;
          g.concept_code = code;
          if (concepts_->table().seek(xb::Value(company_ + xb::padr(code, 2))))
            g.concept_name = data::trimmed_field_text(concepts_->table(), "DESCRIP");
          const std::string concept_prefix = prefix() + xb::padr(code, 2);
          walk_group(g, by_concept(), concept_prefix + xb::dtos(o_.start), concept_prefix, o_.start, o_.end);
          group_total("Total por Concepto", true);
          if (!p_.CANPRINT()) return;
        }
        account_total(false);
        break;
    }
    // An account that printed nothing leaves the flag alone, so the first account that does print
    // still gets the first-account heading.
    if (account_printed_) first_account_of_bank_ = false;
  }

  // The parts are padded to fixed widths because keys are compared as text: unpadded, account "12"
  // would also match the records of "123".
  std::string prefix() const { return company_ + xb::padr(bank_, 15) + xb::padr(account_, 15); }
  const char* by_date() const { return o_.pending ? "PENC_LI2" : "ENC_LIB2"; }
  const char* by_concept() const { return o_.pending ? "PENC_LI3" : "ENC_LIB3"; }

  // With `dated`, the order's key holds the date right after the prefix, so the first date past
  // the end ends the walk: a month's report reads the month's rows, not the rest of the account.
  void walk_group(const Group& g, const char* order, const std::string& seek, const std::string& prefix,
                  xb::Date from, xb::Date to, bool dated = true) {
    group_ = g;
    group_w_ = group_d_ = 0;
    group_printed_ = false;
    dbf::Table& t = movements_->table();
    t.set_order(order);
    // The start day may have no movement of its own, so the result of the seek is not used; the
    // prefix test decides whether the record reached still belongs to the group.
    t.seek(xb::Value(seek), true);
    for (; data::key_starts_with(t, prefix) && p_.CANPRINT(); t.skip()) {
      const xb::Date date = t.get("FECHA").date_or({});
      // For 1 to 10 March, a row of 12 March ends a dated walk but is merely passed over in an
      // undated one.
      if (dated && date > to) break;
      if (date < from || date > to) continue;
      const std::string code = xb::rtrim(t.get("CONCEPTO").text_or(""));
      if (std::find(o_.concepts.begin(), o_.concepts.end(), code) == o_.concepts.end()) continue;
      const std::uint32_t at = t.recno();
      movement_row(code);
      // The row's heading or accounting lines may have moved the table.
      t.set_order(order);
      t.go_to(at);
    }
  }

  // --- rows

  void movement_row(const std::string& code) {
    dbf::Table& t = movements_->table();
    const double amount = data::field_number(t, "MONTO");
    // The type comes from the concept alone, so the movements of one concept share a column;
    // whatever is not a deposit counts as a withdrawal.
    const bool deposit = concept_type(concepts_, code) == kDeposit;
    const std::string concept_text = concept_of(code);
    const std::string number = data::trimmed_field_text(t, "MOVIMIENTO");
    const xb::Date date = t.get("FECHA").date_or({});
    // The heading moves the print row, so it has to come before the row number is worked out.
    if (!group_printed_) start_group();
    p_.LETRAPP();
    const double row = p_.PRow + 1;
    p_.PRINTOUT(row, 0, v(xb::dtoc(date)));
    p_.PRINTOUT(row, 10, v(number));
    p_.PRINTOUT(row, 26, v(o_.pending && o_.accounting ? left(concept_text, 59) : concept_text));
    if (!o_.pending && !o_.accounting) {
      p_.PRINTOUT(row, 95, v(data::field_number(t, "CAMBIO")), "99,999.99");
      if (double_currency_) p_.PRINTOUT(row, 105, v(data::field_number(t, "CAMBIO2")), "99,999.99");
    }
    p_.PRINTOUT(row, deposit ? layout_.deposit : layout_.withdrawal, v(amount), layout_.picture);
    // Pending movements have no running balance.
    if (layout_.balance) p_.PRINTOUT(row, *layout_.balance, v(data::field_number(t, "SALDO")), layout_.picture);
    (deposit ? group_d_ : group_w_) += amount;
    (deposit ? account_d_ : account_w_) += amount;
    summary_.push_back({code, amount});
    if (o_.accounting) {
      accounting_lines(number, row);
    } else {
      next_page();
    }
  }

  // Prints the ledger lines of a movement at the right of its row. The first shares the movement's
  // row and the others follow below: with the movement on row 20, three lines stand on 20, 21 and
  // 22 while the page lasts.
  void accounting_lines(const std::string& number, double row) {
    dbf::Table& d = details_->table();
    bool first = true;
    data::walk_key_prefix(d, prefix() + xb::padr(number, 15), [&] {
      const double at = first ? row : p_.PRow + 1;
      first = false;
      const std::string account = data::trimmed_field_text(d, "CUENTA_CON");
      std::string name;
      if (ledger_->table().seek(xb::Value(company_ + xb::padr(account, 15)))) name = data::trimmed_field_text(ledger_->table(), "DESCRIP");
      p_.LETRAPP();
      p_.PRINTOUT(at, 132, v(account));
      p_.PRINTOUT(at, 148, v(p_.CUT(name, 28)));
      p_.PRINTOUT(at, 177, v(data::field_number(d, "CREDITO")), layout_.picture);
      p_.PRINTOUT(at, 192, v(data::field_number(d, "DEBITO")), layout_.picture);
      next_page();
      return p_.CANPRINT();
    });
    if (first) next_page();
  }

  // The concept text of the current movement.
  std::string concept_of(const std::string& code) {
    dbf::Table& t = movements_->table();
    std::string description;
    if (concepts_->table().seek(xb::Value(company_ + xb::padr(code, 2))))
      description = data::trimmed_field_text(concepts_->table(), "DESCRIP");
    const std::string cheque = data::trimmed_field_text(t, "CHEQUE");
    // The cheque is looked up only when the movement names one. If it is found, its number and
    // payee are printed; a number missing from ENC_CHEQ falls back to the document and
    // description, like a movement without a cheque.
    const bool has_cheque = !xb::alltrim(cheque).empty() && cheques_->table().seek(xb::Value(prefix() + xb::padr(cheque, 15)));
    // Pending texts are joined without blanks: code 01, description CAJA and document 55 begin
    // 01CAJA55, against 01 CAJA 55 in the historical report.
    const std::string sep = o_.pending ? "" : " ";
    std::string text = code + sep + left(description, o_.pending ? 25 : 20);
    if (has_cheque) {
      text += sep + xb::alltrim(cheque) + sep + xb::alltrim(left(data::trimmed_field_text(cheques_->table(), "NOM_PROVEE"), 30));
      if (!o_.pending) text += " " + left(data::trimmed_field_text(t, "DESCRIP2"), 30);
    } else {
      text += sep + xb::alltrim(data::trimmed_field_text(t, "DOCUMENTO")) + sep + left(data::trimmed_field_text(t, "DESCRIP"), o_.pending ? 40 : 45);
    }
    return xb::alltrim(text);
  }

  void next_page() {
    // Called after rows and totals; on a page break the current group's heading is repeated, so
    // group_ must still describe the rows being printed.
    p_.NEXT_PAGE([this](PrinterFunction&) { heading(true); });
  }

  // --- headings

  void start_group() {
    if (!bank_printed_) p_.MARK_POS(bank_name_ + " (Inicio)");
    bank_printed_ = account_printed_ = group_printed_ = true;
    heading(false);
  }

  // The block of the group with its column headings; with `full`, after a page break.
  void heading(bool full) {
    // The block size is handed over before CABE_BLOQUE() is asked. The page header is printed
    // after a page break, for the first group of the report and when that answer is false;
    // otherwise the block goes on without one.
    p_.SET_HEADSIZE(0, 0, 0, block_size(), 0);
    if (full || !report_started_ || !p_.CABE_BLOQUE()) p_.HEADER(options_text_);
    report_started_ = true;
    if (!o_.pending) p_.BEGIN_HEADER();
    block();
    column_headings();
    if (!o_.pending) p_.END_HEADER();
  }

  // A range or a concept adds a line to the block, and account_run sets at most one of the two for
  // a group. The sizes have to follow when block() or column_headings() gains or loses lines.
  int block_size() const {
    const bool ranges = group_.range.has_value();
    const bool per_concept = !group_.concept_code.empty();
    if (o_.pending) return ranges || per_concept ? 7 : 6;
    return ranges ? 8 : per_concept ? 7 : 6;
  }

  void block() {
    p_.LETRAPPB();
    const double row = p_.PRow + 1;
    const bool date_listing = o_.order == MovementOrder::Date;
    const std::string code = xb::alltrim(bank_), name = xb::alltrim(bank_name_);
    std::vector<std::pair<double, std::string>> lines;  // column, text
    if (o_.pending) {
      if (date_listing && !group_.range) {
        if (first_account_of_bank_) {
          p_.WALLPAPER(0, row, 0, 2, 40);
          lines.emplace_back(0, "Banco :" + xb::padr(bank_, 15) + " --- " + name);
        } else {
          lines.emplace_back(0, "Banco    : " + code);
        }
        lines.emplace_back(0, "#Cuenta : " + xb::padr(account_, 15));
      } else {
        if (first_account_of_bank_) p_.WALLPAPER(0, row, 0, 2, 60);
        lines.emplace_back(0, "Banco :" + code + " : " + name);
        lines.emplace_back(0, "#Cuenta : " + xb::alltrim(account_) + " : " + xb::alltrim(account_description_));
      }
    } else {
      const bool per_concept = !group_.concept_code.empty();
      p_.WALLPAPER(0, row, 0, per_concept ? 4 : 3, 90);
      if (date_listing && !group_.range) {
        lines.emplace_back(0, "BANCO: " + (first_account_of_bank_ ? xb::padr(bank_, 15) : code) + " " + bank_name_);
        lines.emplace_back(0.5, "CUENTA: " + xb::padr(account_, 15) + " " + account_description_);
      } else {
        lines.emplace_back(0, "BANCO: " + code + ": " + name);
        lines.emplace_back(0.5, "CUENTA: " + xb::alltrim(account_) + ": " + xb::alltrim(account_description_));
      }
    }
    if (group_.range)
      lines.emplace_back(0, " Rango de Fecha :" + xb::dtoc(group_.range->first) + " --- " + xb::dtoc(group_.range->second));
    if (!group_.concept_code.empty())
      lines.emplace_back(0, "Concepto :" + group_.concept_code + " --- " + xb::alltrim(group_.concept_name));
    double at = row;
    for (const auto& [column, text] : lines) p_.PRINTOUT(at++, column, v(text));
  }

  void column_headings() {
    p_.LETRAPPB();
    const double row = p_.PRow + 2;
    std::vector<std::pair<double, const char*>> right;
    p_.PRINTOUT(row, 0, v("Fecha"));
    p_.PRINTOUT(row, 10, v("Movimiento"));
    p_.PRINTOUT(row, 26, v("Concepto"));
    const bool rates = o_.order == MovementOrder::Date || o_.subtotal;
    if (o_.pending) {
      right = {{layout_.withdrawal, "       Credito"}, {layout_.deposit, "        Debito"}};
    } else if (o_.accounting) {
      // These columns repeat the numbers of layout_of, so a column moved there has to be moved
      // here as well.
      right = {{85, "       Credito"}, {100, "        Debito"}, {115, "         Saldo"}};
    } else if (rates) {
      right = {{95, "     T.C."}, {105, "     TC.2"}, {115, "       Credito"}, {130, "        Debito"}, {145, "         Saldo"}};
    } else {
      right = {{115, "        Credito"}, {130, "         Debito"}, {145, "          Saldo"}};
    }
    for (const auto& [column, caption] : right) p_.PRINTOUT(row, column, v(caption), "", Align::Right);
    if (o_.accounting) {
      p_.PRINTOUT(row, 132, v("Cuenta"));
      p_.PRINTOUT(row, 148, v("Descrip"));
      p_.PRINTOUT(row, 177, v("        Credito"), "", Align::Right);
      p_.PRINTOUT(row, 192, v("         Debito"), "", Align::Right);
    }
    p_.SUBRAYA(row, 0, layout_.width);
  }

  // --- totals

  void total_line(const char* caption, double withdrawals, double deposits, bool rule) {
    p_.LETRAPPB();
    if (rule) p_.SUBRAYA(p_.PRow, 0, layout_.width);
    const double row = p_.PRow + 1;
    p_.PRINTOUT(row, layout_.total_caption, v(caption));
    p_.PRINTOUT(row, layout_.withdrawal, v(withdrawals), layout_.picture);
    p_.PRINTOUT(row, layout_.deposit, v(deposits), layout_.picture);
    next_page();
  }

  void group_total(const char* caption, bool rule) {
    // An empty range or concept gets no total line.
    if (group_printed_) total_line(caption, group_w_, group_d_, rule);
  }

  void account_total(bool rule) {
    if (!account_printed_) return;
    total_line("Total por Cuenta", account_w_, account_d_, rule);
    // In concept order the rows already stand together by concept, so the summary is left to the
    // other two orders.
    if (o_.summary && o_.order != MovementOrder::Concept) concept_summary();
  }

  void concept_summary() {
    bool first = true;
    // The caption goes to column 0 of the row where the total left off, whose own text starts no
    // earlier than column 68. It is printed only once a concept with movements is found.
    const double caption_row = p_.PRow;
    for (const std::string& code : o_.concepts) {
      double sum = 0;
      // A flag rather than the sum decides, so a concept whose amounts add up to 0 is still
      // listed. Movements of 100 for 01, 40 for 02 and 25 for 01 give 125 for 01 and 40 for 02.
      bool any = false;
      for (const auto& [c, amount] : summary_)
        if (c == code) {
          sum += amount;
          any = true;
        }
      if (!any) continue;
      if (first) {
        p_.LETRAPPB();
        p_.PRINTOUT(caption_row, 0, v("Resumen por Concepto"));
        first = false;
      }
      std::string name;
      if (concepts_->table().seek(xb::Value(company_ + xb::padr(code, 2)))) name = data::trimmed_field_text(concepts_->table(), "DESCRIP");
      p_.LETRAPP();
      const double row = p_.PRow + 1;
      p_.PRINTOUT(row, 0, v(code));
      p_.PRINTOUT(row, 10, v(p_.CUT(name, 30)));
      p_.PRINTOUT(row, 41, v(sum), layout_.picture);
      next_page();
    }
  }

  PrinterFunction& p_;
  const MovementReportOptions& o_;
  std::string company_;
  Layout layout_;
  std::string header_, lines_;
  // Members are initialised in the order of their declaration, so o_, header_ and lines_ have to
  // stay above the tables that are opened with them.
  data::ScopedTable movements_{USE(nullptr, header_, o_.pending ? "PENC_LI2" : "ENC_LIB2")};
  data::ScopedTable details_{USE(nullptr, lines_, lines_)};
  data::ScopedTable concepts_{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable banks_{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable accounts_{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable cheques_{USE(nullptr, "ENC_CHEQ", "ENC_CHEQ")};
  data::ScopedTable ledger_{USE(nullptr, "CUENTAS", "CUENTAS")};

 public:
  std::string options_text_;
  bool double_currency_ = false;

 private:
  std::string bank_, bank_name_, account_, account_description_;
  Group group_;
  bool report_started_ = false, bank_printed_ = false, account_printed_ = false, group_printed_ = false;
  bool first_account_of_bank_ = true;
  double group_w_ = 0, group_d_ = 0, account_w_ = 0, account_d_ = 0;
  std::vector<std::pair<std::string, double>> summary_;  // the account's printed movements
};

}  // namespace

// Cuts the period into consecutive ranges of `days` days, both ends included, the last one cut off
// at `end`. From 1 to 31 January with 10 days: 1-10, 11-20, 21-30 and 31-31.
std::vector<std::pair<xb::Date, xb::Date>> date_ranges(xb::Date start, xb::Date end, int days) {
  if (days <= 0) return {{start, end}};
  std::vector<std::pair<xb::Date, xb::Date>> ranges;
  for (xb::Date from = start; from <= end; from = xb::Date(from.day + days))
    ranges.emplace_back(from, std::min(end, xb::Date(from.day + days - 1)));
  // A period that ends before it starts yields no range in the loop; it is returned as one range
  // anyway, and the walk then finds no row inside it.
  if (ranges.empty()) ranges.emplace_back(start, end);
  return ranges;
}

std::string report_options_text(std::string_view company, std::string_view description,
                                const MovementReportOptions& o) {
  std::string text = "Negocio :  " + xb::alltrim(company) + " :  " + xb::alltrim(description) + "\r";
  text += "Fecha Inicial : " + xb::dtoc(o.start) + "     Fecha Final : " + xb::dtoc(o.end) + "\r";
  if (o.days != 0) text += "Rango de Días  : " + xb::str(double(o.days), 10) + "\r";
  switch (o.order) {
    case MovementOrder::Date: text += "Orden de detalle por : fecha \r"; break;
    case MovementOrder::Movement: text += "Orden de detalle por : movimiento\r"; break;
    case MovementOrder::Concept: text += "Orden de detalle por : concepto "; break;
  }
  if (o.subtotal) text += "   (Totalizado)";
  return text;
}

// Returns true once the document was started, even if the run was stopped halfway, and false when
// START_DOC refuses.
bool print_movement_report(PrinterFunction& p, std::string_view company, const MovementReportOptions& given) {
  MovementReportOptions o = given;
  // A negative length would pass the nonzero test of the options text and be printed, so it
  // becomes 0, which means no ranges.
  o.days = std::max(0, o.days);
  std::string description;
  bool double_currency = false;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company)))) {
      description = data::trimmed_field_text(companies->table(), "DESCRIP");
      double_currency = data::field_number(companies->table(), "DOBLE_MON") == 1;
    }
  }
  p.ORIENTACION(o.accounting ? 2 : 1);
  p._TITLE1(o.pending ? "Reporte de Movimientos Pendientes" : "Reporte de Movimientos Históricos");
  if (!p.START_DOC("Reporte de Movimentos de Libro de Banco.")) return false;
  {
    Report report(p, company, o);
    report.options_text_ = report_options_text(company, description, o);
    report.double_currency_ = double_currency;
    report.run();
  }
  p.RESETPRINT();
  return true;
}

}  // namespace bankbook
