/*
 * Prints cheques grouped by bank and account or by supplier, with totals and, on request, the
 * accounting lines of each cheque. print_cheque_report adjusts the options, starts the document
 * and runs a Report, which reads the matching cheques into memory once and then filters and sorts
 * them for each listing. Control goes from run through for_accounts, account_listing and group to
 * cheque_line. The current bank, account, supplier, date range and block are kept in members
 * because a page break prints the heading again from them, so they must be set before any row is
 * printed. When CANPRINT turns false, the loops return early.
 */
#include "app/cheques/cheque_reports.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "app/bankbook/movement_reports.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

using prn::Align;
using prn::PrinterFunction;

xb::Value v(const std::string& s) { return xb::Value(s); }
xb::Value v(double d) { return xb::Value(d); }

// A cheque as the listings sort it.
struct Row {
  // `supplier` is the code and `payee` the name, both taken from the cheque's own record, not from
  // the supplier table.
  std::string cheque, hora, payee, supplier, bank, account;
  xb::Date date;
  double amount = 0;
  // A void cheque is listed but left out of the sums.
  bool nulo = false;
  std::uint32_t recno = 0;  // the last key of every order: equal keys keep one order
};

// A chosen supplier with the name found in the supplier table.
struct Supplier {
  std::string code, name;
};

// Tells which lines stand over a group: bank and account, with a supplier or a date range where
// the listing is split by them. group() sets it, and block() reads it again after each page break.
enum class Block { Account, AccountRange, AccountSupplier, SupplierRange, SupplierAccount };

// Serves a single run: collect() appends to rows_, and the report-wide flags are not reset. The
// options are held by reference and must outlive the object.
class Report {
 public:
  // company_ holds the key prefix made from the company, ready to be joined with padded fields,
  // not the plain code.
  Report(PrinterFunction& p, std::string_view company, const ChequeReportOptions& o, std::string options_text)
      : p_(p), o_(o), company_(data::company_key(company)), options_text_(std::move(options_text)) {}

  void run() {
    collect();
    // Keeps each bank once, in the order of its first marked account: accounts A/1, B/1, A/2 give
    // the banks A, B.
    for (const auto& [bank, account] : o_.accounts)
      if (std::find(banks_.begin(), banks_.end(), bank) == banks_.end()) banks_.push_back(bank);
    chosen_suppliers();
    const bool by_supplier = o_.grouping == ChequeGrouping::Supplier;
    if (by_supplier) {
      // Supplier grouping runs supplier, bank, account; the other grouping starts at the bank.
      // outer_printed_ is set by the first group printed, so a supplier without cheques gets
      // neither an opening nor a closing mark.
      for (const Supplier& s : suppliers_) {
        supplier_ = s;
        outer_printed_ = false;
        // Set once per supplier here; with account grouping, set_bank() does it for each bank.
        first_block_of_outer_ = true;
        for (const std::string& bank : banks_) {
          set_bank(bank);
          for_accounts(bank, [&] { account_listing(); });
          if (!p_.CANPRINT()) return;
        }
        if (outer_printed_) p_.MARK_POS(s.name + " (Final)");
      }
      return;
    }
    for (const std::string& bank : banks_) {
      set_bank(bank);
      outer_printed_ = false;
      for_accounts(bank, [&] { account_listing(); });
      if (!p_.CANPRINT()) return;
      if (outer_printed_) {
        // The closing mark varies: by date it is " (FIN)" for pending cheques and " (fin)" for
        // issued ones, and the pending listing with supplier subtotals also takes " (FIN)". The
        // other listings end in " (Final)".
        std::string end = " (Final)";
        if (o_.order == ChequeOrder::Date) end = o_.pending ? " (FIN)" : " (fin)";
        else if (o_.pending && o_.order == ChequeOrder::Supplier && o_.subtotal) end = " (FIN)";
        p_.MARK_POS(bank_name_ + end);
      }
    }
  }

 private:
  // --- the cheques

  void collect() {
    data::ScopedTable headers(USE(nullptr, o_.pending ? "PENC_CHE" : "ENC_CHEQ", o_.pending ? "PENC_CHE4" : "ENC_CHE6"));
    dbf::Table& t = headers->table();
    // A soft seek to the first cheque on or after the start date; the index runs by company and
    // date, which lets the loop stop at the first date past the end.
    t.seek(xb::Value(company_ + xb::dtos(o_.start)), true);
    for (; data::key_starts_with(t, company_); t.skip()) {
      const xb::Date date = t.get("FECHA").date_or({});
      if (date > o_.end) break;
      if (date < o_.start) continue;
      Row r;
      r.bank = data::trimmed_field_text(t, "BANCO");
      r.account = data::trimmed_field_text(t, "CUENTA");
      // Bank and account are compared as a pair, so the same account number at another bank does
      // not match.
      if (std::find(o_.accounts.begin(), o_.accounts.end(), std::pair{r.bank, r.account}) == o_.accounts.end()) continue;
      r.supplier = data::trimmed_field_text(t, "PROVEEDOR");
      // With no supplier chosen, nothing passes and the report has no rows.
      if (std::find(o_.suppliers.begin(), o_.suppliers.end(), r.supplier) == o_.suppliers.end()) continue;
      // Only "N" counts as void here, and pending cheques are never taken as void.
      r.nulo = !o_.pending && data::trimmed_field_text(t, "NULO") == "N";
      if (r.nulo && !o_.include_void) continue;
      r.cheque = data::trimmed_field_text(t, "CHEQUE");
      r.hora = data::trimmed_field_text(t, "HORA");
      r.payee = data::trimmed_field_text(t, "NOM_PROVEE");
      r.date = date;
      r.amount = data::field_number(t, "MONTO");
      r.recno = t.recno();
      rows_.push_back(std::move(r));
    }
  }

  void chosen_suppliers() {
    data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE1"));
    // A code missing from the supplier table is left out of suppliers_, so the listings that go
    // supplier by supplier do not visit it.
    for (const std::string& code : o_.suppliers)
      if (suppliers->table().seek(xb::Value(company_ + xb::padr(code, 15))))
        suppliers_.push_back({code, data::trimmed_field_text(suppliers->table(), "NOMBRE")});
    // Each grouping has its own name-or-code choice. Sorting by name falls back on the code, so
    // two suppliers with the same name keep a fixed order.
    const bool by_code = o_.grouping == ChequeGrouping::Supplier ? o_.group_by_code : o_.detail_by_code;
    std::stable_sort(suppliers_.begin(), suppliers_.end(), [&](const Supplier& a, const Supplier& b) {
      return by_code ? a.code < b.code : std::tie(a.name, a.code) < std::tie(b.name, b.code);
    });
  }

  void set_bank(const std::string& bank) {
    bank_ = bank;
    bank_name_.clear();
    // A bank not on file prints with a blank name, never with the previous bank's.
    if (banks_table_->table().seek(xb::Value(company_ + xb::padr(bank, 15)))) bank_name_ = data::trimmed_field_text(banks_table_->table(), "NOMBRE");
    // Under supplier grouping the flag belongs to the supplier, so a change of bank must not set
    // it again.
    if (o_.grouping == ChequeGrouping::Account) first_block_of_outer_ = true;
  }

  void for_accounts(const std::string& bank, const std::function<void()>& each) {
    // Visits the bank's accounts in the order they were marked. The description is looked up
    // through bank_, so set_bank() must have run for the same bank. Returning early ends only this
    // loop, which is why run() asks CANPRINT again.
    for (const auto& [b, account] : o_.accounts) {
      if (b != bank) continue;
      account_ = account;
      account_description_.clear();
      if (accounts_->table().seek(xb::Value(company_ + xb::padr(bank_, 15) + xb::padr(account, 15))))
        account_description_ = data::trimmed_field_text(accounts_->table(), "DESCRIP");
      each();
      if (!p_.CANPRINT()) return;
    }
  }

  // The rows of the current account (and supplier) in `less` order.
  std::vector<const Row*> rows_of(const std::function<bool(const Row&)>& keep,
                                  const std::function<bool(const Row&, const Row&)>& less) const {
    // The pointers refer to rows_, which does not change after collect(), so they stay valid for
    // the whole run.
    std::vector<const Row*> list;
    for (const Row& r : rows_)
      if (r.bank == bank_ && r.account == account_ && keep(r)) list.push_back(&r);
    std::sort(list.begin(), list.end(), [&](const Row* a, const Row* b) {
      // Trying `less` both ways shows when two rows are equal; the record number then decides. Of
      // two cheques with the same date in records 14 and 9, record 9 comes first.
      if (less(*a, *b)) return true;
      if (less(*b, *a)) return false;
      return a->recno < b->recno;
    });
    return list;
  }

  // --- the listings of one account

  void account_listing() {
    // Picks the grouping and order for one account: date order splits it into ranges, supplier
    // subtotals split it by supplier, and the rest print one group. The account's total follows.
    const bool by_supplier = o_.grouping == ChequeGrouping::Supplier;
    const auto any = [](const Row&) { return true; };
    const auto of_supplier = [this](const Row& r) { return r.supplier == supplier_.code; };
    // Numbers are compared as text: "100" comes before "99".
    const auto by_number = [](const Row& a, const Row& b) { return a.cheque < b.cheque; };
    const auto by_date = [](const Row& a, const Row& b) { return a.date < b.date; };
    account_total_ = 0;
    account_printed_ = false;
    if (o_.order == ChequeOrder::Date) {
      const bool ranges = o_.days > 0;
      for (const auto& range : bankbook::date_ranges(o_.start, o_.end, o_.days)) {
        // Kept in a member so that the heading can show it, also after a page break. With days at
        // 0 it stays empty: no date line is printed and no total per range.
        range_ = ranges ? std::optional(range) : std::nullopt;
        const auto in_range = [&](const Row& r) {
          return r.date >= range.first && r.date <= range.second && (!by_supplier || of_supplier(r));
        };
        group(by_supplier ? Block::SupplierRange : Block::AccountRange, rows_of(in_range, by_date),
              ranges ? "Total por Rango" : nullptr);
        if (!p_.CANPRINT()) return;
      }
      // Cleared before the account total, so that a page break after that total does not head the
      // new page with the last range.
      range_.reset();
      account_total(true);
      return;
    }
    // Number order is what is left here, because print_cheque_report turns supplier order into
    // date order under this grouping.
    if (by_supplier) {
      group(Block::SupplierAccount, rows_of(of_supplier, by_number), nullptr);
      account_total(true);
      return;
    }
    if (o_.order == ChequeOrder::Number) {
      group(Block::Account, rows_of(any, by_number), nullptr);
      account_total(true);
      return;
    }
    if (!o_.subtotal) {
      // By name, this sorts on the payee written on the cheque; the subtotal listing below follows
      // the names of the supplier table.
      const auto by_payee = [this](const Row& a, const Row& b) {
        return o_.detail_by_code ? a.supplier < b.supplier : a.payee < b.payee;
      };
      group(Block::Account, rows_of(any, by_payee), nullptr);
      account_total(true);
      return;
    }
    for (const Supplier& s : suppliers_) {
      supplier_ = s;
      // The comparison calls all rows equal, so within a supplier the cheques follow their record
      // numbers.
      group(Block::AccountSupplier, rows_of(of_supplier, [](const Row&, const Row&) { return false; }),
            "Total por Proveedor");
      if (!p_.CANPRINT()) return;
    }
    // Issued cheques with accounting lines get this total without the rule above it.
    account_total(!o_.accounting || o_.pending);
  }

  // Prints a group's rows with its block at the first one, and its total when asked.
  void group(Block block, const std::vector<const Row*>& rows, const char* total) {
    // An empty group prints no heading and no total, so ranges and suppliers without cheques leave
    // no trace.
    if (rows.empty()) return;
    block_ = block;
    double sum = 0;
    for (const Row* r : rows) {
      if (r == rows.front()) start_group();
      cheque_line(*r);
      // Void cheques do not count: 100, a void 50 and 25 add up to 125.
      if (!r->nulo) sum += r->amount;
      // Leaving here skips the totals, so a stopped report does not show a partial sum.
      if (!p_.CANPRINT()) return;
    }
    account_total_ += sum;
    if (total) total_line(total, sum, false);
  }

  void start_group() {
    // The opening mark is set once per bank or supplier, at the first group that has rows.
    if (!outer_printed_) {
      const bool by_supplier = o_.grouping == ChequeGrouping::Supplier;
      p_.MARK_POS((by_supplier ? supplier_.name : bank_name_) + " (Inicio)");
    }
    outer_printed_ = account_printed_ = true;
    heading(false);
  }

  void cheque_line(const Row& r) {
    const bool by_supplier = o_.grouping == ChequeGrouping::Supplier;
    if (o_.accounting) p_.LETRAPP(); else p_.LETRAP();
    // The row is worked out once and shared by all the columns of the cheque.
    const double row = p_.PRow + 1;
    p_.PRINTOUT(row, 0, v(r.cheque));
    p_.PRINTOUT(row, 15, v(xb::dtoc(r.date)));
    if (!o_.accounting || by_supplier) p_.PRINTOUT(row, 24, v(r.hora));
    // Under supplier grouping the heading already names the supplier, so the column is left out.
    if (!by_supplier)
      p_.PRINTOUT(row, o_.accounting ? 26 : 35, v(p_.CUT(xb::alltrim(r.supplier) + "  " + r.payee, o_.accounting ? 55 : 46)));
    const double amount_column = o_.accounting ? 65 : 81;
    const char* picture = "999,999,999.99";
    // A void cheque shows its amount as negative in the supplier listing with accounting lines; in
    // the others it shows "Nulo" and zero. group() leaves it out of the sum either way.
    if (r.nulo && by_supplier && o_.accounting) {
      p_.PRINTOUT(row, amount_column, v(-r.amount), picture);
    } else if (r.nulo) {
      p_.PRINTOUT(row, o_.accounting ? 60 : 76, v("Nulo"));
      p_.PRINTOUT(row, amount_column, v(0.0), picture);
    } else {
      p_.PRINTOUT(row, amount_column, v(r.amount), picture);
    }
    // Exactly one of the two branches handles the page break; with accounting lines it comes after
    // each line instead of after the cheque.
    if (o_.accounting) {
      accounting_lines(r, row);
    } else {
      next_page();
    }
  }

  void accounting_lines(const Row& r, double row) {
    data::ScopedTable lines(USE(nullptr, o_.pending ? "PDET_CHE" : "DET_CHEQ", o_.pending ? "PDET_CHE" : "DET_CHEQ"));
    dbf::Table& d = lines->table();
    // The first accounting line shares the cheque's own row and the others go below it. The flag
    // also tells afterwards whether there was any line.
    bool first = true;
    // Lines of a void cheque print reversed: a debit of 200 shows as -200. Pending cheques are
    // never void, so their branch needs no sign.
    const double sign = r.nulo ? -1 : 1;
    data::walk_key_prefix(d, company_ + xb::padr(r.bank, 15) + xb::padr(r.account, 15) + xb::padr(r.cheque, 15), [&] {
      const double at = first ? row : p_.PRow + 1;
      first = false;
      const std::string account = data::trimmed_field_text(d, "CUENTA_CON");
      p_.LETRAPP();
      p_.PRINTOUT(at, 82, v(account));
      // Pending lines carry their own description and print credit before debit. Issued lines take
      // the description from the ledger table, blank if the account is not found, and print debit
      // first. column_headings() swaps its captions to match.
      if (o_.pending) {
        p_.PRINTOUT(at, 98, v(p_.CUT(data::trimmed_field_text(d, "DESCRIP"), 30)));
        p_.PRINTOUT(at, 128, v(data::field_number(d, "CREDITO")), "999,999,999.99");
        p_.PRINTOUT(at, 145, v(data::field_number(d, "DEBITO")), "999,999,999.99");
      } else {
        std::string name;
        if (ledger_->table().seek(xb::Value(company_ + xb::padr(account, 15)))) name = data::trimmed_field_text(ledger_->table(), "DESCRIP");
        p_.PRINTOUT(at, 98, v(p_.CUT(name, 28)));
        p_.PRINTOUT(at, 128, v(sign * data::field_number(d, "DEBITO")), "9999,999,999.99");
        p_.PRINTOUT(at, 145, v(sign * data::field_number(d, "CREDITO")), "9999,999,999.99");
      }
      next_page();
      // A false result stops the walk, so the remaining lines are not printed.
      return p_.CANPRINT();
    });
    // A cheque without accounting lines still used a row and needs its page check.
    if (first) next_page();
  }

  void next_page() {
    // The heading is printed again from the current members, so they must still describe the group
    // being printed.
    p_.NEXT_PAGE([this](PrinterFunction&) { heading(true); });
  }

  // --- headings

  void heading(bool after_break) {
    // Title and options text go at the start of the report and after page breaks; a new group in
    // the middle of a page gets its block and column captions only.
    const bool top = after_break || !report_started_;
    if (top) {
      if (o_.pending) p_._TITLE1("Reporte de Cheques Pend.");
      else p_._TITLE1(block_ == Block::SupplierAccount ? "REPORTE CHEQUES EMITIDOS" : "Reporte de Cheques Emitidos.");
      p_.HEADER(options_text_);
      report_started_ = true;
    }
    if (!o_.pending) p_.BEGIN_HEADER();
    // The band marks the top of a page and the first block of a bank or supplier. The flag is
    // cleared after use, so later blocks on the page go without it.
    block(top || first_block_of_outer_);
    first_block_of_outer_ = false;
    column_headings();
    if (!o_.pending) p_.END_HEADER();
  }

  void block(bool band) {
    if (o_.accounting) p_.LETRAPPB(); else p_.LETRAPB();
    const double row = p_.PRow + 1;
    const bool ranges = range_.has_value();
    if (band) {
      // The band is 60 wide for pending cheques and for date listings without ranges, 80
      // otherwise.
      const bool short_band = o_.pending || ((block_ == Block::AccountRange || block_ == Block::SupplierRange) && !ranges);
      p_.WALLPAPER(1, row, 0, 2, short_band ? 60 : 80);
    }
    const std::string bank = xb::alltrim(bank_) + " : " + xb::alltrim(bank_name_);
    const std::string account = xb::alltrim(account_) + " : " + xb::alltrim(account_description_);
    const std::string supplier = xb::alltrim(supplier_.code) + " : " + xb::alltrim(supplier_.name);
    const std::string padded_supplier = xb::padr(supplier_.code, 15) + " : " + xb::alltrim(supplier_.name);
    // range_ may be empty, so it is read only behind this test; the blocks that print the text
    // check `ranges` first.
    const std::string range = range_ ? xb::dtoc(range_->first) + " --- " + xb::dtoc(range_->second) : "";
    const std::string rango = o_.pending ? " Rango de Fecha :" : "Rango de Fecha :";
    std::vector<std::string> lines;
    // Labels and spacing differ between the two reports and between blocks, so each case builds
    // its own texts. A line added to a case needs no other change, since the printing below counts
    // rows by itself.
    switch (block_) {
      case Block::Account:
        lines = {o_.pending ? "Banco     :" + bank : "Banco   : " + xb::alltrim(bank_) + " :  " + xb::alltrim(bank_name_),
                 "#Cuenta : " + account};
        break;
      case Block::AccountRange:
        lines = {o_.pending ? "Banco     :" + bank : "Banco   : " + bank,
                 "#Cuenta : " + (ranges ? account : xb::padr(account_, 15) + " : " + xb::alltrim(account_description_))};
        if (ranges) lines.push_back(rango + range);
        break;
      case Block::AccountSupplier:
        lines = {o_.pending ? "Banco     :" + bank : "Banco     : " + bank,
                 (o_.pending ? "#Cuenta : " : "#Cuenta   : ") + account, "Proveedor : " + supplier};
        break;
      case Block::SupplierRange:
        if (ranges) {
          lines = {(o_.pending ? "Proveedor :" : "Proveedor :") + padded_supplier,
                   (o_.pending ? "Banco     : " : "Banco   : ") + bank,
                   "#Cuenta : " + xb::padr(account_, 15) + " : " + xb::alltrim(account_description_), rango + range};
        } else {
          lines = {o_.pending ? "Proveedor :" + xb::padr(supplier_.code, 15) + " --- " + xb::alltrim(supplier_.name)
                              : "Proveedor :" + padded_supplier,
                   (o_.pending ? "Banco     :" : "Banco    : ") + bank, (o_.pending ? "#Cuenta : " : "#Cuenta  : ") + account};
        }
        break;
      case Block::SupplierAccount:
        lines = {"Proveedor : " + padded_supplier, (o_.pending ? "Banco      : " : "Banco     : ") + bank,
                 o_.pending ? "#Cuenta : " + xb::alltrim(account_) + xb::alltrim(account_description_)
                            : "#Cuenta   : " + account};
        break;
    }
    double at = row;
    // One row per line: a block of three lines starting at row 5 takes rows 5, 6 and 7.
    for (const std::string& line : lines) p_.PRINTOUT(at++, 0, v(line));
  }

  void column_headings() {
    const bool by_supplier = o_.grouping == ChequeGrouping::Supplier;
    // Two rows down leaves one blank row under the block. The columns here must stay in step with
    // those of cheque_line() and accounting_lines().
    const double row = p_.PRow + 2;
    p_.PRINTOUT(row, 0, v("# Cheque"));
    p_.PRINTOUT(row, 15, v("Fecha   "));
    if (!o_.accounting) {
      p_.PRINTOUT(row, 24, v("Hora    "));
      if (!by_supplier) p_.PRINTOUT(row, 35, v("Proveedor"));
      p_.PRINTOUT(row, 81, v("         Monto"), "", Align::Right);
      p_.SUBRAYA(row, 0, 96);
      return;
    }
    if (by_supplier) p_.PRINTOUT(row, 24, v("Hora    ")); else p_.PRINTOUT(row, 26, v("Proveedor"));
    p_.PRINTOUT(row, 65, v("         Monto"), "", Align::Right);
    p_.PRINTOUT(row, 82, v("Cuenta"));
    p_.PRINTOUT(row, 98, v("Descrip"));
    // Pending cheques show credit first and debit second, in the order accounting_lines() prints
    // the amounts.
    p_.PRINTOUT(row, 128, v(o_.pending ? "        Credito" : "         Débito"), "", Align::Right);
    p_.PRINTOUT(row, 145, v(o_.pending ? "         Debito" : "        Crédito"), "", Align::Right);
    p_.SUBRAYA(row, 0, 160);
  }

  // --- totals

  void total_line(const char* caption, double amount, bool account_total, bool rule = true) {
    // The caption's text decides the layout, so rewording it in account_listing() would also move
    // the caption and its rule.
    const bool supplier_total = std::string(caption) == "Total por Proveedor";
    if (o_.accounting) p_.LETRAPPB(); else p_.LETRAPB();
    if (rule) {
      // An account total is ruled across the full width; the others get a shorter rule ending at
      // the same right edge: 63 + 33 is 96, and both 47 + 113 and 44 + 116 are 160.
      if (account_total)
        p_.SUBRAYA(p_.PRow, 0, o_.accounting ? 160 : 96);
      else if (o_.accounting)
        p_.SUBRAYA(p_.PRow, o_.pending && supplier_total ? 44 : 47, o_.pending && supplier_total ? 116 : 113);
      else
        p_.SUBRAYA(p_.PRow, 63, 33);
    }
    const double row = p_.PRow + 1;
    p_.PRINTOUT(row, o_.accounting ? (supplier_total ? 45 : 48) : 64, v(caption));
    p_.PRINTOUT(row, o_.accounting ? 65 : 81, v(amount), "999,999,999.99");
    // A total takes a row as well, so the page is checked after it.
    next_page();
  }

  void account_total(bool rule) {
    // An account with no group printed gets no total line, not a zero.
    if (account_printed_) total_line("Total por Cuenta", account_total_, true, rule);
  }

  PrinterFunction& p_;
  const ChequeReportOptions& o_;
  std::string company_;
  std::string options_text_;
  // These three tables stay open for the whole run, because names are looked up again for each
  // bank, account and accounting line.
  data::ScopedTable banks_table_{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable accounts_{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable ledger_{USE(nullptr, "CUENTAS", "CUENTAS")};
  std::vector<Row> rows_;
  std::vector<std::string> banks_;
  std::vector<Supplier> suppliers_;
  std::string bank_, bank_name_, account_, account_description_;
  Supplier supplier_;
  // Empty when the listing is not split into ranges.
  std::optional<std::pair<xb::Date, xb::Date>> range_;
  Block block_ = Block::Account;
  bool report_started_ = false, outer_printed_ = false, account_printed_ = false, first_block_of_outer_ = true;
  // Sum of the current account's groups, set to 0 as each account starts.
  double account_total_ = 0;
};

}  // namespace

// Builds the text printed under the title, its lines parted by carriage returns. It describes the
// options it is given, so it is called with the adjusted ones, and the header matches what is
// printed.
std::string cheque_report_options_text(std::string_view company, std::string_view description,
                                       const ChequeReportOptions& o) {
  std::string text = "Negocio :  " + xb::alltrim(company) + " :  " + xb::alltrim(description) + "\r";
  text += "Fecha Inicial : " + xb::dtoc(o.start) + "     Fecha Final : " + xb::dtoc(o.end) + "\r";
  // The number is formatted 10 wide and then trimmed: 7 days print as "7".
  text += "Rango de Días  : " + xb::alltrim(xb::str(double(o.days), 10)) + "\r";
  if (o.grouping == ChequeGrouping::Account)
    text += "Agrupado por Banco y Cuenta \r";
  else
    text += std::string("Agrupado por Proveedor    ") + (o.group_by_code ? "(Ordenado por Código)" : "(Ordenado por Nombre)") + "\r";
  switch (o.order) {
    case ChequeOrder::Date: text += "Orden de detalle por : fecha "; break;
    case ChequeOrder::Number: text += "Orden de detalle por : cheque "; break;
    case ChequeOrder::Supplier:
      text += "Orden de detalle por : proveedor ";
      // Subtotal and name-or-code order of the detail are mentioned under account grouping only,
      // where they have an effect.
      if (o.grouping == ChequeGrouping::Account) {
        if (o.subtotal) text += "   (Totalizado)";
        text += o.detail_by_code ? "   (Ordenado por Código)" : "   (Ordenado por Nombre)";
      }
      break;
  }
  return text;
}

bool print_cheque_report(PrinterFunction& p, std::string_view company, const ChequeReportOptions& given) {
  ChequeReportOptions o = given;
  // A negative number of days counts as no ranges: -3 becomes 0.
  o.days = std::max(0, o.days);
  // Within one supplier an order by supplier says nothing. Left as it was, account_listing() would
  // take its cheque-number branch instead of the date order.
  if (o.grouping == ChequeGrouping::Supplier && o.order == ChequeOrder::Supplier) o.order = ChequeOrder::Date;
  std::string description;
  {
    // The braces close the company table before the document starts. An unknown company leaves the
    // description blank.
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company)))) description = data::trimmed_field_text(companies->table(), "DESCRIP");
  }
  p._TITLE1(o.pending ? "Reporte de Cheques Pend." : "Reporte de Cheques Emitidos.");
  // False means that the document did not start; no cheque has been read by then.
  if (!p.START_DOC(o.pending ? "Reporte de Cheques Pendientes." : "RePorte de Cheques Emitidos")) return false;
  {
    // The inner braces destroy the report, and with it close its tables, before the printer is
    // reset. The result is true even when CANPRINT ended the run early.
    Report report(p, company, o, cheque_report_options_text(company, description, o));
    report.run();
  }
  p.RESETPRINT();
  return true;
}

}  // namespace cheques
