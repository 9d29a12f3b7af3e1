/*
 * Builds and prints the deposit reports: the deposit list by concept or date, the daily lists, and
 * the prepayments per reservation. Each report first reads the tables into plain rows, groups and
 * totals, and a separate print function then lays these out. ENC_HLIB holds the deposits, DET_RES8
 * their applications to reservations, and DET_RES2 the room lines these point to.
 * ApplicationTables joins the last two for the deposit list and the daily lists, while
 * prepaid_by_reservation walks DET_RES8 itself. The print functions need a started document and
 * titles set before the first heads.
 */
#include "app/deposits/deposit_reports.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;

// Fourteen characters wide: an amount at column 55 ends before column 69, which leaves a blank
// before the next one at 70.
constexpr char kAmountPicture[] = "999,999,999.99";
constexpr double kRuleWidth = 200;

}  // namespace

namespace {

// Removes blanks inside the text too, so "A  B" and "AB" compare as equal; upper and lower case
// still differ.
std::string without_blanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

// Whole cents make sums comparable: 0.1 + 0.2 and 0.3 differ as doubles, but both give 30 here.
long cents(double v) { return std::lround(v * 100); }

// The tables a deposit's room lines are read from, for the session's company.
struct ApplicationTables {
  // Opened in the order that starts with company and deposit number. The DET_RES8 order used
  // elsewhere starts with company and reservation, so the two cannot be exchanged.
  data::ScopedTable det_res8{USE(nullptr, "DET_RES8", "DET_RES8B")};
  data::ScopedTable det_res2{USE(nullptr, "DET_RES2", "DET_RES2")};

  // One application of a deposit. cod_res and monto_pago come from the application record, the
  // other fields from the room line it points to.
  struct Line {
    std::string cod_res, nombre_c, booking;
    int estado = 0;
    xb::Date entrada, salida;
    double monto_pago = 0;
  };
  // The deposit's applications, each with its room line; nothing when a room line is missing
  // and `all_exist` asks for every one.
  std::optional<std::vector<Line>> lines(const std::string& company, const std::string& movimiento, bool all_exist) {
    std::vector<Line> out;
    bool missing = false;
    // Padding to 15 characters keeps deposit "12" from also matching "120", and lets callers pass
    // the number trimmed or not.
    data::walk_key_prefix(det_res8->table(), company + xb::padr(movimiento, 15), [&] {
      const std::string reservation = field_text(det_res8, "COD_RES");
      // The parts are joined untrimmed because the DET_RES2 key needs them at their full field
      // widths.
      const std::string key = company + reservation + field_text(det_res8, "COD_HAB") + field_text(det_res8, "ITEM_HAB");
      if (!det_res2->Seek(xb::Value(key))) {
        // Returning true lets the walk go on, so the remaining applications are still collected.
        missing = true;
        return true;
      }
      Line l;
      l.cod_res = xb::alltrim(reservation);
      l.nombre_c = xb::alltrim(field_text(det_res2, "NOMBRE_C"));
      l.booking = xb::alltrim(field_text(det_res2, "BOOKING"));
      l.estado = int(field_number(det_res2, "ESTADO"));
      l.entrada = det_res2->FieldGet("F_INICIO").date_or(xb::Date());
      l.salida = det_res2->FieldGet("F_FINAL").date_or(xb::Date());
      l.monto_pago = field_number(det_res8, "MONTO_PAGO");
      out.push_back(l);
      return true;
    });
    // A deposit with no applications at all gives an empty vector, not nullopt, even when
    // all_exist is set.
    if (missing && all_exist) return std::nullopt;
    return out;
  }
};

// What the reservation's applications add up to and what its charges do.
bool amounts_disagree(const std::string& company, const std::string& reservation) {
  // Sums all applications of the reservation, those of other deposits included, against all its
  // charges. The reservation code arrives trimmed and is padded back to the 15 characters of the
  // key.
  data::ScopedTable applications(USE(nullptr, "DET_RES8", "DET_RES8"));
  data::ScopedTable charges(USE(nullptr, "DET_RES1", "DET_RES1"));
  const std::string key = company + xb::padr(reservation, 15);
  double applied = 0, charged = 0;
  data::walk_key_prefix(applications->table(), key, [&] {
    applied += field_number(applications, "MONTO_PAGO");
    return true;
  });
  data::walk_key_prefix(charges->table(), key, [&] {
    charged += field_number(charges, "PRECIO");
    return true;
  });
  return cents(applied) != cents(charged);
}

// Whether an applied deposit passes the filter of "Solo aplicados" at the end date.
bool passes_applied(dbf::Table& e, ApplicationTables& t, const std::string& company, const AppliedFilter& f,
                    xb::Date hasta) {
  // The tests run in turn: the deposit is marked as applied, all its room lines exist, one of them
  // meets the stay condition, and at least one requested discrepancy is present.
  if (field_number(e, "INCLUIDO") != 1) return false;
  const auto lines = t.lines(company, field_text(e, "MOVIMIENTO"), true);
  if (!lines) return false;
  const ApplicationTables::Line* standing = nullptr;
  for (const auto& l : *lines) {
    if (l.estado < 0 || l.estado > 2) continue;
    // With hasta on the 10th, DepartsAfter accepts a stay from the 8th to the 12th but not one
    // ending on the 10th; ArrivesAfter needs an arrival on the 11th or later.
    const bool stands = f.condition == StayCondition::ArrivesAfter ? l.entrada > hasta
                                                                   : l.entrada <= hasta && l.salida > hasta;
    if (stands) {
      // The first matching line is the one compared below. The pointer stays valid because `lines`
      // is not changed and lives until the function returns.
      standing = &l;
      break;
    }
  }
  if (!standing) return false;
  // With no discrepancy requested the stay condition is enough. Otherwise one difference among
  // those requested lets the deposit through; they need not all be present.
  if (!f.name && !f.arrival && !f.amount) return true;
  if (f.name && without_blanks(standing->nombre_c) != without_blanks(xb::alltrim(field_text(e, "NOMBRE")))) return true;
  if (f.arrival && standing->entrada != e.get("ENTRADA").date_or(xb::Date())) return true;
  // Left for last because it opens two tables and adds up their records; it runs only if the
  // amount was requested and no earlier difference decided.
  return f.amount && amounts_disagree(company, standing->cod_res);
}

}  // namespace

// Returns the finished rows with their totals, for the session's company. Both branches share
// row_of and listed and differ in how they walk ENC_HLIB.
DepositList list_deposits(const DepositListOptions& o) {
  // Declared before the tables, so it is destroyed after them.
  const data::KeepArea keep;
  const std::string company = data::company_key();
  // The order must suit the seek keys below: company, concept and date for the first, company and
  // date for the second.
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", o.by_concept ? "ENC_HLIB2" : "ENC_HLIB5"));
  data::ScopedTable concepts(USE(nullptr, "CON_HLIB", "CON_HLIB"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  ApplicationTables applications;
  // Without a target currency the rows keep their original amounts, and a sum would mix
  // currencies, so totals are switched off.
  const bool none = o.moneda == kNoCurrency;
  DepositList list;
  list.totals = !none;
  std::vector<std::string> chosen;
  // Padded once here, since the codes are used both as a part of fixed width in keys and in
  // comparisons with the untrimmed CONCEPTO field.
  for (const std::string& c : o.concepts) chosen.push_back(xb::padr(c, 2));

  // Moves the currency, concept, rate and application tables, but not ENC_HLIB, so the walk that
  // calls it keeps its place.
  const auto row_of = [&](dbf::Table& e) {
    DepositListRow r;
    r.movimiento = xb::alltrim(field_text(e, "MOVIMIENTO"));
    r.num_dep = xb::alltrim(field_text(e, "NUM_DEP"));
    r.concepto = field_text(e, "CONCEPTO");
    r.fecha = e.get("FECHA").date_or(xb::Date());
    r.nombre = xb::left(xb::alltrim(field_text(e, "NOMBRE")), 30);
    r.comentario = xb::left(xb::alltrim(field_text(e, "COMENTARIO")), 37);
    const std::string moneda = field_text(e, "MONEDA");
    r.simbolo = currencies->Seek(xb::Value(company + xb::padr(moneda, 2))) ? xb::alltrim(field_text(currencies, "SIMBOLO")) : "";
    // A concept with TIPO 0 turns the amount negative; a concept that is not found leaves it as
    // stored.
    const bool negative = concepts->Seek(xb::Value(company + r.concepto)) && field_number(concepts, "TIPO") == 0;
    r.monto = field_number(e, "MONTO") * (negative ? -1 : 1);
    // The rate is asked for the end date of the list, not the deposit's own date. Each row is
    // rounded before it is added, so a total matches the figures printed above it.
    r.convertido = none ? r.monto
                        : xb::round(r.monto * CAMBIO_SPEC(XU_COMP, rates, o.moneda, moneda, o.hasta), 2);
    // With all_exist false the result always holds a vector; applications without a room line are
    // simply left out of the row.
    for (const auto& l : applications.lines(company, field_text(e, "MOVIMIENTO"), false).value_or(
             std::vector<ApplicationTables::Line>{})) {
      r.applications.push_back({l.booking, l.cod_res, l.entrada, l.salida});
    }
    return r;
  };
  // The cheap tests on the record itself come first; the applied filter, which reads other tables,
  // runs for deposits that passed them.
  const auto listed = [&](dbf::Table& e) {
    const xb::Date fecha = e.get("FECHA").date_or(xb::Date());
    if (e.deleted() || xb::alltrim(field_text(e, "ANULADO")) == "1" || fecha < o.desde || fecha > o.hasta) return false;
    return !o.applied || passes_applied(e, applications, company, *o.applied, o.hasta);
  };

  if (o.by_concept) {
    // Groups follow the order of the chosen concepts. A concept without deposits still yields a
    // group, with no rows and nothing added to its total.
    for (const std::string& c : chosen) {
      DepositListGroup g;
      g.concepto = xb::alltrim(c);
      g.descrip = concepts->Seek(xb::Value(company + c)) ? xb::alltrim(field_text(concepts, "DESCRIP")) : "";
      dbf::Table& e = enc->table();
      // A soft seek: if nothing is dated on the first day, the table stands on the next key. With
      // desde on the 5th and the next deposit on the 8th, the walk begins at the 8th.
      e.seek(xb::Value(company + c + xb::dtos(o.desde)), true);
      for (; data::key_starts_with(e, company + c); e.skip(1)) {
        // Dates rise within one concept, so the first later one ends the walk.
        if (e.get("FECHA").date_or(xb::Date()) > o.hasta) break;
        if (!listed(e)) continue;
        g.rows.push_back(row_of(e));
        g.total += g.rows.back().convertido;
      }
      list.gran_total += g.total;
      list.groups.push_back(std::move(g));
    }
  } else {
    // One group without a heading holds all the rows, in date order across concepts.
    DepositListGroup g;
    dbf::Table& e = enc->table();
    e.seek(xb::Value(company + xb::dtos(o.desde)), true);
    for (; data::key_starts_with(e, company); e.skip(1)) {
      if (e.get("FECHA").date_or(xb::Date()) > o.hasta) break;
      // The concept is not part of this order's key, so it is tested on each record. With no
      // concept chosen nothing is listed.
      if (std::find(chosen.begin(), chosen.end(), field_text(e, "CONCEPTO")) == chosen.end() || !listed(e)) continue;
      g.rows.push_back(row_of(e));
      g.total += g.rows.back().convertido;
    }
    list.gran_total = g.total;
    list.groups.push_back(std::move(g));
  }
  return list;
}

// Needs the document started and the titles set, as print_deposit_report does; the heads begin
// with HEADER.
void print_deposit_list(prn::PrinterFunction& p, const DepositList& list, const DepositListOptions& o) {
  // Used directly for the first page and handed to NEXT_PAGE for the following ones, which is why
  // it takes the printer as a parameter. It ends by selecting the font of the rows, so printing
  // can go on at once after a page change.
  const auto heads = [&](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAXPB();
    pr.PRINTOUT(pr.PRow + 1, 0, xb::Value("# Mov."));
    pr.PRINTOUT(pr.PRow, 15, xb::Value("# de Doc."));
    pr.PRINTOUT(pr.PRow, 35, xb::Value("Fecha "));
    pr.PRINTOUT(pr.PRow, 54, xb::Value("M"));
    pr.PRINTOUT(pr.PRow, 55, xb::Value("   Monto Orig."));
    pr.PRINTOUT(pr.PRow, 70, xb::Value("         Monto"));
    pr.PRINTOUT(pr.PRow, 85, xb::Value("Nombre"));
    // The comment's column shows the concept by date and with the booking.
    pr.PRINTOUT(pr.PRow, 115, xb::Value(o.by_concept && !o.booking ? "Comentario" : "Concepto"));
    if (o.booking) pr.PRINTOUT(pr.PRow, 148, xb::Value("Booking"));
    pr.PRINTOUT(pr.PRow, 164, xb::Value("# Reserva"));
    pr.PRINTOUT(pr.PRow, 180, xb::Value("Ingreso"));
    pr.PRINTOUT(pr.PRow, 190, xb::Value("Salida"));
    pr.SUBRAYA(pr.PRow + 1, 0, kRuleWidth);
    pr.LETRAXP();
  };
  heads(p);
  for (const DepositListGroup& g : list.groups) {
    if (o.by_concept) {
      p.LETRANB();
      p.PRINTOUT(p.PRow + 1.5, 0, xb::Value(g.concepto + "  " + g.descrip));
      // Goes back to the row font after the bold heading; the rows select none themselves.
      p.LETRAXP();
    }
    for (const DepositListRow& r : g.rows) {
      p.PRINTOUT(p.PRow + 1, 0, xb::Value(r.movimiento));
      p.PRINTOUT(p.PRow, 15, xb::Value(r.num_dep));
      p.PRINTOUT(p.PRow, 35, xb::Value(xb::dtoc(r.fecha)));
      p.PRINTOUT(p.PRow, 54, xb::Value(r.simbolo));
      p.PRINTOUT(p.PRow, 55, xb::Value(r.monto), kAmountPicture);
      p.PRINTOUT(p.PRow, 70, xb::Value(r.convertido), kAmountPicture);
      p.PRINTOUT(p.PRow, 85, xb::Value(r.nombre));
      p.PRINTOUT(p.PRow, 115, xb::Value(o.by_concept && !o.booking ? r.comentario : xb::alltrim(r.concepto)));
      // Checked after the deposit's row and again after each application, so a deposit with many
      // applications can run over a page end.
      p.NEXT_PAGE(heads);
      for (const DepositApplication& a : r.applications) {
        // Printed even when the text is empty, because this call moves to the new row that the
        // next three columns share.
        p.PRINTOUT(p.PRow + 1, 148, xb::Value(o.booking ? a.booking : std::string()));
        p.PRINTOUT(p.PRow, 164, xb::Value(a.cod_res));
        p.PRINTOUT(p.PRow, 180, xb::Value(xb::dtoc(a.entrada)));
        p.PRINTOUT(p.PRow, 190, xb::Value(xb::dtoc(a.salida)));
        p.NEXT_PAGE(heads);
      }
    }
    // Subtotals belong to the concept groups; by date there is one group and the grand total is
    // enough.
    if (list.totals && o.by_concept) {
      p.SUBRAYA(p.PRow + 1, 70, 14);
      p.PRINTOUT(p.PRow + 1, 40, xb::Value("Total por Concepto"));
      p.PRINTOUT(p.PRow, 70, xb::Value(g.total), kAmountPicture);
    }
  }
  if (list.totals) {
    p.SUBRAYA(p.PRow + 1, 0, kRuleWidth);
    p.PRINTOUT(p.PRow + 1, 40, xb::Value("Gran Total"));
    p.PRINTOUT(p.PRow, 70, xb::Value(list.gran_total), kAmountPicture);
  }
}

// The list is complete before the document starts, and false means that START_DOC failed.
bool print_deposit_report(prn::PrinterFunction& p, const DepositListOptions& o) {
  const DepositList list = list_deposits(o);
  if (!p.START_DOC("Listado de Pre-Pagos")) return false;
  p._TITLE1("LISTADO DE PRE-PAGOS");
  p._TITLE2("Del :" + xb::dtoc(o.desde) + " al " + xb::dtoc(o.hasta));
  print_deposit_list(p, list, o);
  p.RESETPRINT();
  return true;
}

// --- the daily lists

std::string day_list_title(DayListKind kind) {
  // Day leaves the switch for the common return, so the function has a result on every path.
  switch (kind) {
    case DayListKind::CheckedIn: return "Prepagos en Reservas Checked-In";
    case DayListKind::Pending: return "Prepagos en Reservas Pendientes";
    case DayListKind::Day: break;
  }
  return "Prepagos del Día";
}

// All the table reading happens here; print later works from list_ and options_ alone. NEGOCIO
// holds the company key, not the code passed in, because it is joined directly into search keys.
REP_DEP2::REP_DEP2(std::string company, DayListOptions options)
    : NEGOCIO(data::company_key(company)), options_(options) {
  const data::KeepArea keep;
  const DayListKind kind = options_.kind;
  const xb::Date day = options_.fecha;
  // The order must match the prefix built below: company and "1" for Pending, company and day for
  // the other two.
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", kind == DayListKind::Pending ? "ENC_HLIB16" : "ENC_HLIB5"));
  data::ScopedTable concepts(USE(nullptr, "CON_HLIB", "CON_HLIB"));
  ApplicationTables applications;
  // The room lines that put a deposit on the list.
  const auto qualifies = [&](const ApplicationTables::Line& l) {
    // The rules for one room line. CheckedIn wants estado 1 or 2 and arrival on the day. Pending
    // takes estado 0 with any dates, and 1 or 2 while the arrival is still ahead: for the 10th, a
    // stay from the 12th to the 15th counts and one from the 10th does not.
    switch (kind) {
      case DayListKind::CheckedIn: return (l.estado == 1 || l.estado == 2) && l.entrada == day;
      case DayListKind::Pending:
        return l.estado == 0 || ((l.estado == 1 || l.estado == 2) && day < l.entrada && day != l.salida);
      case DayListKind::Day: break;
    }
    return true;
  };
  const std::string prefix = NEGOCIO + (kind == DayListKind::Pending ? std::string("1") : xb::dtos(day));
  // For Day and CheckedIn the prefix already limits the walk to deposits dated that day. Returning
  // true inside the callback means going on to the next deposit.
  data::walk_key_prefix(enc->table(), prefix, [&] {
    dbf::Table& e = enc->table();
    if (xb::alltrim(field_text(e, "ANULADO")) == "1") return true;
    // The Pending prefix holds no date, so later deposits are dropped here; those of the day
    // itself stay.
    if (kind == DayListKind::Pending && e.get("FECHA").date_or(xb::Date()) > day) return true;
    if (kind != DayListKind::Day && field_number(e, "INCLUIDO") != 1) return true;
    const std::string concepto = field_text(e, "CONCEPTO");
    const double sign = concepts->Seek(xb::Value(NEGOCIO + concepto)) && field_number(concepts, "TIPO") == 0 ? -1 : 1;
    const double cambio_res = field_number(e, "CAMBIO_RES");
    const double r = data::effective_rate(field_number(e, "CAMBIO_CON"));
    // The deposit's currency into the chosen one.
    const auto shown = [&](double amount) {
      // With 100 in the deposit's currency, a rate r of 1.5 shows 150 in accounting, and a
      // CAMBIO_RES of 4 shows 25 in reservation currency. A zero CAMBIO_RES leaves the amount as
      // it is, which avoids a division by zero.
      if (options_.currency == DayCurrency::Accounting) return xb::round(sign * amount * r, 2);
      return xb::round(sign * (cambio_res == 0 ? amount : amount / cambio_res), 2);
    };
    DayListRow row;
    row.movimiento = xb::alltrim(field_text(e, "MOVIMIENTO"));
    row.num_dep = xb::alltrim(field_text(e, "NUM_DEP"));
    row.nombre = xb::left(xb::alltrim(field_text(e, "NOMBRE")), 33);
    row.concepto = xb::alltrim(concepto);
    // SALDO is the part not yet applied, so 100 with a balance of 40 gives 60 applied. Each figure
    // is converted and rounded by itself.
    const double monto = field_number(e, "MONTO"), saldo = field_number(e, "SALDO");
    row.monto = shown(monto);
    row.sin_aplicar = shown(saldo);
    row.aplicado = shown(monto - saldo);
    for (const auto& l : applications.lines(NEGOCIO, row.movimiento, false).value_or(
             std::vector<ApplicationTables::Line>{})) {
      if (!qualifies(l)) continue;
      // Applications are kept in the reservation currency.
      const double prepago = options_.currency == DayCurrency::Reservation
                                 ? xb::round(sign * l.monto_pago, 2)
                                 : xb::round(sign * l.monto_pago * cambio_res * r, 2);
      // For accounting, prepago first goes back to the deposit's currency through CAMBIO_RES and
      // then through r: 25 at 4 is 100, and at 1.5 it becomes 150. This reverses the division made
      // in shown.
      row.lines.push_back({l.booking, l.cod_res, l.entrada, l.salida, prepago});
    }
    // Must come before the totals, so that a deposit without a qualifying line adds nothing. The
    // Day list keeps deposits that have no applications.
    if (kind != DayListKind::Day && row.lines.empty()) return true;
    list_.monto += row.monto;
    list_.sin_aplicar += row.sin_aplicar;
    list_.aplicado += row.aplicado;
    // Adds the qualifying lines only, so it can differ from the applied total, which comes from
    // the deposits' balances.
    for (const DayListLine& l : row.lines) list_.prepago += l.prepago;
    // The row is moved away here, so the totals above have to read it first.
    list_.rows.push_back(std::move(row));
    return true;
  });
}

// The caller starts the document before this and calls RESETPRINT after it, as REP_DEP3::ACEPTAR
// does.
void REP_DEP2::print(prn::PrinterFunction& p) const {
  const DayListOptions& o = options_;
  p._TITLE1(day_list_title(o.kind));
  p._TITLE2("Del Día :" + xb::dtoc(o.fecha));
  const auto heads = [&](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAXPB();
    pr.PRINTOUT(pr.PRow + 1, 0, xb::Value("# Mov."));
    pr.PRINTOUT(pr.PRow, 16, xb::Value("# de Doc."));
    pr.PRINTOUT(pr.PRow, 42, xb::Value("       Monto"));
    pr.PRINTOUT(pr.PRow, 55, xb::Value(" Sin Aplicar"));
    pr.PRINTOUT(pr.PRow, 68, xb::Value("Tot Aplicado"));
    pr.PRINTOUT(pr.PRow, 81, xb::Value("Nombre"));
    // Booking and concept exclude each other: one heading or the other is printed, and the rows
    // below follow the same choice.
    if (o.booking) {
      pr.PRINTOUT(pr.PRow, 132, xb::Value("Booking"));
    } else {
      pr.PRINTOUT(pr.PRow, 115, xb::Value("Concepto"));
    }
    pr.PRINTOUT(pr.PRow, 148, xb::Value("# Reserva"));
    pr.PRINTOUT(pr.PRow, 164, xb::Value("Ingreso"));
    pr.PRINTOUT(pr.PRow, 174, xb::Value("Salida"));
    pr.PRINTOUT(pr.PRow, 184, xb::Value("    Prepago"));
    pr.SUBRAYA(pr.PRow + 1, 0, kRuleWidth);
    pr.LETRAXP();
  };
  heads(p);
  for (const DayListRow& r : list_.rows) {
    p.PRINTOUT(p.PRow + 1, 0, xb::Value(r.movimiento));
    p.PRINTOUT(p.PRow, 16, xb::Value(r.num_dep));
    p.PRINTOUT(p.PRow, 42, xb::Value(r.monto), kAmountPicture);
    p.PRINTOUT(p.PRow, 55, xb::Value(r.sin_aplicar), kAmountPicture);
    p.PRINTOUT(p.PRow, 68, xb::Value(r.aplicado), kAmountPicture);
    p.PRINTOUT(p.PRow, 81, xb::Value(r.nombre));
    if (!o.booking) p.PRINTOUT(p.PRow, 115, xb::Value(r.concepto));
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      const DayListLine& l = r.lines[i];
      // The first application shares the deposit's row. Each further one checks for a page end and
      // then opens a new row, with an empty text that moves PRow down.
      if (i > 0) {
        p.NEXT_PAGE(heads);
        p.PRINTOUT(p.PRow + 1, 148, xb::Value(""));
      }
      if (o.booking) p.PRINTOUT(p.PRow, 132, xb::Value(l.booking));
      p.PRINTOUT(p.PRow, 148, xb::Value(l.cod_res));
      p.PRINTOUT(p.PRow, 164, xb::Value(xb::dtoc(l.entrada)));
      p.PRINTOUT(p.PRow, 174, xb::Value(xb::dtoc(l.salida)));
      p.PRINTOUT(p.PRow, 184, xb::Value(l.prepago), kAmountPicture);
    }
    p.NEXT_PAGE(heads);
  }
  // Printed for an empty list as well.
  p.SUBRAYA(p.PRow + 1, 0, kRuleWidth);
  p.PRINTOUT(p.PRow + 1, 16, xb::Value("Gran Total"));
  p.PRINTOUT(p.PRow, 42, xb::Value(list_.monto), kAmountPicture);
  p.PRINTOUT(p.PRow, 55, xb::Value(list_.sin_aplicar), kAmountPicture);
  p.PRINTOUT(p.PRow, 68, xb::Value(list_.aplicado), kAmountPicture);
  p.PRINTOUT(p.PRow, 184, xb::Value(list_.prepago), kAmountPicture);
}

// --- prepayments per reservation

namespace {

// The segment's description; the table has no order of its own.
std::string segment_name(const std::string& company, const std::string& code) {
  // Reads the records one by one until the first match. `code` is compared with a trimmed field,
  // so it must come trimmed; an unknown segment gives an empty name.
  data::ScopedTable segments(USE(nullptr, "ENC_SEG"));
  dbf::Table& s = segments->table();
  for (s.go_top(); !s.eof(); s.skip(1)) {
    if (s.deleted()) continue;
    if (xb::alltrim(field_text(s, "NEGOCIO")) == xb::alltrim(company) && xb::alltrim(field_text(s, "CODIGO")) == code) {
      return xb::alltrim(field_text(s, "DESCRIP"));
    }
  }
  return "";
}

// Serves both the sorting and the splitting into groups, which must agree. For arrivals xb::dtos
// gives year, month and day, so that text order is also date order.
std::string group_key(const PrepaidRow& r, PrepaidGrouping g) {
  switch (g) {
    case PrepaidGrouping::Agency: return r.agencia;
    case PrepaidGrouping::Segment: return r.segmento;
    case PrepaidGrouping::Source: return r.clasifica;
    case PrepaidGrouping::Arrival: break;
  }
  return xb::dtos(r.entrada);
}

}  // namespace

// Collects the applications into one row per reservation, sorts the rows by the chosen grouping
// and cuts them into groups with totals.
std::vector<PrepaidGroup> prepaid_by_reservation(const std::string& company_code, const PrepaidOptions& o) {
  const data::KeepArea keep;
  const std::string company = data::company_key(company_code);
  data::ScopedTable applications(USE(nullptr, "DET_RES8", "DET_RES8"));
  data::ScopedTable items(USE(nullptr, "DET_RES2", "DET_RES2"));
  data::ScopedTable reservations(USE(nullptr, "ENC_RES", "ENC_RES"));
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  // The map finds a reservation's row again, while `order` remembers the sequence in which
  // reservations were first met, which the map would lose.
  std::map<std::string, PrepaidRow> by_reservation;
  std::vector<std::string> order;
  data::walk_key_prefix(applications->table(), company, [&] {
    const xb::Date created = applications->FieldGet("FECHA_CREA").date_or(xb::Date());
    // The period applies to the day the application was created, both ends included, not to the
    // stay.
    if (created < o.desde || created > o.hasta) return true;
    const std::string reservation = field_text(applications, "COD_RES");
    const std::string key = company + reservation + field_text(applications, "COD_HAB") +
                            field_text(applications, "ITEM_HAB");
    // An application without its room line, or with an estado outside 0 to 2 just below, is passed
    // over before a row is created, so no empty reservation appears.
    if (!items->Seek(xb::Value(key))) return true;
    const int estado = int(field_number(items, "ESTADO"));
    if (estado < 0 || estado > 2) return true;
    // Inserts a row or finds the present one, and `fresh` tells which. References into a std::map
    // stay valid when others are inserted.
    auto [at, fresh] = by_reservation.try_emplace(reservation);
    PrepaidRow& r = at->second;
    // The descriptive fields are taken once, from the first application kept; later ones only
    // change the figures after this block.
    if (fresh) {
      order.push_back(reservation);
      r.reserva = xb::alltrim(reservation);
      r.booking = xb::alltrim(field_text(items, "BOOKING"));
      r.nombre = xb::alltrim(field_text(items, "NOMBRE_C"));
      r.entrada = items->FieldGet("F_INICIO").date_or(xb::Date());
      r.salida = items->FieldGet("F_FINAL").date_or(xb::Date());
      if (reservations->Seek(xb::Value(company + reservation))) {
        dbf::Table& res = reservations->table();
        r.monto_res = field_number(res, "TOTAL");
        r.agencia = xb::alltrim(field_text(res, "AGENCIA"));
        r.telefono = xb::alltrim(data::optional_field_text(res, "TELEFONO"));
        r.fax = xb::alltrim(data::optional_field_text(res, "FAX"));
        // The reservation's own dates replace those of the room line when they are filled in; an
        // empty date leaves the room line's.
        if (!res.get("F_INICIO").date_or(xb::Date()).empty()) r.entrada = res.get("F_INICIO").date_or(xb::Date());
        if (!res.get("F_FINAL").date_or(xb::Date()).empty()) r.salida = res.get("F_FINAL").date_or(xb::Date());
      }
      // Comes after the reservation search because that sets r.agencia. Segment and source are
      // properties of the agency, so without an agency record both stay empty.
      if (agencies->Seek(xb::Value(company + xb::padr(r.agencia, 15)))) {
        r.agencia_nombre = xb::alltrim(field_text(agencies, "DESCRIP"));
        r.segmento = xb::alltrim(field_text(agencies, "E_SEGMENTO"));
        r.clasifica = xb::alltrim(field_text(agencies, "CLASIFICA"));
      }
    }
    // Runs for each application kept, the first included, and leaves in ultima the latest creation
    // date whatever the order of the records.
    ++r.habitaciones;
    r.prepago += field_number(applications, "MONTO_PAGO");
    if (created > r.ultima || r.ultima.empty()) r.ultima = created;
    return true;
  });

  std::vector<PrepaidRow> rows;
  for (const std::string& reservation : order) rows.push_back(by_reservation[reservation]);
  // A stable sort keeps reservations of the same group in the sequence in which they were first
  // met.
  std::stable_sort(rows.begin(), rows.end(), [&](const PrepaidRow& a, const PrepaidRow& b) {
    return group_key(a, o.grouping) < group_key(b, o.grouping);
  });
  std::vector<PrepaidGroup> groups;
  for (const PrepaidRow& r : rows) {
    // Sorting has put equal keys next to each other, so comparing with the last group is enough.
    // Its front row exists because a new group receives a row right below, in the same pass.
    if (groups.empty() || group_key(groups.back().rows.front(), o.grouping) != group_key(r, o.grouping)) {
      PrepaidGroup g;
      switch (o.grouping) {
        case PrepaidGrouping::Agency: g.heading = "Agencia:  " + r.agencia + "  " + r.agencia_nombre; break;
        case PrepaidGrouping::Segment:
          g.heading = "Segmento:  " + r.segmento + "  " + segment_name(company, r.segmento);
          break;
        case PrepaidGrouping::Source: g.heading = "Source of Business:  " + r.clasifica; break;
        case PrepaidGrouping::Arrival: g.heading = "Fecha de Entrada:  " + xb::dtoc(r.entrada); break;
      }
      groups.push_back(std::move(g));
    }
    PrepaidGroup& g = groups.back();
    g.rows.push_back(r);
    // A reservation whose total is not positive stays in the rows but out of the group's totals:
    // with total 0 and 50 prepaid, the 50 shows on its line and not in the sum.
    if (r.monto_res > 0) {
      g.monto_res += r.monto_res;
      g.prepago += r.prepago;
      g.pendiente += r.pendiente();
    }
  }
  return groups;
}

bool print_prepaid_report(prn::PrinterFunction& p, const std::vector<PrepaidGroup>& groups, const PrepaidOptions& o) {
  // Indexed by the numeric value of PrepaidGrouping, so these texts must stand in the order of
  // that enum.
  static const char* const kThirdTitle[] = {"Por Fecha De Entrada", "Por Agencia", "Por Segmento",
                                            "Por Source of Business"};
  if (!p.START_DOC(kPrepaidDocument)) return false;
  p._TITLE1("REPORTES PREPAGOS EN RESERVAS PENDIENTES");
  p._TITLE2("Del Día :" + xb::dtoc(o.desde) + " al " + xb::dtoc(o.hasta));
  p._TITLE3(kThirdTitle[int(o.grouping)]);
  // Used for the first page and by NEXT_PAGE. The last column shows booking or segment, and the
  // rows below make the same choice.
  const auto heads = [&](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAXPB();
    pr.PRINTOUT(pr.PRow + 1, 0, xb::Value("# Reserva"));
    pr.PRINTOUT(pr.PRow, 14, xb::Value("Nombre"));
    pr.PRINTOUT(pr.PRow, 46, xb::Value("C. Agencia"));
    pr.PRINTOUT(pr.PRow, 58, xb::Value("Agencia"));
    pr.PRINTOUT(pr.PRow, 84, xb::Value("IN"));
    pr.PRINTOUT(pr.PRow, 94, xb::Value("OUT"));
    pr.PRINTOUT(pr.PRow, 102, xb::Value("      # Hab."));
    pr.PRINTOUT(pr.PRow, 115, xb::Value(" Monto Reserva"));
    pr.PRINTOUT(pr.PRow, 130, xb::Value(" Monto Prepago"));
    pr.PRINTOUT(pr.PRow, 145, xb::Value("Pago Pendiente"));
    pr.PRINTOUT(pr.PRow, 161, xb::Value("U.F. Pago"));
    pr.PRINTOUT(pr.PRow, 171, xb::Value("Telefono"));
    pr.PRINTOUT(pr.PRow, 183, xb::Value("Fax"));
    pr.PRINTOUT(pr.PRow, 195, xb::Value(o.booking ? "Booking" : "Segmento"));
    pr.SUBRAYA(pr.PRow + 1, 0, pr.Chars_per_Line);
    pr.LETRAXP();
  };
  heads(p);
  for (const PrepaidGroup& g : groups) {
    p.LETRAXPB();
    // Placed from the current row, so the heading follows directly on the heads or on the previous
    // group's total.
    p.PRINTOUT(p.PRow + 1.5, 0, xb::Value(g.heading));
    p.LETRAXP();
    for (const PrepaidRow& r : g.rows) {
      p.PRINTOUT(p.PRow + 1, 0, xb::Value(r.reserva));
      p.PRINTOUT(p.PRow, 14, xb::Value(xb::left(r.nombre, 30)));
      p.PRINTOUT(p.PRow, 46, xb::Value(r.agencia));
      p.PRINTOUT(p.PRow, 58, xb::Value(xb::left(r.agencia_nombre, 24)));
      p.PRINTOUT(p.PRow, 84, xb::Value(xb::dtoc(r.entrada)));
      p.PRINTOUT(p.PRow, 94, xb::Value(xb::dtoc(r.salida)));
      // Converted to double to be printed through a numeric picture without decimals.
      p.PRINTOUT(p.PRow, 102, xb::Value(double(r.habitaciones)), "999,999,999");
      p.PRINTOUT(p.PRow, 115, xb::Value(r.monto_res), kAmountPicture);
      p.PRINTOUT(p.PRow, 130, xb::Value(r.prepago), kAmountPicture);
      p.PRINTOUT(p.PRow, 145, xb::Value(r.pendiente()), kAmountPicture);
      p.PRINTOUT(p.PRow, 161, xb::Value(xb::dtoc(r.ultima)));
      p.PRINTOUT(p.PRow, 171, xb::Value(r.telefono));
      p.PRINTOUT(p.PRow, 183, xb::Value(r.fax));
      p.PRINTOUT(p.PRow, 195, xb::Value(o.booking ? r.booking : r.segmento));
      p.NEXT_PAGE(heads);
    }
    // The rule runs from column 115 for 45 columns, to 160. That covers the three amounts at 115,
    // 130 and 145, the last of which ends before 159.
    p.SUBRAYA(p.PRow + 1, 115, 45);
    p.PRINTOUT(p.PRow + 1, 84, xb::Value("Total"));
    p.PRINTOUT(p.PRow, 115, xb::Value(g.monto_res), kAmountPicture);
    p.PRINTOUT(p.PRow, 130, xb::Value(g.prepago), kAmountPicture);
    p.PRINTOUT(p.PRow, 145, xb::Value(g.pendiente), kAmountPicture);
    // Checked after the total too, so the next group's heading can begin on a new page.
    p.NEXT_PAGE(heads);
  }
  p.RESETPRINT();
  return true;
}

}  // namespace deposits
