/*
 * Supplies the operations shown in "Editar" for the active window, as one constant table keyed by
 * context id. Principal::append_context finds the context, then asks the window for each entry's
 * method and greys the entry if the window lacks it or the user lacks the right. On a click,
 * run_method checks the right again and looks the method up once more in the window, if it still
 * exists. The table therefore holds only names and ids, and no pointer to a window or function.
 */
#include "app/shell/menu_contexts.h"

namespace shell {

namespace {

// append_context draws a separator for an empty caption before it looks at method or right, so the
// other fields play no part.
const ContextEntry kSeparator{};

// "Recálculo 1 Flujo de Caja" and "Edición Tipo de Cambio" have no id of their own but rewrite
// the posted movements' cash-flow and rate data: they need the right of "Recálculo 2".
constexpr int kCashFlowRecalcRight = 3808;

// Called once, by menu_contexts, which keeps the result.
std::vector<MenuContextDef> build() {
  // Method names need to be unique only within a context, because they are resolved against the
  // active window: ADD_ITEM serves CHEQUES5 and LIB_BAN5 alike. An entry's id is also the key of
  // its right unless a fourth value replaces it. "Recálculo 1" has id 0 and right 3808, so
  // right_id() gives 3808 and it is greyed together with "Recálculo 2"; without that value the
  // menu would ask for the right of item 0. The id that opens a context need not be the menu
  // item's: MONEDA is item 2783 in the bar but context 2779 here.
  return {
      {2782, "PREDET_P",
       {{"Agregar Impresora Prederminada", 2304, "ADD_PRINTER"},
        {"Modificar Impresora Predeterminada", 2305, "MOD_PRINTER"},
        {"Borrar Impresora Predeterminada", 2306, "DEL_PRINTER"}}},
      {2829, "PROVEE",
       {{"Agregar Proveedor", 2327, "ADD_PROVEE"},
        {"Modificar Proveedor", 2328, "MOD_PROVEE"},
        {"Borrar Proveedor ", 2329, "DEL_PROVEE"},
        {"Imprimir Proveedores", 4358, "IMPRIMIR"},
        kSeparator,
        {"Recodificar Proveedor ", 3748, "RECOD_PROVEE"},
        kSeparator,
        {"Recodificación Batch", 4542, "RECOD_BATCH"}}},
      {2779, "MONEDA",
       {{"Agregar Moneda", 2330, "ADD_MONEDA"},
        {"Modificar Moneda", 2331, "MOD_MONEDA"},
        {"Borrar Moneda ", 2332, "DEL_MONEDA"}}},
      {2830, "T_CAMBIO",
       {{"Agregar Tipo de Cambio", 2333, "ADD_T_CAMBIO"},
        {"Modificar Tipo de Cambio", 2334, "MOD_T_CAMBIO"},
        {"Borrar Tipo de Cambio ", 2335, "DEL_T_CAMBIO"}}},
      {2832, "HECHOPOR",
       {{"Agregar  ", 2339, "ADD_HECHOPOR"},
        {"Modificar ", 2340, "MOD_HECHOPOR"},
        {"Borrar ", 2341, "DEL_HECHOPOR"}}},
      {3691, "CHEQUES5",
       {{"Agregar Flujo Histórico", 3765, "ADD_ITEM"},
        {"Modificar Flujo Histórico", 3766, "MOD_ITEM"},
        {"Borrar Flujo Histórico", 3767, "DEL_ITEM"}}},
      {3693, "FLUJOS",
       {{"Agregar Flujo ", 3694, "ADD_FLUJO"},
        {"Modificar Flujo", 3695, "MOD_FLUJO"},
        {"Borrar Flujo", 3696, "DEL_FLUJO"}}},
      {3697, "B_FLUJO",
       {{"Agregar Reporte", 3698, "ADD_REPORTE"},
        {"Modificar Reporte", 3699, "MOD_REPORTE"},
        {"Borrar Reporte", 3700, "DEL_REPORTE"}}},
      {3701, "F_FLUJO",
       {{"Agregar Formato", 3702, "ADD_FORMATO"},
        {"Modificar Formato", 3703, "MOD_FORMATO"},
        {"Borrar Formato", 3704, "DEL_FORMATO"}}},
      {3705, "PR_FLUJO",
       {{"Agregar Año", 3706, "ADD_PR_FLUJO"},
        {"Modificar Año", 3707, "MOD_PR_FLUJO"},
        {"Borrar Año", 3708, "DEL_PR_FLUJO"},
        kSeparator,
        {"Modificar Presupuesto", 3798, "MOD_ITEM"}}},
      {2841, "MANT_SER",
       {{"Agregar  ", 2348, "ADD_MANT_SER"},
        {"Modificar ", 2349, "MOD_MANT_SER"},
        {"Borrar ", 2350, "DEL_MANT_SER"}}},
      {2853, "CONCEPT5",
       {{"Agregar  ", 2358, "ADD_CONCEPT5"},
        {"Modificar ", 2359, "MOD_CONCEPT5"},
        {"Borrar ", 2360, "DEL_CONCEPT5"}}},
      {2860, "CON_HIST",
       {{"Modificar ", 2376, "EDITAR_CHEQ"},
        {"Leer   ", 2377, "MOSTRAR"},
        {"Borrar ", 2378, "BORRAR"},
        {"Iniciar Conciliación ", 2563, "INICIAR_CONC"}}},
      {2863, "LIB_PEN",
       {{"Modificar Documento ", 2385, "EDITAR_CHEQ"}, {"Borrar Documento ", 2386, "BORRAR"}}},
      {2446, "CHEQUES2",
       {{"Modificar Documento ", 2389, "EDITAR_CHEQ"}, {"Borrar Documento ", 2390, "BORRAR"}}},
      {2447, "CHEQHIST",
       {{"Datos de Entrega", 2416, "ENTREGA_CHEQ"},
        {"Reversar Entrega", 2417, "DEL_ENTREGA"},
        kSeparator,
        {"Imprimir Cheque", 2418, "PRINT_CHQ"},
        {"Imprimir Comprobante", 3528, "PRINT_COMP"},
        {"Flujo de Caja", 3691, "SHOW_FLUJO"},
        {"Reclasificar Contrapartidas", 4370, "RECLA_CONTRAPARTIDAS"},
        {"Cambios Históricos de Contrapartidas", 4373, "VER_CAMBIOS_CONTRAPARTIDAS"},
        {"Recodificar Cheque", 4452, "RECOD_CHEQ"},
        kSeparator,
        {"Exportar...", 2438, "EXPORTA"},
        {"PayLink CitiBank", 2760, "EXPORTA2"}}},
      {2588, "VIEW_ERRORS", {{"Limpiar Log de Errores", 2589, "DEL_HISTORIAL"}}},
      {2590, "VIEW_E_S", {{"Limpiar Log de Entradas y Salidas", 2591, "DEL_HISTORIAL"}}},
      {2454, "LIB_HIST",
       {{"Recalcular Saldos", 2726, "RECALC_SALDOS"},
        {"Marcar Movimientos como Conciliados", 3432, "CONCILIAR"},
        {"Quitar Estado de Conciliado a Movimientos", 3468, "NO_CONCILIAR"},
        {"Flujo de Caja", 3692, "SHOW_FLUJO"},
        {"Reclasificar Contrapartidas", 4371, "RECLA_CONTRAPARTIDAS"},
        {"Cambios Históricos de Contrapartidas", 4374, "VER_CAMBIOS_CONTRAPARTIDAS"},
        kSeparator,
        {"Recálculo 1 Flujo de Caja", 0, "CALC_FLUJO", kCashFlowRecalcRight},
        {"Recálculo 2 Flujo de Caja", 3808, "CALC2_FLUJO"},
        {"Edición Tipo de Cambio", 0, "E_CAMBIO", kCashFlowRecalcRight}}},
      {2767, "CHEQUES3",
       {{"Borrar Cheque Regular", 2768, "BORRAR"},
        {"Modificar Cheque Regular", 2769, "EDITAR_CHEQ"},
        kSeparator,
        {"Agregar Conjunto", 2770, "ADD_CONJUNTO"},
        {"Modificar Conjunto", 2771, "MOD_CONJUNTO"},
        {"Borrar Conjunto", 2772, "DEL_CONJUNTO"},
        kSeparator,
        {"Mover entre Conjuntos", 2773, "MOV_CONJUNTO"}}},
      {3281, "V_CAJA2",
       {{"Agregar Caja   ", 3354, "ADD_CAJA"},
        {"Modificar Caja ", 3355, "MOD_CAJA"},
        {"Borrar Caja    ", 3356, "DEL_CAJA"},
        kSeparator,
        {"Agregar Cierre Manual", 3367, "ADD_DETALLE"},
        {"Modificar Cierre", 3368, "MOD_DETALLE"},
        {"Borrar Cierre", 3369, "DEL_DETALLE"}}},
      {3522, "BROW_DEP",
       {{"Anular depósito", 3523, "ANULAR"},
        {"Ver depósito", 3524, "MOSTRAR"},
        {"Modificar Datos", 3530, "MOD_FECHAS"}}},
      {2000, "USUARIOS", {{"Optimizar Archivos", 3567, "OPTIMIZAR"}}},
      {3809, "DEF_LIB",
       {{"Agregar", 3810, "ADD_LIB"}, {"Modificar ", 3811, "MOD_LIB"}, {"Borrar  ", 3812, "DEL_LIB"}}},
      {3738, "LIB_BAN5",
       {{"Agregar", 3739, "ADD_ITEM"}, {"Modificar", 3740, "MOD_ITEM"}, {"Borrar", 3741, "DEL_ITEM"}}},
      {4377, "D_GR_CUB",
       {{"Agregar", 4378, "ADD_G_CUB"}, {"Modificar", 4379, "MOD_G_CUB"}, {"Borrar", 4380, "DEL_G_CUB"}}},
      {4381, "D_GR_COB",
       {{"Agregar", 4382, "ADD_G_COB"}, {"Modificar", 4383, "MOD_G_COB"}, {"Borrar", 4384, "DEL_G_COB"}}},
      {5079, "MAP_CUEN",
       {{"Agregar", 5080, "ADD_ASI"}, {"Modificar", 5081, "MOD_ASI"}, {"Borrar", 5082, "DEL_ASI"}}},
      {3813, "DET_LIB", {}},
  };
}

}  // namespace

const std::vector<MenuContextDef>& menu_contexts() {
  // Built at the first call and never changed afterwards, so the pointers find_menu_context hands
  // out into it stay valid between menu rebuilds.
  static const std::vector<MenuContextDef> contexts = build();
  return contexts;
}

// Only the id is compared; the window name in the table takes no part in the search. A null result
// is an ordinary outcome: append_context then shows the single line kNoOperations. DET_LIB, whose
// context 3813 exists but has no entries, gives the same menu through a non-null result.
const MenuContextDef* find_menu_context(int id) {
  // Zero stands for no context, as when MToolBar::PROC_NEGOCIOS rebuilds the bar after a company
  // switch with no window given.
  if (id == 0) return nullptr;
  // The first match wins, so a second context under an id already used would never be reached. The
  // loop variable has to be a reference: the address returned is that of the table's element, and
  // a copy would be gone on return.
  for (const auto& c : menu_contexts())
    if (c.id == id) return &c;
  // An id from outside the table ends here, for example 2448: that item is in the bar, but no
  // context has its number.
  return nullptr;
}

}  // namespace shell
