/*
 * Records opened windows in LOG_DIAG through a hook that install_usage_log hands to the dialog
 * library. NEW_LOG_DIAG filters the name, takes over an expired first row or appends one, fills it
 * and resets XID_MENU. A filtered window leaves XID_MENU as it was, so the menu id still reaches
 * the next window that is logged.
 */
#include "app/shell/usage_log.h"

#include <optional>
#include <string_view>

#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/ui/wdialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// Rows older than this many days are reused.
constexpr int kReuseAfterDays = 240;

bool unlogged(const std::string& dialog) {
  // These two prefixes must match in the given case; the later ones are compared in upper case, so
  // "Wait1" matches WAIT.
  for (const std::string_view prefix : {"XLOGINUSR", "CHECK_DB"})
    if (dialog.rfind(prefix, 0) == 0) return true;
  const std::string upper = xb::upper(dialog);
  for (const std::string_view prefix : {"OBSEARCH", "WAIT", "PSETGEN", "WHILE_PRINT"})
    if (upper.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

void NEW_LOG_DIAG(const std::string& dialog) {
  if (unlogged(dialog)) return;
  const int menu_id = XID_MENU;
  data::KeepArea keep;
  {
    data::ScopedTable log(USE(nullptr, "LOG_DIAG", "LOG_DIA2"));
    const TableRef& ref = log;
    data::workspace().select(log->Area);
    log->GoTop();
    // One try only: a row another station holds is not waited for, a new row is added instead.
    const xb::Date today = XDATE();
    std::optional<data::RecordLock> reused;
    // Just the first row in LOG_DIA2 order is tested: at 241 days it is reused, at 240 a new row
    // is added.
    if (!log->Eof() && xb::days_between(today, log->FieldGet("FECHA").date()) > kReuseAfterDays) {
      reused.emplace(log->table(), log->RecNo(), data::RecordLock::OneAttempt{});
      // An empty `reused` is what sends the code on to append.
      if (!reused->ok()) reused.reset();
    }
    std::optional<data::NewRecord> added;
    if (!reused) added.emplace(ref);
    log->FieldPut("NEGOCIO", xb::Value(XU_COMP));
    log->FieldPut("ID_DIAG", xb::Value(double(menu_id)));
    log->FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    log->FieldPut("INFO_USER", xb::Value(data::info_user()));
    log->FieldPut("DIALOGO", xb::Value(dialog));
    log->FieldPut("FECHA", xb::Value(today));
    log->FieldPut("HORA", xb::Value(XTIME()));
    log->FieldPut("MODULO", xb::Value(EXT_MODULO));
  }
  XID_MENU = 0;
}

void install_usage_log() { ui::set_dialog_log([](const std::string& d) { NEW_LOG_DIAG(d); }); }

}  // namespace shell
