// Start-up of the table session from ADS.DEF: local tables, a server that answers, one that
// does not.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/data/session.h"
#include "core/data/table_session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"
#include "tests/core/data/tables_fixture.h"

namespace fs = std::filesystem;

namespace {

using data_test::DataSetTest;

// Each test writes the ADS.DEF it needs, or none, and then starts the session by hand.
class TableSessionTest : public DataSetTest {
 protected:
  void write_ads_def(const std::string& text) { std::ofstream(PATH + "ADS.DEF", std::ios::binary) << text; }
  void TearDown() override {
    // ADS.DEF goes before the fixture's own TearDown, which resets PATH; afterwards the name would
    // point to another folder. Left behind, it would make the next test of this shared folder
    // start with a server.
    std::remove((PATH + "ADS.DEF").c_str());
    DataSetTest::TearDown();
  }
  const std::string ini_ = PATH + "TEMP\\servidor.ini";
};

TEST_F(TableSessionTest, WithoutAdsDefTablesAreLocal) {
  EXPECT_EQ(data::start_table_session(ini_), data::TableSessionStart::Local);
  EXPECT_EQ(DEF_RDD, "DBFCDX");
  EXPECT_FALSE(XADS_MYCONNECTION);
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(TableSessionTest, MissingDataPathIsAServerThatDoesNotAnswer) {
  // Lines of ADS.DEF end in a bare carriage return, hence the binary mode of the writer.
  write_ads_def(PATH + "NO_EXISTE\r");
  EXPECT_EQ(data::start_table_session(ini_), data::TableSessionStart::ServerNotFound);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text,
            "Servidor Advantage Database Server no localizable\rError: " +
                std::to_string(tableserver::server_not_found));
  EXPECT_EQ(messages_->messages()[0].title, "");
}

TEST_F(TableSessionTest, AnsweringServerBecomesTheDriverWithItsSettings) {
  std::string text = PATH + "\r1\r\r\r";
  for (int line = 5; line <= 20; ++line) text += "\r";
  text += ".F.\r30\r.F.\r\r\r" + std::string(15, '0') + "1";  // lines 21 to 26
  write_ads_def(text);
  EXPECT_EQ(data::start_table_session(ini_), data::TableSessionStart::Server);
  EXPECT_EQ(DEF_RDD, "ADSCDX");
  EXPECT_EQ(XADSDIRECTORY, PATH);
  EXPECT_EQ(XADSCACHERECORDS, 30);
  EXPECT_FALSE(tableserver::rights_checking());  // line 21 ".F."
  EXPECT_EQ(tableserver::locking_mode(), 0);
  EXPECT_EQ(tableserver::closed_table_cache(), 200);
  EXPECT_TRUE(XADS_MYCONNECTION);  // default user ADSSYS
  EXPECT_TRUE(messages_->messages().empty());

  TableRef t = USE(nullptr, "CUEN_LIB");
  EXPECT_EQ(t->RDD, "ADSCDX");
  // The setting has to reach the opened table, not only the session global.
  EXPECT_EQ(t->table().record_cache(), 30);
  KILLTABLA(t);
  // The connection is let go here, while the session that made it is still set up.
  XADS_MYCONNECTION.reset();
}

}  // namespace
