// Time per rebuild of the frame's menu bar (MenuSet, as on every window activation: "&Archivo",
// "Editar" of a context, the module's popups) and per load of a user's rights (LOAD_DERECHOS
// with the frame's and the company switch's options) on a MENUS table of 50 users, each with a
// row for every id from 2000 to 7000. A rebuild must stay far below what a user notices when a
// window becomes active (a few milliseconds).
//   bench_menus
#include <chrono>
#include <cstdio>
#include <string>

#include "app/shell/principal.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/menus.h"
#include "core/ui/state.h"
#include "bench/support/many_users.h"
#include "tests/support/demo_company.h"

namespace {

constexpr int kUsers = 50;
constexpr int kRebuilds = 500;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  testsupport::DemoCompany company({"USUARIOS", "NEGOCIOS", "MENUS", "SUBBASES"});
  testsupport::use_demo_company(company);
  std::printf("building %d users' rights...\n", kUsers);
  bench::add_users(kUsers);

  for (const bool frame_load : {true, false}) {
    shell::MenuRights rights;
    const auto start = std::chrono::steady_clock::now();
    for (int u = 0; u < kUsers; ++u)
      rights.LOAD_DERECHOS("DEMO", "USUARIO" + std::to_string(u),
                           shell::RightsOptions{.force_frame_ids = frame_load});
    std::printf("LOAD_DERECHOS (%s): %.3f ms per user\n", frame_load ? "frame" : "company switch",
                seconds_since(start) * 1000 / kUsers);
  }

  shell::Principal frame;  // no window: the bar is built as a free menu
  frame.ACT_NEG = "DEMO";
  frame.LOAD_DERECHOS("USUARIO0");
  for (const int context : {0, 2447, 2454}) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRebuilds; ++i) frame.MenuSet(context);
    std::printf("MenuSet (context %d): %.3f ms per rebuild\n", context,
                seconds_since(start) * 1000 / kRebuilds);
  }
  ui::reset_menus();
  return 0;
}
