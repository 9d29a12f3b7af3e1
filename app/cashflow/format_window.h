#pragma once
// "Definición Formatos Flujos de Caja" (F_FLUJO): the company's print formats of the special
// statement kind in a grid; "Agregar Formato" and "Modificar Formato" open the format editor
// (E_F_FLUJO, template "E_FORM_FLUJO"), during which the list stays disabled; "Borrar Formato"
// deletes the grid's row after its question.

#include <cstdint>
#include <optional>
#include <string>

#include "app/cashflow/statement_print.h"
#include "app/masters/master_list.h"

namespace cashflow {

inline constexpr char kFormatCodeTaken[] = "Este Código de Formato ya se encuentra definido";
inline constexpr char kDeleteFormat[] = "Desea borrar el Formato?";

class F_FLUJO : public masters::MasterList {
 public:
  static constexpr int kContext = 3701;

  explicit F_FLUJO(std::string company);
  ~F_FLUJO() override;

  void ADD_FORMATO();
  void MOD_FORMATO();
  void DEL_FORMATO();

  // The editor's "Aceptar": `recno` 0 adds the format, else rewrites that row. A blank code or
  // one that another format of the company has is refused after its message. Whether it was
  // written.
  bool SAVE_FORMAT(const SpecialFormat& format, std::uint32_t recno);

  // The editor this window opened, while it is open.
  HWND editor_window() const { return IsWindow(editor_) ? editor_ : nullptr; }

 private:
  void open_editor(int mode);
  HWND editor_ = nullptr;
};

class E_F_FLUJO : public ui::WDIAG {
 public:
  enum Control : int {
    kCode = 521, kDescription = 522,
    kShown1 = 1001, kPercent1 = 1015, kBudget1 = 1029, kBudgetPercent1 = 1043, kDist1 = 1057,  // 14 each
    kSize1 = 501,  // 14 positions
    kDescPos = 515, kDescSize = 516, kComPos = 517, kComSize = 518, kShowCom = 1071,
    kPortrait = 201, kLandscape = 202, kSmall = 203, kVerySmall = 204, kExtraSmall = 205,
    kAccept = 1, kCancel = 2,
  };
  enum Mode : int { kAdd = 1, kModify = 2 };

  E_F_FLUJO(F_FLUJO& list, int mode, std::uint32_t recno);

  // The format as the controls show it; none, after the message, when a position is no number.
  std::optional<SpecialFormat> shown_format();
  // "Aceptar": saved and closed; refused, it stays open.
  bool SAVE();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  void show(const SpecialFormat& f);
  F_FLUJO& list_;
  HWND list_hwnd_;
  int Tipo;
  std::uint32_t recno_;
  std::optional<ui::WPushButton> accept_, cancel_;
};

F_FLUJO* open_F_FLUJO(HWND parent, const std::string& company);

}  // namespace cashflow
