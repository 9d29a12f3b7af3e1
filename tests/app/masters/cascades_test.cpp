// Each master's code change and deletion on the demo tables, with rows of a second company
// that must stay as they were.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/masters/cascades.h"
#include "app/masters/recode.h"
#include "tests/app/masters/masters_fixture.h"

namespace {

using masters::RecodeStep;
using masters_test::Fields;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::MastersTest;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;

class CascadesTest : public MastersTest {};

// A row written for both companies: the company's row must end as `after` (or deleted), the
// other company's row must stay as `before`.
struct Seed {
  std::string table;
  Fields before;
  Fields after;
  // A deleted row is only marked, so its fields are still read and must equal `after`.
  bool gone = false;
};

// A row the run must leave alone: the expected values are the ones written.
Seed kept(const std::string& table, const Fields& fields) { return {table, fields, fields}; }
Seed gone(const std::string& table, const Fields& fields) { return {table, fields, fields, true}; }

// The bank's code is in BANCO in some tables and in C_BANCO in others, so each table is listed
// with its field.
struct Family {
  const char* table;
  const char* bank_field;
};

// Every table of a bank's documents: headers, lines, analysis, flow and budget lines.
const std::vector<Family> kFamilies = {
    {"ENC_CHEQ", "BANCO"}, {"DET_CHEQ", "BANCO"}, {"DET_CHE2", "BANCO"},   {"DET_CHE3", "BANCO"},
    {"DET_CHE4", "BANCO"}, {"PENC_CHE", "BANCO"}, {"PDET_CHE", "BANCO"},   {"PDET_CH2", "BANCO"},
    {"ENC_LIB", "BANCO"},  {"DET_LIB", "C_BANCO"}, {"DET_LIB2", "BANCO"},  {"DET_LIB3", "C_BANCO"},
    {"DET_LIB4", "C_BANCO"}, {"PENC_LI", "BANCO"}, {"PDET_LI", "C_BANCO"}, {"PDET_LI2", "BANCO"},
    {"ENC_CONC", "BANCO"}, {"DET_CONC", "BANCO"}, {"CON_HLIB", "BANCO"},
};

// For every family (and the accounts), a row of each bank/account pair given, as `make` says.
std::vector<Seed> families(const std::function<Seed(const std::string& table, const std::string& bank_field)>& make) {
  std::vector<Seed> seeds;
  for (const Family& f : kFamilies) seeds.push_back(make(f.table, f.bank_field));
  // The accounts table is added here and not in kFamilies, as it holds the account itself and not
  // its documents.
  seeds.push_back(make("CUEN_LIB", "BANCO"));
  return seeds;
}

// A deletion takes the bank's documents; the deposit concepts that name the bank stay.
void keep_deposit_concepts(std::vector<Seed>& seeds) {
  // Clearing `gone` is enough: gone() has already set `after` to the values written, so the row is
  // then checked as unchanged.
  for (Seed& s : seeds)
    if (s.table == "CON_HLIB") s.gone = false;
}

struct Case {
  const char* name;
  // A function, so that the steps are built when the case runs, after its own folder is open and
  // its rows are written, and not while the list of cases is being made.
  std::function<std::vector<RecodeStep>()> steps;
  std::vector<Seed> seeds;
};

// Each case mixes rows that must change with near misses that must not: a longer code with the
// same start, a shorter one, or the same code in a field or table the change should not reach.
std::vector<Case> cases() {
  std::vector<Case> all;
  {
    std::vector<Seed> s;
    // Each of these tables gets one row in the currency being changed and one in another.
    for (const char* t : {"ENC_CHEQ", "PENC_CHE", "PENC_CXP", "ENC_CXP", "ENC_INV", "DOCUMENT", "pDOCUMEN",
                          "ENC_PREC", "PENC_PED", "ENC_HLIB"}) {
      s.push_back({t, {{"MONEDA", "02"}}, {{"MONEDA", "03"}}});
      s.push_back(kept(t, {{"MONEDA", "01"}}));
    }
    // A pair of currencies can hold the code on either side. Only the matching side may change, so
    // 02/01 becomes 03/01 and 01/02 becomes 01/03.
    s.push_back({"DET_MON", {{"MONEDA_1", "02"}, {"MONEDA_2", "01"}}, {{"MONEDA_1", "03"}, {"MONEDA_2", "01"}}});
    s.push_back({"DET_MON", {{"MONEDA_1", "01"}, {"MONEDA_2", "02"}}, {{"MONEDA_1", "01"}, {"MONEDA_2", "03"}}});
    s.push_back({"T_CAMBIO", {{"MONEDA1", "02"}, {"MONEDA2", "01"}}, {{"MONEDA1", "03"}, {"MONEDA2", "01"}}});
    s.push_back({"T_CAMBIO", {{"MONEDA1", "01"}, {"MONEDA2", "02"}}, {{"MONEDA1", "01"}, {"MONEDA2", "03"}}});
    // The same pair a second time: every matching row has to be rewritten, not just the first one
    // found.
    s.push_back({"T_CAMBIO", {{"MONEDA1", "01"}, {"MONEDA2", "02"}}, {{"MONEDA1", "01"}, {"MONEDA2", "03"}}});
    // The account's own currency is outside this change and stays 02.
    s.push_back(kept("CUEN_LIB", {{"BANCO", "B1"}, {"CUENTA", "C1"}, {"MONEDA", "02"}}));
    all.push_back({"currency 02 to 03", [] { return masters::currency_recode(kCompany, "02", "03"); }, s});
  }
  {
    // B1 becomes B2 in every table of the family, the accounts included, while B10, which merely
    // starts with B1, stays.
    std::vector<Seed> s = families([](const std::string& t, const std::string& b) {
      return Seed{t, {{b, "B1"}, {"CUENTA", "C1"}}, {{b, "B2"}, {"CUENTA", "C1"}}};
    });
    // The vector returned by families lives until the loop ends, so its rows can be taken by
    // reference; push_back copies them.
    for (Seed& k : families([](const std::string& t, const std::string& b) {
           return kept(t, {{b, "B10"}, {"CUENTA", "C1"}});
         }))
      s.push_back(k);
    all.push_back({"bank B1 to B2", [] { return masters::bank_recode(kCompany, "B1", "B2"); }, s});
  }
  {
    std::vector<Seed> s = families([](const std::string& t, const std::string& b) {
      return Seed{t, {{b, "B1"}, {"CUENTA", "C1"}}, {{b, "B1"}, {"CUENTA", "C9"}}};
    });
    // C10 is longer than C1 and C is shorter, so matching on part of the code would show up either
    // way.
    for (const char* other : {"C10", "C"})
      for (Seed& k : families([&](const std::string& t, const std::string& b) {
             return kept(t, {{b, "B1"}, {"CUENTA", other}});
           }))
        s.push_back(k);
    // The same account code under another bank must stay, so the bank has to be part of the match.
    for (Seed& k : families([](const std::string& t, const std::string& b) {
           return kept(t, {{b, "B2"}, {"CUENTA", "C1"}});
         }))
      s.push_back(k);
    // The account row is the window's to rewrite.
    for (Seed& k : s)
      if (k.table == "CUEN_LIB") k.after = k.before;
    all.push_back({"account C1 to C9", [] { return masters::account_recode(kCompany, "B1", "C1", "C9"); }, s});
  }
  {
    // Deleting an account takes its documents and its CUEN_LIB row, but not those of C10, nor of
    // C1 at another bank, nor the bank itself.
    std::vector<Seed> s = families([](const std::string& t, const std::string& b) {
      return gone(t, {{b, "B1"}, {"CUENTA", "C1"}});
    });
    for (Seed& k : families([](const std::string& t, const std::string& b) {
           return kept(t, {{b, "B1"}, {"CUENTA", "C10"}});
         }))
      s.push_back(k);
    for (Seed& k : families([](const std::string& t, const std::string& b) {
           return kept(t, {{b, "B2"}, {"CUENTA", "C1"}});
         }))
      s.push_back(k);
    s.push_back(kept("ENTIDA", {{"CODIGO", "B1"}}));
    // Runs after all the rows are listed, since it goes over the finished list.
    keep_deposit_concepts(s);
    all.push_back({"account B1/C1 deleted", [] { return masters::account_delete(kCompany, "B1", "C1"); }, s});
  }
  {
    std::vector<Seed> s;
    // Two accounts, because deleting a bank must take the documents of all its accounts and not
    // stop at one.
    for (const char* account : {"C1", "C2"})
      for (Seed& k : families([&](const std::string& t, const std::string& b) {
             return gone(t, {{b, "B1"}, {"CUENTA", account}});
           }))
        s.push_back(k);
    for (Seed& k : families([](const std::string& t, const std::string& b) {
           return kept(t, {{b, "B10"}, {"CUENTA", "C1"}});
         }))
      s.push_back(k);
    // Here the bank's own row goes too, unlike in the deletion of an account.
    s.push_back(gone("ENTIDA", {{"CODIGO", "B1"}}));
    s.push_back(kept("ENTIDA", {{"CODIGO", "B10"}}));
    keep_deposit_concepts(s);
    all.push_back({"bank B1 deleted", [] { return masters::bank_delete(kCompany, "B1"); }, s});
  }
  // A concept is named twice in CON_HLIB, as CONCEP_LIB and as ANULACION, and each is changed
  // where it matches. Documents that already carry concept 01 keep it.
  all.push_back({"concept 01 to 05",
                 [] { return masters::concept_recode(kCompany, "01", "05"); },
                 {{"CON_HLIB", {{"CONCEP_LIB", "01"}, {"ANULACION", "02"}}, {{"CONCEP_LIB", "05"}, {"ANULACION", "02"}}},
                  {"CON_HLIB", {{"CONCEP_LIB", "03"}, {"ANULACION", "01"}}, {{"CONCEP_LIB", "03"}, {"ANULACION", "05"}}},
                  kept("ENC_LIB", {{"CONCEPTO", "01"}}),
                  kept("PENC_LI", {{"CONCEPTO", "01"}})}});
  // A typist "A" is the start of "AB" and must not be taken for it.
  all.push_back({"typist AB to CD",
                 [] { return masters::typist_recode(kCompany, "AB", "CD"); },
                 {{"ENC_CHEQ", {{"HECHO_POR", "AB"}}, {{"HECHO_POR", "CD"}}},
                  {"PENC_CHE", {{"HECHO_POR", "AB"}}, {{"HECHO_POR", "CD"}}},
                  kept("ENC_CHEQ", {{"HECHO_POR", "A"}}),
                  kept("PENC_CHE", {{"HECHO_POR", "XY"}})}});
  all.push_back({"flow 0001 to 0002",
                 [] { return masters::flow_recode(kCompany, "0001", "0002"); },
                 {{"DET_CPG", {{"FLUJO", "0001"}}, {{"FLUJO", "0002"}}},
                  {"DET_LIB3", {{"FLUJO", "0001"}}, {{"FLUJO", "0002"}}},
                  {"DET_CHE3", {{"FLUJO", "0001"}}, {{"FLUJO", "0002"}}},
                  kept("DET_CPG", {{"FLUJO", "0003"}}),
                  kept("DET_CHE3", {{"FLUJO", "00"}}),
                  kept("DET_CHE4", {{"FLUJO", "0001"}})}});
  return all;
}

// Takes the fields by value, so the company goes into a copy and the seed itself keeps the list
// that the checks below read.
Fields with_company(const char* company, Fields fields) {
  fields.insert(fields.begin(), {"NEGOCIO", company});
  return fields;
}

// All the rows of a case are written, for both companies, before the steps run once; only then is
// each row read back. Rows to change and rows to keep are thus side by side in the tables during
// the run.
TEST_F(CascadesTest, ReachEveryTableOfTheCompanyOnly) {
  const std::vector<Case> all = cases();
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    // The first case uses the folder that the fixture's own SetUp has just made.
    if (&c != &all.front()) {  // a fresh folder for each case
      TearDown();
      SetUp();
    }
    struct Written {
      // Points into `all`, which is const and outlives the loop, so the pointer stays valid.
      const Seed* seed;
      std::uint32_t mine, other;
    };
    std::vector<Written> written;
    for (const Seed& s : c.seeds)
      written.push_back({&s, add(s.table, with_company(kCompany, s.before)),
                         add(s.table, with_company(kOtherCompany, s.before))});
    // A run that succeeds must also be silent.
    EXPECT_TRUE(masters::RUN_RECODE({nullptr, c.steps(), nullptr}));
    EXPECT_TRUE(messages_->messages().empty());
    for (const Written& w : written) {
      SCOPED_TRACE(w.seed->table);
      EXPECT_EQ(deleted(w.seed->table, w.mine), w.seed->gone);
      // The other company holds the very same codes, so a step that forgot to match the company
      // would change or delete this row.
      EXPECT_FALSE(deleted(w.seed->table, w.other));
      for (const auto& [name, value] : w.seed->after) {
        // A case can have several rows in one table, so the trace adds the row's first value to
        // tell them apart.
        SCOPED_TRACE(name + " " + w.seed->before.front().second);
        EXPECT_EQ(field(w.seed->table, w.mine, name), value);
      }
      for (const auto& [name, value] : w.seed->before) EXPECT_EQ(field(w.seed->table, w.other, name), value);
    }
  }
}

}  // namespace
