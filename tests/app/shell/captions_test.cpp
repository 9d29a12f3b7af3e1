/*
 * Checks that LOAD_TRADUCT fills the global XTRADUCT with one company's SEQUENCE1/SEQUENCE2 pairs,
 * trimmed and in row order.
 */
#include "app/shell/captions.h"

#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

class CaptionsTest : public ShellTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    data::workspace().close_all();
    // The old folder is destroyed before the new one is built; assigning straight away would
    // construct the new one while the old still existed.
    folder_.reset();
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"TRADUCT"});
    testsupport::use_demo_company(*folder_);
  }
};

TEST_F(CaptionsTest, LoadsTheCompanysPairsTrimmed) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  add_row("TRADUCT", {{"NEGOCIO", xb::Value("DEMO")}, {"SEQUENCE1", xb::Value("  Cheque ")},
                      {"SEQUENCE2", xb::Value("Talón  ")}});
  add_row("TRADUCT", {{"NEGOCIO", xb::Value("ALFA")}, {"SEQUENCE1", xb::Value("Banco")},
                      {"SEQUENCE2", xb::Value("Entidad")}});
  add_row("TRADUCT", {{"NEGOCIO", xb::Value("DEMO")}, {"SEQUENCE1", xb::Value("Depósito")},
                      {"SEQUENCE2", xb::Value("Ingreso")}});
  struct Case {
    const char* company;
    Pairs pairs;
  };
  const Case cases[] = {
      {"DEMO", {{"Cheque", "Talón"}, {"Depósito", "Ingreso"}}},
      {"ALFA", {{"Banco", "Entidad"}}},
      {"NADA", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.company);
    // The stale pair shows that a load replaces the list instead of adding to it: NADA has no
    // rows, so its list must come out empty.
    XTRADUCT = {{"viejo", "resto"}};
    shell::LOAD_TRADUCT(c.company);
    EXPECT_EQ(XTRADUCT, c.pairs);
  }
}

}  // namespace
