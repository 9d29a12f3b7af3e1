/*
 * Shows and writes the active month and year of four modules, driven by one list that ties each
 * module's settings table to its field names and control ids. ABRIRBASES seeks the company's row
 * in each table and notes the result in found_. BindControls and PROCESAR then walk the same list,
 * so the opening has to come first. A module with no row is shown disabled and is not written.
 */
#include "app/shell/active_periods.h"

#include "app/shell/open_windows.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/ui/input_fields.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace shell {

namespace {

constexpr const char* kMonthPicture = "99";
constexpr const char* kYearPicture = "9999";

std::string shown_number(const TableRef& t, const char* field, const char* picture) {
  // The picture pads to its width and alltrim takes the padding off: month 3 under "99" becomes "
  // 3" and shows as "3".
  return xb::alltrim(xb::transform(xb::Value(data::field_number(t, field)), picture));
}

}  // namespace

// A module's position here is also its index in found_, so a fifth module means enlarging both
// arrays.
const std::array<ED_M_ACT::Module, 4>& ED_M_ACT::modules() {
  static const std::array<Module, 4> list = {{
      {"F_FAC", &ED_M_ACT::F_FAC, "MES", "ANHO", 501, 504, 601},
      {"F_INV", &ED_M_ACT::F_INV, "MES_ACT", "ANHO_ACT", 502, 505, 602},
      {"F_CHEQUE", &ED_M_ACT::F_CHEQUE, "MES", "ANHO", 503, 506, 603},
      {"F_PAGAR", &ED_M_ACT::F_PAGAR, "MES_ACT", "ANHO_ACT", 507, 508, 604},
  }};
  return list;
}

void ED_M_ACT::ABRIRBASES() {
  for (std::size_t i = 0; i < modules().size(); ++i) {
    const Module& m = modules()[i];
    this->*m.held = Use(m.table, m.table);
    // The table stays on the row found here; PROCESAR writes to it without seeking again.
    found_[i] = (this->*m.held)->Seek(xb::Value(data::company_key(NEGOCIO)));
  }
}

void ED_M_ACT::BindControls() {
  SHOW_COMPANY(*this, NEGOCIO);
  for (std::size_t i = 0; i < modules().size(); ++i) {
    const Module& m = modules()[i];
    if (!found_[i]) {
      for (int id : {m.month_id, m.year_id, m.label_id}) EnableWindow(GetDlgItem(hwnd, id), FALSE);
      continue;
    }
    const TableRef& t = this->*m.held;
    SetDlgItemTextA(hwnd, m.month_id, shown_number(t, m.month, kMonthPicture).c_str());
    SetDlgItemTextA(hwnd, m.year_id, shown_number(t, m.year, kYearPicture).c_str());
    ONLYNUMBER(GetDlgItem(hwnd, m.month_id), kMonthPicture);
    ONLYNUMBER(GetDlgItem(hwnd, m.year_id), kYearPicture);
  }
  bind_button(*this, accept_, kAccept, &ED_M_ACT::PROCESAR);
}

void ED_M_ACT::PROCESAR() {
  for (std::size_t i = 0; i < modules().size(); ++i) {
    if (!found_[i]) continue;
    const Module& m = modules()[i];
    const TableRef& t = this->*m.held;
    data::KeepArea keep(t);
    // The month and then the year, each under its own lock.
    for (const auto& [field, id] : {std::pair{m.month, m.month_id}, std::pair{m.year, m.year_id}}) {
      const data::RecordLock lock(t);
      t->FieldPut(field, xb::Value(ui::numeric_field_value(GetDlgItem(hwnd, id))));
    }
  }
  TERMINAR();
}

ED_M_ACT* open_ED_M_ACT(const std::string& company) {
  return ui::open_kept_window<ED_M_ACT>("ED_M_ACT", {}, company);
}

}  // namespace shell
