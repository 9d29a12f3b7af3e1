#pragma once
// "Reclasificación de Contrapartidas" (RECL_BAN): the counterpart lines of an issued cheque or of
// a posted bank-book movement as they are (upper grid, read-only) and the new lines typed in the
// line editor (lower grid); "Aceptar" applies them on the application date through the
// reclassification posting and closes the window, "Salir" closes it without change. The caller
// stays disabled meanwhile and is enabled, refreshed and brought to the top when it closes.
//
// "Histórico de Reclasificación de Contrapartidas" (RECL_BA2): the logged changes of one
// document; a double click on a change shows its lines as they were and as they became.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/cheques/reclassification_posting.h"
#include "app/masters/entry_form.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace cheques {

inline constexpr char kReclassDialog[] = "RECL_BAN";
inline constexpr char kReclassHistoryDialog[] = "RECL_BA2";

class RECL_BAN : public masters::EntryForm {
 public:
  static constexpr int kDate = 501;
  static constexpr int kNumber = 502;
  static constexpr int kNumberLabel = 802;
  static constexpr int kAmount = 503;
  static constexpr int kBankName = 504;
  static constexpr int kAccountName = 505;
  static constexpr int kApplication = 506;
  static constexpr int kOldGrid = 701;
  static constexpr int kNewGrid = 700;
  static constexpr int kAccept = IDOK;
  static constexpr int kLeave = IDCANCEL;
  static constexpr int kBlankRows = 500;

  RECL_BAN(HWND parent, std::string company, ReclassSource source, std::uint32_t record);
  ~RECL_BAN() override;

  // "Aceptar": the new lines applied on the date in 506; the window closes when they were.
  bool PROCESAR();

  ui::WBLISTBOX& old_grid() { return old_grid_; }
  dbf::Table& old_work() { return old_work_->table(); }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The lines as they are, into the upper grid's work table.
  void SET_ITEMS();
  masters::LineCurrency line_currency();

  ReclassSource source_;
  std::uint32_t record_;
  std::unique_ptr<ReclassificationPosting> posting_;
  std::optional<ReclassDocument> doc_;
  TableRef old_work_;
  ui::WBLISTBOX old_grid_;
  ui::ADD2BROWSE old_browse_;  // after the grid: it lets go of the grid first
  std::unique_ptr<masters::CounterpartGrid> old_lines_;
  std::unique_ptr<ui::WPushButton> accept_;
};

class RECL_BA2 : public ui::WDIAG {
 public:
  static constexpr int kChanges = 700;
  static constexpr int kOriginal = 701;
  static constexpr int kNew = 702;
  static constexpr int kOriginalLabel = 801;
  static constexpr int kNewLabel = 802;

  // The changes of the document `numero` (cheque or movement number) of the bank account.
  RECL_BA2(HWND parent, std::string company, std::string numero, std::string banco,
           std::string cuenta);
  ~RECL_BA2() override;

  // The change on the current row of 700 shown in 701 and 702.
  void SHOW_CHANGE();
  // 701 and 702 hidden again.
  void HIDE_CHANGE();
  bool change_shown() const { return shown_; }

  ui::WBLISTBOX& changes() { return changes_grid_; }
  ui::WBLISTBOX& originals() { return original_grid_; }
  ui::WBLISTBOX& news() { return new_grid_; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  std::string document_key() const;

  HWND parent_;
  std::string company_, numero_, banco_, cuenta_;
  TableRef changes_, originals_, news_;
  ui::WBLISTBOX changes_grid_, original_grid_, new_grid_;
  ui::ADD2BROWSE changes_browse_, original_browse_, new_browse_;
  std::unique_ptr<masters::CounterpartGrid> original_lines_, new_lines_;
  std::uint32_t shown_change_ = 0;
  bool shown_ = false;
};

// What the history windows call for the document at `record` (of ENC_CHEQ for a cheque, of
// ENC_LIB for a movement) in the session's company; null when the window did not open.
RECL_BAN* open_reclassification(HWND parent, ReclassSource source, std::uint32_t record);
RECL_BA2* open_reclassification_history(HWND parent, ReclassSource source, std::uint32_t record);

}  // namespace cheques
