#pragma once
// The frame's menu bar as data: the shell's popup "&Archivo", the module's popups, "Ventanas"
// and "Acerca de" (the "Editar" popup between the first two comes from the active window, see
// menu_contexts.h). Each item names the action it runs: the window it opens, looked up in the
// table of openers. An item whose window is not built yet stays in the bar, greyed and disabled
// for every user.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class Principal;

// One line of a popup: an item, a separator (no caption) or a submenu (with lines).
struct BarLine {
  BarLine() = default;
  BarLine(std::string text, int item_id, std::string item_action, std::vector<BarLine> sub = {})
      : caption(std::move(text)), id(item_id), action(std::move(item_action)), lines(std::move(sub)) {}
  std::string caption;         // "" a separator
  int id = 0;                  // menu item id; 0 an automatic one
  std::string action;          // the window it opens (an opener's name); "" no action
  std::vector<BarLine> lines;  // a submenu's lines
  bool submenu() const { return !lines.empty(); }
};

struct BarPopup {
  std::string caption;
  std::vector<BarLine> lines;
};

// "&Archivo": the shell's own windows.
const BarPopup& archivo_popup();
// "Cheques", "&Libro de Banco", "&Conciliación Bancaria", "&Reportes", "&Servicios Adicionales".
const std::vector<BarPopup>& module_popups();
// "Ventanas" and "Acerca de".
const std::vector<BarPopup>& window_popups();

// What an opener gets: the frame as parent, the toolbar's company, the session's user and the
// item's id.
struct OpenArgs {
  Principal& frame;
  std::string company;
  std::string user;
  int id;
};
using Opener = std::function<void(const OpenArgs&)>;

// The opener of an action; null when its window is not built yet.
const Opener* find_opener(const std::string& action);

// The actions of the bar whose windows are not built yet: their items are greyed and disabled
// for everybody, and the status bar says kNotYetAvailable while one is highlighted (the
// framework's menu help).
const std::vector<std::string>& not_built_yet();
inline constexpr const char* kNotYetAvailable = "Opción no disponible todavía";

// The actions whose windows belong to the application modules above the shell (master data,
// bank book, cheques...): the program's entry gives them their openers (app/shell/main).
const std::vector<std::string>& module_window_actions();

// Whether the action of an item is a window this build opens.
bool is_built(const std::string& action);

// Gives an action an opener while the object lives (a window built elsewhere, a test's).
class OpenerScope {
 public:
  OpenerScope(std::string action, Opener opener);
  ~OpenerScope();
  OpenerScope(const OpenerScope&) = delete;
  OpenerScope& operator=(const OpenerScope&) = delete;

 private:
  std::string action_;
  std::optional<Opener> previous_;
};

// The action of the usage-log window a supervisor's right click on an item opens.
inline constexpr const char* kUsageLogAction = "LOG_DIAG";

}  // namespace shell
