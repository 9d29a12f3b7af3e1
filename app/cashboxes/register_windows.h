#pragma once
// The sales-point registers' window (V_CAJA2): the company's boxes (700) and, once a box is
// double-clicked, its sessions (701). The frame's "Editar" popup adds, changes and deletes boxes
// and sessions; buttons 201 to 204 open the closing report, the tax report, the invoice list and
// the list of invoices with discounts of the chosen session.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/masters/master_list.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "platform/xbase/dates.h"

namespace cashboxes {

inline constexpr const char* kNoSessionChosen = "Falta marcar el Cierre de Caja";
inline constexpr const char* kDeleteBox = "Desea borrar la Caja?";
inline constexpr const char* kDeleteSession = "Desea borrar el Cierre?";

// The session a report covers: an empty end becomes today at "23:59:59".
struct SessionRange {
  std::string company;
  std::string box;
  std::uint32_t session = 0;  // DET_VCAJ record
  xb::Date start_date;
  std::string start_time;
  xb::Date end_date;
  std::string end_time;
};
// What buttons 201 to 204 open for a session; an opener left empty opens nothing.
struct SessionReports {
  std::function<void(HWND, const SessionRange&)> closing;         // 201: V_CIERRE, kind 0
  std::function<void(HWND, const SessionRange&)> taxes;           // 202: REP_IMPS, kind "1"
  std::function<void(HWND, const SessionRange&)> invoices;        // 203: CON_FAC, kind "1"
  std::function<void(HWND, const SessionRange&)> discounts;       // 204: CON_FAC, kind "3"
};
// The openers the window is built with: the closing report, the tax report and the invoice
// lists over the session's period (tests put their own).
SessionReports& session_reports();

class V_CAJA2 : public masters::MasterList {
 public:
  static constexpr int kContext = 3281;
  static constexpr int kSessions = 701;
  static constexpr int kClosingReport = 201, kTaxReport = 202, kInvoiceList = 203, kDiscountList = 204;
  // The box dialog ("AGR_VCAJA").
  static constexpr int kCode = 500, kDescription = 501, kFirstLabel = 502, kPassword = 508;
  static constexpr int kClosedState = 201, kOpenState = 202;
  static constexpr int kFirstSwitch = 1001;
  // The session dialog ("AGREGAR_HDET").
  static constexpr int kBoxCode = 500, kBoxName = 501, kStartDate = 502, kStartTime = 503, kEndDate = 504,
                       kEndTime = 505;

  explicit V_CAJA2(std::string company);
  ~V_CAJA2() override;

  void ADD_CAJA();
  void MOD_CAJA();
  void DEL_CAJA();
  void ADD_DETALLE();
  void MOD_DETALLE();
  void DEL_DETALLE();
  // The double click on a box: its sessions shown.
  void CHOOSE_BOX();
  // Buttons 201 to 204.
  void REPORT(int button);

  ui::WBLISTBOX& sessions() { return sessions_grid_; }
  dbf::Table& session_rows() { return sessions_->table(); }
  bool sessions_shown() const { return !chosen_box_.empty(); }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

 private:
  bool edit_box(std::uint32_t recno);
  bool edit_session(std::uint32_t recno);
  void hide_sessions();
  std::string box_description(const std::string& code);

  TableRef sessions_;
  ui::WBLISTBOX sessions_grid_;
  ui::ADD2BROWSE sessions_browse_;  // after the grid: it lets go of the grid first
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
  std::string chosen_box_;
  std::uint32_t chosen_record_ = 0;
};

V_CAJA2* open_V_CAJA2(const std::string& company);

}  // namespace cashboxes
