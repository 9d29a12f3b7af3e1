/*
 * Checks and writes currency pairs and their rate rows. A new pair or a single rate row is written
 * directly under a record guard. Changing or deleting a pair touches two tables, so it is
 * described as a RecodeRun and handed to run_under_wait. The two tables spell the currency fields
 * differently: MONEDA_1 and MONEDA_2 in DET_MON, MONEDA1 and MONEDA2 in T_CAMBIO.
 */
#include "app/masters/rates.h"

#include "app/masters/master_list.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

// The text of a pair: the second currency's description, three blanks and its symbol.
std::string pair_text(const std::string& company, const std::string& second) {
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  dbf::Table& t = currencies->table();
  // An unknown currency gives a blank text, which is then stored as the pair's DESCRIP.
  // Fixed-width fields are trimmed, so "Euro" and "E" give "Euro   (E)".
  if (!t.seek(xb::Value(padded_key(t, {{"NEGOCIO", company}, {"CODIGO", second}})))) return "";
  return xb::rtrim(t.get("DESCRIP").text_or("")) + "   (" + xb::rtrim(t.get("SIMBOLO").text_or("")) + ")";
}

}  // namespace

bool SAVE_PAIR(const std::string& company, const std::string& first, const std::string& second, double proyecta,
               std::uint32_t recno) {
  data::ScopedTable pairs(USE(nullptr, "DET_MON", "DET_MON"));
  dbf::Table& t = pairs->table();
  bool gone = false;
  if (recno) {
    t.go_to(recno);
    gone = t.eof() || t.deleted();
  }
  const std::vector<FieldCode> pair_key = {{"NEGOCIO", company}, {"MONEDA_1", first}, {"MONEDA_2", second}};
  // code_taken skips the pair's own record, so saving it with the same second currency and a new
  // PROYECTA passes. For a new pair `recno` is 0, which excludes no record.
  if (gone || xb::rtrim(first) == xb::rtrim(second) || xb::alltrim(second).empty() ||
      code_taken(t, "DET_MON", pair_key, recno)) {
    error_box(kPairRefused);
    return false;
  }
  const std::string text = pair_text(company, second);
  const auto write = [&] {
    t.put("MONEDA_1", xb::Value(first));
    t.put("MONEDA_2", xb::Value(second));
    t.put("DESCRIP", xb::Value(text));
    t.put("PROYECTA", xb::Value(proyecta));
  };
  if (recno == 0) {
    const data::NewRecord row(pairs);
    t.put("NEGOCIO", xb::Value(company));
    write();
    return true;
  }
  t.go_to(recno);
  // Read before the run, because run.master overwrites MONEDA_2 and the rate rows can be found
  // only under the old code.
  const std::string old_second = xb::rtrim(t.get("MONEDA_2").text_or(""));
  RecodeRun run;
  // The lambda holds this function's locals by reference, so the run has to finish before the
  // function returns.
  run.master = [&] {
    t.go_to(recno);
    const data::RecordLock lock(pairs);
    write();
  };
  // With the second currency unchanged no rate row is touched. Going from 01-02 to 01-03, the step
  // finds the rows keyed 01 + 02 and writes 01 and 03 into them.
  if (old_second != xb::rtrim(second))
    run.steps = {{"T_CAMBIO", "T_CAMBIO", {{"NEGOCIO", company}, {"MONEDA1", first}, {"MONEDA2", old_second}}, {},
                  {{"MONEDA1", first}, {"MONEDA2", second}}, RowAction::Rewrite, "Recodificando T_CAMBIO..."}};
  return run_under_wait(std::move(run));
}

bool DELETE_PAIR(const std::string& company, const std::string& first, const std::string& second) {
  const std::vector<FieldCode> pair = {{"NEGOCIO", company}, {"MONEDA_1", first}, {"MONEDA_2", second}};
  const std::vector<FieldCode> rates = {{"NEGOCIO", company}, {"MONEDA1", first}, {"MONEDA2", second}};
  RecodeRun run;
  // No master step is needed: the pair's own row is deleted as the first step, by key. Its rates
  // follow, so that none is left without a pair.
  run.steps = {{"DET_MON", "DET_MON", pair, {}, {}, RowAction::Delete, "Borrando DET_MON..."},
               {"T_CAMBIO", "T_CAMBIO", rates, {}, {}, RowAction::Delete, "Borrando T_CAMBIO..."}};
  return run_under_wait(std::move(run));
}

bool SAVE_RATE(const std::string& company, const std::string& first, const std::string& second, xb::Date fecha,
               const std::array<double, 5>& rates, std::uint32_t recno) {
  if (rates[0] == 0) {
    error_box(kFirstRateZero);
    return false;
  }
  data::ScopedTable table(USE(nullptr, "T_CAMBIO", "T_CAMBIO"));
  dbf::Table& t = table->table();
  // Shared by adding and changing. NEGOCIO is put only on a new row, since a change stays within
  // the company.
  const auto write = [&] {
    t.put("FECHA", xb::Value(fecha));
    t.put("LIMITE", xb::Value(xb::make_date(2090, 1, 1)));
    t.put("MONEDA1", xb::Value(first));
    t.put("MONEDA2", xb::Value(second));
    const char* fields[] = {"CAMBIO", "CAMBIO2", "CAMBIO3", "CAMBIO4", "CAMBIO5"};
    for (std::size_t i = 0; i < rates.size(); ++i) t.put(fields[i], xb::Value(rates[i]));
    t.put("USUARIO", xb::Value(XUSER_ABREVIA));
    t.put("INFO_USER", xb::Value(data::info_user()));
  };
  if (recno == 0) {
    const data::NewRecord row(table);
    t.put("NEGOCIO", xb::Value(company));
    write();
    return true;
  }
  t.go_to(recno);
  // Held until the return, so it covers all the fields written.
  const data::RecordLock lock(table);
  write();
  return true;
}

}  // namespace masters
