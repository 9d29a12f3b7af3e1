/*
 * Reads and changes users, profiles and their rights rows. Rights travel as a StoredDesign:
 * read_design fills one from rows, write_design puts one back, and assign_profile joins the two to
 * copy a profile onto a user. Deletions gather record numbers before touching a row. Functions
 * that change several rows open a transaction and answer from its commit; write_design opens none
 * and runs inside its caller's. Keys are fixed-width text, with the number 8 wide in the rights
 * and profile orders but 4 wide in USUARIO3.
 */
#include "app/shell/user_accounts.h"

#include <algorithm>

#include "app/shell/password_change.h"
#include "app/shell/passwords.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "core/data/users.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr int kNumberWidth = 8;  // the rights rows' keys: company, number and id, 8 wide each

std::string rows_key(const std::string& company, int code) { return code_key(company, code); }

// Id 2000 gives 0 and 7000 gives 5000. An id below the first would wrap to a huge index, so ids
// read from a table are range-checked before they come here.
std::size_t slot(int id) { return std::size_t(id - kFirstRightId); }

// The records of `table` whose key in `order` starts with `prefix`, in key order.
std::vector<std::uint32_t> records_of(const TableRef& t, const char* order, const std::string& prefix) {
  // Record numbers are collected first and used later, so that callers can move, edit or delete
  // without disturbing the walk over the index.
  std::vector<std::uint32_t> found;
  data::KeepOrder keep(t->table(), order);
  data::walk_key_prefix(t->table(), prefix, [&] {
    found.push_back(t->table().recno());
    return true;
  });
  return found;
}

void delete_records(const TableRef& t, const std::vector<std::uint32_t>& records) {
  data::KeepArea keep(t);
  for (const std::uint32_t r : records) {
    // Lock and Delete work on the current record, so the move comes first; the lock lasts for one
    // turn of the loop.
    t->GoTo(r);
    const data::RecordLock lock(t);
    t->Delete();
  }
}

// Deletes the rows of `table` whose key in `order` starts with `prefix`.
void delete_rows(const char* table, const char* order, const std::string& prefix) {
  data::ScopedTable opened(USE(nullptr, table, order));
  const TableRef& t = opened;
  delete_records(t, records_of(t, order, prefix));
}

// Appends the rows of every id, not granted.
void append_design(const TableRef& t, const std::string& company, int code) {
  data::KeepArea keep(t);
  const std::string negocio = data::company_key(company);
  for (int id = kFirstRightId; id <= kLastRightId; ++id) {
    // `row` lives for one turn of the loop, so each id gets a record of its own.
    const data::NewRecord row(t, true);
    t->FieldPut("NEGOCIO", xb::Value(negocio));
    t->FieldPut("CODIGO", xb::Value(double(code)));
    t->FieldPut("ID", xb::Value(double(id)));
    t->FieldPut("CHECK_ID", xb::Value(false));
  }
}

int box(HWND owner, const std::string& text, const std::string& title) {
  return ui::XMESSAGE_BOX(owner, text, title, MB_ICONSTOP);
}

constexpr const char* kLastSupervisor =
    "Debe haber al menos un usuario Supervisor.\r\n"
    "En vista de que no existe tal Supervisor, \r\n"
    "el presente usuario será designado como   \r\n"
    "Supervisor.  Queda a su criterio crear un \r\n"
    "nuevo Supervisor, o dejar el presente.";

}  // namespace

// The fixed width keeps prefixes apart: number 1 becomes seven blanks and "1", number 12 six
// blanks and "12", so a walk over user 1's rows cannot run into those of user 12.
std::string code_key(const std::string& company, int code) {
  return data::company_key(company) + xb::str(double(code), kNumberWidth);
}

// Entries start empty and are filled just for ids that have a row, which lets callers tell "no
// row" from "not granted". Rows with ids outside 2000 to 7000 are passed over, and if an id has
// two rows the later one in key order counts.
StoredDesign read_design(const DesignRows& rows) {
  StoredDesign design(kDesignSize);
  data::ScopedTable t(USE(nullptr, rows.table, rows.table));
  data::walk_key_prefix(t->table(), rows_key(rows.company, rows.code), [&] {
    const int id = int(data::field_number(t->table(), "ID"));
    if (id >= kFirstRightId && id <= kLastRightId) design[slot(id)] = t->FieldGet("CHECK_ID").logical();
    return true;
  });
  return design;
}

// Two passes: the first updates the rows that exist and notes their ids in `present`, the second
// appends what is wanted but absent. With wanted[5] true and no row for id 2005, the second pass
// adds one, granted; with wanted[5] empty and a row there, the first pass sets it to .F. `wanted`
// must hold kDesignSize entries, as it is indexed without a check.
void write_design(const DesignRows& rows, const StoredDesign& wanted) {
  data::ScopedTable opened(USE(nullptr, rows.table, rows.table));
  const TableRef& t = opened;
  std::vector<bool> present(kDesignSize, false);
  data::KeepArea keep(t);
  for (const std::uint32_t r : records_of(t, rows.table, rows_key(rows.company, rows.code))) {
    t->GoTo(r);
    const int id = int(data::field_number(t->table(), "ID"));
    if (id < kFirstRightId || id > kLastRightId) continue;
    present[slot(id)] = true;
    const bool value = wanted[slot(id)].value_or(false);
    // Only the rows that change are written (and journalled).
    if (t->FieldGet("CHECK_ID").logical() == value) continue;
    const data::RecordLock lock(t);
    t->FieldPut("CHECK_ID", xb::Value(value));
  }
  const std::string negocio = data::company_key(rows.company);
  for (int id = kFirstRightId; id <= kLastRightId; ++id) {
    // An id with neither a row nor a wanted entry stays without a row, which reads back as empty.
    if (present[slot(id)] || !wanted[slot(id)]) continue;
    const data::NewRecord row(t, true);
    t->FieldPut("NEGOCIO", xb::Value(negocio));
    t->FieldPut("CODIGO", xb::Value(double(rows.code)));
    t->FieldPut("ID", xb::Value(double(id)));
    t->FieldPut("CHECK_ID", xb::Value(*wanted[slot(id)]));
  }
}

bool save_design(const DesignRows& rows, const std::vector<bool>& design) {
  StoredDesign wanted(kDesignSize);
  // A shorter `design` leaves the tail of `wanted` empty, so existing rows there become .F.;
  // entries beyond kDesignSize are ignored.
  for (std::size_t i = 0; i < wanted.size() && i < design.size(); ++i) wanted[i] = design[i];
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  write_design(rows, wanted);
  return transaction.commit();
}

// A single pass of write_design both takes away and grants: an id the profile has no row for
// arrives empty and turns the user's row to .F. The marks are copied, so later changes to the
// profile do not reach the user until it is assigned again.
bool assign_profile(const std::string& company, int user, int profile) {
  const StoredDesign wanted = read_design({"DET_PERF", company, profile});
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  write_design({"MENUS", company, user}, wanted);
  return transaction.commit();
}

int free_number(const char* table, const char* order, const std::string& company) {
  std::vector<int> taken;
  data::ScopedTable t(USE(nullptr, table, order));
  data::walk_key_prefix(t->table(), data::company_key(company), [&] {
    taken.push_back(int(data::field_number(t->table(), "CODIGO")));
    return true;
  });
  // Finds the first gap in the sorted numbers. With 1, 2, 2, 4 taken, n climbs to 3, the second 2
  // is below n and is skipped, and 4 stops the search at 3. Without rows the answer is 1.
  std::sort(taken.begin(), taken.end());
  int n = 1;
  for (const int c : taken) {
    if (c == n) ++n;
    else if (c > n) break;
  }
  return n;
}

int supervisor_count(const std::string& company) {
  int n = 0;
  data::ScopedTable t(USE(nullptr, "USUARIOS", "USUARIOS"));
  data::walk_key_prefix(t->table(), data::company_key(company), [&] {
    if (data::field_number(t->table(), "SUPERVISOR") == 1) ++n;
    return true;
  });
  return n;
}

// The count must be exactly 1 before the user's own row is looked up; with two supervisors, or
// none, the answer is false for everybody.
bool only_supervisor(const std::string& company, int code) {
  if (supervisor_count(company) != 1) return false;
  // USUARIO3 finds a user by number, and its key holds the number 4 wide, so code_key with its 8
  // does not fit here.
  data::ScopedTable t(USE(nullptr, "USUARIOS", "USUARIO3"));
  return t->Seek(xb::Value(data::company_key(company) + xb::str(double(code), 4))) &&
         data::field_number(t, "SUPERVISOR") == 1;
}

// Rows that belong to the user go before the user row itself, all inside one transaction. F_BROWSE
// and DET_TRA2 may be absent from an installation and are passed over then.
bool delete_user(const std::string& company, int code) {
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  if (IS_FILE(nullptr, "F_BROWSE")) delete_rows("F_BROWSE", "F_BROW2", rows_key(company, code));
  delete_rows("MENUS", "MENUS", rows_key(company, code));
  if (IS_FILE(nullptr, "DET_TRA2")) {
    data::ScopedTable other(USE(nullptr, "DET_TRA2"));
    const TableRef& o = other;
    // DET_TRA2 is opened without an order, so the whole table is read and compared by field.
    // Matches are gathered first because deleting inside the loop would act on the table being
    // stepped through.
    std::vector<std::uint32_t> records;
    const std::string negocio = data::company_key(company);
    for (other->GoTop(); !other->Eof(); other->Skip()) {
      if (data::field_text(other, "NEGOCIO") == negocio && int(data::field_number(other, "COD_USER")) == code)
        records.push_back(other->RecNo());
    }
    delete_records(o, records);
  }
  delete_rows("USUARIOS", "USUARIO3", data::company_key(company) + xb::str(double(code), 4));
  return transaction.commit();
}

std::optional<int> add_profile(const std::string& company, const std::string& description) {
  // The number is settled before either table is written, since the profile row and its rights
  // rows must carry the same one.
  const int code = free_number("PERFILES", "PERFILES", company);
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  {
    data::ScopedTable profiles(USE(nullptr, "PERFILES", "PERFILES"));
    const TableRef& p = profiles;
    data::KeepArea keep(p);
    const data::NewRecord row(p);
    profiles->FieldPut("NEGOCIO", xb::Value(data::company_key(company)));
    profiles->FieldPut("CODIGO", xb::Value(double(code)));
    // Closing the block ends the new record and closes PERFILES before DET_PERF is opened and long
    // before the commit.
    profiles->FieldPut("DESCRIP", xb::Value(description));
  }
  {
    data::ScopedTable rows(USE(nullptr, "DET_PERF", "DET_PERF"));
    append_design(rows, company, code);
  }
  if (!transaction.commit()) return std::nullopt;
  return code;
}

// A single field of one row changes, so a record lock is enough and no transaction is opened. An
// unknown number or a refused lock gives false with nothing written.
bool rename_profile(const std::string& company, int code, const std::string& description) {
  data::ScopedTable profiles(USE(nullptr, "PERFILES", "PERFILES"));
  const TableRef& p = profiles;
  if (!profiles->Seek(xb::Value(rows_key(company, code)))) return false;
  data::KeepArea keep(p);
  const data::RecordLock lock(p);
  if (!lock.ok()) return false;
  profiles->FieldPut("DESCRIP", xb::Value(description));
  return true;
}

// Users who were given the profile keep their rights, because assign_profile copied the marks into
// their own MENUS rows.
bool delete_profile(const std::string& company, int code) {
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  delete_rows("DET_PERF", "DET_PERF", rows_key(company, code));
  delete_rows("PERFILES", "PERFILES", rows_key(company, code));
  return transaction.commit();
}

// The checks come first and return none with a message, before anything is written; then one
// transaction covers the user row and, for a new user, the rights rows. `form` is changed in one
// case, the supervisor box, which the caller shows again.
std::optional<int> save_user(HWND owner, const std::string& company, std::optional<int> code, UserForm& form) {
  // 1. The company's only supervisor keeps the box.
  if (code && !form.supervisor && only_supervisor(company, *code)) {
    box(owner, kLastSupervisor, "ERROR");
    // Saving goes on with the box ticked again; the other changes in the form are not refused.
    form.supervisor = true;
  }
  if (xb::alltrim(form.abbreviation).empty()) {
    box(owner, "Debe definirse la Abreviatura del Usuario", "Error");
    return std::nullopt;
  }
  // A new user must have a password. For an existing one, two empty fields mean "keep it", while
  // text in either field brings on all the password checks.
  const bool typed = !code || !form.password.empty() || !form.confirmation.empty();
  if (typed) {
    const int minimum = minimum_password_length(company, form.min_length);
    // Blanks at the ends do not count towards the length: " abc " counts as 3.
    if (int(xb::alltrim(form.password).size()) < minimum) {
      box(owner, "La Clave debe tener al menos " + std::to_string(minimum) + " dígitos", "ATENCION");
      return std::nullopt;
    }
    if (typed_password(form.password) != typed_password(form.confirmation)) {
      box(owner, "Clave distinta a Confirmación", "Error");
      return std::nullopt;
    }
    // The stored form must give the password back whole, as at every other password change.
    if (const std::string problem = password_problem(form.password); !problem.empty()) {
      box(owner, problem, "Error");
      return std::nullopt;
    }
  }
  data::ScopedTable opened(USE(nullptr, "USUARIOS", "USUARIOS"));
  const TableRef& users = opened;
  const std::string negocio = data::company_key(company);
  const std::string login = data::user_name_key(users->table(), form.login);
  // Finding the user's own row under an unchanged name is no clash, hence the comparison of
  // numbers; for a new user a hit is enough.
  if (users->Seek(xb::Value(negocio + login)) && (!code || int(data::field_number(users, "CODIGO")) != *code)) {
    box(owner, "Nombre de Usuario ya existente...", "Error");
    return std::nullopt;
  }
  const int number = code ? *code : free_number("USUARIOS", "USUARIO3", company);
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  data::KeepArea keep(users);
  std::string previous;  // the stored password, unscrambled
  // Both are declared outside the branches so that the new row or the lock lasts through the field
  // writes below, whichever branch made it.
  std::optional<data::NewRecord> added;
  std::optional<data::RecordLock> locked;
  if (!code) {
    added.emplace(users);
    users->FieldPut("NEGOCIO", xb::Value(negocio));
    users->FieldPut("CODIGO", xb::Value(double(number)));
    data::ScopedTable menus(USE(nullptr, "MENUS", "MENUS"));
    append_design(menus, company, number);
    // MENUS was opened in between, so the users' area is selected again before writing goes on.
    data::workspace().select(users->Area);
  } else {
    // The order in use is by name; finding the row by number needs USUARIO3, and KeepOrder puts
    // the name order back at the end of the branch.
    data::KeepOrder order(users->table(), "USUARIO3");
    if (!users->Seek(xb::Value(negocio + xb::str(double(number), 4)))) {
      box(owner, "Usuario Inexistente", "Error");
      return std::nullopt;
    }
    // ADASIPA tells how PASSWORD is held: 1 for text made by ENCRYPT_STRING, otherwise as it
    // stands. The new password is later compared with the readable text, so it is needed before
    // PASSWORD is overwritten.
    const bool scrambled = data::optional_field_number(users->table(), "ADASIPA") == 1;
    const std::string stored = data::field_text(users, "PASSWORD");
    previous = scrambled ? DECRYPT_STRING(stored) : stored;
    locked.emplace(users);
  }
  users->FieldPut("USUARIO", xb::Value(form.full_name));
  users->FieldPut("NOMBRE", xb::Value(login));
  users->FieldPut("ABREVIA", xb::Value(xb::alltrim(form.abbreviation)));
  users->FieldPut("DIAS_CLAVE", xb::Value(double(form.days)));
  users->FieldPut("SIZE_CLAVE", xb::Value(double(form.min_length)));
  const std::pair<const char*, bool> boxes[] = {{"SUPERVISOR", form.supervisor}, {"PERMISO1", form.may_change},
                                                {"BLOQUEADO", form.locked},      {"PRECIO_ESP", form.special_price},
                                                {"NO_SALIR", form.no_exit},      {"NO_CHAT", form.chat}};
  for (const auto& [field, on] : boxes) users->FieldPut(field, xb::Value(on ? 1.0 : 0.0));
  users->FieldPut("SUBBASE", xb::Value(form.subbase));
  users->FieldPut("IDIOMA", xb::Value(double(form.language)));
  // The session's language follows only the session's own user.
  if (xb::alltrim(XU_COMP) == xb::alltrim(company) && XUSER_NUMBER && *XUSER_NUMBER == number)
    XIDIOMA = form.language + 1;
  if (typed) {
    users->FieldPut("PASSWORD", xb::Value(ENCRYPT_STRING(typed_password(form.password))));
    // PASSWORD and ADASIPA must change together, or the next edit would read the password in the
    // wrong form.
    users->FieldPut("ADASIPA", xb::Value(1.0));
  }
  // A change of password is logged only when one was typed and it differs from the stored one.
  if (typed && typed_password(form.password) != typed_password(previous))
    LOG_PASSWORD(users, PasswordOrigin::Administration);
  // The new row and the lock are let go before the commit; on the earlier returns their
  // destructors do it.
  added.reset();
  locked.reset();
  if (!transaction.commit()) return std::nullopt;
  return number;
}

}  // namespace shell
