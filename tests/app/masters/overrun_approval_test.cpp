// The approval window of budget overruns driven by messages from inside the check's wait: the
// approvers listed by module flag, passwords (wrong ones counted across windows, the limit
// refusing the person for five minutes), and remote requests answered by another process
// playing the approving program.

#include "app/masters/overrun_approval.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "platform/xbase/dates.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/modal_script.h"

namespace {

using masters::CHK_PRES;
using masters_test::add;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;

constexpr char kCaption[] = "Sobregiros por Cuenta";

// The window with the caption, MDI children included; none when not shown.
HWND find_window(const char* caption) { return testsupport::find_shown_window(caption); }

std::vector<std::string> combo_items(HWND combo) {
  std::vector<std::string> items;
  const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::string t(std::size_t(SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(t.find('\0'));
    items.push_back(t);
  }
  return items;
}

class OverrunApprovalTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    // The quit an earlier test's frame left in the queue would end the check's wait at once.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"FISCAL", xb::Value(1.0)},
                                      {"INTENTOS", xb::Value(3.0)}});
    add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "51"}, {"DESCRIP", "GASTOS"}});
    testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value(kCompany)}, {"ANO", xb::Value(2024.0)},
                                      {"MES", xb::Value(3.0)}, {"CUENTA", xb::Value("51")},
                                      {"MONTO", xb::Value(1000.0)}});
    ana_ = person("A1", "ANA", "SECRETO", 1, 1, 0);
    person("B2", "BETO", "OTRA", 1, 0, 1);
    person("C3", "CARLA", "CLAVE", 0, 1, 1);
    person("D4", "DORA", "CLAVE", 1, 1, 1, kOtherCompany);
  }
  static std::uint32_t person(const char* code, const char* name, const char* clave, double sobregirar,
                              double cheques, double entida, const char* company = kCompany) {
    return testsupport::add_row("USR_REQ", {{"NEGOCIO", xb::Value(company)},
                                            {"CODIGO", xb::Value(code)},
                                            {"NOMBRE", xb::Value(name)},
                                            {"CLAVE", xb::Value(clave)},
                                            {"SOBREGIRAR", xb::Value(sobregirar)},
                                            {"CHEQUES", xb::Value(cheques)},
                                            {"ENTIDA", xb::Value(entida)}});
  }
  // A step of the script, on the window; true when it is done.
  using Step = std::function<bool(HWND)>;
  // The check of a document 1,200 over a budget of 1,000 under the module, the window driven
  // by the steps from inside the check's wait; the approver it answers.
  std::optional<std::string> check(const std::string& module, std::vector<Step> steps) {
    CHK_PRES checker(kCompany, xb::make_date(2024, 3, 15), module);
    checker.ADD_CUENTA(1200, 0, "51", 1);
    std::size_t next = 0;
    int left_open = 0;
    testsupport::ModalScript script([&] {
      const HWND h = find_window(kCaption);
      if (!h) return next > 0;  // closed, or not shown yet
      if (next < steps.size()) {
        if (steps[next](h)) ++next;
        return false;
      }
      // Every step ran and the window should be closing; one left open fails and is closed.
      if (++left_open > 150) {
        ADD_FAILURE() << "the window stayed open";
        SendMessageA(GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0);
        return true;
      }
      return false;
    });
    std::optional<std::string> approver;
    const bool saved = masters::CHK_PRESUPUESTO(checker, frame_.hwnd, approver);
    EXPECT_EQ(saved, approver.has_value());
    EXPECT_EQ(next, steps.size()) << "the window closed before its steps ran"
                                  << (messages_.messages().empty() ? "" : ": " + messages_.messages().back().text);
    EXPECT_TRUE(IsWindowEnabled(frame_.hwnd));
    return approver;
  }
  static Step choose(const char* name) {
    return [name](HWND h) {
      const HWND combo = GetDlgItem(h, masters::BRW_SOB::kApprover);
      SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
      return true;
    };
  }
  Step ok(const char* typed, std::vector<std::string> boxes) {
    return [this, typed, boxes](HWND h) {
      mark();
      testsupport::type_into(GetDlgItem(h, masters::BRW_SOB::kPassword), typed);
      SendMessageA(GetDlgItem(h, IDOK), BM_CLICK, 0, 0);
      EXPECT_EQ(said(), boxes) << "typed " << typed;
      for (const std::string& t : said()) EXPECT_EQ(t.find(typed), std::string::npos);
      return true;
    };
  }
  // What the window said since the mark, in boxes and messages.
  void mark() {
    boxes_.clear();
    messages_mark_ = messages_.messages().size();
  }
  std::vector<std::string> said() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_) t.push_back(b.text);
    for (std::size_t i = messages_mark_; i < messages_.messages().size(); ++i) t.push_back(messages_.messages()[i].text);
    return t;
  }
  std::size_t messages_mark_ = 0;
  static Step cancel() {
    return [](HWND h) {
      SendMessageA(GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0);
      return true;
    };
  }
  std::uint32_t ana_ = 0;
};

TEST_F(OverrunApprovalTest, ThePersonsListedAreThoseAllowedInTheModule) {
  struct Case {
    const char* module;
    std::vector<std::string> listed;
  } const cases[] = {
      {"CHEQUES", {"ANA"}},  // CARLA may not allow overruns, DORA is another company's
      {"ENTIDA", {"BETO"}},
      {"CONTA", {}},
      {"OTRO", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    std::vector<std::string> listed;
    std::string total;
    bool owner_disabled = false;
    const auto approver = check(c.module, {[&](HWND h) {
                                             listed = combo_items(GetDlgItem(h, masters::BRW_SOB::kApprover));
                                             total = wb::window_text(GetDlgItem(h, masters::BRW_SOB::kTotal));
                                             owner_disabled = !IsWindowEnabled(frame_.hwnd);
                                             return true;
                                           },
                                           cancel()});
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(xb::alltrim(total), "200.00");
    EXPECT_TRUE(owner_disabled);
    EXPECT_FALSE(approver);
  }
}

TEST_F(OverrunApprovalTest, WrongPasswordsAreCountedAcrossWindowsAndTheLimitRefusesThePerson) {
  std::int64_t clock = 1'000'000;
  const masters::ScopedApprovalClock at([&] { return clock; });
  const std::string wrong = "Clave Incorrecta";
  const std::string locked = masters::password_check_message(masters::PasswordCheck::Locked);
  // A first window: nobody chosen, then two wrong passwords.
  EXPECT_FALSE(check("CHEQUES", {ok("SECRETO", {"Falta seleccionar la persona que autoriza"}), choose("ANA"),
                                 ok("secreto", {wrong}), ok("SECRET", {wrong}), cancel()}));
  EXPECT_EQ(masters::approver_failures(kCompany, "A1"), 2);
  // A second window: the third reaches the limit; the right password is refused meanwhile.
  EXPECT_FALSE(check("CHEQUES", {choose("ANA"), ok("X", {locked}), ok("SECRETO", {locked}), cancel()}));
  clock += masters::kApproverLockSeconds - 1;
  EXPECT_FALSE(check("CHEQUES", {choose("ANA"), ok("SECRETO", {locked}), cancel()}));
  // Five minutes later the right password is taken and the count starts again.
  clock += 1;
  EXPECT_EQ(check("CHEQUES", {choose("ANA"), ok("SECRETO", {})}), "A1");
  EXPECT_EQ(masters::approver_failures(kCompany, "A1"), 0);
  EXPECT_EQ(check("CHEQUES", {choose("ANA"), ok("X", {wrong}), ok("SECRETO", {})}), "A1");
  EXPECT_EQ(masters::approver_failures(kCompany, "A1"), 0);
  // A person no longer allowed since the window listed her.
  EXPECT_FALSE(check("CHEQUES", {choose("ANA"),
                                 [&](HWND) {
                                   data::ScopedTable persons(USE(nullptr, "USR_REQ"));
                                   persons->table().go_to(ana_);
                                   const data::RecordLock lock(persons);
                                   persons->table().put("SOBREGIRAR", xb::Value(0.0));
                                   return true;
                                 },
                                 ok("SECRETO", {"El usuario seleccionado no puede modificar el sobregiro"}), cancel()}));
}

class OverrunApprovalRemoteApprovalTest : public OverrunApprovalTest {
 protected:
  // The approving program answers the request shown in the window.
  Step answer(int state, const char* approver) {
    return [this, state, approver](HWND h) {
      const std::string id = xb::alltrim(wb::window_text(GetDlgItem(h, masters::BRW_SOB::kRequestId)));
      std::vector<std::string> args{"answer", folder_->path().string(), kCompany, id, std::to_string(state)};
      if (*approver) args.push_back(approver);
      testsupport::ChildProcess other(testsupport::program_beside("journal_helper"), args);
      EXPECT_EQ(other.wait(), 0) << other.output();
      return true;
    };
  }
  // Another workstation changes a number of the request's rows.
  Step change(const char* table, const char* field) {
    return [this, table, field](HWND) {
      testsupport::ChildProcess other(testsupport::program_beside("journal_helper"),
                                      {"put", folder_->path().string(), table, std::to_string(request_), field, "1"});
      EXPECT_EQ(other.wait(), 0) << other.output();
      return true;
    };
  }
  Step request(std::vector<std::string> boxes) {
    return [this, boxes](HWND h) {
      mark();
      SendMessageA(GetDlgItem(h, masters::BRW_SOB::kRequestButton), BM_CLICK, 0, 0);
      EXPECT_EQ(said(), boxes);
      return true;
    };
  }
  // What timer 1 posts; the window then polls.
  static Step poll() {
    return [](HWND h) {
      PostMessageA(h, masters::kMsgPollRequest, 0, 0);
      return true;
    };
  }
  // The window still open after its poll.
  static Step still_waiting() {
    return [](HWND h) {
      EXPECT_TRUE(IsWindow(h));
      return true;
    };
  }
  // The request of the case: each case's is the next record of C_REMOTA, with one account.
  int request_ = 0;
};

TEST_F(OverrunApprovalRemoteApprovalTest, OnlyAnApprovalOfTheRequestAsWrittenByAListedPersonIsTaken) {
  struct Case {
    const char* name;
    std::vector<Step> after_request;
    std::optional<std::string> approver;
    double state;
    std::vector<std::string> boxes;  // after the request
  };
  const Case cases[] = {
      {"approved by a listed person", {answer(1, "A1"), poll()}, "A1", 2, {}},
      {"refused", {answer(4, ""), poll()}, std::nullopt, 3, {"La Solicitud de Autorización fue rechazada"}},
      {"approved by a person not listed", {answer(1, "B2"), poll(), still_waiting(), poll(), still_waiting(), cancel()},
       std::nullopt, 3, {}},
      {"the amount changed", {change("C_REMOTA", "MONTO"), answer(1, "A1"), poll(), still_waiting(), cancel()},
       std::nullopt, 3, {}},
      {"an account's overrun changed", {change("C_REMOT2", "SOBREGIRO"), answer(1, "A1"), poll(), still_waiting(),
                                        cancel()},
       std::nullopt, 3, {}},
      {"Cancelar after the request", {poll(), still_waiting(), cancel()}, std::nullopt, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++request_;
    const std::string id = std::to_string(request_);
    const std::string requested = "Clave remota solicitada...\r\nID de Referencia: " + id +
                                  "\r\nEste ID es válido solamente para el presente Sobregiro";
    std::vector<Step> steps{request({requested}), request({"Ya se ha solicitado una Autorización por esta Transacción"}),
                            [this, id](HWND h) {
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, masters::BRW_SOB::kApprover)));
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, masters::BRW_SOB::kPassword)));
                              EXPECT_EQ(xb::alltrim(wb::window_text(GetDlgItem(h, masters::BRW_SOB::kRequestId))), id);
                              mark();
                              return true;
                            }};
    steps.insert(steps.end(), c.after_request.begin(), c.after_request.end());
    EXPECT_EQ(check("CHEQUES", steps), c.approver);
    const auto row = std::uint32_t(request_);
    EXPECT_EQ(number("C_REMOTA", row, "ESTADO"), c.state);
    EXPECT_EQ(number("C_REMOTA", row, "ID"), request_);
    EXPECT_EQ(masters_test::field("C_REMOTA", row, "MODULO"), "CHEQUES");
    EXPECT_EQ(masters_test::field("C_REMOT2", row, "CUENTA"), "51");
    EXPECT_EQ(number("C_REMOTA", row, "MONTO"), std::string(c.name) == "the amount changed" ? 1 : 200);
    EXPECT_EQ(said(), c.boxes);
  }
}

}  // namespace
