// Numbers stored into N, F, I and Y fields: rounded as the runtime's ROUND rounds, up to the
// largest value each width holds, and read back from the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dbf/dbf_file.h"

#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Checks numbers on their way into and out of fields. The first test puts each case into a record
// of its own under exclusive use, then opens the table again and compares what the file gives
// back. The second leaves files out and hands record bytes straight to the field decoder, with
// strtod as the reference, first on odd fixed texts and then on many generated amounts.
TEST(StoredNumbersTest, RoundedAsTheRuntimeRoundsUpToEachWidthsMaximum) {
  testsupport::TempDir dir;
  xb::reset_settings();
  std::string path = (dir / "NUMEROS.DBF").string();
  dbf::Workspace::create(path, {{"N142", 'N', 14, 2},
                                {"N162", 'N', 16, 2},
                                {"N150", 'N', 15, 0},
                                {"N122", 'N', 12, 2},
                                {"N104", 'N', 10, 4},
                                {"N31", 'N', 3, 1},
                                {"F162", 'F', 16, 2},
                                {"ENTERO", 'I', 4, 0},
                                {"MONEDA", 'Y', 8, 4}});
  // The width is judged after rounding half away from zero: 9.95 in N(3,1) becomes 10.0, four
  // characters, and is refused, as is -0.95, which becomes -1.0. In the same way 2147483646.5
  // still fits the integer field as 2147483647, while 2147483647.5 does not. Where fits is false,
  // stored is a filler that is not compared.
  struct Case {
    const char* field;
    double value;
    bool fits;
    double stored;
  } cases[] = {
      {"N142", 50000000000.00, true, 50000000000.00},
      {"N142", 99999999999.99, true, 99999999999.99},
      {"N142", -9999999999.99, true, -9999999999.99},
      {"N142", 99999999999.995, false, 0},
      {"N162", 9999999999999.99, true, 9999999999999.99},
      {"N162", -999999999999.99, true, -999999999999.99},
      {"N162", 10000000000000.00, false, 0},
      {"N150", 999999999999999.0, true, 999999999999999.0},
      {"N150", -99999999999999.0, true, -99999999999999.0},
      {"N150", 1000000000000000.0, false, 0},
      {"N122", 2.675, true, 2.68},
      {"N122", -2.675, true, -2.68},
      {"N122", 1.005, true, 1.01},
      {"N122", 0.125, true, 0.13},
      {"N122", 2.674999, true, 2.67},
      {"N122", -99999999.99, true, -99999999.99},
      {"N122", -99999999.995, false, 0},
      {"N104", 99999.9999, true, 99999.9999},
      {"N104", 0.00005, true, 0.0001},
      {"N31", 9.9, true, 9.9},
      {"N31", 9.95, false, 0},
      {"N31", -0.95, false, 0},
      {"F162", 9999999999999.99, true, 9999999999999.99},
      {"F162", 50000000000.00, true, 50000000000.00},
      {"ENTERO", 2147483647.0, true, 2147483647.0},
      {"ENTERO", -2147483648.0, true, -2147483648.0},
      {"ENTERO", 2147483646.4999, true, 2147483646.0},
      {"ENTERO", 2147483646.5, true, 2147483647.0},
      {"ENTERO", 2147483647.5, false, 0},
      {"ENTERO", -2147483648.5, false, 0},
      {"MONEDA", 50000000000.00, true, 50000000000.00},
      {"MONEDA", 123.45675, true, 123.4568},
      {"MONEDA", -123.45675, true, -123.4568},
      {"MONEDA", 922337203685477.0, true, 922337203685477.0},
      {"MONEDA", -922337203685477.0, true, -922337203685477.0},
      {"MONEDA", 922337203685478.0, false, 0},
  };
  std::vector<std::uint32_t> records;
  {
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(false));
    dbf::Table& t = ws.current();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
      ASSERT_TRUE(t.append_blank());
      // Noted before the put, so a refused value also takes its place and records[i] keeps
      // matching cases[i].
      records.push_back(t.recno());
      try {
        t.put(c.field, xb::Value(c.value));
        EXPECT_TRUE(c.fits) << "stored";
      } catch (const xb::Error& e) {
        EXPECT_FALSE(c.fits) << e.what();
        // A refusal has to be the width error; another kind of error fails the case.
        EXPECT_EQ(e.gen_code, xb::EG_DATAWIDTH) << e.what();
      }
    }
  }
  // A new workspace, opened after the writing one is gone, makes the values come from the file and
  // not from a record still in memory.
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true, true));
  dbf::Table& t = ws.current();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    if (!c.fits) continue;
    t.go_to(records[i]);
    EXPECT_DOUBLE_EQ(t.get(c.field).number(), c.stored);
  }
}

// A numeric field's text is read as strtod reads it with the blanks left out, to the last bit:
// the keys of a rebuilt tag must be the keys the same values had when they were written.
TEST(StoredNumbersTest, FieldTextReadsAsStrtodReadsIt) {
  dbf::FieldDef field;
  field.type = 'N';
  field.len = 20;
  field.dec = 2;
  field.offset = 0;
  auto read = [&](const std::string& text) {
    std::string record(20, ' ');
    // Sets the text against the right edge of 20 blanks: "+7.5" fills positions 16 to 19. The
    // texts used here have at most 17 characters, so none is cut.
    record.replace(20 - std::min<std::size_t>(text.size(), 20), std::min<std::size_t>(text.size(), 20), text);
    return dbf::decode_field(field, reinterpret_cast<const std::uint8_t*>(record.data())).number();
  };
  auto strtod_of = [](const std::string& text) {
    std::string packed;
    // Blanks go even from the middle, so "4 5.6" is expected to read as 45.6. strtod stops at the
    // first character it cannot use: "12-3" gives 12 and "1.2.3" gives 1.2.
    for (char c : text)
      if (c != ' ') packed += c;
    char* end = nullptr;
    double v = std::strtod(packed.c_str(), &end);
    return packed.empty() || end == packed.c_str() ? 0.0 : v;
  };
  // Compares bytes because == takes -0.0 and 0.0 as equal; here "-0" must come back with its sign.
  auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const char* fixed[] = {"0", "-0", "-0.00", "+7.5", ".5", "5.", "-.25", "999999999999999",
                         "99999999999999.9", "0.000000000000001", "9999999999999999", "1234567890.123456",
                         "0.1", "0.3", "-2.675", "1e3", "12-3", "1.2.3", "-", ".", "abc", "4 5.6"};
  for (const char* text : fixed) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(same_bits(read(text), strtod_of(text))) << read(text) << " against " << strtod_of(text);
  }
  // Amounts as the tables hold them: up to 15 digits, up to 15 of them decimals.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + int(rng() % 15), decimals = int(rng() % (digits + 1));
    std::string text = std::to_string(rng() % 1000000000000000ULL);
    // With digits 4 and decimals 2, "123456789012345" is cut to "1234" and becomes "12.34". A
    // small random number may already be shorter than digits.
    text = text.substr(0, std::min<std::size_t>(text.size(), std::size_t(digits)));
    // The point goes in only when a digit remains before it; otherwise the text stays a whole
    // number.
    if (decimals > 0 && decimals < int(text.size())) text.insert(text.size() - std::size_t(decimals), ".");
    if (rng() % 2) text.insert(0, "-");
    if (!same_bits(read(text), strtod_of(text))) {
      ADD_FAILURE() << text << ": " << read(text) << " against " << strtod_of(text);
      // One mismatch is enough; going on could flood the log with up to 200000 failures.
      break;
    }
  }
}

}  // namespace
