/*
 * Tests one counterpart line and returns the message of the first check it fails, or an empty
 * string. PARTIDA, FLUJO and C_COSTO in the current NEGOCIOS record switch the code checks on; the
 * blocked-account test runs regardless. The CUENTAS row found at the start is read again by the
 * later checks, so nothing in between may move that table.
 */
#include "app/bankbook/line_checks.h"

#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

// A number field of the current record, 0 when the table has no such field.
double number_or_zero(WDBTable& t, std::string_view field) {
  return t.FieldPos(field) > 0 ? t.FieldGet(field).number_or(0) : 0;
}

std::string row_text(int row) { return xb::alltrim(xb::transform(xb::Value(row), "99,999")); }

}  // namespace

std::string counterpart_line_refusal(const LineCheckTables& t, int row, const CheckedLine& l,
                                     const LineCheckOptions& options) {
  WDBTable& n = *t.negocios;
  const std::string company = data::company_key();
  const std::string year = xb::padr(n.FieldGet("A_PARTIDAS").text_or(""), 4);
  const std::string account = xb::alltrim(l.cuenta_con);
  const std::string line = "Línea: " + row_text(row) + "\r";
  WDBTable& c = *t.cuentas;
  // An account not found is not refused here; `known` only guards the reads of its row.
  const bool known = c.Seek(xb::Value(company + pad15(l.cuenta_con)));
  if (known && c.FieldGet("BLOQUEADO").number_or(0) == 1) {
    return "La Cuenta Contable se encuentra bloqueada: " + account;
  }
  if (n.FieldGet("PARTIDA").number_or(0) == 1) {
    const std::string item = xb::alltrim(l.partida);
    if (!item.empty()) {
      if (!t.partidas->Seek(xb::Value(company + year + pad15(l.partida)))) {
        return "Código de Partida Presupuestaria inexistente: \r" + line + "Código: " + item;
      }
      // The soft seek asks whether the item has axis rows at all. If none starts with this prefix,
      // whatever axis the line carries passes; if one does, the line's own axis must exist.
      const std::string axes = company + "1" + year + pad15(l.partida) + xb::space(15);
      dbf::Table& a = t.det_par2->table();
      if (options.axes && a.seek(xb::Value(axes), true) && data::key_starts_with(a, axes) &&
          !a.seek(xb::Value(axes + xb::padr(l.eje, 4)))) {
        return "Código de Eje inválido\rEsta cuenta exige definición de Partida y Eje\r" + line +
               "Cuenta: " + account;
      }
    } else if (known && number_or_zero(c, "PARTIDA") == 1) {
      return "Código de Partida Presupuestaria en blanco.\rEsta cuenta exige definición de "
             "Partida.\r" + line + "Cuenta: " + account;
    }
  }
  // With this switch on, a blank code is refused for every account, whereas a blank budget item or
  // cost centre is refused only when the account's own row demands it.
  if (n.FieldGet("FLUJO").number_or(0) == 1) {
    const std::string flow = xb::alltrim(l.flujo);
    if (flow.empty()) return "Código de Flujo de Caja en blanco.\r" + line + "Cuenta: " + account;
    if (!t.flujos->Seek(xb::Value(company + xb::padr(l.flujo, 4)))) {
      return "Código de Flujo de Caja inexistente: \r" + line + "Código: " + flow;
    }
  }
  if (n.FieldGet("C_COSTO").number_or(0) == 1) {
    const std::string centre = xb::alltrim(l.c_costo);
    if (!centre.empty() && !t.det_cc->Seek(xb::Value(company + xb::padr(l.c_costo, 25)))) {
      return "Código de Centro de Costo inexistente: \r" + line + "Código: " + centre;
    }
    if (centre.empty() && known && number_or_zero(c, "C_COSTO") == 1) {
      return "Código de Centro de Costo en blanco.\rEsta cuenta exige definición de Costo de "
             "Costo.\r" + line + "Cuenta: " + account;
    }
  }
  return "";
}

}  // namespace bankbook
