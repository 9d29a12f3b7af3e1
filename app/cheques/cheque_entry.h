#pragma once
// "Creación de Cheques": the cheque entry form. Bank, account, supplier, amount, typist and
// description in the header, the counterpart lines in the grid; "F12: Aceptar" (or F12 from any
// field) issues the cheque through the posting service and prints it, "Pendiente" keeps it as a
// pending cheque. The same form shows an issued cheque (read-only), changes a pending cheque or
// shows a recurring template.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"
#include "app/masters/entry_form.h"
#include "core/framework/gdi.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/wait.h"

namespace cheques {

inline constexpr char kEntryDialog[] = "CHEQUES1";
inline constexpr UINT kMsgNextNumber = 1047;
inline constexpr UINT kMsgListRefresh = masters::kMsgListRefresh;
// Closes the form without a question.
inline constexpr UINT kMsgClose = masters::kMsgCloseEntry;
inline constexpr UINT kMsgFocusBack = masters::kMsgFocusBack;
inline constexpr UINT_PTR kNumberTimer = 1;
inline constexpr UINT kNumberTimerMs = 20000;
inline constexpr char kLeaveQuestion[] = "Desea salir de Creación/Modificación de Cheques?";

class CHEQUES1 : public masters::EntryForm {
 public:
  static constexpr int kDate = 510;
  static constexpr int kSupplier = 503;
  static constexpr int kSupplierCombo = 606;
  static constexpr int kPayee = 513;
  static constexpr int kPending = 201;
  static constexpr int kIssue = 205;
  // `parent` disabled meanwhile when a row is given (modes 1 to 3: its number and record).
  CHEQUES1(HWND parent, std::string company, Mode mode = Mode::New, std::string pend_mov = "",
           bool can_use_subs = false, std::uint32_t n_rec = 0);
  ~CHEQUES1() override;

  // "F12: Aceptar": issues and prints; the number issued.
  std::optional<std::string> ISSUE();
  // "Pendiente": saves the pending cheque.
  std::optional<std::string> PENDING();
  // Esc: the question, and the form closed on OK.
  void LEAVE();
  // The header field chosen by a typed code (Enter in it).
  void code_entered(int edit);
  // Shows in "#Chk:" the number the account's issue series gives next (message 1047).
  void UPDATE_TIMER();
  // The cheque as the form holds it.
  ChequeDocument document();

  Mode mode() const { return mode_; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // F12 in a field: "F12: Aceptar".
  void account_chosen();
  void supplier_chosen();
  void fill_rates();
  void clear_after_save();
  bool load();
  void focus(Field f);
  masters::LineCurrency line_currency();

  Mode mode_;
  std::string pend_mov_;
  bool can_use_subs_;
  std::uint32_t n_rec_;
  // The wait window and cursor while the form opens.
  void end_wait();
  std::unique_ptr<ui::WAIT> wait_;
  std::optional<WaitCursorScope> wait_cursor_;
  std::unique_ptr<ChequePosting> posting_;
  std::vector<masters::ComboEntry> suppliers_;
  std::unique_ptr<ui::WPushButton> pending_, issue_, leave_, escape_;
  fw::GdiObject<HFONT> big_font_, number_font_, rate_font_, rate_label_font_;
};

// "Cheques > Crear Cheques": a new cheque.
CHEQUES1* open_CHEQUES1(HWND parent, const std::string& company);

}  // namespace cheques
