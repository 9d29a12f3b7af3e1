/*
 * Keeps the open or closed state of the cash boxes in the shared tables, together with the binding
 * between a login and its box. The kind of box picks a row of kTables, and the key helpers turn
 * company and box code into the text the orders are searched by. open_box and close_box find the
 * header row, lock it inside a transaction and change header and session row together. Opening
 * does not touch XH_CAJAS, so the caller runs bind_login after a successful open_box; close_box
 * releases the binding itself once its commit has succeeded.
 */
#include "app/cashboxes/box_state.h"

#include <memory>

#include "app/shell/module_toolbar.h"
#include "app/shell/passwords.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/ui/helpers.h"
#include "core/winbridge/system.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace cashboxes {

std::string padded(const std::string& code, int width) { return xb::padr(xb::rtrim(code), width); }

namespace {

// Indexed by int(BoxKind), so the rows must stay in the order of the enum. The widths matter as
// much as the names: box_code pads to them and the keys are built from the result.
constexpr BoxTables kTables[] = {
    {"VCAJAS", "DET_VCAJ", "DET_VCJ2", "AGENTE", 2, true, 1},
    {"ENC_HCAJ", "DET_HCAJ", "DET_HCAJ2", "AGENTE", 2, true, 2},
    {"ENC_RCAJ", "DET_RCAJ", "DET_RCAJ2", "AGENTE", 2, true, 3},
    // The casino's own kind, so that the session check looks its code up in its own boxes.
    {"ENC_CCAJ", "DET_CCAJ", "DET_CCAJ2", "DIGITADOR", 4, false, 4},
    // Casino tables: no login is ever bound to one (-1 matches no binding).
    {"MES_CAS", "DET_MCAJ", "DET_MCAJ2", "AGENTE", 4, false, -1},
};

// The station settings of each kind: parameter table and field, INI section.
struct StationCheck {
  const char* table;
  const char* field;
  const char* section;
};
// One row for each of the first three kinds, in BoxKind order. station_allowed returns before
// indexing for both casino kinds; without that return their index, 3 or 4, would read past the
// end.
constexpr StationCheck kStationChecks[] = {
    {"F_VENTAS", "AUT_CAJA", "AUT_VCAJA"},
    {"F_HOTEL3", "CHECK_CAJA", "HDEF_CAJA"},
    {"F_RESER", "CHECK_CAJA", "AUT_RCAJA"},
};

// The empty end date of an open session as its order keys it.
constexpr const char* kNoEndDate = "        ";
// The limit date and time of a session that is not bounded.
constexpr const char* kNoLimitTime = "24:60:60";

std::string header_key(BoxKind kind, const std::string& company, const std::string& box) {
  return data::company_key(company) + box_code(kind, box);
}

// A completed session has its end date in this part of the key, so a search for eight blanks can
// match only a session that is still open.
std::string session_key(BoxKind kind, const std::string& company, const std::string& box) {
  return header_key(kind, company, box) + kNoEndDate;
}

// A field written only where the table has it (older layouts lack some).
void put_if_present(dbf::Table& t, const char* field, const xb::Value& value) {
  if (t.field_pos(field) > 0) t.put(field, value);
}

// The toolbar's cash-box pictures: 1 open, 0 closed; nothing without a strip.
void show_toolbar_state(int state) {
  if (auto* bar = dynamic_cast<shell::MToolBar*>(XTBARSELF.get())) bar->CHANGE_CAJA(state);
}

bool password_ok(const std::string& stored, const std::string& typed) {
  // A blank stored password or an empty entry never lets anybody in.
  if (xb::alltrim(stored).empty() || typed.empty()) return false;
  return shell::password_matches(typed, stored, true);
}

}  // namespace

const BoxTables& tables_of(BoxKind kind) { return kTables[int(kind)]; }

std::string box_code(BoxKind kind, const std::string& code) {
  return xb::padr(xb::rtrim(code), std::size_t(tables_of(kind).code_width));
}

std::string station_key(const std::string& company, const std::string& box) {
  return data::company_key(company) + xb::rtrim(box);
}

// Takes the first row whose NEGOCIO equals the company key. NIL covers a missing field as well as
// a missing company, and callers turn it into a default, so a numeric switch that is missing
// counts as off.
xb::Value company_setting(const char* table, const char* field, const std::string& company) {
  data::ScopedTable settings(USE(nullptr, table));
  dbf::Table& t = settings->table();
  if (t.field_pos(field) == 0) return {};
  const std::string key = data::company_key(company);
  for (t.go_top(); !t.eof(); t.skip(1))
    if (data::field_text(t, "NEGOCIO") == key) return t.get(field);
  return {};
}

bool station_allowed(BoxKind kind, const std::string& company, const std::string& box, const std::string& ini_file) {
  if (kind == BoxKind::Casino || kind == BoxKind::CasinoTable) return true;
  const StationCheck& check = kStationChecks[int(kind)];
  if (company_setting(check.table, check.field, company).number_or(0) != 1) return true;
  return wb::GETPVPROFSTRING(xb::Value(check.section), xb::Value(station_key(company, box)), xb::Value(""),
                             xb::Value(ini_file)) == "1";
}

const char* station_refusal(BoxKind kind) {
  return kind == BoxKind::SalesPoint ? kSalesStationRefusal : kStationRefusal;
}

std::string box_state(BoxKind kind, const std::string& company, const std::string& box) {
  data::ScopedTable boxes(USE(nullptr, tables_of(kind).header, tables_of(kind).header));
  if (!boxes->Seek(xb::Value(header_key(kind, company, box)))) return {};
  return data::field_text(boxes, "ESTADO");
}

std::uint32_t open_session(BoxKind kind, const std::string& company, const std::string& box) {
  data::ScopedTable sessions(USE(nullptr, tables_of(kind).sessions, tables_of(kind).open_order));
  if (!sessions->Seek(xb::Value(session_key(kind, company, box)))) return 0;
  return sessions->RecNo();
}

std::vector<Cashier> cashiers(const std::string& company, bool closing_only) {
  std::vector<Cashier> list;
  data::ScopedTable rows(USE(nullptr, "DIGITA", "DIGITA"));
  dbf::Table& t = rows->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    if (!closing_only || data::field_number(t, "CIERRE") == 1)
      list.push_back({data::trimmed_field_text(t, "CODIGO"), data::trimmed_field_text(t, "NOMBRE")});
    return true;
  });
  return list;
}

bool cashier_password_ok(const std::string& company, const std::string& cashier, const std::string& typed) {
  data::ScopedTable rows(USE(nullptr, "DIGITA", "DIGITA"));
  // The key holds the cashier code at 15 characters, while cashiers() hands it out trimmed, so
  // "ANA" needs twelve blanks after it to be found.
  if (!rows->Seek(xb::Value(data::company_key(company) + xb::padr(cashier, 15)))) return false;
  return password_ok(data::field_text(rows, "CLAVE"), typed);
}

bool box_password_ok(BoxKind kind, const std::string& company, const std::string& box, const std::string& typed) {
  // Kinds without a box password pass whatever was typed, so a caller may hand in an empty text
  // for them. An unknown box is refused.
  if (!tables_of(kind).box_password) return true;
  data::ScopedTable boxes(USE(nullptr, tables_of(kind).header, tables_of(kind).header));
  if (!boxes->Seek(xb::Value(header_key(kind, company, box)))) return false;
  return password_ok(data::field_text(boxes, "PASSWORD"), typed);
}

const char* casino_table_refusal(const Opening& o) {
  if (xb::alltrim(o.shift).empty()) return kNoShift;
  if (xb::alltrim(o.cashier.code).empty()) return kNoCashierChosen;
  return nullptr;
}

// Gives true only after a successful commit. An unknown box, a transaction that does not start and
// a failed commit give false without a message here; the casino table's refusal and a box already
// open are the cases that show one.
bool open_box(const Opening& o) {
  const BoxTables& names = tables_of(o.kind);
  const bool table = o.kind == BoxKind::CasinoTable;
  if (table) {
    if (const char* refusal = casino_table_refusal(o)) {
      data::show_message({refusal, "ERROR", data::MessageIcon::Warning});
      return false;
    }
  }
  const std::string series = table ? company_setting("F_CASINO", "SERIAL_CIE", o.company).text_or("") : "";
  data::ScopedTable boxes(USE(nullptr, names.header, names.header));
  data::ScopedTable sessions(USE(nullptr, names.sessions, names.open_order));
  if (!boxes->Seek(xb::Value(header_key(o.kind, o.company, o.box)))) return false;
  const std::uint32_t header = boxes->RecNo();
  bool taken = false;
  {
    data::Transaction transaction;
    if (!transaction.ok()) return false;
    try {
      boxes->GoTo(header);
      const data::RecordLock lock(boxes);
      // Read again under the lock: another station may have opened it since the list showed it.
      if (data::field_text(boxes, "ESTADO") == "A") {
        taken = true;
        throw xb::Break();
      }
      boxes->FieldPut("ESTADO", xb::Value("A"));
      {
        const data::NewRecord row(sessions);
        dbf::Table& s = sessions->table();
        s.put("NEGOCIO", xb::Value(data::company_key(o.company)));
        s.put("CAJA", xb::Value(box_code(o.kind, o.box)));
        s.put("FECHA_INI", xb::Value(XDATE()));
        s.put("HORA_INI", xb::Value(XTIME()));
        s.put("MONTO_INI", xb::Value(0.0));
        s.put(names.cashier_field, xb::Value(o.cashier.code));
        put_if_present(s, "LIMITE", xb::Value(xb::make_date(2090, 1, 1)));
        put_if_present(s, "H_LIMITE", xb::Value(kNoLimitTime));
        if (o.kind == BoxKind::Casino) {
          s.put("FONDO_M1", xb::Value(o.fondo_m1));
          s.put("FONDO_M2", xb::Value(o.fondo_m2));
          s.put("INICIO_M1", xb::Value(o.inicio_m1));
          s.put("INICIO_M2", xb::Value(o.inicio_m2));
        }
        if (table) {
          s.put("JORNADA", xb::Value(o.shift));
          // Drawn only after the ESTADO check has passed, so an opening refused because the box is
          // taken uses up no number.
          s.put("CONSECUT", xb::Value(GET_NXSERIAL(nullptr, o.company, xb::alltrim(series))));
        }
      }
      if (transaction.commit()) return true;
    } catch (const xb::Break&) {
    }
  }
  // Shown after the transaction's block, so neither the lock nor the transaction waits for the
  // user to answer.
  if (taken) data::show_message({kAlreadyOpen, "ERROR", data::MessageIcon::Stop});
  return false;
}

// Changes memory only, no table. The sales point's closing checks cashier_id, and the other kinds
// leave it empty; cashier_code is set only in the reopening case below and otherwise keeps its
// earlier value.
void bind_login(const Opening& o, const std::string& description, bool reopening) {
  XH_CAJAS.description = xb::rtrim(description);
  XH_CAJAS.cashier_name = o.cashier.name;
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = box_code(o.kind, o.box);
  XH_CAJAS.cashier_id = o.kind == BoxKind::SalesPoint ? o.cashier.code : std::string();
  if (reopening && (o.kind == BoxKind::Reservations || o.kind == BoxKind::Casino)) XH_CAJAS.cashier_code = o.cashier.code;
  XH_CAJAS.kind = tables_of(o.kind).session_kind;
  show_toolbar_state(1);
}

// The kind is compared as well as the code, since boxes of two kinds may share a code such as
// "01". Both codes are trimmed first, so padding to different widths does not matter.
bool bound_to(BoxKind kind, const std::string& box) {
  return XH_CAJAS.open == 1 && XH_CAJAS.kind == tables_of(kind).session_kind &&
         xb::rtrim(XH_CAJAS.box_code) == xb::rtrim(box);
}

bool close_box(BoxKind kind, const std::string& company, const std::string& box) {
  const BoxTables& names = tables_of(kind);
  data::ScopedTable boxes(USE(nullptr, names.header, names.header));
  data::ScopedTable sessions(USE(nullptr, names.sessions, names.open_order));
  if (!boxes->Seek(xb::Value(header_key(kind, company, box)))) return false;
  const std::uint32_t header = boxes->RecNo();
  bool closed = false;
  {
    data::Transaction transaction;
    if (!transaction.ok()) return false;
    try {
      boxes->GoTo(header);
      const data::RecordLock lock(boxes);
      // Searched under the header's lock, which open_box takes too, so opening and closing one box
      // take turns. If another station has just closed it, no row with an empty end date is left
      // and nothing is written.
      if (!sessions->Seek(xb::Value(session_key(kind, company, box)))) throw xb::Break();
      const data::RecordLock session(sessions);
      complete_session(sessions->table(), XDATE(), XTIME());
      boxes->FieldPut("ESTADO", xb::Value("C"));
      closed = transaction.commit();
    } catch (const xb::Break&) {
    }
  }
  // Only a committed closing frees the login; after a failure the binding stays as it was.
  if (closed) release_login(kind, box);
  return closed;
}

// Neither locks nor commits, so the caller needs both around it. Filling FECHA_FIN is what ends
// the session, as the row then leaves the eight-blank key; the CTRL_ fields are read at the time
// of the call.
void complete_session(dbf::Table& s, xb::Date date, const std::string& time) {
  s.put("FECHA_FIN", xb::Value(date));
  s.put("HORA_FIN", xb::Value(time));
  put_if_present(s, "CTRL_USR", xb::Value(XUSER_ABREVIA));
  put_if_present(s, "CTRL_COMP", xb::Value(wb::GETCOMPUTERNAME()));
  put_if_present(s, "CTRL_HORA", xb::Value(XTIME(true)));
  put_if_present(s, "CTRL_FECHA", xb::Value(XDATE(true)));
  put_if_present(s, "CTRL_WIN_U", xb::Value(ui::GETUSERNAME()));
}

void release_login(BoxKind kind, const std::string& box) {
  if (!bound_to(kind, box)) return;
  XH_CAJAS = OpenCashBox{};
  show_toolbar_state(0);
}

}  // namespace cashboxes
