#include "core/data/serial_format.h"

#include <gtest/gtest.h>

namespace {

TEST(SerialFormatTest, CaseTable) {
  struct Case {
    double number;
    data::SerialLayout layout;
    std::optional<std::string> serial;
  } cases[] = {
      {42, {0, 6, "CH-", ""}, "CH-000042      "},
      {42, {0, 0, "", ""}, "42             "},           // INDENT 0: no zeros
      {12345, {0, 3, "", ""}, "12345          "},        // INDENT below the digits: no zeros
      {42, {1, 6, "", ""}, "42             "},           // JUSTIFICA 1: never zeros
      {7, {0, 4, "  MB ", " /A  "}, "MB0007/A       "},  // prefix and suffix trimmed
      {999, {0, 0, "PREFIJO-", "-SUF"}, "PREFIJO-999-SUF"},  // exactly 15 characters
      {123456789012345, {0, 0, "", ""}, "123456789012345"},
      // Longer than 15: refused, since a cut could make two numbers equal.
      {1000, {0, 0, "PREFIJO-", "-SUFI"}, std::nullopt},
      {42, {0, 16, "", ""}, std::nullopt},
      {1234567890123456, {0, 0, "", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::format_serial(c.number, c.layout), c.serial)
        << c.number << " \"" << c.layout.prefijo << "\" \"" << c.layout.posfijo << "\"";
  }
}

TEST(SerialFormatTest, NumbersThatACutWouldMakeEqualAreRefused) {
  // Cut to 15 characters, 100 and 101 would both read as the number 10.
  const data::SerialLayout layout{0, 0, "BANCO-NACION-", ""};
  EXPECT_EQ(data::format_serial(10, layout), "BANCO-NACION-10");
  EXPECT_FALSE(data::format_serial(100, layout));
  EXPECT_FALSE(data::format_serial(101, layout));
}

TEST(SerialFormatTest, MissingSeriesText) { EXPECT_EQ(data::no_serial, "NO_SERIAL!     "); }

TEST(SerialFormatTest, RefusalMessageNamesSeriesAndNumber) {
  const std::string text =
      data::serial_too_long_message("CHEQUES   ", 1000, {0, 0, "PREFIJO-", "-SUFI"});
  EXPECT_NE(text.find("PREFIJO-1000-SUFI"), std::string::npos);
  EXPECT_NE(text.find("CHEQUES "), std::string::npos);
}

TEST(SerialFormatTest, FileExtensions) {
  EXPECT_EQ(GET_ID("B", 5), ".B05");
  EXPECT_EQ(GET_ID("B", 12), ".B12");
  EXPECT_EQ(GET_ID("I", 3), ".I03");
  EXPECT_EQ(GET_ID("I", 123), ".I123");
  EXPECT_EQ(GET_ID("X", 7), ".7");
}

}  // namespace
