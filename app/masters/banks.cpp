/*
 * Checks and writes bank and bank account records, and deletes them with what depends on them.
 * Both saves take one path: tidy the code, refuse blanks and duplicates with a message and 0, then
 * either append a record directly or change the existing one through a RecodeRun, whose master
 * part writes the row and whose steps carry a changed code into other tables. account_form reads
 * what SAVE_ACCOUNT writes, and the balance text it remembers decides there whether the balance is
 * written. The deletions are runs made of steps alone.
 */
#include "app/masters/banks.h"

#include "app/masters/cascades.h"
#include "app/masters/master_list.h"
#include "core/data/locks.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// A blank field becomes "no selection", which put_chosen in SAVE_ACCOUNT skips, so a blank field
// the user leaves alone stays as it was.
std::optional<std::string> chosen(const dbf::Table& t, const char* field) {
  std::string v = text(t, field);
  if (v.empty()) return std::nullopt;
  return v;
}

// str right-aligns the number in 16 places, hence the trim: 1500 with 2 decimals gives "1500.00".
std::string number_text(double n, int decimals) { return xb::alltrim(xb::str(n, 16, decimals)); }

}  // namespace

std::uint32_t SAVE_BANK(const std::string& company, const BankForm& form, std::uint32_t recno) {
  // The code is compared and stored trimmed and in capitals, so " bn1" and "BN1" are the same
  // bank.
  const std::string code = xb::upper(xb::alltrim(form.codigo));
  if (code.empty()) {
    error_box("Falta definir el código del banco");
    return 0;
  }
  if (xb::alltrim(form.nombre).empty()) {
    error_box("Falta definir la descripción");
    return 0;
  }
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  dbf::Table& t = banks->table();
  if (code_taken(t, "ENTIDA", {{"NEGOCIO", company}, {"CODIGO", code}}, recno)) {
    error_box("Esta banco ya existe...");
    return 0;
  }
  // Shared by the add and the change. The company is left out because it is set only when the row
  // is created; a change does not move a bank to another company.
  const auto write = [&] {
    t.put("CODIGO", xb::Value(code));
    t.put("NOMBRE", xb::Value(xb::alltrim(form.nombre)));
    t.put("N_PLAN", xb::Value(form.n_plan));
    t.put("CONSECUT", xb::val(form.consecut));
    t.put("CED_FUNC", xb::Value(form.ced_func));
  };
  if (recno == 0) {
    const data::NewRecord row(banks);
    t.put("NEGOCIO", xb::Value(company));
    write();
    return t.recno();
  }
  t.go_to(recno);
  // The caller obtained recno earlier, so the row may be gone by now; this is tested before
  // anything is written.
  if (t.eof() || t.deleted()) {
    error_box("Esta banco no existe");
    return 0;
  }
  // Must be read before the run: once master has written CODIGO, the old code that the cascade has
  // to replace is lost.
  const std::string old_code = text(t, "CODIGO");
  RecodeRun run;
  // Captures locals by reference, so the run has to finish before this function returns. It goes
  // to the record itself instead of relying on where the table was left, and holds the lock only
  // while writing.
  run.master = [&] {
    t.go_to(recno);
    const data::RecordLock lock(banks);
    write();
  };
  // Without a changed code the run is the master write alone. Case counts: a stored "bn1" saved as
  // "BN1" is a changed code and runs the cascade.
  if (old_code != code) run.steps = bank_recode(company, old_code, code);
  return run_under_wait(std::move(run)) ? recno : 0;
}

AccountForm account_form(std::uint32_t recno) {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& t = accounts->table();
  t.go_to(recno);
  AccountForm f;
  f.cuenta = text(t, "CUENTA");
  f.descrip = text(t, "DESCRIP");
  f.num_cuenta = text(t, "NUM_CUENTA");
  f.saldo = number_text(t.get("SALDO").number(), 2);
  f.sobregiro = number_text(t.get("SOBREGIRO").number(), 2);
  // Must be the very text put in saldo, since SAVE_ACCOUNT compares the two as text, not as
  // amounts.
  f.saldo_shown = f.saldo;
  f.moneda = chosen(t, "MONEDA");
  f.serial_imp = chosen(t, "SERIAL_IMP");
  f.serial = chosen(t, "SERIAL");
  f.serlib_imp = chosen(t, "SERLIB_IMP");
  f.serial_lib = chosen(t, "SERIAL_LIB");
  f.serial_con = chosen(t, "SERIAL_CON");
  f.predet_p = chosen(t, "PREDET_P");
  f.asiento1 = chosen(t, "ASIENTO1");
  f.asiento2 = chosen(t, "ASIENTO2");
  f.doble_cont = t.get("DOBLE_CONT").number() == 1;
  // The second pair is read only with double accounting, matching the save, which blanks both
  // fields without it.
  if (f.doble_cont) {
    f.asiento3 = chosen(t, "ASIENTO3");
    f.asiento4 = chosen(t, "ASIENTO4");
  }
  f.cod_gr_cub = chosen(t, "COD_GR_CUB");
  // This switch is stored as the text "S" or "N"; the other switches are stored as the numbers 1
  // and 0.
  f.detalle = text(t, "DETALLE") == "S";
  f.print_comp = t.get("PRINT_COMP").number() == 1;
  f.nprint_chk = t.get("NPRINT_CHK").number() == 1;
  f.payment.pago_elect = t.get("PAGO_ELECT").number() == 1;
  f.payment.pago_form = int(t.get("PAGO_FORM").number());
  f.payment.prefijo = text(t, "PREFIJO");
  f.payment.mon_bcr = text(t, "MON_BCR");
  f.payment.n_plan = text(t, "N_PLAN");
  f.payment.n_negocio = text(t, "N_NEGOCIO");
  f.payment.consecut = t.get("CONSECUT").number();
  return f;
}

std::uint32_t SAVE_ACCOUNT(const std::string& company, const std::string& bank, const AccountForm& form,
                           std::uint32_t recno) {
  const std::string code = xb::upper(xb::alltrim(form.cuenta));
  if (code.empty()) {
    error_box("Falta definir el código de la cuenta");
    return 0;
  }
  if (xb::alltrim(form.descrip).empty()) {
    error_box("Falta definir la descripción");
    return 0;
  }
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& t = accounts->table();
  // An account code is unique within its company and bank, so two banks may each have an account
  // with the same code.
  if (code_taken(t, "CUEN_LIB", {{"NEGOCIO", company}, {"BANCO", bank}, {"CUENTA", code}}, recno)) {
    error_box("Esta cuenta ya existe...");
    return 0;
  }
  // No selection leaves the stored field untouched instead of blanking it. ASIENTO3 and ASIENTO4
  // do not go through here because they must be cleared when double accounting is off.
  const auto put_chosen = [&](const char* field, const std::optional<std::string>& v) {
    if (v) t.put(field, xb::Value(*v));
  };
  const auto write = [&] {
    t.put("CUENTA", xb::Value(code));
    t.put("DESCRIP", xb::Value(xb::alltrim(form.descrip)));
    t.put("NUM_CUENTA", xb::Value(xb::upper(xb::alltrim(form.num_cuenta))));
    // With "1500.00" shown, an untouched balance is skipped, while typing "1500" counts as a
    // change and is written. A form without saldo_shown has its balance written. Commas are
    // removed first so that "1,234.50" converts as 1234.50.
    if (!form.saldo_shown || xb::alltrim(form.saldo) != *form.saldo_shown)
      t.put("SALDO", xb::val(xb::strtran(form.saldo, ",", "")));
    t.put("SOBREGIRO", xb::val(xb::strtran(form.sobregiro, ",", "")));
    put_chosen("MONEDA", form.moneda);
    put_chosen("SERIAL_IMP", form.serial_imp);
    put_chosen("SERIAL", form.serial);
    put_chosen("SERLIB_IMP", form.serlib_imp);
    put_chosen("SERIAL_LIB", form.serial_lib);
    put_chosen("SERIAL_CON", form.serial_con);
    put_chosen("PREDET_P", form.predet_p);
    put_chosen("ASIENTO1", form.asiento1);
    put_chosen("ASIENTO2", form.asiento2);
    put_chosen("COD_GR_CUB", form.cod_gr_cub);
    t.put("DETALLE", xb::Value(std::string(form.detalle ? "S" : "N")));
    t.put("NPRINT_CHK", xb::Value(form.nprint_chk ? 1.0 : 0.0));
    t.put("PRINT_COMP", xb::Value(form.print_comp ? 1.0 : 0.0));
    t.put("DOBLE_CONT", xb::Value(form.doble_cont ? 1.0 : 0.0));
    // The second pair of links exists only with double accounting.
    t.put("ASIENTO3", xb::Value(form.doble_cont ? form.asiento3.value_or("") : std::string()));
    t.put("ASIENTO4", xb::Value(form.doble_cont ? form.asiento4.value_or("") : std::string()));
    t.put("PAGO_ELECT", xb::Value(form.payment.pago_elect ? 1.0 : 0.0));
    t.put("PAGO_FORM", xb::Value(double(form.payment.pago_form)));
    t.put("PREFIJO", xb::Value(form.payment.prefijo));
    t.put("MON_BCR", xb::Value(form.payment.mon_bcr));
    t.put("N_PLAN", xb::Value(form.payment.n_plan));
    t.put("N_NEGOCIO", xb::Value(form.payment.n_negocio));
    t.put("CONSECUT", xb::Value(form.payment.consecut));
  };
  if (recno == 0) {
    const data::NewRecord row(accounts);
    t.put("NEGOCIO", xb::Value(company));
    t.put("BANCO", xb::Value(bank));
    write();
    return t.recno();
  }
  t.go_to(recno);
  if (t.eof() || t.deleted()) {
    error_box("Esta cuenta NO existe...");
    return 0;
  }
  // As with a bank's code, taken before master overwrites it; account_recode needs both the old
  // and the new one.
  const std::string old_code = text(t, "CUENTA");
  RecodeRun run;
  run.master = [&] {
    t.go_to(recno);
    const data::RecordLock lock(accounts);
    write();
  };
  if (old_code != code) run.steps = account_recode(company, bank, old_code, code);
  return run_under_wait(std::move(run)) ? recno : 0;
}

// There is no master write, so bank_delete's steps do all the work. The code is passed on as
// given, without the trimming and capitals that SAVE_BANK applies.
bool DELETE_BANK(const std::string& company, const std::string& bank) {
  return run_under_wait({nullptr, bank_delete(company, bank), nullptr});
}

bool DELETE_ACCOUNT(const std::string& company, const std::string& bank, const std::string& account) {
  return run_under_wait({nullptr, account_delete(company, bank, account), nullptr});
}

}  // namespace masters
