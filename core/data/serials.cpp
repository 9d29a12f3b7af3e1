/*
 * Hands out, previews and takes back document numbers from the running counters in SERIALES.
 * Taking and cancelling lock the row and read it again before deciding, so two workstations cannot
 * act on the same old counter. Inside a transaction a taken number is also listed in
 * XSERIALS_TAKEN; an entry in XSERIALS_UNDONE makes CANCEL_SERIAL stop early. A number that can no
 * longer be given back ends as a row in BAD_SRLS.
 */
#include "core/data/serials.h"

#include <optional>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/serial_format.h"
#include "core/data/retry.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

// The parts have fixed widths so that they line up as one index key. An empty user becomes ten
// blanks, which is the row GET_NXSERIAL and GET_CURRENTSERIAL look for.
std::string series_key(std::string_view company, std::string_view user, std::string_view code) {
  return data::company_key(company) + xb::padr(user, 10) + xb::padr(xb::alltrim(code), 15);
}

SerialLayout layout_of(const dbf::Table& t) {
  SerialLayout l;
  l.justifica = int(field_number(t, "JUSTIFICA"));
  l.indent = int(field_number(t, "INDENT"));
  l.prefijo = field_text(t, "PREFIJO");
  l.posfijo = field_text(t, "POSFIJO");
  return l;
}

// NUMERO holds the last number taken, so the next one is this value plus 1.
double numero(const dbf::Table& t) { return field_number(t, "NUMERO"); }

// The series table to use and whether it was opened here.
struct SeriesTable {
  TableRef table;
  bool own = false;
};

SeriesTable choose_series_table(const TableRef& given) {
  // XADS_SERIALES is a general object slot: the cast gives null when it is empty or holds
  // something else, and a closed table is passed over too.
  if (auto kept = std::dynamic_pointer_cast<WDBTable>(XADS_SERIALES); kept && kept->Used()) {
    return {kept, false};
  }
  if (given && given->Used()) return {given, false};
  return {USE(nullptr, "SERIALES", "SERIALES"), true};
}

// Seeks the row in the SERIALES order whatever order the caller left active.
bool seek_series(dbf::Table& t, const std::string& key) {
  const KeepOrder keep(t, "SERIALES");
  return t.seek(xb::Value(key));
}

// Re-reads the current record after its lock: another workstation may have changed it.
void reread(dbf::Table& t) { t.go_to(t.recno()); }

TakenSerial taken(std::string_view company, std::string_view code, std::string_view number) {
  return {xb::alltrim(company), xb::alltrim(code), xb::alltrim(number)};
}

// A number taken inside a transaction is remembered until the transaction ends; taking it again
// makes it this session's own once more.
void remember_taken(const TakenSerial& t) {
  // A stale entry here would make a later CANCEL_SERIAL return at once and leave the retaken
  // number used up.
  std::erase(XSERIALS_UNDONE, t);
  if (in_transaction()) XSERIALS_TAKEN.push_back(t);
}

}  // namespace

}  // namespace data

std::string GET_NXSERIAL(xb::ObjectRef, std::string_view company, std::string_view code,
                         const xb::Value&, const TableRef& series) {
  const data::KeepArea keep;
  const data::SeriesTable s = data::choose_series_table(series);
  // Holds the table only when it was opened here, so a kept or given table stays open for its
  // owner.
  data::ScopedTable own(s.own ? s.table : nullptr);
  std::string result = data::no_serial;
  dbf::Table& t = s.table->table();
  if (data::seek_series(t, data::series_key(company, "", code))) {
    const data::RecordLock lock(s.table);
    data::reread(t);
    const data::SerialLayout layout = data::layout_of(t);
    const double next = data::numero(t) + 1;
    // Formatted before anything is written, so a refused number leaves the counter as it was. With
    // JUSTIFICA 0, INDENT 6, prefix "FAC-" and NUMERO 41, the next number 42 gives "FAC-000042"
    // and five blanks.
    if (const auto formatted = data::format_serial(next, layout)) {
      t.put("NUMERO", xb::Value(next));
      t.put("CURRENT_N", xb::Value(*formatted));
      result = *formatted;
      data::remember_taken(data::taken(company, code, result));
    } else {
      data::show_message({data::serial_too_long_message(code, next, layout), "Error",
                          data::MessageIcon::Stop});
    }
  }
  own.close();
  return result;
}

std::string GET_CURRENTSERIAL(xb::ObjectRef, std::string_view company, std::string_view code) {
  const data::KeepArea keep;
  data::ScopedTable s(USE(nullptr, "SERIALES", "SERIALES"));
  std::string result = data::no_serial;
  dbf::Table& t = s->table();
  if (data::seek_series(t, data::series_key(company, "", code))) {
    // No lock is taken, so another workstation may take this number first. One that does not fit
    // gives no_serial here without a message.
    result = data::format_serial(data::numero(t) + 1, data::layout_of(t)).value_or(data::no_serial);
  }
  s.close();
  return result;
}

void CANCEL_SERIAL(xb::ObjectRef, std::string_view code, std::string_view number,
                   std::string_view company) {
  const std::string given = xb::alltrim(number);
  if (given.empty() || given == xb::alltrim(data::no_serial)) return;
  const std::string negocio(company.empty() ? std::string_view(XU_COMP) : company);
  // The roll-back already gave it back, and the series may have handed it out again since.
  if (std::erase(XSERIALS_UNDONE, data::taken(negocio, code, given)) > 0) return;
  // Matches only because remember_taken and this call both build the entry with taken(), which
  // trims all three parts.
  std::erase(XSERIALS_TAKEN, data::taken(negocio, code, given));
  const data::KeepArea keep;
  data::ScopedTable series(USE(nullptr, "SERIALES", "SERIALES"));
  dbf::Table& t = series->table();
  std::string user = USER_NAME;
  // The user's own row goes first, then the row with a blank user. The user of the last key tried
  // is what BAD_SRLS receives.
  bool found = data::seek_series(t, data::series_key(negocio, user, code));
  if (!found) {
    user = std::string(10, ' ');
    found = data::seek_series(t, data::series_key(negocio, user, code));
  }
  bool lost = true;
  if (found) {
    const data::RecordLock lock(series);
    data::reread(t);
    const data::SerialLayout layout = data::layout_of(t);
    const double last = data::numero(t);
    // A number that does not fit becomes "", which never equals the given text because blank
    // numbers were refused above.
    const auto text = [&](double n) { return xb::alltrim(data::format_serial(n, layout).value_or("")); };
    // With a plain layout and NUMERO 42, cancelling "42" sets it to 41 and 42 is handed out again.
    // Cancelling "43" changes nothing, and "41" is recorded as lost, since lowering the counter
    // would give out 42 twice.
    if (text(last) == given) {
      t.put("NUMERO", xb::Value(last - 1));
      t.put("CURRENT_N", xb::Value(data::format_serial(last - 1, layout).value_or("")));
      lost = false;
    } else if (text(last + 1) == given) {
      lost = false;  // already the next number again (a roll-back gave it back)
    }
  }
  // Also reached when neither row exists.
  if (lost) {
    data::ScopedTable bad(USE(nullptr, "BAD_SRLS", "BAD_SRLS"));
    data::NewRecord row(bad);
    dbf::Table& b = bad->table();
    b.put("USUARIO", xb::Value(user));
    b.put("CODIGO", xb::Value(std::string(code)));
    b.put("SERIAL", xb::Value(std::string(number)));
    row.release();
    bad.close();
  }
  series.close();
}
