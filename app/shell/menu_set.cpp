// The frame's menu bar: built from the bar's data and the active window's context, with the
// user's rights, and the dispatch of every item's action.
#include <algorithm>

#include "app/shell/menu_bar.h"
#include "app/shell/menu_contexts.h"
#include "app/shell/principal.h"
#include "core/data/session.h"
#include "core/ui/state.h"

namespace shell {

void Principal::LOAD_DERECHOS(const std::string& user, const RightsOptions& options) {
  rights.LOAD_DERECHOS(ACT_NEG, user, options);
  ACT_USER = user;
  ACT_UID = rights.user_code;
}

void Principal::MenuSet(int context, ui::WDIAG* window, const std::optional<std::string>& user,
                        const std::optional<std::string>& company) {
  const ui::ConstructingMenu building;
  if (company) ACT_NEG = *company;
  No_Neg = !company;
  if (user) LOAD_DERECHOS(*user);
  // The bar's automatic ids are the same on every rebuild: a long session of activations never
  // runs them past the 16 bits of a command id.
  if (!auto_id_base_) auto_id_base_ = ui::SNID;
  const int kept_ids = ui::SNID;
  ui::SNID = *auto_id_base_;
  // The status bar's help while an item is highlighted: why the items not built yet do nothing.
  aEVars.menu_help.clear();
  std::shared_ptr<ui::WMenu> bar = ui::_MENUBEGIN(false, hwnd);
  append_popup(archivo_popup());
  ui::_POPUPBEGIN("Editar");
  append_context(context, window);
  ui::_POPUPEND();
  for (const BarPopup& p : module_popups()) append_popup(p);
  for (const BarPopup& p : window_popups()) append_popup(p);
  ui::_MENUEND();
  ui::SNID = std::max(kept_ids, ui::SNID);
  menu_bar = std::move(bar);
  DrawMenuBar(hwnd);
}

void Principal::append_popup(const BarPopup& popup) {
  ui::_POPUPBEGIN(popup.caption);
  append_lines(popup.lines);
  ui::_POPUPEND();
}

void Principal::append_lines(const std::vector<BarLine>& lines) {
  for (const BarLine& line : lines) {
    if (line.submenu()) {
      ui::_POPUPBEGIN(line.caption);
      append_lines(line.lines);
      ui::_POPUPEND();
      continue;
    }
    if (line.caption.empty()) {
      ui::_MENUAPPEND("");
      continue;
    }
    // A window not built yet is greyed and disabled for everybody, supervisors included.
    const bool not_built = !line.action.empty() && !is_built(line.action);
    ui::MenuItemOptions o;
    o.checked = GET_CHECKS(line.id);
    // Capturing, the rights' items stay open to the clicks that mark them.
    o.grayed = not_built || (!capture && GET_RIGHTS(line.id));
    o.disabled = not_built;
    ui::WMenuItem* item = ui::_MENUAPPEND(line.caption, nullptr, line.id, {}, o);
    if (!item) continue;
    if (not_built) aEVars.menu_help.push_back({UINT(item->nId), kNotYetAvailable});
    if (line.action.empty()) continue;
    item->Action = [this, action = line.action, id = item->nId] { run_item(action, id, id); };
  }
}

void Principal::append_context(int context, ui::WDIAG* window) {
  const MenuContextDef* def = find_menu_context(context);
  if (!def || def->entries.empty()) {
    ui::_MENUAPPEND(kNoOperations);
    return;
  }
  for (const ContextEntry& e : def->entries) {
    if (e.caption.empty()) {
      ui::_MENUAPPEND("");
      continue;
    }
    // An entry whose method the active window does not have is greyed and disabled.
    const bool offered = window && window->METHOD(e.method);
    ui::MenuItemOptions o;
    o.checked = GET_CHECKS(e.id);
    o.grayed = !offered || GET_RIGHTS(e.right_id());
    o.disabled = !offered;
    ui::WMenuItem* item = ui::_MENUAPPEND(e.caption, nullptr, e.id, {}, o);
    if (!item || !offered) continue;
    item->Action = [this, self = window->self(), method = e.method, id = item->nId,
                    right = e.right != 0 ? e.right : item->nId] {
      run_method(self, method, id, right);
    };
  }
}

void Principal::run_item(const std::string& action, int id, int right_id) {
  // Whatever reaches here (a click, an accelerator, a toolbar button, a posted or sent
  // WM_COMMAND) is checked against the rights again: the menu's greying is only the look.
  if (!rights.allowed(right_id)) return;
  const Opener* open = find_opener(action);
  if (!open) return;
  const OpenArgs args{*this, GET_NEGOCIO(), ACT_USER, id};
  ui::DO_ACTION(id, [&] { (*open)(args); });
}

void Principal::run_method(const std::weak_ptr<ui::WDIAG*>& window, const std::string& method,
                           int id, int right_id) {
  if (!rights.allowed(right_id)) return;
  const std::shared_ptr<ui::WDIAG*> alive = window.lock();
  if (!alive || !*alive) return;
  const ui::MenuAction action = (*alive)->METHOD(method);
  if (action) ui::DO_ACTION(id, action);
}

std::string Principal::GET_NEGOCIO() { return Toolbar ? Toolbar->GET_NEGOCIO() : ACT_NEG; }

}  // namespace shell
