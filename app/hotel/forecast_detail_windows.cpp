#include "app/hotel/forecast_detail_windows.h"

#include "app/masters/edit_dialog.h"
#include "core/data/date_time.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "core/ui/wait.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace hotel {

using ui::grid::field_column;

// --- DetailWindow

void DetailWindow::BindControls() {
  if (opener_) EnableWindow(opener_, FALSE);
  if (GetDlgItem(hwnd, IDCANCEL)) ui::bind_button(*this, close_, IDCANCEL, [this] { TERMINAR(); });
}

void DetailWindow::ONNCDESTROY() {
  ui::WDIAG::ONNCDESTROY();
  if (opener_ && IsWindow(opener_)) {
    EnableWindow(opener_, TRUE);
    BringWindowToTop(opener_);
  }
}

// --- PRO_HAB2

PRO_HAB2::PRO_HAB2(HWND opener, DetailDay day) : DetailWindow(opener), day_(std::move(day)) {}

void PRO_HAB2::ABRIRBASES() {
  agencies_ = Use("TMP_AAL.DBF", "", false);
  reservations_ = Use("TMP_DALL.DBF", "", false);
  fill_agency_allotment(day_, agencies_->table());
  agencies_->table().go_top();
}

void PRO_HAB2::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  agencies_grid_.Init(*this, kAgencies, &agencies_->table(),
                      {field_column("CODIGO", 'C', 110, "Código", "!!!!!!!!!!!!!!!"),
                       field_column("DESCRIP", 'C', 220, "Descripción"),
                       field_column("ALLOTMENT", 'N', 70, "Allotment", "999,999"),
                       field_column("USADO", 'N', 70, "Usado", "999,999"),
                       field_column("DISP", 'N', 70, "Disp  ", "999,999"),
                       field_column("INCON", 'N', 100, "Incongruencia  ", "999,999")},
                      o);
  reservations_grid_.Init(*this, kReservations, &reservations_->table(),
                          {field_column("RESERVA", 'C', 90, "Reserva"), field_column("NOMBRE_C", 'C', 200, "Huesped"),
                           field_column("F_INICIO", 'D', 70, "Entrada"), field_column("F_FINAL", 'D', 70, "Salida"),
                           field_column("TARIFA", 'N', 70, "Tarifa", "9999.99"),
                           field_column("N_ADULT", 'N', 36, " #A", "99"), field_column("N_NINHO", 'N', 36, " #N", "99"),
                           field_column("N_GRATIS", 'N', 36, " #NG", "99")},
                          o);
}

void PRO_HAB2::CONFIGBROW() {
  agencies_browse_.SIMPLEBROWSE(agencies_grid_, agencies_->table(), hwnd);
  reservations_browse_.SIMPLEBROWSE(reservations_grid_, reservations_->table(), hwnd);
  reservations_grid_.VLShow(0);
  agencies_grid_.Double_Block = [this](std::uint32_t, int) { SHOW_DETAIL(); };
  agencies_grid_.Sel_Block = [this](std::uint32_t record) {
    if (record != shown_for_) reservations_grid_.VLShow(0);
  };
}

void PRO_HAB2::SHOW_DETAIL() {
  dbf::Table& a = agencies_->table();
  if (a.eof()) return;
  shown_for_ = a.recno();
  fill_agency_reservations(day_, a.get("CODIGO").text_or(""), reservations_->table());
  reservations_->table().go_top();
  reservations_grid_.show_current_first();
  reservations_grid_.VLShow(5);
}

// --- PRO_HAB3

PRO_HAB3::PRO_HAB3(HWND opener, DetailDay day) : DetailWindow(opener), day_(std::move(day)) {}

void PRO_HAB3::ABRIRBASES() {
  rows_ = Use("PRO_HAB3.DBF", "PRO_HAB3", false);
  fill_in_house(day_, rows_->table());
  rows_->table().go_top();
}

void PRO_HAB3::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGuests, &rows_->table(),
             {field_column("F_INICIO", 'D', 64, "In"), field_column("F_FINAL", 'D', 64, "Out"),
              field_column("COD_RES", 'C', 80, "Reserva"), field_column("NOMBRE_C", 'C', 160, "Nombre"),
              field_column("AGENCIA", 'C', 70, "Agencia"), field_column("NOM_AGE", 'C', 140, "Nombre Agencia"),
              field_column("TIPO_PAGO", 'C', 100, "Tipo Pago"),
              field_column("PREPAGOS", 'N', 90, "Prepagos", "999,999,999.99"),
              field_column("TIPO_ROM", 'C', 120, "Tipo Room"), field_column("ADULTOS", 'N', 40, "Adult", "9999"),
              field_column("NINOS", 'N', 40, "Niño", "9999"), field_column("GRATIS", 'N', 40, "Grat", "9999"),
              field_column("MONTO", 'N', 80, "Tarifa", "999,999.99")},
             o);
}

void PRO_HAB3::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs a;
  a.orders = {{1, "PRO_HAB3"},  {2, "PRO_HAB32"}, {3, "PRO_HAB33"}, {4, "PRO_HAB36"},
              {5, "PRO_HAB34"}, {6, "PRO_HAB35"}, {7, "PRO_HAB37"}};
  a.no_marks = true;
  browse_.BROWMARKS(grid_, rows_->table(), a);
}

// --- REP_FREE

void REP_FREE::ABRIRBASES() {
  classes_ = room_classes(company_);
  free_ = Use("TMP_FREE.DBF", "TMP_FREE", false);
}

void REP_FREE::BindControls() {
  ui::bind_button(*this, print_, kPrint, [this] { IMPRIMIR(); });
  if (GetDlgItem(hwnd, kClose)) ui::bind_button(*this, close_, kClose, [this] { TERMINAR(); });
  for (int id : {kFrom, kTo}) {
    SPECIAL_PROC(GetDlgItem(hwnd, id));
    masters::set_item_text(hwnd, id, xb::dtoc(XDATE()));
  }
  const HWND combo = GetDlgItem(hwnd, kClass);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(classes_[i].description.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
}

void REP_FREE::IMPRIMIR() {
  const HWND combo = GetDlgItem(hwnd, kClass);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return;
  const std::size_t i = std::size_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
  if (i >= classes_.size()) return;
  const xb::Date from = xb::ctod(xb::alltrim(masters::item_text(hwnd, kFrom)));
  const xb::Date to = xb::ctod(xb::alltrim(masters::item_text(hwnd, kTo)));
  if (from.empty() || to.empty() || to < from) return;
  DetailDay day{company_, from, "", classes_[i].code, false, read_forecast_settings(company_).current_day};
  FreeRange range;
  {
    ui::WAIT wait;
    if (wait.NEW()) wait.PUT_TEXT("Un momento por favor...", "Procesando datos...");
    range = fill_free_by_day(day, from, to, IsDlgButtonChecked(hwnd, kTakeAllotment) == BST_CHECKED, free_->table());
  }
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_free_by_day(printer, company_, range, free_->table());
}

PRO_HAB2* open_PRO_HAB2(HWND opener, const std::string& dialog, const DetailDay& day) {
  return ui::open_kept_window<PRO_HAB2>(dialog, {}, opener, day);
}
PRO_HAB3* open_PRO_HAB3(HWND opener, const std::string& dialog, const DetailDay& day) {
  return ui::open_kept_window<PRO_HAB3>(dialog, {}, opener, day);
}
REP_FREE* open_REP_FREE(HWND, const std::string& dialog, const std::string& company) {
  return ui::open_kept_window<REP_FREE>(dialog, {}, company);
}

}  // namespace hotel
