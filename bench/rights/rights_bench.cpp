// Time of the users' administration's three heavy changes on a MENUS table of 50 users, each
// with a row for every id from 2000 to 7000: adding a user (the user row and his 5001 rows),
// assigning a profile to a user (every row cleared, then the profile's marks) and saving a
// design (every id written from the check vector). Each runs in one transaction and must stay
// within two seconds.
//   bench_rights
#include <chrono>
#include <cstdio>
#include <string>

#include "app/shell/user_accounts.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "bench/support/many_users.h"
#include "tests/support/demo_company.h"

namespace {

constexpr int kUsers = 50;
constexpr int kRuns = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
void measure(const char* what, F&& run) {
  double worst = 0, total = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run(i)) std::printf("%s: run %d was not kept\n", what, i);
    const double s = seconds_since(start);
    worst = std::max(worst, s);
    total += s;
  }
  std::printf("%s: %.3f s on average, %.3f s at worst (target 2 s)\n", what, total / kRuns, worst);
}

}  // namespace

int main() {
  testsupport::DemoCompany company({"USUARIOS", "NEGOCIOS", "MENUS", "SUBBASES", "PERFILES", "DET_PERF", "ADASIPA",
                                    "F_BROWSE", "DET_TRA2"});
  testsupport::use_demo_company(company);
  XU_COMP = "DEMO";
  XUSER_NUMBER = 1;
  std::printf("building %d users' rights...\n", kUsers);
  bench::add_users(kUsers);

  measure("a new user", [](int i) {
    shell::UserForm form{.full_name = "Nuevo", .login = "NUEVO" + std::to_string(i), .abbreviation = "NU",
                         .password = "CLAVE01", .confirmation = "CLAVE01"};
    return shell::save_user(nullptr, "DEMO", std::nullopt, form).has_value();
  });

  const std::optional<int> profile = shell::add_profile("DEMO", "Perfil");
  std::vector<bool> odd(shell::kDesignSize);
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = i % 2 == 1;
  if (!profile || !shell::save_design({"DET_PERF", "DEMO", *profile}, odd)) {
    std::printf("the profile could not be made\n");
    return 1;
  }
  // Every row of the user changes: his even ids lose the mark, the odd ones gain it.
  measure("a profile assigned", [&](int i) { return shell::assign_profile("DEMO", 100 + i, *profile); });

  measure("a design saved", [&](int i) {
    std::vector<bool> design(shell::kDesignSize);
    for (std::size_t n = 0; n < design.size(); ++n) design[n] = (n + std::size_t(i)) % 3 == 0;
    return shell::save_design({"MENUS", "DEMO", 120 + i}, design);
  });
  return 0;
}
