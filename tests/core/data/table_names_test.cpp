/*
 * Pure text rules, tested without files: how a requested table name becomes the shared name,
 * template name, object name, alias or temporary name, and which folder names a sub-base may have.
 */
#include "core/data/table_names.h"

#include <gtest/gtest.h>


namespace {

// Folder and extension go, the rest is put in capitals, cut or filled with zeros to seven
// characters, and followed by the area in three digits: TEST in area 5 gives TEST000 and 005. The
// alias thus has ten characters.
TEST(TableNamesTest, AliasRule) {
  struct Case {
    const char* file;
    int area;
    const char* alias;
  } cases[] = {
      {"CUEN_LIB", 12, "CUEN_LI012"},
      {"TEST", 5, "TEST000005"},
      {"C:\\BANCOS\\BASES\\cheques.dbf", 1, "CHEQUES001"},
      {"TEMP\\T0345127.CHK", 250, "T034512250"},
      {"MOVIMIENTOS", 7, "MOVIMIE007"},
      {"A", 999, "A000000999"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::table_alias(c.file, c.area), c.alias) << c.file;
}

TEST(TableNamesTest, SharedAndTemplateNamesAreCutToEight) {
  EXPECT_FALSE(data::is_template_request("CUEN_LIB"));
  EXPECT_TRUE(data::is_template_request("TMP_AS1.DBF"));
  EXPECT_EQ(data::shared_table_name("  MOVIMIENTOS "), "MOVIMIEN");
  EXPECT_EQ(data::shared_table_name("CHEQUES"), "CHEQUES");
  EXPECT_EQ(data::template_file_name("TMP_AS1.DBF"), "TMP_AS1.DBF");
  // Only the part before the dot is cut; the extension stays whole.
  EXPECT_EQ(data::template_file_name("TMP_LARGONOMBRE.DBF"), "TMP_LARG.DBF");
  EXPECT_EQ(data::table_object_name("TEMP\\t0345127.chk"), "T0345127.CHK");
  EXPECT_EQ(data::table_object_name("cuen_lib"), "CUEN_LIB");
}

TEST(TableNamesTest, TemporaryNamesFromHundredthsOfTheDay) {
  // 3451.27 seconds are 345127 hundredths, written with seven digits after the T. The last
  // hundredth of a day, 8639999, still fits.
  EXPECT_EQ(data::temporary_base_name(3451.27), "T0345127");
  EXPECT_EQ(data::temporary_base_name(0.05), "T0000005");
  EXPECT_EQ(data::temporary_base_name(86399.99), "T8639999");
  // Same hundredth, same name: the opener must look for a free one.
  EXPECT_EQ(data::temporary_base_name(100.001), data::temporary_base_name(100.004));
}

TEST(TableNamesTest, SubBaseFolderMustStayBelowTheSharedFolder) {
  for (const char* name : {"SUC01", "HOTEL_2", "Sucursal Norte"}) {
    EXPECT_TRUE(data::plain_sub_base_folder(name)) << name;
  }
  // Refused are names that could lead elsewhere, by separators, a drive or dots, and names with
  // wildcards or with a blank or dot at an end.
  for (const char* name : {"", ".", "..", "..\\..\\WINDOWS", "C:\\DATOS", "SUB\\DIR", "SUB/DIR",
                           "D:", "X.", " X", "A*B", "\\\\SRV\\C"}) {
    EXPECT_FALSE(data::plain_sub_base_folder(name)) << name;
  }
}

}  // namespace
