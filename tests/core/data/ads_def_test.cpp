/*
 * Checks how the numbered lines of ADS.DEF become settings, and how those settings decide about
 * transactions, file bags and rights checking. Text is split into lines, parsed into a definition
 * and then applied to session globals, which the last rules read together with the current driver.
 * A blank or absent line leaves its setting unset, so applying it keeps the earlier value. Because
 * the globals are shared, they are reset around each test.
 */
#include "core/data/ads_def.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "tests/support/temp_dir.h"

namespace {

// A file's text with the given lines (1-based) set and every other line empty, CR LF between.
std::string ads_text(std::initializer_list<std::pair<int, std::string>> lines, int count = 26) {
  std::vector<std::string> all(static_cast<std::size_t>(count));
  // Line n goes to index n - 1, so n must lie between 1 and count.
  for (const auto& [n, text] : lines) all[std::size_t(n - 1)] = text;
  std::string s;
  // The last line gets no line end, as in a file that stops right after its text.
  for (int i = 0; i < count; ++i) s += all[std::size_t(i)] + (i + 1 < count ? "\r\n" : "");
  return s;
}

class AdsDefTest : public ::testing::Test {
 protected:
  void SetUp() override { data::reset_session_globals(); }
  // Reset afterwards as well, so that values set here do not reach other tests of the process.
  void TearDown() override { data::reset_session_globals(); }
};

TEST_F(AdsDefTest, SplitAtCrWithLineFeedsDropped) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"\\\\SRV\\DATOS\r\n1\r\n", {"\\\\SRV\\DATOS", "1", ""}},  // final CR LF: final empty line
      {"A\rB", {"A", "B"}},                                       // last line without CR
      {"A\n\nB\rC", {"AB", "C"}},                                 // line feeds are not breaks
      {"", {""}},
      {"\r\r", {"", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::ads_def_lines(c.text), c.lines) << c.text;
}

TEST_F(AdsDefTest, OnlyLineOneGivesNoSwitches) {
  const auto def = data::parse_ads_def("\\\\SERVIDOR\\KORVANEL\\");
  EXPECT_EQ(def.data_path, "\\\\SERVIDOR\\KORVANEL\\");
  EXPECT_EQ(def.lines[0], "\\\\SERVIDOR\\KORVANEL\\");
  EXPECT_FALSE(def.transactions_always);
  EXPECT_FALSE(def.file_bag);
  EXPECT_FALSE(def.force_type2);
  EXPECT_FALSE(def.rights_checking);
  EXPECT_FALSE(def.record_cache);
  EXPECT_FALSE(def.locking_mode);
  EXPECT_FALSE(def.transaction_ids);
  // Rights checking has no value here and still counts as on; only an explicit false turns it off.
  EXPECT_TRUE(data::rights_checking_on(def));
  for (int id : {1, 15, 16, 45, 100}) {
    EXPECT_FALSE(data::server_transaction_wanted(
        def.transactions_always, def.transaction_ids.value_or(std::string(100, '0')), id));
  }
}

TEST_F(AdsDefTest, SwitchLinesTwoThreeFour) {
  // After trimming, only the single character 1 switches on; 11, S and .T. do not.
  struct Case {
    int line;
    std::string text;
    bool on;
  } cases[] = {
      {2, "1", true}, {2, " 1 ", true}, {2, "0", false}, {2, "11", false}, {2, "", false},
      {3, "1", true}, {3, "S", false}, {4, "1", true}, {4, ".T.", false},
  };
  for (const auto& c : cases) {
    const auto def = data::parse_ads_def(ads_text({{c.line, c.text}}));
    const bool got = c.line == 2 ? def.transactions_always
                     : c.line == 3 ? def.file_bag
                                   : def.force_type2;
    EXPECT_EQ(got, c.on) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST_F(AdsDefTest, RightsCheckingStaysOnUnlessLine21SaysFalse) {
  struct Case {
    std::string text;
    bool on;
  } cases[] = {{".T.", true}, {".F.", false}, {" .f. ", false}, {"1", true}, {"", true}};
  // Case and surrounding blanks do not matter for .F., and any other text leaves the checking on.
  for (const auto& c : cases) {
    const auto def = data::parse_ads_def(ads_text({{21, c.text}}));
    EXPECT_EQ(data::rights_checking_on(def), c.on) << c.text;
  }
}

TEST_F(AdsDefTest, RecordCacheAndLockingMode) {
  auto def = data::parse_ads_def(ads_text({{22, "50"}, {23, ".F."}}));
  EXPECT_EQ(def.record_cache, 50);
  EXPECT_EQ(def.locking_mode, 0);
  def = data::parse_ads_def(ads_text({{22, "  "}, {23, ".T."}}));
  EXPECT_FALSE(def.record_cache);  // blank: unchanged
  EXPECT_EQ(def.locking_mode, 1);
  // A negative count is raised to 0, and text other than .F. selects mode 1.
  def = data::parse_ads_def(ads_text({{22, "-5"}, {23, "X"}}));
  EXPECT_EQ(def.record_cache, 0);
  EXPECT_EQ(def.locking_mode, 1);
  def = data::parse_ads_def(ads_text({{22, "99999999999999"}}));
  // Larger numbers are cut to this limit, so the value still fits an int.
  EXPECT_EQ(def.record_cache, 1000000000);
  def = data::parse_ads_def(ads_text({{23, ".F. PROPIETARIO"}}));
  // Text after .F. is ignored.
  EXPECT_EQ(def.locking_mode, 0);
}

TEST_F(AdsDefTest, LinesPastTwentySixAreNotKept) {
  const auto def = data::parse_ads_def(ads_text({{26, "1"}, {27, "IGNORADA"}}, 27));
  EXPECT_EQ(def.lines[25], "1");
  EXPECT_EQ(def.transaction_ids, "1");
}

TEST_F(AdsDefTest, IdSwitchesOfLine26) {
  // Character n, counted from 1, is the switch of id n: fifteen zeros and a 1 turn on id 16 alone.
  const std::string sixteen = std::string(15, '0') + "1";
  const std::string fifteen = std::string(14, '0') + "1";
  struct Case {
    bool line2;
    std::string switches;
    std::optional<int> id;
    bool wanted;
  } cases[] = {
      {false, sixteen, 16, true},        // bank-book postings only
      {false, sixteen, 15, false},
      {false, sixteen, 39, false},
      {false, fifteen, 16, false},       // line shorter than the id
      {false, fifteen, 15, true},
      {false, fifteen, std::nullopt, false},
      {true, fifteen, std::nullopt, true},  // line 2 covers the postings without an id
      {true, "", 43, true},
      {false, fifteen, 0, false},
      {false, fifteen, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::server_transaction_wanted(c.line2, c.switches, c.id), c.wanted)
        << c.switches << " id " << c.id.value_or(-99);
  }
}

TEST_F(AdsDefTest, ApplyStoresLinesAndLeavesBlankSettings) {
  XADSCACHERECORDS = 7;
  data::apply_ads_def(data::parse_ads_def(ads_text({{1, "D:\\ADS\\"}, {2, "1"}})));
  EXPECT_EQ(XADSPARAMS[0], "D:\\ADS\\");
  EXPECT_EQ(XADSPARAMS[1], "1");
  EXPECT_EQ(XADSCACHERECORDS, 7);              // blank line 22: unchanged
  EXPECT_EQ(XADS_TS, std::string(100, '0'));   // blank line 26: unchanged

  data::apply_ads_def(data::parse_ads_def(ads_text({{22, "25"}, {26, "0001 "}})));
  EXPECT_EQ(XADSCACHERECORDS, 25);
  // The trailing blank is dropped, so four switches remain and ids above 4 are off.
  EXPECT_EQ(XADS_TS, "0001");
}

TEST_F(AdsDefTest, SessionRulesFollowTheDriver) {
  data::apply_ads_def(
      data::parse_ads_def(ads_text({{3, "1"}, {4, "1"}, {26, std::string(15, '0') + "1"}})));
  DEF_RDD = "DBFCDX";
  // Local tables: every posting gets a transaction from the engine's journal; no file bag.
  EXPECT_TRUE(data::transaction_wanted(std::nullopt));
  EXPECT_TRUE(data::transaction_wanted(15));
  EXPECT_FALSE(data::file_bag_on());
  DEF_RDD = "ADSCDX";
  EXPECT_TRUE(data::transaction_wanted(16));
  EXPECT_FALSE(data::transaction_wanted(15));
  EXPECT_FALSE(data::transaction_wanted(std::nullopt));
  EXPECT_TRUE(data::file_bag_on());
  EXPECT_EQ(data::transaction_type(1), 2);

  data::reset_session_globals();
  DEF_RDD = "ADSCDX";
  EXPECT_EQ(data::transaction_type(1), 1);
  EXPECT_FALSE(data::file_bag_on());
}

TEST_F(AdsDefTest, LoadFromFolder) {
  testsupport::TempDir dir;
  // A folder without the file gives an empty result, not a definition with defaults.
  EXPECT_FALSE(data::load_ads_def(dir.str()));
  {
    std::ofstream out(dir / "ADS.DEF", std::ios::binary);
    out << ads_text({{1, "\\\\SRV\\DATOS\\"}, {22, "10"}}, 22);  // line 22 last, no CR
  }
  const auto def = data::load_ads_def(dir.str());
  ASSERT_TRUE(def);
  EXPECT_EQ(def->data_path, "\\\\SRV\\DATOS\\");
  // The last line counts even though the file ends without a line break.
  EXPECT_EQ(def->record_cache, 10);
}

}  // namespace
