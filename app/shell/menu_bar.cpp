/*
 * Holds the menu bar as static data and, beside it, a changeable table from action names to the
 * functions that open windows. Principal::MenuSet walks the popups in order and asks is_built for
 * each named action, greying the item when no opener is found. A click goes through run_item to
 * find_opener, so the look and the dispatch depend on the same table. OpenerScope is the way for
 * code outside to add or replace an entry, and its destructor puts back what was there. An opener
 * registered after the bar was built can run, but its item stays grey until the next MenuSet.
 */
#include "app/shell/menu_bar.h"

#include <algorithm>
#include <map>

#include "app/shell/active_periods.h"
#include "app/shell/mail_settings.h"
#include "app/shell/packing.h"
#include "app/shell/password_change.h"
#include "app/shell/principal.h"
#include "app/shell/printers_per_company.h"
#include "app/shell/shell_windows.h"
#include "app/shell/system_parameter_windows.h"
#include "app/shell/user_profiles.h"

namespace shell {

namespace {

// Recognised by its empty caption, which append_lines tests only after ruling out a submenu.
const BarLine kSeparator{};

// The lines must not be empty: BarLine::submenu() looks only at them, so an empty list would turn
// the caption into a plain item without an action.
BarLine submenu(std::string caption, std::vector<BarLine> lines) {
  return BarLine{std::move(caption), 0, "", std::move(lines)};
}

// The windows this build opens, by action. Wiring a window is one line here (and its name
// leaves the table below).
std::map<std::string, Opener>& openers() {
  // Filled on first use and changed afterwards only through OpenerScope. Each lambda picks from
  // the arguments what its window takes at the moment of the click, so nothing about the user or
  // company is fixed here. The usage-log window receives the item id, since its subject is the
  // item that was clicked.
  static std::map<std::string, Opener> table = {
      {"ADS_xINFO", [](const OpenArgs& a) { a.frame.ADS_xINFO(); }},
      {"ED_M_ACT", [](const OpenArgs& a) { open_ED_M_ACT(a.company); }},
      {"PREDET_P", [](const OpenArgs& a) { open_PREDET_P(a.company); }},
      {"FEC_HORA", [](const OpenArgs& a) { open_FEC_HORA(a.company, a.frame.ACT_UID); }},
      {"USUARIOS", [](const OpenArgs& a) { open_USUARIOS(a.frame, a.company); }},
      {"CH_PASSWD", [](const OpenArgs& a) { open_CH_PASSWD(a.frame, a.company, a.frame.GetUserName()); }},
      {"U_EMAIL", [](const OpenArgs& a) { open_U_EMAIL(a.company, a.frame.ACT_UID); }},
      {"SYS_FONT", [](const OpenArgs&) { open_SYS_FONT(); }},
      {"SYS_DB", [](const OpenArgs&) { open_SYS_DB(); }},
      {"OPT_FILE", [](const OpenArgs& a) { open_OPT_FILE(a.company); }},
      {"OPT_CHQ", [](const OpenArgs&) { open_OPT_CHQ(); }},
      {"VIEW_ERRORS", [](const OpenArgs&) { open_VIEW_ERRORS(); }},
      {"VIEW_E_S", [](const OpenArgs&) { open_VIEW_E_S(); }},
      {"VIEW_ROLLBACK", [](const OpenArgs&) { open_VIEW_ROLLBACK(); }},
      {"EMAIL6", [](const OpenArgs& a) { open_EMAIL6(a.company); }},
      {kUsageLogAction, [](const OpenArgs& a) { open_LOG_DIAG(a.id); }},
  };
  return table;
}

}  // namespace

// Greying does not depend on this list: append_lines asks is_built, which reads the table of
// openers. Adding a name here alone changes nothing in the bar.
const std::vector<std::string>& not_built_yet() {
  static const std::vector<std::string> names = {
      // every window of the menus is built
  };
  return names;
}

// Naming an action here gives it no opener; wire_module_windows does that, so the two lists have
// to be kept in step. CHEQHIST stands once although two menu items run it.
const std::vector<std::string>& module_window_actions() {
  static const std::vector<std::string> names = {
      "NEG_CAMB", "MONEDA", "T_CAMBIO", "MANT_SER", "CONCEPT5", "MANT_BAN", "DEF_MOV", "HECHOPOR",
      "FLUJOS", "D_GR_CUB", "D_GR_COB", "PROVEE", "MANT_B2", "CHEQUES1", "LIB_BAN",
      "R_DI_CAM", "R_SAL_BA", "REP_LIB1", "REP_LIB2",
      "REP_CHQ1", "REP_CHQ2",
      "LIB_PEN", "LIB_HIST",
      "CHEQHIST", "CHEQENTR", "CHEQUES2", "CHEQUES3",
      "DEF_LIB",
      "DET_LIB", "CON_BANC", "CON_HIST",
      "P_FLUJO", "P_D_FLUJO",
      "F_FLUJO", "PR_FLUJO",
      "B_FLUJO",
  };
  return names;
}

// The pointer leads into the table itself. Adding other actions leaves it valid, as map nodes do
// not move, but it dangles once a scope erases this action.
const Opener* find_opener(const std::string& action) {
  const auto& table = openers();
  const auto it = table.find(action);
  // An entry holding an empty function counts as absent, so callers may call through any non-null
  // result. The end test must come first, because it->second may not be read there.
  return it == table.end() || !it->second ? nullptr : &it->second;
}

// The match is exact, including case. Items with an empty action are not asked about: append_lines
// skips the check for them, so they are not greyed for lack of an opener.
bool is_built(const std::string& action) { return find_opener(action) != nullptr; }

OpenerScope::OpenerScope(std::string action, Opener opener) : action_(std::move(action)) {
  auto& table = openers();
  // The old opener must be saved before the next line overwrites it. If the action had none,
  // previous_ stays without a value and the destructor knows to erase.
  if (const auto it = table.find(action_); it != table.end()) previous_ = it->second;
  table[action_] = std::move(opener);
}

// Scopes over the same action must end in reverse order. With A in the table, a first scope
// setting B and a second setting C, ending the second restores B and ending the first restores A;
// the other way round would leave B behind.
OpenerScope::~OpenerScope() {
  auto& table = openers();
  // This tests whether an entry existed, not whether its function was callable, so an earlier
  // empty opener comes back as empty.
  if (previous_) table[action_] = std::move(*previous_);
  else table.erase(action_);
}

const BarPopup& archivo_popup() {
  // The ids are more than labels: checks and rights are looked up by them, so renumbering an item
  // detaches it from the rights stored for it. Rights are applied when the bar is built, which
  // lets one copy of the data serve every user.
  static const BarPopup popup{
      "&Archivo",
      {submenu("Mantenimientos",
               {{"Meses Activos Módulos", 2915, "ED_M_ACT"},
                {"Impresoras Predeterminadas", 2782, "PREDET_P"},
                kSeparator,
                {"Perfiles de Usuario", 2000, "USUARIOS"},
                {"Cambio de Clave de Acceso", 2904, "CH_PASSWD"},
                {"Acceso Fecha/Hora", 4660, "FEC_HORA"},
                {"Cambio email Usuario", 4696, "U_EMAIL"},
                kSeparator,
                {"Fuente Despliegue de Datos", 2152, "SYS_FONT"},
                {"Parámetros Manipulación DB", 2539, "SYS_DB"},
                {"Definición de Tipos de Letras", 0, ""},
                kSeparator,
                {"Definición de Revisión de Tipos de Cambio", 2905, "NEG_CAMB"},
                {"Definición de Monedas", 2783, "MONEDA"},
                {"Definición de Tipos de Cambio ", 2901, "T_CAMBIO"},
                kSeparator,
                {"Definición de Seriales", 2841, "MANT_SER"},
                {"Optimización de Archivo", 3814, "OPT_FILE"},
                kSeparator,
                {"Log de Errores Registrados", 2588, "VIEW_ERRORS"},
                {"Log de Entradas Registradas", 2590, "VIEW_E_S"},
                {"Log de Rollbacks Transaccionales", 4146, "VIEW_ROLLBACK"},
                kSeparator,
                submenu("E-Mails", {{"Parámetros Globales", 2987, "EMAIL6"}}),
                {"Información Advantage DB", 0, ""}}),
       kSeparator,
       // The frame closes through its close box.
       {"&Salir", 0, ""}}};
  return popup;
}

const std::vector<BarPopup>& module_popups() {
  // Popups appear in this order, after "Editar". The two CHEQHIST items share an opener but are
  // checked under their own ids, so a user may have the right to 2447 and not to 2448.
  static const std::vector<BarPopup> popups = {
      {"Cheques",
       {{"Crear Cheques", 2445, "CHEQUES1"},
        {"Cheques Pendientes", 2446, "CHEQUES2"},
        {"Cheques Históricos", 2447, "CHEQHIST"},
        {"Anular Cheques    ", 2448, "CHEQHIST"},
        {"Cheques Regulares", 2767, "CHEQUES3"},
        kSeparator,
        {"Cheques Pendientes x Entregar", 2449, "CHEQENTR"}}},
      {"&Libro de Banco",
       {{"Crear Movimiento de Libro de Banco", 2452, "LIB_BAN"},
        {"Movimientos de Libro Banco Pendientes", 2863, "LIB_PEN"},
        {"Movimientos de Libro Banco Histórico", 2454, "LIB_HIST"},
        kSeparator,
        {"Movimientos Automáticos de Libro Banco", 3813, "DET_LIB"}}},
      {"&Conciliación Bancaria",
       {{"Crear Conciliación Bancaria  ", 2457, "CON_BANC"},
        {"Conciliaciones Bancarias Históricas", 2860, "CON_HIST"}}},
      {"&Reportes",
       {submenu("&Libro Banco",
                {{"Reporte de Movimientos Históricos", 2455, "REP_LIB1"},
                 {"Reporte de Movimientos Pendientes", 2456, "REP_LIB2"}}),
        submenu("&Cheques",
                {{"Cheques Emitidos", 2450, "REP_CHQ1"}, {"Cheques Pendientes", 2451, "REP_CHQ2"}}),
        {"Reporte de Flujo de Caja", 3742, "P_FLUJO"},
        {"Reporte de Movimientos Flujo Caja", 3950, "P_D_FLUJO"},
        kSeparator,
        {"Reporte de Diferencial Cambiario", 4349, "R_DI_CAM"},
        kSeparator,
        {"Reporte de Saldos Bancarios", 4386, "R_SAL_BA"}}},
      {"&Servicios Adicionales",
       {{"Definición Conceptos Libro de Banco", 2459, "CONCEPT5"},
        {"Mantenimiento de Entida y Cuentas", 2460, "MANT_BAN"},
        {"Formato Impresión de Cheques", 2461, "MANT_B2"},
        kSeparator,
        {"Definición Datos Globales", 2462, "DEF_MOV"},
        {"Definición de Proveedores", 2812, "PROVEE"},
        {"Definición de Digitadores", 2832, "HECHOPOR"},
        kSeparator,
        {"Definición Flujos de Caja", 3693, "FLUJOS"},
        {"Definición Formatos Flujos de Caja", 3701, "F_FLUJO"},
        {"Definición Reportes Flujos de Caja", 3697, "B_FLUJO"},
        {"Definición Presupuesto Flujos de Caja", 3705, "PR_FLUJO"},
        kSeparator,
        {"Definición Movs. Automáticos Libro Entida ", 3809, "DEF_LIB"},
        kSeparator,
        {"Definición de Grupos de Cuentas Bancarias", 4377, "D_GR_CUB"},
        {"Definición de Grupos de Conceptos Bancarios", 4381, "D_GR_COB"},
        kSeparator,
        {"Optimizar Base de Datos", 2878, "OPT_CHQ"}}},
  };
  return popups;
}

const std::vector<BarPopup>& window_popups() {
  // Lines with neither id nor action get no handler from append_lines. "ADS Config." has an action
  // but no id, so run_item receives the automatic id given to it when the bar was built.
  static const std::vector<BarPopup> popups = {
      {"Ventanas",
       {{"Cascada", 0, ""}, {"Comparativo", 0, ""}, {"Acomodar Iconos", 0, ""}, {"Cerrar Todos", 0, ""}}},
      {"Acerca de", {{"Acerca &de", 0, ""}, {"ADS Config.", 0, "ADS_xINFO"}}},
  };
  return popups;
}

}  // namespace shell
