/*
 * Reads and shows typed amounts, applies the currency's sign rule to a rate, and keeps the work
 * table of counterpart lines. Stored lines are loaded into the work table with their record
 * numbers in RECNO, edited there by inserting, blanking or marking rows, and read back by
 * work_lines as plain structs. These helpers move the work table's record pointer, and several
 * leave it elsewhere, so callers should not count on their old position.
 */
#include "app/masters/entry_fields.h"

#include <algorithm>

#include "core/data/company.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace masters {

namespace {

std::string text_of(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number_of(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }

}  // namespace

// "1,234.50" becomes 1234.5, and text without a number gives 0.
double typed_amount(const std::string& text) {
  std::string s = text;
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return xb::val(xb::alltrim(s)).number_or(0);
}

std::string shown_amount(double value, const char* picture) {
  return xb::alltrim(xb::transform(xb::Value(value), picture));
}

// The negative height asks for the character height without internal leading. The caller owns the
// font and has to delete it.
HFONT entry_font(int height) {
  return CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
}

void keep_rate_sign(HWND dialog, int id, const std::string& company, const std::string& currency) {
  std::string t = item_text(dialog, id);
  if (t.find('-') == std::string::npos) return;
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  // The code is padded to two characters to match the key. A currency that is not found counts as
  // not taking negative rates.
  const bool negative =
      currencies->table().seek(xb::Value(data::company_key(company) + xb::padr(currency, 2))) &&
      number_of(currencies->table(), "NEGATIVO") == 1;
  if (negative) return;
  t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
  // The new text has no minus sign, so a call set off by this change returns at the first test.
  set_item_text(dialog, id, t);
}

LineCurrency chosen_currency(HWND currency_list, const std::vector<ComboEntry>& currencies,
                             const std::string& company, int column) {
  LineCurrency c;
  c.code = combo_code(currency_list, currencies);
  for (const auto& e : currencies)
    if (xb::rtrim(e.code) == xb::rtrim(c.code)) c.descrip = e.text;
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  // The rate keeps its initial value when no currency is chosen or the company's row is not found.
  if (companies->table().seek(xb::Value(data::company_key(company))) && !c.code.empty())
    c.rate = CAMBIO_ACT(company, rates, text_of(companies->table(), "MONEDA_CON"), c.code, 0, 0, column);
  return c;
}

void append_blank_lines(dbf::Table& work, int count) {
  for (int i = 0; i < count; ++i) work.append_blank();
  work.commit();
  work.unlock_all();
  work.go_top();
}

// Makes room by adding a row at the end and copying upward rows down. With three rows and `at` 2,
// row 4 is appended, row 3 goes to 4, row 2 to 3, and row 2 is blanked.
void insert_blank_line(dbf::Table& t, std::uint32_t at) {
  if (at == 0) return;
  append_blank_lines(t, 1);
  const std::uint32_t last = t.record_count();
  const int fields = t.field_count();
  const auto row_of = [&](std::uint32_t r) {
    t.go_to(r);
    std::vector<xb::Value> row;
    for (int f = 1; f <= fields; ++f) row.push_back(t.get(f));
    return row;
  };
  // Taken before the loop, which overwrites the last row, the only one sure to be blank.
  const std::vector<xb::Value> blank = row_of(last);
  // Going from the end down reads every row before it is overwritten.
  for (std::uint32_t r = last; r > at; --r) {
    const std::vector<xb::Value> row = row_of(r - 1);
    // The deleted mark is not a field, so it is read while the pointer is still on the source row
    // and then set or cleared on the target.
    const bool was_deleted = t.deleted();
    t.go_to(r);
    t.rlock(r);
    for (int f = 1; f <= fields; ++f) t.put(f, row[std::size_t(f - 1)]);
    if (was_deleted)
      t.delete_record();
    else
      t.recall();
    t.commit();
    t.unlock(r);
  }
  t.go_to(at);
  t.rlock(at);
  // The row that stood here may have been marked deleted, which would hide the new line.
  t.recall();
  for (int f = 1; f <= fields; ++f) t.put(f, blank[std::size_t(f - 1)]);
  t.commit();
  t.unlock(at);
  t.go_to(at);
}

void keep_blank_line(dbf::Table& t, const std::string& field) {
  const std::uint32_t at = t.recno();
  bool blank = false;
  for (std::uint32_t r = 1; r <= t.record_count() && !blank; ++r) {
    t.go_to(r);
    blank = !t.deleted() && xb::alltrim(t.get(field).text_or("")).empty();
  }
  if (!blank) append_blank_lines(t, 1);
  // A position of 0, or one beyond the last record, is not restored.
  if (at != 0 && at <= t.record_count()) t.go_to(at);
}

// The row is marked and stays in place, so other rows keep their numbers and work_lines can still
// report it as deleted.
void delete_work_line(dbf::Table& t, std::uint32_t recno) {
  if (recno == 0) return;
  t.go_to(recno);
  t.rlock(recno);
  t.delete_record();
  t.commit();
  t.unlock(recno);
}

std::vector<WorkLine> work_lines(dbf::Table& w) {
  std::vector<WorkLine> lines;
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    WorkLine l;
    l.deleted = w.deleted();
    l.cuenta_con = text_of(w, "CUENTA_CON");
    l.recno = std::uint32_t(number_of(w, "RECNO"));
    // A row without an account is kept if it came from a stored line, so that clearing the account
    // does not lose track of that record.
    if (l.cuenta_con.empty() && l.recno == 0) continue;
    l.debito = number_of(w, "DEBITO");
    l.credito = number_of(w, "CREDITO");
    l.partida = text_of(w, "PARTIDA");
    l.eje = text_of(w, "EJE");
    l.flujo = text_of(w, "FLUJO");
    l.c_costo = text_of(w, "C_COSTO");
    l.comentario = text_of(w, "COMENTARIO");
    l.movimiento = text_of(w, "MOVIMIENTO");
    l.index_n = int(number_of(w, "INDEX_N"));
    // The row number counts skipped rows too: a line in row 3 after a blank row 2 gets index 3.
    if (l.index_n == 0) l.index_n = int(r);
    lines.push_back(l);
  }
  return lines;
}

void load_stored_lines(dbf::Table& w, const std::string& company, const StoredLines& stored, int blank) {
  w.zap();
  data::ScopedTable lines(USE(nullptr, stored.table, stored.order));
  dbf::Table& l = lines->table();
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  const std::string key = data::company_key(company);
  // The order keeps a document's lines together, so the walk starts at the first one and stops
  // when the key built from a line's own fields differs.
  for (bool at = l.seek(xb::Value(stored.key)); at && !l.eof() && stored.key_of(l) == stored.key; l.skip()) {
    w.append_blank();
    for (const char* f : stored.fields) w.put(f, l.get(f));
    // Ties the copy to its source record; work_lines hands it on, and 0 there means a line typed
    // in the form.
    w.put("RECNO", xb::Value(double(l.recno())));
    w.put("MONEDA", xb::Value(stored.currency));
    if (accounts->table().seek(xb::Value(key + xb::padr(text_of(l, "CUENTA_CON"), 15))))
      w.put("DESCRIP", accounts->table().get(XIDIOMA == 1 ? "DESCRIP" : "DESCRIP2"));
  }
  w.commit();
  w.unlock_all();
  append_blank_lines(w, blank);
}

}  // namespace masters
