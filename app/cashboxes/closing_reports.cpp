/*
 * Turns one cash-box session into its closing report. open_closing_report picks the way by kind:
 * the casino's report is printed at once, while the front desk, sales point and reservations get a
 * window of their own. The period comes from the session's row through report_period, which also
 * decides whether the closing is preliminary. For the casino, CasinoClosing loads the session when
 * constructed, then print() finds the counted cash, sums the movements into sections and items,
 * and writes the lines. Dates and times are compared as the text keys of period_key.
 */
#include "app/cashboxes/closing_reports.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/front_desk_report.h"
#include "app/cashboxes/sales_point_report.h"
#include "app/cashboxes/reservation_report.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/printers.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

xb::Value v(const std::string& s) { return xb::Value(s); }

constexpr const char* kCountPicture = "99999999";

// Amounts in the casino's two currencies.
using Pair = std::array<double, 2>;

// One item of a section, or a section: its code, description, movements counted and amounts.
struct CasinoLine {
  std::string code, description;
  // Filled in for a section's total only; when set, the section's amount goes into TOTAL A
  // REPONER.
  bool afecta = false;
  // Index 0 is the currency set as MONEDA_1 and index 1 the one set as MONEDA_2, here and in every
  // Pair.
  std::array<int, 2> counts{};
  Pair amounts{};
};
struct CasinoSection {
  CasinoLine total;
  std::vector<CasinoLine> items;
};

// A currency's name as the report heads its column: first letter capital, the rest small.
std::string column_name(const std::string& description) {
  const std::string d = xb::alltrim(description);
  // Needed before the split below: substr(1) throws on an empty string.
  if (d.empty()) return d;
  return xb::upper(d.substr(0, 1)) + xb::lower(d.substr(1));
}

// The closing of one casino session. Its tables are opened by the member initialisers, so they are
// ready when the constructor's body reads the session, and they stay open for the report's
// lifetime.
class CasinoClosing {
 public:
  CasinoClosing(std::string company, std::uint32_t session) : company_(std::move(company)) {
    dbf::Table& s = sessions_->table();
    s.go_to(session);
    period_ = session_period(BoxKind::Casino, session);
    box_ = box_code(BoxKind::Casino, data::field_text(s, "CAJA"));
    fondo_ = {data::field_number(s, "FONDO_M1"), data::field_number(s, "FONDO_M2")};
    inicio_ = {data::field_number(s, "INICIO_M1"), data::field_number(s, "INICIO_M2")};
    // A currency that is not set stays "": its column has no name or symbol, and no movement is
    // added to it.
    currencies_[0] = xb::rtrim(company_setting("F_CASINO", "MONEDA_1", company_).text_or(""));
    currencies_[1] = xb::rtrim(company_setting("F_CASINO", "MONEDA_2", company_).text_or(""));
  }

  void print(prn::PrinterFunction& p) {
    // The figures are all gathered before the first line is printed; the sections come back
    // complete with their totals.
    const Pair counted = counted_cash();
    const std::vector<CasinoSection> sections = collect();
    std::array<std::string, 2> names, symbols;
    data::ScopedTable monedas(USE(nullptr, "MONEDAS", "MONEDAS"));
    for (int i = 0; i < 2; ++i) {
      if (currencies_[i].empty() || !monedas->table().seek(xb::Value(key(padded(currencies_[i], 2))))) continue;
      names[i] = column_name(data::field_text(monedas->table(), "DESCRIP"));
      symbols[i] = data::trimmed_field_text(monedas->table(), "SIMBOLO");
    }
    // Used for the first page and handed to NEXT_PAGE for the following ones, hence the printer as
    // a parameter. It ends in the plain font, so bold has to be chosen again after it.
    const auto heading = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      pr.LETRAPB();
      const double row = pr.PRow + 2;
      pr.PRINTOUT(row, kItemCol, v("Item"));
      for (int i = 0; i < 2; ++i) pr.PRINTOUT(row, amount_col(i), v(xb::padl(names[i], 14)), "", prn::Align::Right);
      pr.SUBRAYA(row, 0, kRuleWidth);
      pr.LETRAP();
    };
    heading(p);
    // Prints one label with both amounts on the next row. The page check comes after the line, so
    // whatever follows finds room or a fresh heading.
    const auto line = [&](const std::string& label, const Pair& amounts) {
      p.PRINTOUT(p.PRow + 1, kItemCol, v(label));
      for (int i = 0; i < 2; ++i) p.PRINTOUT(p.PRow, amount_col(i), xb::Value(xb::round(amounts[i], 2)), kLinePicture);
      p.NEXT_PAGE(heading);
    };
    // inicio_ is printed but left out of this total; it enters only in the difference further
    // down.
    const Pair total = {fondo_[0] + counted[0], fondo_[1] + counted[1]};
    line("FONDO INICIAL CAJA", inicio_);
    line("SALDO INICIAL CAJA ", fondo_);
    line("EFECTIVO CONTADO", counted);
    p.LETRAPB();
    line("TOTAL", total);
    Pair to_replace{};
    for (const CasinoSection& s : sections) {
      p.LETRAPB();
      p.PRINTOUT(p.PRow + 2, kItemCol, v(s.total.description));
      p.PRINTOUT(p.PRow + 1, kItemCol, v("Items"));
      for (int i = 0; i < 2; ++i) {
        p.PRINTOUT(p.PRow, count_col(i), v(xb::padl("# " + symbols[i], 8)), "", prn::Align::Right);
        p.PRINTOUT(p.PRow, amount_col(i), v(xb::padl(symbols[i], 14)), "", prn::Align::Right);
      }
      p.LETRAP();
      for (const CasinoLine& item : s.items) {
        p.PRINTOUT(p.PRow + 1, kItemCol + 2, v(item.description));
        for (int i = 0; i < 2; ++i) {
          p.PRINTOUT(p.PRow, count_col(i), xb::Value(double(item.counts[i])), kCountPicture);
          p.PRINTOUT(p.PRow, amount_col(i), xb::Value(xb::round(item.amounts[i], 2)), kLinePicture);
        }
        p.NEXT_PAGE(heading);
      }
      p.LETRAPB();
      line("Total " + s.total.description, s.total.amounts);
      // The sign is dropped from the section's total, not from each item: items of 100 and -300
      // add 200 here.
      if (s.total.afecta)
        for (int i = 0; i < 2; ++i) to_replace[i] += std::fabs(s.total.amounts[i]);
    }
    // Example for one currency: inicio_ 1000, fondo_ 200 and 700 counted give a TOTAL of 900. With
    // 150 to replace, the general total is 1050 and the difference -50; a positive difference
    // would mean that less than inicio_ is accounted for. The adjusted line is 150 - 50 = 100,
    // which equals inicio_ less TOTAL, since the amount to replace cancels out.
    const Pair general = {total[0] + to_replace[0], total[1] + to_replace[1]};
    const Pair difference = {inicio_[0] - general[0], inicio_[1] - general[1]};
    p.LETRAPB();
    p.PRow += 1;
    line("TOTAL A REPONER", to_replace);
    line("TOTAL GENERAL", general);
    line("FALTANTE/SOBRANTE", difference);
    line("TOTAL A REPONER CON AJUSTE", {to_replace[0] + difference[0], to_replace[1] + difference[1]});
  }

  const ReportPeriod& period() const { return period_; }

 private:
  static constexpr double kItemCol = 0, kRuleWidth = 96;
  // The currencies' column groups lie 28 apart: counts at 40 and 68, amounts at 50 and 78, inside
  // the rule's width of 96.
  static double count_col(int i) { return 40 + 28 * i; }
  static double amount_col(int i) { return 50 + 28 * i; }
  // Puts the company in front of every key sought here; with an empty rest the prefix covers all
  // the company's rows.
  std::string key(const std::string& rest) const { return data::company_key(company_) + rest; }

  // The cash counted: a closed session's last count in the period, an open one's first count
  // when it is not older than the opening; none counts 0.
  Pair counted_cash() {
    Pair counted{};
    dbf::Table& c = counts_->table();
    const std::string prefix = key(box_ + "1");
    if (!period_.preliminary) {
      c.set_order("ENC_CTO3");
      data::walk_key_prefix(c, prefix, [&] {
        // Each count inside the period overwrites the one before, so the last in index order
        // remains.
        if (period_.holds(c.get("FECHA").date_or(xb::Date()), data::field_text(c, "HORA")))
          counted = {data::field_number(c, "TOTAL_M1"), data::field_number(c, "TOTAL_M2")};
        return true;
      });
      return counted;
    }
    // Only the record the seek lands on is tested, so this order decides which count is used; if
    // it is older than the opening, no other is tried.
    c.set_order("ENC_CTO4");
    if (c.seek(xb::Value(prefix)) &&
        period_key(c.get("FECHA").date_or(xb::Date()), data::field_text(c, "HORA")) >= period_.start_key())
      counted = {data::field_number(c, "TOTAL_M1"), data::field_number(c, "TOTAL_M2")};
    return counted;
  }

  // The company's sections with their items, each item summing the box's movements of its
  // kinds in the period.
  std::vector<CasinoSection> collect() {
    std::vector<CasinoSection> list;
    dbf::Table& sections = sections_->table();
    data::walk_key_prefix(sections, key(""), [&] {
      CasinoSection s;
      // Read untrimmed because it becomes the key prefix of the items: cut short, a code 1 could
      // also match the items of 10.
      s.total.code = data::field_text(sections, "CODIGO");
      s.total.description = data::trimmed_field_text(sections, "DESCRIP");
      s.total.afecta = data::field_number(sections, "AFECTA") != 0;
      dbf::Table& items = items_->table();
      data::walk_key_prefix(items, key(s.total.code), [&] {
        CasinoLine item;
        item.code = data::field_text(items, "CODIGO");
        item.description = data::trimmed_field_text(items, "DESCRIP");
        add_movements(item);
        // Must follow add_movements, which fills the amounts, and precede the move of the item
        // into the list.
        for (int i = 0; i < 2; ++i) s.total.amounts[i] += item.amounts[i];
        s.items.push_back(std::move(item));
        return true;
      });
      list.push_back(std::move(s));
      return true;
    });
    return list;
  }

  // Collects the item's pairs of group and movement type, then sums the box's movements for each
  // pair. An item without pairs stays at 0, and a pair listed twice is summed twice.
  void add_movements(CasinoLine& item) {
    dbf::Table& kinds = kinds_->table();
    std::vector<std::pair<std::string, std::string>> list;  // group, movement type
    data::walk_key_prefix(kinds, key(item.code), [&] {
      list.push_back({data::field_text(kinds, "GRUPO"), data::field_text(kinds, "TIPO_MOV")});
      return true;
    });
    for (const auto& [group, type] : list) {
      dbf::Table& types = types_->table();
      // The type's sign is looked up by the group's first character and the type: group 2001 with
      // type 05 seeks 205 after the company. A type that is not found counts as positive.
      const std::string digit = xb::left(xb::alltrim(group), 1);
      const bool minus = types.seek(xb::Value(key(padded(digit, 1) + padded(type, 2)))) &&
                         data::field_number(types, "TIPO") != 0;
      dbf::Table& m = movements_->table();
      const std::string prefix = key(box_ + padded(type, 2) + padded(group, 4));
      // A soft seek: without a movement at the exact start it stops on the next key, so the loop
      // begins at the first movement of the period or finds the prefix already left.
      m.seek(xb::Value(prefix + period_.start_key()), true);
      for (; !m.eof() && data::key_starts_with(m, prefix); m.skip(1)) {
        const std::string at = period_key(m.get("FECHA").date_or(xb::Date()), data::field_text(m, "HORA"));
        // Within the prefix the keys ascend by date and time, so nothing after this one can belong
        // to the period.
        if (at > period_.end_key()) break;
        const xb::Date voided = m.get("F_ANULADO").date_or(xb::Date());
        // A movement voided by the period's end is left out. One voided later still counts, so a
        // closed session keeps its figures when it is printed again.
        if (!voided.empty() && period_key(voided, data::field_text(m, "H_ANULADO")) <= period_.end_key()) continue;
        const std::string currency = xb::rtrim(data::field_text(m, "MONEDA"));
        const double amount = data::field_number(m, "MONTO");
        for (int i = 0; i < 2; ++i) {
          // Movements without a currency, or in a third one, appear in neither column.
          if (currency.empty() || currency != currencies_[i]) continue;
          item.amounts[i] += minus ? -amount : amount;
          // The count goes up for negative movements too: 100 in and 40 out give an amount of 60
          // and a count of 2.
          ++item.counts[i];
        }
      }
    }
  }

  std::string company_, box_;
  ReportPeriod period_;
  Pair fondo_{}, inicio_{};
  std::array<std::string, 2> currencies_;
  data::ScopedTable sessions_{USE(nullptr, "DET_CCAJ", "DET_CCAJ2")};
  data::ScopedTable counts_{USE(nullptr, "ENC_CTO", "ENC_CTO3")};
  data::ScopedTable sections_{USE(nullptr, "REP_CAJ", "REP_CAJ2")};
  data::ScopedTable items_{USE(nullptr, "REP_CJ2", "REP_CJ22")};
  data::ScopedTable kinds_{USE(nullptr, "REP_CJ3", "REP_CJ3")};
  data::ScopedTable types_{USE(nullptr, "T_MV_CAJ", "T_MV_CAJ")};
  data::ScopedTable movements_{USE(nullptr, "E_CAJCAS", "E_CAJCAS4")};
};

}  // namespace

// Eight characters of year, month and day plus the time padded to eight, so comparing the texts
// compares the moments. This needs 24-hour times with leading zeros: "9:00" would sort after
// "10:00". An empty date gives blanks and sorts before every real one.
std::string period_key(xb::Date date, const std::string& time) { return xb::dtos(date) + xb::padr(time, 8); }

// Both ends belong to the period, so a movement at the exact opening or closing time is held.
bool ReportPeriod::holds(xb::Date date, const std::string& time) const {
  const std::string at = period_key(date, time);
  return at >= start_key() && at <= end_key();
}
std::string ReportPeriod::start_key() const { return period_key(start_date, start_time); }
std::string ReportPeriod::end_key() const { return period_key(end_date, end_time); }

ReportPeriod report_period(xb::Date start_date, const std::string& start_time, xb::Date end_date,
                           const std::string& end_time) {
  ReportPeriod p;
  p.start_date = start_date;
  p.start_time = xb::rtrim(start_time);
  // A blank end time alone marks the session as still open, whatever its end date. It is tested on
  // the argument, because p.end_time gets kOpenEndTime in that case and no longer shows it.
  p.preliminary = xb::alltrim(end_time).empty();
  p.end_date = end_date.empty() ? xb::today() : end_date;
  p.end_time = p.preliminary ? kOpenEndTime : xb::rtrim(end_time);
  return p;
}

// The session is a record number, not a key, so the table is opened without an index order.
ReportPeriod session_period(BoxKind kind, std::uint32_t session) {
  data::ScopedTable rows(USE(nullptr, tables_of(kind).sessions));
  dbf::Table& s = rows->table();
  s.go_to(session);
  return report_period(s.get("FECHA_INI").date_or(xb::Date()), data::field_text(s, "HORA_INI"),
                       s.get("FECHA_FIN").date_or(xb::Date()), data::field_text(s, "HORA_FIN"));
}

std::string session_cashier(BoxKind kind, std::uint32_t session) {
  data::ScopedTable rows(USE(nullptr, tables_of(kind).sessions));
  rows->table().go_to(session);
  // The casino's sessions keep the cashier in another field than those of the other kinds.
  return data::trimmed_field_text(rows->table(), kind == BoxKind::Casino ? "DIGITADOR" : "AGENTE");
}

void show_report_session(HWND dialog, BoxKind kind, const std::string& company, const std::string& box,
                         const ReportPeriod& p) {
  const std::pair<int, std::string> texts[] = {{500, xb::rtrim(box)},
                                               {501, box_description(kind, company, box)},
                                               {502, xb::dtoc(p.start_date)},
                                               {503, p.start_time},
                                               {504, xb::dtoc(p.end_date)},
                                               {505, p.end_time}};
  // The dialog must use the ids 500 to 505 for these texts. For an open session the end shown is
  // the one report_period filled in.
  for (const auto& [id, text] : texts) SetDlgItemTextA(dialog, id, text.c_str());
}

std::vector<masters::ComboEntry> fill_report_currencies(HWND combo, const std::string& company) {
  // The kNoCurrency entry goes first so that selecting index 0 below starts the combo on it, and
  // the returned list follows the order given to the combo.
  std::vector<masters::ComboEntry> entries = {{kNoCurrency, ""}};
  for (const masters::ComboEntry& e :
       masters::combo_entries("MONEDAS", "MONEDAS", data::company_key(company), "DESCRIP", "CODIGO"))
    entries.push_back(e);
  masters::fill_combo(combo, entries);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  return entries;
}

// The report object is made first because the titles need its period, and the titles are set
// before the heading prints them. When the document can't be started it returns false with nothing
// printed.
bool print_casino_closing(prn::PrinterFunction& p, const std::string& company, std::uint32_t session) {
  CasinoClosing report(company, session);
  const ReportPeriod& period = report.period();
  p._TITLE1(kCasinoClosingDocument);
  p._TITLE2("Periodo: " + xb::dtoc(period.start_date) + " " + period.start_time + " al " + xb::dtoc(period.end_date) +
            " " + period.end_time);
  if (!p.START_DOC(kCasinoClosingDocument)) return false;
  report.print(p);
  p.RESETPRINT();
  return true;
}

bool IMP_CIE(HWND parent, const std::string& company, std::uint32_t session) {
  prn::PrinterFunction p(parent);
  // Preselects the default printer, which has to be done before START_DOC runs.
  p.b_cSelPrinter = prn::GETDEFPRINTER();
  return print_casino_closing(p, company, session);
}

// True means that the casino's document was printed or, for the other kinds, that the report's
// window was opened, not that anything was printed yet. Session 0 stands for no session.
bool open_closing_report(HWND parent, BoxKind kind, const std::string& company, const std::string& box,
                         std::uint32_t session) {
  if (session == 0) return false;
  if (kind == BoxKind::Casino) return IMP_CIE(parent, company, session);
  if (kind == BoxKind::FrontDesk) {
    // The front desk's window over the box's report kind: T_CONTROL 0 the folio lines' report,
    // 1 the prepayment report; the window of another kind prints nothing.
    if (closing_control(company, box) < 0) return false;
    return open_HP_CIERRE(parent, company, box, session) != nullptr;
  }
  if (kind == BoxKind::SalesPoint) return open_V_CIERRE(parent, company, box, session) != nullptr;
  if (kind == BoxKind::Reservations) return open_RS_CIERR(parent, company, box, session) != nullptr;
  // Reached by the kinds without a report here, such as CasinoTable.
  return false;
}

}  // namespace cashboxes
