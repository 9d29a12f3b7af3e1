#pragma once
// The state of the suite's cash boxes as the shared tables hold it: a header row per box with
// ESTADO "A" (open) or "C" (closed), and one session row per opening whose end date stays empty
// while the box is open. The login that opened (or reopened) a box is bound to it in XH_CAJAS.
//
// Opening re-reads ESTADO under the header's lock, in one transaction with the session row, so
// that two stations opening one box at once give one session row and one refusal. Closing
// completes the open session and clears XH_CAJAS only when the closed box is the bound one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/workarea.h"
#include "platform/xbase/value.h"

namespace cashboxes {

// A code as it stands in a key: trimmed, then padded to the field's width.
std::string padded(const std::string& code, int width);

// The four kinds of boxes; the windows' names in the comments.
enum class BoxKind {
  SalesPoint,    // V_CAJAS: VCAJAS, DET_VCAJ
  FrontDesk,     // HCAJAS2: ENC_HCAJ, DET_HCAJ
  Reservations,  // RCAJAS2: ENC_RCAJ, DET_RCAJ
  Casino,        // MCAJAS3: ENC_CCAJ, DET_CCAJ
  CasinoTable,   // MCAJAS2: MES_CAS, DET_MCAJ; a table's session binds no login
};

struct BoxTables {
  const char* header;         // the boxes, order of the same name: company + code
  const char* sessions;       // one row per opening
  const char* open_order;     // sessions by company + box + end date
  const char* cashier_field;  // the session's cashier
  int code_width;             // the box code's width
  bool box_password;          // the box has a password of its own
  int session_kind;           // XH_CAJAS.kind of a box of this kind
};
const BoxTables& tables_of(BoxKind kind);

// Messages the box state and its windows show.
inline constexpr const char* kAlreadyOpen = "Actualmente, se encuentra abierta esta caja.";
inline constexpr const char* kNotOpenForReopen = "Actualmente, no se encuentra abierta esta caja.";
inline constexpr const char* kNotOpen = "Actualmente no se encuentra abierta esta caja.";
inline constexpr const char* kNoSessionRow = "Error cerrando la caja.\rNo hay registro de caja abierta!";
inline constexpr const char* kNoSessionRowReopen =
    "Error cerrando la caja.\rNo hay registro de caja abierta!\r Debe Reabrir la Caja";
inline constexpr const char* kNoBoxOpen = "No hay Caja Abierta...";
inline constexpr const char* kNoCashier = "No hay cajero...";
inline constexpr const char* kClosedBox = "Esta Caja se encuentra cerrada.";
inline constexpr const char* kOpenFirst = "Necesita primero abrir una caja";
inline constexpr const char* kSessionNotRunning = "El registro no corre";
inline constexpr const char* kClosed = "Caja cerrada con Éxito";
inline constexpr const char* kConfirmClose =
    "Desea realizar el Cierre?\rSi tiene dudas, conteste que NO e imprima un Cierre Preliminar";
inline constexpr const char* kSalesStationRefusal = "Esta Caja no está autorizado para Uso en esta Estación";
inline constexpr const char* kStationRefusal = "Esta estación no tiene autorizado la operación de esta caja";

// A field of the company's row of a parameter table (F_VENTAS, F_HOTEL3, F_RESER, F_CASINO); NIL
// without such a row or field.
xb::Value company_setting(const char* table, const char* field, const std::string& company);

// The box's code as its header stores it (padded to the kind's width).
std::string box_code(BoxKind kind, const std::string& code);

// Whether this station may operate the box: the kind's parameter (F_VENTAS.AUT_CAJA,
// F_HOTEL3.CHECK_CAJA, F_RESER.CHECK_CAJA) asks for it and KORVANEL.INI's section AUT_VCAJA,
// HDEF_CAJA or AUT_RCAJA has "1" under company + box. Casino boxes have no station check.
bool station_allowed(BoxKind kind, const std::string& company, const std::string& box, const std::string& ini_file);
// The key of a box in those sections: the company as its field holds it (15 characters) and
// the box code.
std::string station_key(const std::string& company, const std::string& box);
// The refusal of station_allowed's kind.
const char* station_refusal(BoxKind kind);

// The box's ESTADO as the header holds it now ("" when the box does not exist).
std::string box_state(BoxKind kind, const std::string& company, const std::string& box);
// The record of the box's open session (no end date); 0 when it has none.
std::uint32_t open_session(BoxKind kind, const std::string& company, const std::string& box);

// The company's cashiers (DIGITA, in code order); `closing_only` keeps those with CIERRE 1.
struct Cashier {
  std::string code;
  std::string name;
};
std::vector<Cashier> cashiers(const std::string& company, bool closing_only);
// Whether the typed password is the cashier's (DIGITA.CLAVE) or the box's (its PASSWORD), both
// stored as the sibling programs keep them: the 10-character scrambled form of USUARIOS.
bool cashier_password_ok(const std::string& company, const std::string& cashier, const std::string& typed);
bool box_password_ok(BoxKind kind, const std::string& company, const std::string& box, const std::string& typed);

// What an opening writes into the session row.
struct Opening {
  BoxKind kind = BoxKind::SalesPoint;
  std::string company;
  std::string box;
  Cashier cashier;
  double fondo_m1 = 0, fondo_m2 = 0;    // casino: opening funds in its two currencies
  double inicio_m1 = 0, inicio_m2 = 0;  // casino: initial amounts
  std::string shift;                    // casino table: the session's shift (JOR_CIE)
};

// Why a casino opening is refused before its password is looked at: no shift chosen,
// then no cashier chosen; nullptr when both are there.
inline constexpr const char* kNoShift = "Debe seleccionar una jornada válida";
inline constexpr const char* kNoCashierChosen = "Debe completar todos los datos básicos:\r\nDigitador";
const char* casino_table_refusal(const Opening& opening);
// Opens the box: ESTADO "A" and a new session row (server date and time), in one transaction.
// Refused with kAlreadyOpen (title "ERROR") when the header, read again under its lock, is open
// already (another station was first). A casino table's session gets its shift and the next
// number of the series F_CASINO.SERIAL_CIE (given back when the opening is undone); it is
// refused first with casino_table_refusal's message (title "ERROR"). Whether the box was opened.
bool open_box(const Opening& opening);

// Binds this login to the box (XH_CAJAS) and shows the toolbar's open pictures. `reopening`:
// the kinds that keep the cashier's code apart on a reopening (reservations, casino) keep it.
void bind_login(const Opening& opening, const std::string& description, bool reopening);
// Whether the login is bound to this box of this kind.
bool bound_to(BoxKind kind, const std::string& box);

// Closes the box: ESTADO "C", the open session's end date and time (server) and, where the
// table has them, the closing stamp (user, computer, time, date, Windows user), in one
// transaction. False, writing nothing, when the box has no open session. The login's binding
// is cleared (and the toolbar shows the closed pictures) only when it is bound to this box.
bool close_box(BoxKind kind, const std::string& company, const std::string& box);
// The writes of a closing on the open session the table stands on (locked by the caller): its
// end date and time and, where the table has them, the closing stamp.
void complete_session(dbf::Table& session, xb::Date date, const std::string& time);
// Releases this login's binding, and shows the toolbar's closed pictures, when it is bound to
// the box; nothing otherwise.
void release_login(BoxKind kind, const std::string& box);

}  // namespace cashboxes
