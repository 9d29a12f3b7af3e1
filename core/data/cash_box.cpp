/*
 * Answers which cash box the session has open from the global XH_CAJAS, and checks on request
 * whether its record has been closed meanwhile. CAJA_ABIERTA then clears the session's box and
 * calls the registered notice.
 */
#include "core/data/cash_box.h"

#include <utility>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

std::string GET_CAJA_ABIERTA() { return XH_CAJAS.box_code; }
std::string GET_DIG_ABIERTO() { return XH_CAJAS.cashier_name; }
std::string GET_COD_DIG_ABIERTO() { return XH_CAJAS.cashier_code; }

namespace data {

namespace {

std::function<void()>& cash_box_notice() {
  static std::function<void()> notice;
  return notice;
}

}  // namespace

CashBoxClosedNotice set_cash_box_closed_notice(CashBoxClosedNotice notice) {
  // Hands back the previous notice, so a caller can put it back later.
  return std::exchange(cash_box_notice(), std::move(notice));
}

}  // namespace data

bool CAJA_ABIERTA() {
  // Kind 4, the casino's boxes, is looked up in their own table.
  static const char* const tables[] = {"", "VCAJAS", "ENC_HCAJ", "ENC_RCAJ", "ENC_CCAJ"};
  const int kind = XH_CAJAS.kind;
  // Without a company, with XTBARSELF off or with a kind outside 1 to 4, the session's own state
  // decides and no table is opened.
  if (!XTBARSELF || xb::alltrim(XU_COMP).empty() || kind < 1 || kind > 4) {
    return XH_CAJAS.open == 1;
  }
  data::ScopedTable box(USE(nullptr, tables[kind], tables[kind]));
  const bool closed = box->Seek(xb::Value(data::company_key() + xb::alltrim(XH_CAJAS.box_code))) &&
                      data::field_text(box, "ESTADO") == "C";
  box.close();
  if (closed) {
    // Cleared before the notice runs, so code called from it already finds no open box.
    XH_CAJAS = OpenCashBox{};
    if (data::cash_box_notice()) data::cash_box_notice()();
    return false;
  }
  return XH_CAJAS.open == 1;
}
