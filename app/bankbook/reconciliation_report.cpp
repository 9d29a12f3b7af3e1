/*
 * Prints one or more stored reconciliations as a single document: the reconciled movements grouped
 * by concept, a summary of balances, then the movements still outstanding. For each one the
 * movements of both lists are gathered before printing starts, and both lists go through the same
 * section routine with a heading of their own. The position on the page lives in the shared
 * printer object, so each part prints relative to the row where the previous one stopped. Tables
 * are opened after the printer is set up and released before it is reset.
 */
#include "app/bankbook/reconciliation_report.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/bankbook/reconciliation.h"
#include "app/bankbook/running_balance.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

constexpr int kCodeWidth = 15;
constexpr double kNumberColumn = 40, kDescriptionColumn = 60, kAmountColumn = 145, kRuleWidth = 160;
constexpr double kConceptRuleWidth = 120, kOutstandingRuleWidth = 96, kValueColumn = 24, kBandWidth = 40;
// Cut lengths that keep a text inside its column: a concept from 0 is cut at 39, before the number
// at 40, and a description from 60 ends by 140, before the amount at 145.
constexpr double kConceptColumns = 39, kDescriptionColumns = 80;

std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }
std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(data::field_text(t, field)); }
xb::Value v(const std::string& s) { return xb::Value(s); }

// One printed movement: its concept, the document printed at column 40, its description and
// its signed amount.
struct ReportRow {
  std::string concepto, num_doc, descrip;
  double amount = 0;
};

// The totals a section printed.
struct SectionTotals {
  // Both sums are kept positive; the sign of a row's amount decides which one it enters.
  double debitos = 0, creditos = 0;
  bool any = false;
};

class ReconciliationReport {
 public:
  explicit ReconciliationReport(prn::PrinterFunction& p) : p_(p) {}

  void print(std::uint32_t recno) {
    const StoredReconciliation r = stored_reconciliation(recno);
    const std::optional<StoredReconciliation> prev = previous_reconciliation(recno);
    // The account's first reconciliation has no predecessor, so its own balance and statement date
    // are printed as the last ones.
    const double last = prev ? prev->saldo_ban : r.saldo_ban;
    const xb::Date prev_date = prev ? prev->fecha_ban : r.fecha_ban;
    headers_->table().go_to(recno);
    bank_ = text(headers_->table(), "BANCO");
    account_ = text(headers_->table(), "CUENTA");
    const std::string key = data::company_key() + pad15(bank_) + pad15(account_);
    const std::string bank_name = banks_->table().seek(xb::Value(data::company_key() + pad15(bank_)))
                                      ? text(banks_->table(), "NOMBRE")
                                      : "";
    const std::string account_name = accounts_->table().seek(xb::Value(key)) ? text(accounts_->table(), "DESCRIP") : "";

    // The items in concept order, each with the document its row keeps.
    std::vector<ReportRow> items;
    dbf::Table& d = items_->table();
    // The number is padded because this is a prefix walk: a bare "1" would also take in the items
    // of "10". An item whose movement is not found is left out. row_of() moves the movement and
    // concept tables but not this one, so the walk keeps its place.
    data::walk_key_prefix(d, key + pad15(r.codigo), [&] {
      if (movements_->table().seek(xb::Value(key + pad15(data::field_text(d, "MOVIMIENTO"))))) {
        items.push_back(row_of(movements_->table().recno()));
        // The document number kept in the item replaces the one row_of() read from the movement.
        items.back().num_doc = xb::alltrim(data::field_text(d, "NUM_DOC"));
      }
      return true;
    });
    std::vector<ReportRow> open;
    for (const std::uint32_t m : outstanding_movements(recno)) open.push_back(row_of(m));
    // section() finds groups by comparing neighbours, so equal concepts must stand together. The
    // stable sort keeps the given order within a concept.
    std::stable_sort(open.begin(), open.end(),
                     [](const ReportRow& a, const ReportRow& b) { return a.concepto < b.concepto; });

    p_._TITLE1("Conciliación Bancaria");
    p_._TITLE2("#Documento :  " + r.codigo);
    const auto reconciled_heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER("Fecha Último Estado : " + xb::dtoc(prev_date) + "\r" + "Fecha Estado Actual : " + xb::dtoc(r.fecha) +
                "\r");
      pr.LETRAPB();
      const double row = pr.PRow + 1;
      pr.WALLPAPER(0, row, 0, 2, kBandWidth);
      pr.PRINTOUT(row, 0, v("Banco   : " + bank_ + " :  " + bank_name));
      pr.PRINTOUT(row + 1, 0, v("#Cuenta : " + account_ + " : " + account_name));
      titles(pr, 2);
    };
    const SectionTotals reconciled = section(items, reconciled_heading);
    if (reconciled.any) {
      p_.SUBRAYA(p_.PRow + 1, 0, kRuleWidth);
      p_.LETRAPB();
      // With a last balance of 1,000, credits of 300 and debits of 500, an agreeing balance is
      // 1,000 - 300 + 500 = 1,200. The figure printed as current is the stored one, not this sum.
      summary_line("Último saldo conciliado", last);
      summary_line("Monto de Créditos", reconciled.creditos);
      summary_line("Monto de Débitos", reconciled.debitos);
      summary_line("Saldo Conciliado Actual", r.saldo_ban);
    }
    // A new page, begun here or still blank, carries the page head over the outstanding rows.
    const bool fresh_page = p_.NEXT_PAGE() || !reconciled.any;
    const auto outstanding_band = [&](prn::PrinterFunction& pr) {
      pr.LETRAPB();
      const double row = pr.PRow + 2;
      pr.WALLPAPER(0, row, 0, 1, kBandWidth);
      pr.PRINTOUT(row, 0, v("Documentos sin Conciliar."));
      titles(pr, 3);
    };
    // Shared by repeated calls of the heading below: after the first call, later pages get the
    // band and titles without the page head.
    bool first = true;
    const SectionTotals outstanding = section(open, [&](prn::PrinterFunction& pr) {
      // The page head only where a new page was just begun.
      if (first && fresh_page)
        pr.HEADER("Fecha Último Estado         : " + xb::dtoc(prev_date) + "\r" + "Fecha Estado Actual : " +
                  xb::dtoc(r.fecha) + "\r");
      first = false;
      outstanding_band(pr);
    });
    if (outstanding.any) {
      p_.SUBRAYA(p_.PRow + 1, 0, kOutstandingRuleWidth);
      p_.LETRAPB();
      summary_line("Monto de Créditos", outstanding.creditos);
      summary_line("Monto de Débitos", outstanding.debitos);
      summary_line("Diferencia", outstanding.debitos - outstanding.creditos);
    }
    p_.LETRAP();
    p_.PRINTOUT(p_.PRow + 2, 0, v("Elaborado por :______________________________________ "));
    p_.PRINTOUT(p_.PRow + 2, 0, v("Revisado  por :______________________________________ "));
  }

 private:
  // Leaves the movement table on the given record. The amount gets its sign from the concept's
  // type, and section() relies on it to tell deposits from withdrawals. In the description the
  // pair "\r\n" is replaced before a single "\n"; the other way round, the "\r" would remain.
  ReportRow row_of(std::uint32_t movement) {
    dbf::Table& m = movements_->table();
    m.go_to(movement);
    ReportRow row;
    row.concepto = data::field_text(m, "CONCEPTO");
    row.num_doc = xb::alltrim(data::field_text(m, "NUM_DOC"));
    // The description on one line.
    row.descrip = xb::alltrim(xb::strtran(xb::strtran(m.get("DESCRIP").text_or(""), "\r\n", " "), "\n", " "));
    const std::optional<int> type = concept_type(concepts_, row.concepto);
    row.amount = balance_effect(type, data::field_number(m, "MONTO"));
    return row;
  }

  void titles(prn::PrinterFunction& pr, int down) {
    pr.LETRAPPB();
    const double row = pr.PRow + down;
    pr.PRINTOUT(row, 0, v("Concepto"));
    pr.PRINTOUT(row, kNumberColumn, v("Número"));
    pr.PRINTOUT(row, kDescriptionColumn, v("Descripción"));
    pr.PRINTOUT(row, kAmountColumn, v("         Monto"), "", prn::Align::Right);
    pr.SUBRAYA(row, 0, kRuleWidth);
  }

  // The label moves PRow to its row, so the value is printed on PRow without adding to it.
  void summary_line(const char* label, double value) {
    p_.PRINTOUT(p_.PRow + 1, 0, v(label));
    p_.PRINTOUT(p_.PRow, kValueColumn, xb::Value(value), kStatementPicture);
  }

  // Gives an empty name for a concept that is not on file, so the code is still printed alone.
  std::string concept_name(const std::string& code) {
    dbf::Table& c = concepts_->table();
    return c.seek(xb::Value(data::company_key() + xb::padr(code, 2))) ? text(c, "DESCRIP") : "";
  }

  // The rows by concept with each concept's total; `heading` before the first row and after
  // each page break.
  SectionTotals section(const std::vector<ReportRow>& rows, const std::function<void(prn::PrinterFunction&)>& heading) {
    SectionTotals totals;
    // An empty list prints nothing, not even its heading, and leaves `any` false, which makes the
    // caller skip the summary.
    if (rows.empty()) return totals;
    heading(p_);
    totals.any = true;
    double concept_total = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ReportRow& r = rows[i];
      const bool new_concept = i == 0 || rows[i - 1].concepto != r.concepto;
      // Taken once, because on a group's first row the concept and the document number share this
      // line.
      const double row = p_.PRow + 1;
      if (new_concept) {
        p_.LETRAPPB();
        p_.PRINTOUT(row, 0, v(p_.CUT(xb::rtrim(r.concepto) + "  " + concept_name(r.concepto), kConceptColumns)));
        concept_total = 0;
      }
      p_.LETRAPP();
      p_.PRINTOUT(row, kNumberColumn, v(r.num_doc));
      p_.PRINTOUT(p_.PRow, kDescriptionColumn, v(p_.CUT(r.descrip, kDescriptionColumns)));
      p_.PRINTOUT(p_.PRow, kAmountColumn, xb::Value(r.amount), kStatementPicture);
      // Amounts of 500 and -200 in one concept give a concept total of 300, while the section adds
      // 500 to debits and 200 to credits.
      concept_total += r.amount;
      (r.amount < 0 ? totals.creditos : totals.debitos) += std::fabs(r.amount);
      // Looks one row ahead to close the group; the index test comes first so that the last row
      // does not read past the end.
      if (i + 1 == rows.size() || rows[i + 1].concepto != r.concepto) {
        p_.SUBRAYA(p_.PRow + 1, kNumberColumn, kConceptRuleWidth);
        p_.PRINTOUT(p_.PRow + 1, kAmountColumn, xb::Value(concept_total), kStatementPicture);
      }
      p_.NEXT_PAGE(heading);
    }
    return totals;
  }

  prn::PrinterFunction& p_;
  std::string bank_, account_;
  // Each table is opened on the order its lookups need: movements by company, bank, account and
  // movement, items by company, bank, account and reconciliation number.
  data::ScopedTable headers_{USE(nullptr, "ENC_CONC", "ENC_CONC2")};
  data::ScopedTable movements_{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable items_{USE(nullptr, "DET_CONC", "DET_CONC2")};
  data::ScopedTable concepts_{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable banks_{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable accounts_{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
};

}  // namespace

// Returns false when the printer setup or the start of the document fails, before a table is
// opened.
bool REPCONCI(HWND owner, const std::vector<std::uint32_t>& headers) {
  prn::PrinterFunction p(owner);
  if (!prn::SETUPPRINTER(p, 1)) return false;
  if (!p.START_DOC(kReconciliationDocument)) return false;
  {
    ReconciliationReport report(p);
    for (std::size_t i = 0; i < headers.size(); ++i) {
      report.print(headers[i]);
      // Ends the page between reconciliations but not after the last: three headers make two calls
      // here.
      if (i + 1 < headers.size()) p.END_PAGE();
    }
  }
  p.RESETPRINT();
  return true;
}

}  // namespace bankbook
