#pragma once
// "Movimiento de Libro de Banco": the bank-book movement form. Concept, date, document, bank,
// account, rates, amount, typist and description in the header, the counterpart lines in the
// grid; "F12: Procesar" (or F12 from any field) posts the movement through MovementPosting and
// offers its voucher, "Pendiente" keeps it as a pending movement. The same form shows a posted
// movement (read-only), changes a pending one, and, opened by the reconciliation for a bank, an
// account and a date fixed by it, posts a back-dated movement and tells the reconciliation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/bankbook/movement_voucher.h"
#include "app/masters/entry_form.h"
#include "core/framework/gdi.h"

namespace bankbook {

inline constexpr char kMovementDialog[] = "LIB_BAN";
inline constexpr UINT kMsgNextMovement = 2039;
inline constexpr UINT kMsgListRefresh = masters::kMsgListRefresh;
inline constexpr UINT kMsgReconciliationPosted = 10524;
inline constexpr UINT_PTR kMovementTimer = 1;
inline constexpr UINT kMovementTimerMs = 2000;
inline constexpr char kMovementLeaveQuestion[] = "Desea salir de Creación/Modificación del Movimiento?";
inline constexpr char kPrintQuestion[] = "¿Desea imprimir el comprobante?";

// Where the form was opened from, besides its mode.
struct MovementFormOptions {
  MovementMode mode = MovementMode::New;
  std::string pend_mov;        // the movement shown (modes 1 and 2)
  std::uint32_t n_rec = 0;     // its row in ENC_LIB (mode 1) or PENC_LI (mode 2)
  bool can_use_subs = false;   // ledger accounts with sub-accounts accepted in the lines
  // The reconciliation's posting: bank, account and date fixed by it.
  bool conciliar = false;
  std::string banco, cuenta;
  xb::Date fecha;
};

// Prints the voucher of the posted movements at these ENC_LIB records.
using MovementVoucher = std::function<void(HWND owner, const std::string& company,
                                           const std::vector<std::uint32_t>& records)>;

class LIB_BAN : public masters::EntryForm {
 public:
  static constexpr int kConcept = 503;
  static constexpr int kConceptCombo = 606;
  static constexpr int kDate = 510;
  static constexpr int kDocument = 513;
  static constexpr int kPending = 201;
  static constexpr int kProcess = IDOK;
  static constexpr int kLeave = IDCANCEL;
  // `parent` is disabled meanwhile when a stored movement is shown.
  LIB_BAN(HWND parent, std::string company, MovementFormOptions options = {});
  ~LIB_BAN() override;

  // "F12: Procesar": posts and offers the voucher; the number posted.
  std::optional<std::string> PROCESS_ASIENTO();
  // "Pendiente": saves the pending movement; its pending number.
  std::optional<std::string> PROCESS_PEND();
  // "Salir" and Esc: the question, and the form closed on OK.
  void LEAVE();
  // Enter in a header field: the code taken and the focus moved on.
  void code_entered(int edit);
  // Shows in "#Mov:" the number the account's historic series gives next (message 2039).
  void UPDATE_TIMER();
  // The movement as the form holds it.
  MovementDocument document();
  // The voucher printer (PRINT_MOV unless replaced); none prints nothing.
  void set_voucher(MovementVoucher voucher) { voucher_ = std::move(voucher); }

  MovementMode mode() const { return options_.mode; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The chosen concept's switches.
  struct ConceptFlags {
    bool found = false, lee_cambio = false, lee_doc = false, lee_fecha = false;
  };
  // The chosen account's currency against the company's.
  struct AccountCurrency {
    bool found = false;
    std::string moneda, accounting, second;
    bool double_currency = false;
  };
  ConceptFlags concept_flags();
  AccountCurrency account_currency();
  void concept_chosen();
  void account_chosen();
  // The rate fields by the concept and the account; `by_date`: the rate of the form's date
  // rather than the current one where the concept reads no rate.
  void fill_rates(bool by_date);
  void LIMPIAR();
  void clear_after_save();
  bool load();
  void focus(MovementField f);
  void focus_after_opening(int id);
  void offer_voucher(const MovementDocument& d, const std::string& number);
  masters::LineCurrency line_currency();
  bool stored_movement() const { return options_.mode != MovementMode::New; }

  MovementFormOptions options_;
  std::unique_ptr<MovementPosting> posting_;
  MovementVoucher voucher_ = [](HWND owner, const std::string& company, const std::vector<std::uint32_t>& records) {
    PRINT_MOV(owner, company, records);
  };
  std::vector<masters::ComboEntry> concepts_;
  std::optional<ui::WPushButton> pending_;
  fw::GdiObject<HFONT> amount_font_, number_font_;
};

// "Libro de Bancos > Crear Movimiento de Libro de Banco": a new movement.
LIB_BAN* open_LIB_BAN(HWND parent, const std::string& company);

}  // namespace bankbook
