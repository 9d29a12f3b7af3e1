/*
 * Shared hotel routines over tables the caller has already opened: they choose a folio's or
 * agency's currency, mark the days of a room for a reservation, pack and unpack tax exemptions,
 * append log, charge and guest history records, and test a guest against the frequency settings.
 * Keys are built by padding the company to 15 characters and each further code to its own width,
 * so a changed width makes seeks miss. Marking a reservation goes through the routine for a single
 * stay, and the long argument list of an exempt charge is packed into a struct before it is
 * written.
 */
#include "app/hotel/folio_library.h"

#include <cstdint>
#include <vector>

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace {

using data::field_number;
using data::field_text;

// A switch or code the tables keep as a number in some files and as text in others (MON_FOL is
// a text field holding "1").
double flag_of(const TableRef& t, std::string_view field) {
  const xb::Value v = t->FieldGet(field);
  if (v.is_number()) return v.number();
  // Text such as " 1 " counts as 1; text that gives no number counts as 0, so a blank switch is
  // off.
  return xb::val(xb::alltrim(v.text_or(""))).number_or(0);
}

std::string trimmed(const TableRef& t, std::string_view field) {
  return xb::alltrim(field_text(t, field));
}

// Slots carry no leading zero: prefix "IMP_" with 3 gives "IMP_3".
std::string slot_field(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

// The folio's own currency counts only when the company switch is 1 and the field is not blank.
// Trimming serves the blank test alone; the result is the field's text as field_text gives it.
std::string GET_MON_FOLIO(xb::ObjectRef, const TableRef& folio, const TableRef& company) {
  if (flag_of(company, "MON_FOL") == 1 && !trimmed(folio, "MONEDA").empty()) {
    return field_text(folio, "MONEDA");
  }
  return field_text(company, "MONEDA_CON");
}

// With the company switch on, the agency's TIPO_MON decides: 0 takes the accounting currency, 1
// that of the agency's type, 2 the agency's own. A kind of 0 reads MON_MASTER, any other value
// MON_EXTRA.
std::string GET_AGENCIA_MONEDA(xb::ObjectRef owner, const TableRef& agency, const TableRef& company,
                               int kind) {
  const std::string accounting = field_text(company, "MONEDA_CON");
  if (flag_of(company, "MON_FOL") != 1) return accounting;
  const char* const own_field = kind == 0 ? "MON_MASTER" : "MON_EXTRA";
  switch (int(flag_of(agency, "TIPO_MON"))) {
    case 0:
      return accounting;
    case 1: {
      // Declared before the table so that it is destroyed after it: the caller's area comes back
      // once the type table is done with.
      const data::KeepArea keep;
      data::ScopedTable types(USE(owner, "TIPO_AGE", "TIPO_AGE"));
      const std::string key = xb::padr(field_text(agency, "NEGOCIO"), 15) +
                              xb::padr(field_text(agency, "TIPO"), 4);
      // The seek has to come first, as the flag is read from the record it finds. A missing type
      // and a type set to 0 both fall back to accounting.
      if (!types->Seek(xb::Value(key)) || flag_of(types, "TIPO_MON") == 0) return accounting;
      return field_text(types, own_field);
    }
    case 2:
      return field_text(agency, own_field);
    default:
      // An agency setting this program does not know keeps the folio in the accounting currency.
      return accounting;
  }
}

// Appends one room state change. FECHA is the date the caller gives, while FECHA_REG and HORA tell
// when the row was written, so the two dates may differ.
void ADD_ROM3(xb::ObjectRef, const TableRef& log, xb::Date date, const xb::Value& previous,
              const xb::Value& current, std::string_view room, std::string_view company,
              std::string_view module, std::string_view notes1, std::string_view notes2) {
  const data::KeepArea keep;
  // The new record must exist before the first FieldPut; otherwise the values would land on the
  // log's current row.
  const data::NewRecord added(log);
  WDBTable& l = *log;
  l.FieldPut("NEGOCIO", xb::Value(company));
  l.FieldPut("CODIGO", xb::Value(room));
  l.FieldPut("ESTADO_ANT", previous);
  l.FieldPut("ESTADO_ACT", current);
  l.FieldPut("FECHA", xb::Value(date));
  l.FieldPut("FECHA_REG", xb::Value(XDATE()));
  l.FieldPut("HORA", xb::Value(XTIME()));
  l.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
  l.FieldPut("INFO_USER", xb::Value(data::info_user()));
  l.FieldPut("MOD_ORIGEN", xb::Value(module));
  l.FieldPut("NOTAS1", xb::Value(notes1));
  l.FieldPut("NOTAS2", xb::Value(notes2));
}

// Writes the flag and reservation on the room's days from `from` up to but not including `to`: a
// stay from the 10th to the 12th marks the 10th and 11th. Days without a row are not created, and
// a stay with equal dates marks nothing.
void AFECTAR_TAB_RESE(xb::ObjectRef, const TableRef& room_days, std::string_view company,
                      std::string_view room, xb::Date from, xb::Date to,
                      std::string_view reservation, const xb::Value& flag) {
  const data::KeepArea keep;
  dbf::Table& t = room_days->table();
  const data::KeepOrder order(t, "TAB_RES2");
  const std::string prefix = xb::padr(company, 15) + xb::padr(room, 15);
  // The rows are gathered first: the writes do not change the key, but a walk that writes keeps
  // to one pass over the index either way.
  std::vector<std::uint32_t> days;
  // The date goes into the key as year, month, day, so key order is date order. The soft seek
  // lands on the next day when the first has no row.
  t.seek(xb::Value(prefix + xb::dtos(from)), true);
  for (; data::key_starts_with(t, prefix); t.skip(1)) {
    const xb::Date day = t.get("FECHA").date_or(xb::Date());
    // Days come in ascending order, so the first one at or past the departure ends the walk.
    if (day >= to) break;
    if (day >= from) days.push_back(t.recno());
  }
  for (const std::uint32_t recno : days) {
    room_days->GoTo(recno);
    // Locks one day at a time, after GoTo has made it the current record; the lock ends with each
    // pass.
    const data::RecordLock lock(room_days);
    room_days->FieldPut("PREASIGN", flag);
    room_days->FieldPut("PRE_RES", xb::Value(reservation));
  }
}

// Applies the flag to the stays of a reservation's lines in state 0. The code searched for and the
// code written are separate arguments, so the days can receive a different value from the one that
// found them.
void RESERVA_TAB_RESE(xb::ObjectRef owner, const TableRef& room_days, const TableRef& items,
                      std::string_view company, std::string_view reservation,
                      const xb::Value& flag, std::string_view written_reservation) {
  struct Stay {
    std::string room;
    xb::Date from, to;
  };
  std::vector<Stay> stays;
  {
    // The inner block ends the walk and restores area and order before any room day is written.
    const data::KeepArea keep;
    dbf::Table& t = items->table();
    const data::KeepOrder order(t, "DET_RES2");
    data::walk_key_prefix(t, xb::padr(company, 15) + xb::padr(reservation, 15), [&] {
      // Lines in another state are passed over and their days stay untouched; returning true keeps
      // the walk going.
      if (field_number(t, "ESTADO") == 0) {
        stays.push_back({data::field_text(t, "COD_ROOMS"), t.get("F_INICIO").date_or(xb::Date()),
                         t.get("F_FINAL").date_or(xb::Date())});
      }
      return true;
    });
  }
  for (const Stay& s : stays) {
    AFECTAR_TAB_RESE(owner, room_days, company, s.room, s.from, s.to, written_reservation, flag);
  }
}

// Packs EXENTO_1 to EXENTO_10 into bits 0 to 9. With slots 1 and 3 exempt the result is 1 + 4 = 5;
// all ten give 1023.
int CONSTRUIR_IMPUESTO(xb::ObjectRef, const TableRef& folio) {
  int set = 0;
  for (int n = 1; n <= 10; ++n) {
    if (field_number(folio, slot_field("EXENTO_", n)) == 1) set += 1 << (n - 1);
  }
  return set;
}

// The reverse of CONSTRUIR_IMPUESTO, lowest bit first: 5 gives 1, 0, 1 and zeros after. Zero or a
// negative set leaves all slots 0, and bits past the last slot are dropped.
hotel::TaxSlots DESCOMPONER_IMPUESTO(long long set) {
  hotel::TaxSlots slots{};
  for (std::size_t n = 0; n < slots.size() && set > 0; ++n) {
    slots[n] = int(set % 2);
    set /= 2;
  }
  return slots;
}

bool ES_IMP_EXENTO(std::string_view tax_code, const TableRef& folio) {
  for (int n = 1; n <= 10; ++n) {
    // The code is padded to two characters to match the stored width, so "3" is compared as "3 ".
    // The first matching slot decides; a tax in no slot is not exempt.
    if (field_text(folio, slot_field("IMP_", n)) == xb::padr(tax_code, 2)) {
      return field_number(folio, slot_field("EXENTO_", n)) == 1;
    }
  }
  return false;
}

namespace hotel {

void add_exempt_charge(const TableRef& folio, const TableRef& lines, const ExemptCharge& charge) {
  const data::KeepArea keep;
  // Remembered because appending moves the line table; the caller gets its position back at the
  // end.
  const std::uint32_t line_record = lines->RecNo();
  {
    // Held from reading CONSECUT until the increased number is stored, so two stations cannot give
    // the same number to two lines of a folio.
    const data::RecordLock folio_lock(folio);
    const std::string consecut = field_text(folio, "CONSECUT");
    const int number = int(xb::val(xb::alltrim(consecut)).number_or(0));
    // Thrown before anything is appended, so a full folio gains no line and keeps its counter.
    if (number >= kLastFolioLine) throw FolioLinesExhausted(trimmed(folio, "NUMERO"));
    {
      const data::NewRecord added(lines);
      WDBTable& l = *lines;
      l.FieldPut("NEGOCIO", folio->FieldGet("NEGOCIO"));
      l.FieldPut("NUMERO", folio->FieldGet("NUMERO"));
      l.FieldPut("FECHA", xb::Value(XDATE()));
      l.FieldPut("HORA", xb::Value(XTIME()));
      // FECHA and HORA are the moment of writing; the charge's own date goes to FECHA_O and
      // CIERRE_DIA.
      l.FieldPut("FECHA_O", xb::Value(charge.fecha));
      l.FieldPut("CIERRE_DIA", xb::Value(charge.fecha));
      l.FieldPut("ROOM", xb::Value(charge.room));
      l.FieldPut("COD_TRANS", xb::Value(charge.cod_trans));
      l.FieldPut("COD_TRAN", xb::Value(charge.cod_tran));
      l.FieldPut("MONEDA", xb::Value(charge.moneda));
      l.FieldPut("CAJA", xb::Value(charge.caja));
      l.FieldPut("CONSECUT", xb::Value(consecut));
      l.FieldPut("GRUPO", xb::Value(charge.grupo));
      l.FieldPut("COD_RACK", xb::Value(charge.cod_rack));
      l.FieldPut("EXENTO", xb::Value(1));
      l.FieldPut("IMPONIBLE", xb::Value(charge.imponible));
      l.FieldPut("VALOR_IMP", xb::Value(charge.valor_imp));
      l.FieldPut("PAQUETE", xb::Value(charge.paquete));
      l.FieldPut("MONTO_BASE", xb::Value(charge.monto_base));
      l.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
      l.FieldPut("DOCUMEN", xb::Value(charge.documen));
      l.FieldPut("COMENTA", xb::Value(charge.comenta));
    }
    // The line takes the number as read and the folio moves to the next: with "0007" the line
    // holds "0007" and the folio then "0008". Advancing after the line is written means a failed
    // append uses up no number.
    folio->FieldPut("CONSECUT", xb::Value(xb::strzero(xb::Value(number + 1), 4)));
  }
  if (line_record != 0) lines->GoTo(line_record);
}

}  // namespace hotel

void ADD_EXENTO(xb::ObjectRef, double base_amount, const TableRef& folio, const TableRef& lines,
                std::string_view transaction, std::string_view parent_transaction,
                std::string_view group, double tax_value, double taxable_amount, xb::Date date,
                std::string_view room, std::string_view currency, std::string_view box,
                std::string_view rate_rack, const xb::Value& package, std::string_view document,
                std::string_view comment) {
  hotel::ExemptCharge charge;
  charge.monto_base = base_amount;
  charge.cod_trans = std::string(transaction);
  charge.cod_tran = std::string(parent_transaction);
  charge.grupo = std::string(group);
  charge.valor_imp = tax_value;
  charge.imponible = taxable_amount;
  charge.fecha = date;
  charge.room = std::string(room);
  charge.moneda = std::string(currency);
  charge.caja = std::string(box);
  charge.cod_rack = std::string(rate_rack);
  // A package that is not a number becomes 0, and decimals are cut off.
  charge.paquete = package.is_number() ? int(package.number()) : 0;
  charge.documen = std::string(document);
  charge.comenta = std::string(comment);
  hotel::add_exempt_charge(folio, lines, charge);
}

// Adds up MONTO for the taxes listed under the transaction: two taxes of 10 and 8 give 18. No
// order is set here, so both tables must arrive in orders whose keys begin as the ones built
// below.
double TOT_IMP(xb::ObjectRef, const xb::Value&, const TableRef& tax_lines,
               const TableRef& tax_types, std::string_view company, std::string_view transaction) {
  const data::KeepArea keep;
  double total = 0;
  dbf::Table& lines = tax_lines->table();
  const std::string prefix = xb::padr(company, 15) + xb::padr(transaction, 4) + "1";
  std::vector<std::string> taxes;
  data::walk_key_prefix(lines, prefix, [&] {
    taxes.push_back(data::field_text(lines, "COD_IMP"));
    return true;
  });
  for (const std::string& code : taxes) {
    // A listed code without a tax type adds nothing, while a code listed twice counts twice.
    if (tax_types->Seek(xb::Value(xb::padr(company, 15) + xb::padr(code, 2)))) {
      total += field_number(tax_types, "MONTO");
    }
  }
  return total;
}

// All the criteria switched on in the settings must be met, and reaching the minimum exactly is
// enough: with a minimum of 10 nights, 10 passes and 9 fails. With none switched on, every guest
// passes.
bool ES_C_FRECUENTE(xb::ObjectRef, const TableRef& statistics, const xb::Value&,
                    const TableRef& settings) {
  struct Criterion {
    const char* figure;
    const char* on;
    const char* minimum;
  };
  static const Criterion criteria[] = {{"NOCHES", "NOC_FREC", "M_NOC_FREC"},
                                       {"RESERVAS", "RESER_FREC", "M_RES_FREC"},
                                       {"F_EXTRA_M", "EXTRA_FREC", "M_EXT_FREC"},
                                       {"F_MASTER_M", "MAST_FREC", "M_MAS_FREC"}};
  for (const Criterion& c : criteria) {
    if (field_number(settings, c.on) == 1 &&
        field_number(statistics, c.figure) < field_number(settings, c.minimum)) {
      return false;
    }
  }
  return true;
}

void ADD_NEW_H_HUES(std::string_view company, const TableRef& history, const TableRef& guest) {
  static const char* const copied[] = {
      "NOMBRE",    "APELLIDO1", "APELLIDO2", "TELEFONO1", "TELEFONO2", "PAIS",     "ESTADO_GEO",
      "CIUDAD",    "APARTADO",  "REFERENCIA", "CEDULA",   "EMAIL",     "PROFESION", "NAC_MES",
      "NAC_ANHO",  "CLAS_HUE",  "AEROLINEA", "AFILIADO",  "VIAJERO_F"};
  const data::KeepArea keep;
  // Guest values are read before the append, so adding the history record cannot change what is
  // copied.
  std::vector<xb::Value> values;
  for (const char* f : copied) values.push_back(guest->FieldGet(f));
  // First surname, then name, as in "Lopez Ana"; the second surname is copied to its own field but
  // left out here.
  const std::string nombre_c = trimmed(guest, "APELLIDO1") + " " + trimmed(guest, "NOMBRE");
  const data::NewRecord added(history);
  WDBTable& h = *history;
  h.FieldPut("NEGOCIO", xb::Value(company));
  // Values pair with field names by position, so both loops must run over the same list.
  for (std::size_t i = 0; i < values.size(); ++i) h.FieldPut(copied[i], values[i]);
  h.FieldPut("F_ACTUALIZ", xb::Value(XDATE()));
  h.FieldPut("H_ACTUALIZ", xb::Value(XTIME()));
  h.FieldPut("NOMBRE_C", xb::Value(nombre_c));
}
