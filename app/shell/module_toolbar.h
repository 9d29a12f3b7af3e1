#pragma once
// MToolBar: the strip under the frame's menu bar. It holds the session's company selector
// (combo box 601, every company of NEGOCIOS), the user's abbreviation (field 999) and one flat
// picture button per entry of the module's button table (controls 201 to 215). Choosing
// another company runs the company switch: a login in that company; on success the rights and
// the menu are loaded for it, on a refusal everything stays as it was.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/buttons/flat_button.h"
#include "core/ui/list_controls.h"
#include "core/ui/toolbar.h"

namespace shell {

class Principal;

// One button of the strip: a menu item id posted to the frame as a menu command, or (id 0) a
// message of the frame run directly.
struct ToolbarButton {
  int id = 0;
  std::function<void()> message;
  ui::FlatSpec picture;
};

class MToolBar : public ui::WToolbarDialog {
 public:
  static constexpr int kCompanyCombo = 601;
  static constexpr int kUserField = 999;
  static constexpr int kFirstButton = 201;
  static constexpr int kButtonCount = 15;

  // Creates the strip from template `cTemplate` in the frame with the button table, fills the
  // company selector and loads the first company's captions; false without a window.
  bool Init(Principal& frame, const std::string& cTemplate, std::vector<ToolbarButton> buttons);

  // A button's click (control 200 + entry): a menu item that is not greyed is posted to the
  // frame as WM_COMMAND; a greyed one does nothing; a message runs.
  void DO_RUN(int control_id);
  // Every company of NEGOCIOS in the selector, the first selected.
  void LOAD_NEGOCIOS();
  // The selected company's code; XLOGOFILE and XLOGO2 become its logos.
  std::string GET_NEGOCIO();
  // Selects the company and makes it current; none (or a code the selector lacks) selects
  // the first.
  void SETNEGOCIO(const std::optional<std::string>& code);
  const std::string& CUR_NEG() const { return Cur_Neg; }
  // The selector's change: the company switch (see the file's comment).
  void PROC_NEGOCIOS();
  // The rate-review reminder for Cur_Neg after a switch: CANT_MON 0 means today.
  void CHECK_CAMBIO();
  // Shows XUSER_ABREVIA in field 999.
  void show_user();
  // The selected company's entry, 0-based; -1 none.
  int selected() const;

  std::optional<std::string> uName;  // the user the last switch accepted
  bool I_am_Out = false;             // the last switch's dialog has closed
  std::string Cur_Neg;               // the current company (15 characters)
  std::unique_ptr<ui::CCOMBOBOX> oNegocios;
  std::vector<ToolbarButton> vActions;
  std::vector<std::unique_ptr<ui::FLATBTN>> flat_buttons;

 private:
  Principal* frame_ = nullptr;
};

}  // namespace shell
