// The frame's menu bar as the user sees it: the real menu read back, the rights on every item,
// the dispatch of commands that reach an item however they come, and the "Editar" popup
// following the active window.
#include <gtest/gtest.h>

#include <sstream>

#include "app/shell/menu_bar.h"
#include "app/shell/menu_contexts.h"
#include "app/shell/usage_log.h"
#include "core/ui/menus.h"
#include "core/ui/wdiag.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using namespace shelltest;
using MenuSetTest = FrameTest;

std::string menu_text(HMENU m, int pos) {
  char s[128] = {};
  GetMenuStringA(m, UINT(pos), s, sizeof s, MF_BYPOSITION);
  return s;
}

// The popup as lines: "caption id" (id "*" when automatic), "-" a separator, ">caption" a
// submenu and "<" its end; a greyed item ends in " (gris)".
void read_popup(HMENU m, std::vector<std::string>& out) {
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
    GetMenuItemInfoA(m, UINT(i), TRUE, &info);
    if (info.hSubMenu) {
      out.push_back(">" + menu_text(m, i));
      read_popup(info.hSubMenu, out);
      out.push_back("<");
    } else if (info.fType & MFT_SEPARATOR) {
      out.push_back("-");
    } else {
      const std::string id = info.wID > 30000 ? "*" : std::to_string(info.wID);
      out.push_back(menu_text(m, i) + " " + id + ((info.fState & MFS_GRAYED) ? " (gris)" : ""));
    }
  }
}

std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) v.push_back(l);
  return v;
}

HMENU popup_named(HWND frame, const std::string& caption) {
  HMENU bar = GetMenu(frame);
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (menu_text(bar, i) == caption) return GetSubMenu(bar, i);
  return nullptr;
}

UINT item_state(HWND frame, int id) { return GetMenuState(GetMenu(frame), UINT(id), MF_BYCOMMAND); }

// The supervisor's bar: the shell's own windows are open to him; the items of windows not built
// yet, and here in the shell's tests those of the modules' windows (which the program's entry
// wires), are greyed for him too; the items without action and "ADS Config." are not.
TEST_F(MenuSetTest, SupervisorsBarHoldsEveryItemOfTheModule) {
  log_in("SUPERVISOR");
  HMENU bar = GetMenu(frame_->hwnd);
  ASSERT_TRUE(bar);
  std::vector<std::string> top;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) top.push_back(menu_text(bar, i));
  EXPECT_EQ(top, (std::vector<std::string>{"&Archivo", "Editar", "Cheques", "&Libro de Banco",
                                           "&Conciliación Bancaria", "&Reportes",
                                           "&Servicios Adicionales", "Ventanas", "Acerca de"}));
  struct Case {
    const char* popup;
    const char* lines;
  };
  const Case cases[] = {
      {"&Archivo", R"(>Mantenimientos
Meses Activos Módulos 2915
Impresoras Predeterminadas 2782
-
Perfiles de Usuario 2000
Cambio de Clave de Acceso 2904
Acceso Fecha/Hora 4660
Cambio email Usuario 4696
-
Fuente Despliegue de Datos 2152
Parámetros Manipulación DB 2539
Definición de Tipos de Letras *
-
Definición de Revisión de Tipos de Cambio 2905 (gris)
Definición de Monedas 2783 (gris)
Definición de Tipos de Cambio  2901 (gris)
-
Definición de Seriales 2841 (gris)
Optimización de Archivo 3814
-
Log de Errores Registrados 2588
Log de Entradas Registradas 2590
Log de Rollbacks Transaccionales 4146
-
>E-Mails
Parámetros Globales 2987
<
Información Advantage DB *
<
-
&Salir *)"},
      {"Editar", "No hay operaciones asociadas *"},
      {"Cheques", R"(Crear Cheques 2445 (gris)
Cheques Pendientes 2446 (gris)
Cheques Históricos 2447 (gris)
Anular Cheques     2448 (gris)
Cheques Regulares 2767 (gris)
-
Cheques Pendientes x Entregar 2449 (gris))"},
      {"&Libro de Banco", R"(Crear Movimiento de Libro de Banco 2452 (gris)
Movimientos de Libro Banco Pendientes 2863 (gris)
Movimientos de Libro Banco Histórico 2454 (gris)
-
Movimientos Automáticos de Libro Banco 3813 (gris))"},
      {"&Conciliación Bancaria", R"(Crear Conciliación Bancaria   2457 (gris)
Conciliaciones Bancarias Históricas 2860 (gris))"},
      {"&Reportes", R"(>&Libro Banco
Reporte de Movimientos Históricos 2455 (gris)
Reporte de Movimientos Pendientes 2456 (gris)
<
>&Cheques
Cheques Emitidos 2450 (gris)
Cheques Pendientes 2451 (gris)
<
Reporte de Flujo de Caja 3742 (gris)
Reporte de Movimientos Flujo Caja 3950 (gris)
-
Reporte de Diferencial Cambiario 4349 (gris)
-
Reporte de Saldos Bancarios 4386 (gris))"},
      {"&Servicios Adicionales", R"(Definición Conceptos Libro de Banco 2459 (gris)
Mantenimiento de Entida y Cuentas 2460 (gris)
Formato Impresión de Cheques 2461 (gris)
-
Definición Datos Globales 2462 (gris)
Definición de Proveedores 2812 (gris)
Definición de Digitadores 2832 (gris)
-
Definición Flujos de Caja 3693 (gris)
Definición Formatos Flujos de Caja 3701 (gris)
Definición Reportes Flujos de Caja 3697 (gris)
Definición Presupuesto Flujos de Caja 3705 (gris)
-
Definición Movs. Automáticos Libro Entida  3809 (gris)
-
Definición de Grupos de Cuentas Bancarias 4377 (gris)
Definición de Grupos de Conceptos Bancarios 4381 (gris)
-
Optimizar Base de Datos 2878)"},
      {"Ventanas", R"(Cascada *
Comparativo *
Acomodar Iconos *
Cerrar Todos *)"},
      {"Acerca de", R"(Acerca &de *
ADS Config. *)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.popup);
    HMENU popup = popup_named(frame_->hwnd, c.popup);
    ASSERT_TRUE(popup);
    std::vector<std::string> got;
    read_popup(popup, got);
    EXPECT_EQ(got, lines_of(c.lines));
  }
}

// The items' windows: each either opened by this build or listed as not built yet, never both.
TEST_F(MenuSetTest, EveryActionIsBuiltOrListedAsNotYet) {
  std::vector<std::string> actions;
  const std::function<void(const std::vector<shell::BarLine>&)> walk = [&](const auto& lines) {
    for (const auto& l : lines) {
      if (!l.action.empty()) actions.push_back(l.action);
      walk(l.lines);
    }
  };
  walk(shell::archivo_popup().lines);
  for (const auto& p : shell::module_popups()) walk(p.lines);
  for (const auto& p : shell::window_popups()) walk(p.lines);
  const auto& later = shell::not_built_yet();
  const auto& modules = shell::module_window_actions();
  for (const std::string& a : actions) {
    SCOPED_TRACE(a);
    const bool listed = std::find(later.begin(), later.end(), a) != later.end();
    const bool module = std::find(modules.begin(), modules.end(), a) != modules.end();
    EXPECT_NE(listed, shell::is_built(a) || module);
    EXPECT_FALSE(shell::is_built(a) && module) << "a module's window is wired by the program's entry";
  }
}

// A window the test builds for an item: its opening writes the usage-log row as every window's
// does.
struct CountingOpener {
  explicit CountingOpener(const char* action)
      : scope(action, [this, action](const shell::OpenArgs& a) {
          ++opened;
          company = a.company;
          shell::NEW_LOG_DIAG(action);
        }) {}
  int opened = 0;
  std::string company;
  shell::OpenerScope scope;
};

int log_rows(int id) {
  data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
  int n = 0;
  for (log->GoTop(); !log->Eof(); log->Skip())
    n += int(data::field_number(log, "ID_DIAG")) == id;
  return n;
}

void drain_frame(HWND frame) {
  testsupport::pump_until([&] {
    MSG m;
    return !PeekMessageA(&m, frame, 0, 0, PM_NOREMOVE);
  }, std::chrono::seconds(2));
}

TEST_F(MenuSetTest, CommandsOfGreyedItemsOpenNothingHoweverTheyCome) {
  CountingOpener profiles("USUARIOS");
  struct Case {
    const char* name;
    const char* user;
    bool opens;
  };
  const Case cases[] = {{"the clerk, without the right", "AUXILIAR", false},
                        {"the supervisor", "SUPERVISOR", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_in(c.user);
    profiles.opened = 0;
    EXPECT_EQ((item_state(frame_->hwnd, shell::kRightUserProfiles) & MF_GRAYED) != 0, !c.opens);
    // The menu's look is not what decides: the item enabled by hand still needs the right.
    EnableMenuItem(GetMenu(frame_->hwnd), shell::kRightUserProfiles, MF_BYCOMMAND | MF_ENABLED);
    const int rows = log_rows(shell::kRightUserProfiles);
    // A posted and a sent command, and the item's action called as a click would.
    PostMessageA(frame_->hwnd, WM_COMMAND, shell::kRightUserProfiles, 0);
    drain_frame(frame_->hwnd);
    SendMessageA(frame_->hwnd, WM_COMMAND, shell::kRightUserProfiles, 0);
    ui::WMenuItem* item = frame_->menu_bar->GetItem(shell::kRightUserProfiles);
    ASSERT_TRUE(item);
    item->Action();
    EXPECT_EQ(profiles.opened, c.opens ? 3 : 0);
    EXPECT_EQ(log_rows(shell::kRightUserProfiles) - rows, c.opens ? 3 : 0);
    if (c.opens) {
      EXPECT_EQ(profiles.company, xb::padr("DEMO", 15));
    }
  }
}

TEST_F(MenuSetTest, ItemsNotBuiltYetAreGreyedForEverybodyAndSayWhy) {
  log_in("SUPERVISOR");
  const UINT state = item_state(frame_->hwnd, 2445);
  EXPECT_TRUE(state & MF_GRAYED);
  EXPECT_TRUE(state & MF_DISABLED);
  PostMessageA(frame_->hwnd, WM_COMMAND, 2445, 0);
  drain_frame(frame_->hwnd);
  EXPECT_EQ(log_rows(2445), 0);
  // Highlighting it from the keyboard puts the reason in the status bar; another item takes it
  // away again.
  const std::string before = frame_->StatusBar->SetText(1).text();
  HMENU cheques = popup_named(frame_->hwnd, "Cheques");
  SendMessageA(frame_->hwnd, WM_MENUSELECT, MAKEWPARAM(2445, MF_GRAYED | MF_DISABLED), LPARAM(cheques));
  EXPECT_EQ(frame_->StatusBar->SetText(1).text(), shell::kNotYetAvailable);
  HMENU about = popup_named(frame_->hwnd, "Acerca de");
  SendMessageA(frame_->hwnd, WM_MENUSELECT, MAKEWPARAM(GetMenuItemID(about, 0), 0), LPARAM(about));
  EXPECT_EQ(frame_->StatusBar->SetText(1).text(), before);
  // The same under the mouse.
  SendMessageA(frame_->hwnd, WM_MENUSELECT,
               MAKEWPARAM(2445, MF_GRAYED | MF_DISABLED | MF_MOUSESELECT), LPARAM(cheques));
  EXPECT_EQ(frame_->StatusBar->SetText(1).text(), shell::kNotYetAvailable);
  SendMessageA(frame_->hwnd, WM_MENUSELECT, MAKEWPARAM(GetMenuItemID(about, 0), MF_MOUSESELECT),
               LPARAM(about));
  EXPECT_EQ(frame_->StatusBar->SetText(1).text(), before);
}

// An application window with a menu context and the methods it offers.
class ContextWindow : public ui::WDIAG {
 public:
  ContextWindow(int context, std::vector<std::string> methods) {
    nMenuContext = context;
    for (const auto& m : methods) REGISTER_METHOD(m, [this, m] { called.push_back(m); });
  }
  std::vector<std::string> called;
};

std::vector<std::string> editar_lines(HWND frame) {
  std::vector<std::string> v;
  if (HMENU m = popup_named(frame, "Editar")) read_popup(m, v);
  return v;
}

TEST_F(MenuSetTest, EditarFollowsTheActiveWindow) {
  log_in("SUPERVISOR");
  ContextWindow suppliers(2829, {"ADD_PROVEE", "MOD_PROVEE", "DEL_PROVEE", "IMPRIMIR", "RECOD_PROVEE"});
  ContextWindow plain(0, {});
  ContextWindow unknown(9999, {"ADD_PROVEE"});
  ASSERT_TRUE(suppliers.Open("U_EMAIL"));
  ASSERT_TRUE(plain.Open("U_EMAIL"));
  ASSERT_TRUE(unknown.Open("U_EMAIL"));
  const std::vector<std::string> none = {"No hay operaciones asociadas *"};
  const std::vector<std::string> supplier_lines = {
      "Agregar Proveedor 2327", "Modificar Proveedor 2328", "Borrar Proveedor  2329",
      "Imprimir Proveedores 4358", "-", "Recodificar Proveedor  3748", "-",
      // the window has no such method
      "Recodificación Batch 4542 (gris)"};
  struct Case {
    const char* name;
    ContextWindow* window;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{"the suppliers' list", &suppliers, supplier_lines},
                        {"a window without context", &plain, none},
                        {"the suppliers again", &suppliers, supplier_lines},
                        {"an unknown context", &unknown, none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PostMessageA(c.window->hwnd, ui::kMsgMenuState, 1, 0);
    EXPECT_TRUE(testsupport::pump_until([&] { return editar_lines(frame_->hwnd) == c.lines; }))
        << ::testing::PrintToString(editar_lines(frame_->hwnd));
  }
  // The entry calls the method of the window that put it there.
  PostMessageA(suppliers.hwnd, ui::kMsgMenuState, 1, 0);
  ASSERT_TRUE(testsupport::pump_until([&] { return editar_lines(frame_->hwnd) == supplier_lines; }));
  SendMessageA(frame_->hwnd, WM_COMMAND, 2328, 0);
  EXPECT_EQ(suppliers.called, (std::vector<std::string>{"MOD_PROVEE"}));
}

// The bank-book history's two entries without an id of their own rewrite posted data: they
// need the right of "Recálculo 2 Flujo de Caja" (3808) like it.
TEST_F(MenuSetTest, EntriesWithoutIdNeedTheirNeighboursRight) {
  struct Case {
    const char* name;
    bool granted;
  };
  for (const Case c : {Case{"without 3808", false}, Case{"with 3808", true}}) {
    SCOPED_TRACE(c.name);
    close_frame();
    rebuild();
    set_row("MENUS", "MENUS", xb::padr("DEMO", 15) + xb::str(2.0, 8) + xb::str(3808.0, 8),
            {{"CHECK_ID", xb::Value(c.granted)}});
    log_in("AUXILIAR");
    ContextWindow history(2454, {"CALC_FLUJO", "CALC2_FLUJO", "E_CAMBIO"});
    ASSERT_TRUE(history.Open("U_EMAIL"));
    frame_->MenuSet(2454, &history);
    const std::string grey = c.granted ? "" : " (gris)";
    const std::vector<std::string> lines = editar_lines(frame_->hwnd);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7], "Recálculo 1 Flujo de Caja *" + grey);
    EXPECT_EQ(lines[8], "Recálculo 2 Flujo de Caja 3808" + grey);
    EXPECT_EQ(lines[9], "Edición Tipo de Cambio *" + grey);
    // Run as a click or a command would, each entry checks the right itself.
    for (const char* caption : {"Recálculo 1 Flujo de Caja", "Edición Tipo de Cambio"}) {
      for (const auto& e : frame_->menu_bar->GetPopup(popup_named(frame_->hwnd, "Editar"))->aItems) {
        auto* item = dynamic_cast<ui::WMenuItem*>(e.get());
        if (item && item->Text() == caption) item->Action();
      }
    }
    EXPECT_EQ(history.called, c.granted ? (std::vector<std::string>{"CALC_FLUJO", "E_CAMBIO"})
                                        : std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// Every activation rebuilds the bar: its automatic ids must not climb with each rebuild, or a
// long session would run them past the 16 bits of a command id.
TEST_F(MenuSetTest, RebuildsKeepTheAutomaticIds) {
  log_in("SUPERVISOR");
  const auto about_id = [&] { return GetMenuItemID(popup_named(frame_->hwnd, "Acerca de"), 0); };
  const UINT first = about_id();
  ASSERT_GT(first, 30000u);
  for (int i = 0; i < 3; ++i) frame_->MenuSet(2454);
  frame_->MenuSet(0);
  EXPECT_EQ(about_id(), first);
}

}  // namespace

