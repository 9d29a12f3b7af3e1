#pragma once
// The data side of the users' administration: the users of a company with their rights rows in
// MENUS, the rights profiles with theirs in DET_PERF, and the designs both hold (one row per
// menu item id from 2000 to 7000, CHECK_ID .T. granted). Every change that touches more than
// one row runs in one transaction: a new user with its 5001 rows, a new profile, a profile
// assignment, a design save and a deletion are kept whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/rights.h"
#include "core/data/tables.h"
#include "platform/win32/windows.h"

namespace shell {

// The ids a design holds: 2000 to 7000.
inline constexpr int kDesignSize = kLastRightId - kFirstRightId + 1;

// A design read from its rows: entry n for id 2000 + n, none where there is no row.
using StoredDesign = std::vector<std::optional<bool>>;

// The rows of one user (MENUS) or profile (DET_PERF) of a company.
struct DesignRows {
  const char* table;  // "MENUS" or "DET_PERF"
  std::string company;
  int code = 0;
};

// The design as its rows hold it.
StoredDesign read_design(const DesignRows& rows);

// Writes the design into its rows: every existing row of an id gets `wanted` (or .F. where
// `wanted` has no entry), and a missing row is appended for each id `wanted` holds. In the
// caller's transaction when one is open.
void write_design(const DesignRows& rows, const StoredDesign& wanted);

// Saves a design (every id) in one transaction; false when it was not kept.
bool save_design(const DesignRows& rows, const std::vector<bool>& design);

// Gives the user the profile's rights in one transaction: first every right of the user is
// taken away, then each id of the profile gets the profile's mark; false when not kept.
bool assign_profile(const std::string& company, int user, int profile);

// The smallest number from 1 up that no row of the company has in `table` (field CODIGO,
// `order` keyed company + number).
int free_number(const char* table, const char* order, const std::string& company);

// The company's supervisors, and whether user `code` is the only one.
int supervisor_count(const std::string& company);
bool only_supervisor(const std::string& company, int code);

// Deletes the user in one transaction: the saved grid fonts (F_BROWSE), the rights rows, the
// rows of DET_TRA2 and the user row. False when not kept.
bool delete_user(const std::string& company, int code);

// A new profile with its 5001 rows not granted, in one transaction; its number, none when not
// kept.
std::optional<int> add_profile(const std::string& company, const std::string& description);
// The key of a user's or a profile's row and of its rights rows: company and number.
std::string code_key(const std::string& company, int code);
// The profile's description changed.
bool rename_profile(const std::string& company, int code, const std::string& description);
// The profile and its rows, in one transaction.
bool delete_profile(const std::string& company, int code);

// What the user edit gives: the fields of the dialog "Edición de Usuario".
struct UserForm {
  std::string full_name;     // USUARIO
  std::string login;         // NOMBRE
  std::string abbreviation;  // ABREVIA
  int language = 0;          // IDIOMA: 0 Spanish, 1 the second language
  std::string password, confirmation;  // as typed; both empty leave the stored password
  int days = 0;              // DIAS_CLAVE
  int min_length = 0;        // SIZE_CLAVE
  bool supervisor = false, may_change = false, locked = false, special_price = false, no_exit = false,
       chat = false;
  std::string subbase = "  ";  // SUBBASE, two blanks for the main database
};

// The user edit's "Aceptar": checks the form and writes it in one transaction (a new user with
// his 5001 rights rows). `code` is the user modified, none for a new one. The messages go to
// `owner` through the program's message box; the form's supervisor box may be ticked again.
// The user's number when saved, none when the dialog must stay.
std::optional<int> save_user(HWND owner, const std::string& company, std::optional<int> code, UserForm& form);

}  // namespace shell
