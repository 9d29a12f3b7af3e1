#include "app/deposits/deposit_reports.h"

#include <algorithm>
#include <cmath>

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

constexpr char kAmountPicture[] = "999,999,999.99";
constexpr double kRuleWidth = 200;

}  // namespace

DepositList list_deposits(const DepositListOptions& o) {
  const data::KeepArea keep;
  const std::string company = data::company_key();
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", o.by_concept ? "ENC_HLIB2" : "ENC_HLIB5"));
  data::ScopedTable concepts(USE(nullptr, "CON_HLIB", "CON_HLIB"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  const bool none = o.moneda == kNoCurrency;
  DepositList list;
  list.totals = !none;
  std::vector<std::string> chosen;
  for (const std::string& c : o.concepts) chosen.push_back(xb::padr(c, 2));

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
    const bool negative = concepts->Seek(xb::Value(company + r.concepto)) && field_number(concepts, "TIPO") == 0;
    r.monto = field_number(e, "MONTO") * (negative ? -1 : 1);
    r.convertido = none ? r.monto
                        : xb::round(r.monto * CAMBIO_SPEC(XU_COMP, rates, o.moneda, moneda, o.hasta), 2);
    return r;
  };
  const auto listed = [&](dbf::Table& e) {
    const xb::Date fecha = e.get("FECHA").date_or(xb::Date());
    return !e.deleted() && xb::alltrim(field_text(e, "ANULADO")) != "1" && fecha >= o.desde && fecha <= o.hasta;
  };

  if (o.by_concept) {
    for (const std::string& c : chosen) {
      DepositListGroup g;
      g.concepto = xb::alltrim(c);
      g.descrip = concepts->Seek(xb::Value(company + c)) ? xb::alltrim(field_text(concepts, "DESCRIP")) : "";
      dbf::Table& e = enc->table();
      e.seek(xb::Value(company + c + xb::dtos(o.desde)), true);
      for (; data::key_starts_with(e, company + c); e.skip(1)) {
        if (e.get("FECHA").date_or(xb::Date()) > o.hasta) break;
        if (!listed(e)) continue;
        g.rows.push_back(row_of(e));
        g.total += g.rows.back().convertido;
      }
      list.gran_total += g.total;
      list.groups.push_back(std::move(g));
    }
  } else {
    DepositListGroup g;
    dbf::Table& e = enc->table();
    e.seek(xb::Value(company + xb::dtos(o.desde)), true);
    for (; data::key_starts_with(e, company); e.skip(1)) {
      if (e.get("FECHA").date_or(xb::Date()) > o.hasta) break;
      if (!listed(e) || std::find(chosen.begin(), chosen.end(), field_text(e, "CONCEPTO")) == chosen.end()) continue;
      g.rows.push_back(row_of(e));
      g.total += g.rows.back().convertido;
    }
    list.gran_total = g.total;
    list.groups.push_back(std::move(g));
  }
  return list;
}

void print_deposit_list(prn::PrinterFunction& p, const DepositList& list, const DepositListOptions& o) {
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
    pr.PRINTOUT(pr.PRow, 115, xb::Value(o.by_concept ? "Comentario" : "Concepto"));
    pr.SUBRAYA(pr.PRow + 1, 0, kRuleWidth);
    pr.LETRAXP();
  };
  heads(p);
  for (const DepositListGroup& g : list.groups) {
    if (o.by_concept) {
      p.LETRANB();
      p.PRINTOUT(p.PRow + 1.5, 0, xb::Value(g.concepto + "  " + g.descrip));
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
      p.PRINTOUT(p.PRow, 115, xb::Value(o.by_concept ? r.comentario : xb::alltrim(r.concepto)));
      p.NEXT_PAGE(heads);
    }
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

}  // namespace deposits
