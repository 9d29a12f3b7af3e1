#pragma once
// The approval of budget overruns: "Sobregiros por Cuenta" (BRW_SOB) lists the accounts a
// document takes over budget; a person entitled to allow overruns in the module approves with
// the password kept in USR_REQ, or from elsewhere through a remote request (C_REMOTA with its
// accounts in C_REMOT2) that the approving program answers.
//
// Passwords are compared in constant time and never logged or shown. Failures are counted per
// approver in SOB_LOG, across windows and restarts: at the company's INTENTOS the approver is
// refused for five minutes. A remote approval is taken only while the request's row is still
// the one written (and its accounts unchanged), from a listed person, and moved from state 1
// to 2 under the row's lock.
//
// The caller of the check waits for the window by blocking on messages (approve_overruns).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/budget_check.h"
#include "core/data/hook_scope.h"
#include "core/framework/gdi.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace masters {

// A person who may allow the module's overruns.
struct Approver {
  std::string code, name;
};
// The company's USR_REQ persons with SOBREGIRAR 1 and the module's flag 1, by name.
std::vector<Approver> overrun_approvers(const std::string& company, const std::string& module);

// --- the password
enum class PasswordCheck {
  Accepted,
  Wrong,       // "Clave Incorrecta" (counted)
  Locked,      // refused without looking at the password: too many failures lately
  NotAllowed,  // the person may not allow overruns (any more)
};
inline constexpr int kApproverLockSeconds = 5 * 60;
// The typed password, padded or cut to 10 characters, against the person's CLAVE. A wrong one
// is counted; the count reaching the company's INTENTOS (0: no limit) refuses the person for
// kApproverLockSeconds; a right one clears the count.
PasswordCheck check_approver_password(const std::string& company, const std::string& code, const std::string& typed);
// The failures counted for the person.
int approver_failures(const std::string& company, const std::string& code);
// The message of each refusal ("" for Accepted).
std::string password_check_message(PasswordCheck check);

// The clock of the refusals, in seconds; tests replace it. Answers the clock it replaces.
using ApprovalClock = std::function<std::int64_t()>;
ApprovalClock set_approval_clock(ApprovalClock clock);
using ScopedApprovalClock = data::HookScope<ApprovalClock, set_approval_clock>;

// --- remote requests
inline constexpr int kRequestRequested = 0, kRequestApproved = 1, kRequestTaken = 2, kRequestGivenUp = 3,
                     kRequestRefused = 4;

// A request as it was written.
struct RemoteRequest {
  std::string company;
  std::int64_t id = 0;
  double num_user = 0;
  std::string info_user;
  double monto = 0;
  std::string modulo;
  std::vector<std::pair<std::string, double>> accounts;  // CUENTA, SOBREGIRO
};
// Appends the request (state 0, ID its record number) and one C_REMOT2 row per line.
RemoteRequest request_remote_approval(const std::string& company, const std::string& module,
                                      const std::vector<BudgetLine>& lines);

struct RemoteAnswer {
  enum Kind { Waiting, Taken, Refused } kind = Waiting;
  std::string approver;  // for Taken
};
// The request's state: an approval (state 1) by a listed person, on the row still as written,
// is taken (state 2, under the row's lock); a refusal (4) ends it; anything else waits.
RemoteAnswer poll_remote_approval(const RemoteRequest& request, const std::vector<Approver>& listed);
// The request given up (state 3) unless it was taken.
void give_up_remote_approval(const RemoteRequest& request);

// --- the window
inline constexpr UINT kMsgPollRequest = 2039;
inline constexpr UINT_PTR kPollTimer = 1;
inline constexpr UINT kPollMilliseconds = 15000;

// What the window reports to the check (the checker's xAutoriza and xContinuar).
struct OverrunApproval {
  std::optional<std::string> autoriza;
  bool continuar = false;
};

class BRW_SOB : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kGrid = 700, kApprover = 601, kPassword = 500, kRequestButton = 201, kRequestId = 502, kTotal = 501,
  };
  BRW_SOB(HWND owner, const CHK_PRES& checker, OverrunApproval& approval);
  ~BRW_SOB() override;

  // OK: the chosen person's password.
  void APPROVE();
  // "Solicitar Clave Remota".
  void REQUEST();
  // The remote request polled (message 2039).
  void POLL();
  const std::optional<RemoteRequest>& request() const { return request_; }
  ui::WBLISTBOX& grid() { return grid_; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  LRESULT WndProcSob(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void take(const std::string& code);
  HWND owner_;
  const CHK_PRES& checker_;
  OverrunApproval& approval_;
  std::vector<Approver> approvers_;
  std::optional<RemoteRequest> request_;
  bool processed_ = false;
  double total_ = 0;
  TableRef work_;
  TableRef accounts_;
  fw::GdiObject<HFONT> total_font_;
  ui::WBLISTBOX grid_;
  std::optional<ui::WPushButton> ok_, request_button_, cancel_;
  std::shared_ptr<BRW_SOB*> alive_ = std::make_shared<BRW_SOB*>(this);
};

// Opens the window over the checker's lines and waits for it to close, blocking on messages
// (the owner disabled meanwhile); the approver's code, none when it closed without an approval.
std::optional<std::string> approve_overruns(HWND owner, const CHK_PRES& checker);

// The whole check of a document: true when it may be saved (no account over budget, or the
// overruns approved, the approver then in `approver`).
bool CHK_PRESUPUESTO(CHK_PRES& checker, HWND owner, std::optional<std::string>& approver, double sign = 1,
                     const std::string& excluded = "");

}  // namespace masters
