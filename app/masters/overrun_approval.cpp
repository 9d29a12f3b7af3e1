/*
 * Asks for a person's consent before a document that overruns its budget is saved. CHK_PRESUPUESTO
 * opens the window only when the checker finds an overrun, and approve_overruns pumps messages
 * until the window closes. Consent comes either from a password typed at this workstation or from
 * a request row that is polled on a timer; both paths end in BRW_SOB::take. The window and its
 * caller share one OverrunApproval: take fills the code, and ONNCDESTROY raises the flag that ends
 * the loop. Tables opened through ScopedTable are used within a single call, while the window
 * holds its work table and the chart as members.
 */
#include "app/masters/overrun_approval.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "core/ui/button_binding.h"
#include "core/ui/controls.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "app/masters/master_list.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace masters {

namespace {

constexpr char kDialog[] = "BRW_SOB";
constexpr char kFailures[] = "SOB_LOG";  // failed approver passwords, this module's own table
// One width for three places that must agree: the limit of the edit control, the buffer in APPROVE
// and the padding before the comparison.
constexpr std::size_t kPasswordWidth = 10;

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// The code is trimmed before it is padded, so "ANA" and "ANA  " give the same key. The same key
// finds the person in USR_REQ and the failure row in SOB_LOG.
std::string approver_key(const std::string& company, const std::string& code) {
  return data::company_key(company) + xb::padr(xb::rtrim(code), 15);
}

// The number is right-aligned in 20 places, so request 42 is 18 blanks followed by "42". Both
// C_REMOTA and C_REMOT2 are searched with this key.
std::string request_key(const std::string& company, std::int64_t id) {
  return data::company_key(company) + xb::str(double(id), 20, 0);
}

// Whether the two texts are equal, in a time that depends on their lengths alone.
bool equal_in_constant_time(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The differences are gathered with OR and looked at only after the last character, so the loop
  // does not stop at the first mismatch; volatile keeps each step from being optimised away.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  return diff == 0;
}

// The workstation's (or the table server's) clock, in seconds.
std::int64_t session_seconds() {
  const xb::Date d = XDATE();
  const std::string t = XTIME();
  // The time is read by position as HH:MM:SS; "01:02:03" adds 3600 + 120 + 3 = 3723 seconds to the
  // day's share.
  const int h = std::atoi(t.substr(0, 2).c_str()), m = std::atoi(t.substr(3, 2).c_str()),
            s = std::atoi(t.substr(6, 2).c_str());
  return std::int64_t(d.day) * 86400 + h * 3600 + m * 60 + s;
}

// An empty function means that no clock was set, and now() then falls back to session_seconds().
ApprovalClock& clock_hook() {
  static ApprovalClock clock;
  return clock;
}

std::int64_t now() { return clock_hook() ? clock_hook()() : session_seconds(); }

// The module name doubles as the name of a flag field in USR_REQ, so overrun_approvers lets only
// these names reach the field lookup; another name gives an empty list.
bool known_module(const std::string& module) {
  for (const char* m : {"CONTA", "INVENT", "CXP", "CHEQUES", "ENTIDA"})
    if (module == m) return true;
  return false;
}

}  // namespace

ApprovalClock set_approval_clock(ApprovalClock clock) { return std::exchange(clock_hook(), std::move(clock)); }

std::vector<Approver> overrun_approvers(const std::string& company, const std::string& module) {
  std::vector<Approver> list;
  if (!known_module(module)) return list;
  data::ScopedTable persons(USE(nullptr, "USR_REQ", "USR_REQ"));
  dbf::Table& t = persons->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    if (t.get("SOBREGIRAR").number() == 1 && t.get(module).number() == 1)
      list.push_back({text(t, "CODIGO"), text(t, "NOMBRE")});
    return true;
  });
  // Persons with equal names stay in key order. The position in this list matters later, because
  // APPROVE uses the combo's index to find the person.
  std::stable_sort(list.begin(), list.end(), [](const Approver& a, const Approver& b) { return a.name < b.name; });
  return list;
}

// --- the password

int approver_failures(const std::string& company, const std::string& code) {
  // No row means no failures. A person who has just been locked also reads 0, because the lock
  // resets FALLOS when it sets HASTA.
  data::ScopedTable log(USE(nullptr, kFailures, kFailures));
  return log->table().seek(xb::Value(approver_key(company, code))) ? int(log->table().get("FALLOS").number()) : 0;
}

std::string password_check_message(PasswordCheck check) {
  switch (check) {
    case PasswordCheck::Accepted: return "";
    case PasswordCheck::Wrong: return "Clave Incorrecta";
    case PasswordCheck::Locked:
      return "Demasiados intentos con clave incorrecta: la persona que autoriza queda bloqueada por 5 minutos";
    case PasswordCheck::NotAllowed: return "El usuario seleccionado no puede modificar el sobregiro";
  }
  return "";
}

PasswordCheck check_approver_password(const std::string& company, const std::string& code, const std::string& typed) {
  // The time is taken once, so the test of an old lock and the end of a new one rest on the same
  // instant.
  const std::int64_t at = now();
  data::ScopedTable log(USE(nullptr, kFailures, kFailures));
  dbf::Table& l = log->table();
  const std::string key = approver_key(company, code);
  // Tested before the password, so even the right one is refused during the lock. The lock ends at
  // HASTA itself: set at 1000 it holds 1300, refuses at 1299 and lets 1300 through.
  if (l.seek(xb::Value(key)) && l.get("HASTA").number() > double(at)) return PasswordCheck::Locked;

  data::ScopedTable persons(USE(nullptr, "USR_REQ", "USR_REQ"));
  dbf::Table& p = persons->table();
  if (!p.seek(xb::Value(key))) return PasswordCheck::NotAllowed;
  std::string kept = xb::padr(p.get("CLAVE").text_or(""), kPasswordWidth);
  std::string given = xb::padr(typed, kPasswordWidth);
  const bool right = equal_in_constant_time(kept, given);
  std::fill(kept.begin(), kept.end(), '\0');
  std::fill(given.begin(), given.end(), '\0');

  if (!right) {
    // Counted under the row's lock, so that two workstations failing at once both count.
    int limit = 0;
    // If the company cannot be read the limit stays 0: failures are then counted but do not lock.
    if (const auto c = data::read_company(company)) limit = c->intentos;
    bool locked = false;
    // Works on the current row of the log, which the caller must have locked or just appended.
    // With a limit of 3, the first two failures store 1 and 2; the third stores 0 and the end of
    // the lock, so counting starts afresh once it has run out.
    const auto count = [&] {
      const int n = int(l.get("FALLOS").number()) + 1;
      locked = limit > 0 && n >= limit;
      l.put("FALLOS", xb::Value(double(locked ? 0 : n)));
      l.put("HASTA", xb::Value(locked ? double(at + kApproverLockSeconds) : 0.0));
    };
    if (l.seek(xb::Value(key))) {
      const data::RecordLock lock(log);
      count();
    } else {
      // The first failure of this person: the key fields are filled so that later seeks find the
      // row, then it is counted like the others.
      const data::NewRecord row(log);
      l.put("NEGOCIO", xb::Value(data::company_key(company)));
      l.put("CODIGO", xb::Value(xb::padr(xb::rtrim(code), 15)));
      count();
    }
    return locked ? PasswordCheck::Locked : PasswordCheck::Wrong;
  }
  // The entitlement is read after the password, so a wrong password is counted and answered as
  // wrong whether or not the person may still allow overruns.
  if (p.get("SOBREGIRAR").number() != 1) return PasswordCheck::NotAllowed;
  // The row is locked and written only when there is something to clear.
  if (l.seek(xb::Value(key)) && (l.get("FALLOS").number() != 0 || l.get("HASTA").number() != 0)) {
    const data::RecordLock lock(log);
    l.put("FALLOS", xb::Value(0.0));
    l.put("HASTA", xb::Value(0.0));
  }
  return PasswordCheck::Accepted;
}

// --- remote requests

namespace {

// The request's row as it stands, and its accounts.
RemoteRequest read_request(const dbf::Table& t) {
  RemoteRequest r;
  r.company = text(t, "NEGOCIO");
  r.id = std::int64_t(t.get("ID").number());
  r.num_user = t.get("NUM_USER").number();
  r.info_user = text(t, "INFO_USER");
  r.monto = t.get("MONTO").number();
  r.modulo = text(t, "MODULO");
  return r;
}

// The rows come in the order of the C_REMOT2 key. same_request compares the lists element by
// element, so the order counts as well as the contents.
std::vector<std::pair<std::string, double>> request_accounts(const std::string& company, std::int64_t id) {
  std::vector<std::pair<std::string, double>> rows;
  data::ScopedTable lines(USE(nullptr, "C_REMOT2", "C_REMOT2"));
  dbf::Table& t = lines->table();
  data::walk_key_prefix(t, request_key(company, id), [&] {
    rows.emplace_back(text(t, "CUENTA"), t.get("SOBREGIRO").number());
    return true;
  });
  return rows;
}

// Whether the row (and its accounts) is still the request as written.
bool same_request(const dbf::Table& t, const RemoteRequest& written) {
  const RemoteRequest now = read_request(t);
  // The row holds the company as a key while the request holds the caller's text, so the latter is
  // turned into a key and trimmed before comparing. The amounts are compared exactly, which works
  // because both sides were read back from the tables.
  return now.company == xb::rtrim(data::company_key(written.company)) && now.id == written.id &&
         now.num_user == written.num_user && now.info_user == written.info_user && now.monto == written.monto &&
         now.modulo == written.modulo && request_accounts(written.company, written.id) == written.accounts;
}

}  // namespace

RemoteRequest request_remote_approval(const std::string& company, const std::string& module,
                                      const std::vector<BudgetLine>& lines) {
  double total = 0;
  for (const BudgetLine& l : lines) total += l.sobregiro;
  data::ScopedTable requests(USE(nullptr, "C_REMOTA", "C_REMOTA2"));
  dbf::Table& t = requests->table();
  RemoteRequest written;
  {
    const data::NewRecord row(requests);
    t.put("NEGOCIO", xb::Value(data::company_key(company)));
    // The record number serves as the ID: a request appended as record 42 gets ID 42, with no
    // separate counter to lock.
    t.put("ID", xb::Value(double(t.recno())));
    t.put("FECHA", xb::Value(XDATE()));
    t.put("HORA", xb::Value(XTIME()));
    t.put("INFO_USER", xb::Value(data::info_user()));
    t.put("USUARIO", xb::Value(XUSER_ABREVIA));
    t.put("NUM_USER", xb::Value(double(XUSER_NUMBER.value_or(0))));
    t.put("MONTO", xb::Value(total));
    t.put("MODULO", xb::Value(module));
    t.put("ESTADO", xb::Value(double(kRequestRequested)));
    // What the row holds, as the later checks read it.
    written = read_request(t);
  }
  // read_request returned the trimmed key; the later calls build their keys from the company as
  // the caller gave it.
  written.company = company;
  {
    data::ScopedTable accounts(USE(nullptr, "C_REMOT2", "C_REMOT2"));
    for (const BudgetLine& l : lines) {
      const data::NewRecord row(accounts);
      dbf::Table& a = accounts->table();
      a.put("NEGOCIO", xb::Value(data::company_key(company)));
      a.put("ID", xb::Value(double(written.id)));
      a.put("CUENTA", xb::Value(l.cuenta));
      a.put("SOBREGIRO", xb::Value(l.sobregiro));
    }
  }
  // Read back instead of copied from `lines`, so that whatever the table does to widths, decimals
  // or order is already in the copy that same_request compares against.
  written.accounts = request_accounts(company, written.id);
  return written;
}

RemoteAnswer poll_remote_approval(const RemoteRequest& request, const std::vector<Approver>& listed) {
  data::ScopedTable requests(USE(nullptr, "C_REMOTA", "C_REMOTA2"));
  dbf::Table& t = requests->table();
  // A request whose row is not found counts as waiting, not as refused.
  if (!t.seek(xb::Value(request_key(request.company, request.id)))) return {};
  const int state = int(t.get("ESTADO").number());
  // A refusal is believed only on an unchanged row; on a changed one the state is not approved
  // either, so the poll goes on waiting.
  if (state == kRequestRefused && same_request(t, request)) return {RemoteAnswer::Refused, ""};
  if (state != kRequestApproved) return {};
  const auto is_listed = [&](const std::string& code) {
    return std::any_of(listed.begin(), listed.end(), [&](const Approver& a) { return a.code == code; });
  };
  // A first look without the lock, so that an approval that would not be accepted does not lock
  // the row.
  if (!is_listed(text(t, "AUTORIZA")) || !same_request(t, request)) return {};
  // Taken under the row's lock, from state 1 only: the row read again once locked.
  const data::RecordLock lock(t, t.recno(), data::RecordLock::OneAttempt{});
  if (!lock.ok()) return {};
  // Going to the same record again fetches its present contents; the values seen before the lock
  // may be out of date.
  t.go_to(t.recno());
  const std::string approver = text(t, "AUTORIZA");
  // The three conditions are repeated under the lock. If another poll took the approval in
  // between, the state is now 2 and this one gets nothing.
  if (int(t.get("ESTADO").number()) != kRequestApproved || !is_listed(approver) || !same_request(t, request))
    return {};
  t.put("ESTADO", xb::Value(double(kRequestTaken)));
  return {RemoteAnswer::Taken, approver};
}

void give_up_remote_approval(const RemoteRequest& request) {
  data::ScopedTable requests(USE(nullptr, "C_REMOTA", "C_REMOTA2"));
  dbf::Table& t = requests->table();
  if (!t.seek(xb::Value(request_key(request.company, request.id)))) return;
  const data::RecordLock lock(requests);
  if (!lock.ok()) return;
  t.go_to(t.recno());
  // Apart from a taken request, whatever state stands is overwritten, including an approval nobody
  // collected and a refusal.
  if (int(t.get("ESTADO").number()) != kRequestTaken) t.put("ESTADO", xb::Value(double(kRequestGivenUp)));
}

// --- the window

BRW_SOB::BRW_SOB(HWND owner, const CHK_PRES& checker, OverrunApproval& approval)
    : owner_(owner), checker_(checker), approval_(approval) {}

// The subclass hook received this shared pointer; emptying what it points to tells the hook that
// the object is gone.
BRW_SOB::~BRW_SOB() { *alive_ = nullptr; }

// Runs before the controls are filled: CONFIGBROW needs both the list of approvers and the total
// summed here.
void BRW_SOB::ABRIRBASES() {
  approvers_ = overrun_approvers(checker_.company(), checker_.module());
  accounts_ = Use("CUENTAS", "CUENTAS");
  work_ = Use("TMP_CHK.DBF", "TMP_2");
  // The work table: one row per account of the document.
  for (const BudgetLine& l : checker_.lines()) {
    const data::NewRecord row(work_);
    dbf::Table& t = work_->table();
    t.put("CUENTA", xb::Value(l.cuenta));
    t.put("DEBITO", xb::Value(l.debito));
    t.put("CREDITO", xb::Value(l.credito));
    t.put("PRESUP", xb::Value(l.presup));
    t.put("SOBREGIRO", xb::Value(l.sobregiro));
    t.put("SI_SOBRE", xb::Value(l.si_sobre ? 1.0 : 0.0));
    total_ += l.sobregiro;
  }
}

void BRW_SOB::BindControls() {
  bind_grid(*this, grid_, kGrid, work_, kDialog);
  ui::bind_button(*this, ok_, IDOK, &BRW_SOB::APPROVE);
  ui::bind_button(*this, request_button_, kRequestButton, &BRW_SOB::REQUEST);
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { TERMINAR(); });
}

void BRW_SOB::MONTARCOLUMNAS() {
  dbf::Table& t = work_->table();
  const std::string company = data::company_key(checker_.company());
  ui::AGREGARCOL(grid_, t, "Cuenta", "CUENTA", "");
  // A computed column: the description is looked up for each row in the separate accounts_ table,
  // so the position in the work table is not disturbed. The captured company is already in key
  // form. An account not in the chart shows a blank.
  ui::AGREGARCOL(grid_, t, "Descripción", "", std::nullopt, [this, company](dbf::Table* w) {
    dbf::Table& a = accounts_->table();
    const std::string account = xb::padr(w->get("CUENTA").text_or(""), 15);
    return xb::Value(a.seek(xb::Value(company + account)) ? text(a, XIDIOMA == 1 ? "DESCRIP" : "DESCRIP2") : "");
  });
  ui::AGREGARCOL(grid_, t, "Sobregiro", "SOBREGIRO", "9999,999,999.99", {}, ui::kAlignRight);
  ui::AGREGARCOL(grid_, t, "Tipo Pres.", "TIPO_PRES", "");
  grid_.CONFIGURE();
}

void BRW_SOB::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work_->table(), args);
  const HWND combo = GetDlgItem(hwnd, kApprover);
  // The names are added in list order and APPROVE uses the selected index on approvers_, so the
  // combo must not sort its entries itself.
  for (const Approver& a : approvers_) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.name.c_str()));
  SendDlgItemMessageA(hwnd, kPassword, EM_LIMITTEXT, kPasswordWidth, 0);
  SetDlgItemTextA(hwnd, kTotal, xb::transform(xb::Value(total_), "999,999,999,999.99").c_str());
  // The control only borrows the font, so the member keeps it for as long as the window object
  // exists.
  total_font_.reset(CreateFontA(25, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman"));
  SendDlgItemMessageA(hwnd, kTotal, WM_SETFONT, reinterpret_cast<WPARAM>(total_font_.get()), TRUE);
  // Makes the window act as modal; ONNCDESTROY enables the owner again.
  if (owner_) EnableWindow(owner_, FALSE);
  ui::subclass(hwnd, alive_, {WM_TIMER, int(kMsgPollRequest)}, &BRW_SOB::WndProcSob);
  SetTimer(hwnd, kPollTimer, kPollMilliseconds, nullptr);
}

LRESULT BRW_SOB::WndProcSob(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // A tick is only turned into a posted kMsgPollRequest, so the request is polled at one place,
  // whether the timer or another sender asked for it.
  if (nMsg == WM_TIMER && wParam == kPollTimer) {
    PostMessageA(h, kMsgPollRequest, 0, 0);
    return 0;
  }
  if (nMsg == kMsgPollRequest) {
    POLL();
    return 0;
  }
  return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
}

void BRW_SOB::APPROVE() {
  const LRESULT chosen = SendDlgItemMessageA(hwnd, kApprover, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected, which the first test catches.
  if (chosen < 0 || std::size_t(chosen) >= approvers_.size()) {
    error_box("Falta seleccionar la persona que autoriza");
    return;
  }
  const Approver& a = approvers_[std::size_t(chosen)];
  char typed[kPasswordWidth + 2] = {};
  GetDlgItemTextA(hwnd, kPassword, typed, int(sizeof typed));
  const PasswordCheck check = check_approver_password(checker_.company(), a.code, typed);
  // The typed text is wiped from the buffer before the result is acted on, on success as on
  // refusal.
  std::fill(std::begin(typed), std::end(typed), '\0');
  if (check != PasswordCheck::Accepted) {
    SetDlgItemTextA(hwnd, kPassword, "");
    error_box(password_check_message(check));
    return;
  }
  take(a.code);
}

// Both approval paths end here. The code and processed_ are set before closing, because
// ONNCDESTROY gives the request up when processed_ is still false.
void BRW_SOB::take(const std::string& code) {
  approval_.autoriza = code;
  processed_ = true;
  TERMINAR();
}

void BRW_SOB::REQUEST() {
  // One request per window; request_ is not reset, so a second press only gets the message.
  if (request_) {
    error_box("Ya se ha solicitado una Autorización por esta Transacción");
    return;
  }
  request_ = request_remote_approval(checker_.company(), checker_.module(), checker_.lines());
  const std::string id = xb::transform(xb::Value(double(request_->id)), "999999999999");
  SetDlgItemTextA(hwnd, kRequestId, id.c_str());
  // From here on the local password path is shut: the window ends by a remote answer or by
  // cancelling.
  for (int control : {int(kRequestButton), int(IDOK), int(kPassword), int(kApprover)})
    EnableWindow(GetDlgItem(hwnd, control), FALSE);
  ui::XMESSAGE_BOX(hwnd,
                   "Clave remota solicitada...\r\nID de Referencia: " + xb::alltrim(id) +
                       "\r\nEste ID es válido solamente para el presente Sobregiro",
                   "Información", MB_OK | MB_ICONINFORMATION);
}

void BRW_SOB::POLL() {
  // Ticks arrive from the moment the window opens; they do nothing until a request exists, or once
  // an approval was taken.
  if (!request_ || processed_) return;
  const RemoteAnswer answer = poll_remote_approval(*request_, approvers_);
  if (answer.kind == RemoteAnswer::Taken) {
    for (std::size_t i = 0; i < approvers_.size(); ++i)
      if (approvers_[i].code == answer.approver) SendDlgItemMessageA(hwnd, kApprover, CB_SETCURSEL, i, 0);
    take(answer.approver);
  } else if (answer.kind == RemoteAnswer::Refused) {
    ui::XMESSAGE_BOX(hwnd, "La Solicitud de Autorización fue rechazada", "Aviso", MB_OK | MB_ICONWARNING);
    TERMINAR();
  }
}

void BRW_SOB::ONNCDESTROY() {
  KillTimer(hwnd, kPollTimer);
  // Covers a window that is cancelled, refused or destroyed from outside, so that the request does
  // not stay open for an approval nobody waits for.
  if (request_ && !processed_) give_up_remote_approval(*request_);
  if (owner_) EnableWindow(owner_, TRUE);
  approval_.continuar = true;
  WDIAG::ONNCDESTROY();
}

std::optional<std::string> approve_overruns(HWND owner, const CHK_PRES& checker) {
  // The window refers to this local variable, so the function must not return while the window
  // exists. That is why the early exits of the loop destroy it first.
  OverrunApproval approval;
  BRW_SOB* w = ui::open_kept_window<BRW_SOB>(kDialog, {}, owner, checker, approval);
  if (!w) return std::nullopt;
  // Kept apart so that the exits can test the window with IsWindow without going through w.
  const HWND h = w->hwnd;
  // Blocks on the message queue until the window reports that it closed.
  while (!approval.continuar) {
    MSG m;
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the window closes without an approval, the quit goes on.
      if (IsWindow(h)) DestroyWindow(h);
      // This loop has consumed the quit message; it is posted again so that the outer loop ends
      // too, with the same exit code.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (got < 0) {
      if (IsWindow(h)) DestroyWindow(h);
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return approval.continuar ? approval.autoriza : std::nullopt;
}

bool CHK_PRESUPUESTO(CHK_PRES& checker, HWND owner, std::optional<std::string>& approver, double sign,
                     const std::string& excluded) {
  // Cleared first, so that a document within budget does not carry an approver from an earlier
  // check.
  approver.reset();
  if (!checker.over_budget(sign, excluded)) return true;
  approver = approve_overruns(owner, checker);
  return approver.has_value();
}

}  // namespace masters
