// The text and number helpers of the windows, one case table.

#include "core/data/text_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/email_address.h"
#include "core/data/session.h"
#include "core/data/text_files.h"
#include "platform/xbase/numbers.h"
#include "tests/core/data/tables_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Adds a scratch folder and text conversions to the data set fixture. Numbers, flags, return codes
// and file contents all become strings, so one table with a single expected column can hold cases
// for very different helpers.
class TextHelpersTest : public data_test::DataSetTest {
 protected:
  // Binary mode keeps the bytes as given, without line-end translation. The stream is a temporary
  // that closes at the end of its statement, so the text is on disk before the helper under test
  // opens the file.
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Only builds the name and creates nothing, which suits copy targets and the source that must
  // not exist.
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  // A file that cannot be opened reads as an empty string, so a copy that was never written shows
  // up as a mismatch and not as an exception.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string yes(bool b) { return b ? ".T." : ".F."; }
  // Six decimals make a missed rounding visible: 2.675 left as it is would print as 2.675000, not
  // 2.680000.
  static std::string money(double n) { return xb::str(n, 12, 6); }

  // Shared by all cases of a test, so the file cases use different names to keep one from reading
  // another's result.
  testsupport::TempDir dir_;
};

TEST_F(TextHelpersTest, Cases) {
  // Needed by the two TRANS_CUENTA cases, which pass no picture of their own: "11" is filled to
  // 11000 and shown as 1-10-00.
  XU_COMP = "DEMO";  // its NEGOCIOS row: FORMATO "@R 9-99-99", DEFAULT_CH "0"
  // XYZ takes offsets 498 to 500, so X and Y end the first 500-byte block and Z begins the second.
  // Removing it leaves 498 + 10 = 508 bytes; a search that looked at each block alone would leave
  // 511.
  const std::string removed_tail = std::string(498, 'a') + "XYZ" + std::string(10, 'b');
  // The call is stored as a function and runs only in the loop below, after its name has been put
  // on the trace.
  struct Case {
    const char* name;
    std::function<std::string()> actual;
    std::string expected;
  };
  // Some results worked out: CREDITCHK("59") doubles the 5 to 10, whose digits add up to 1, and 1
  // + 9 = 10 divides by ten. For account_text the fill goes into the digit places of the picture
  // while its separators stay, so "1234" becomes 12340 and then 1-23-40; without a picture "12" is
  // filled to 17 characters.
  const Case cases[] = {
      {"FILLTO pads the trimmed text", [] { return FILLTO("  ab  ", 5); }, "ab   "},
      {"FILLTO cuts", [] { return FILLTO("abcdef", 3); }, "abc"},
      {"FILLTO of blanks", [] { return FILLTO("   ", 2); }, "  "},
      {"ROUND5 decimal half up", [] { return money(ROUND5(2.675)); }, money(2.68)},
      {"ROUND5 1.005", [] { return money(ROUND5(1.005)); }, money(1.01)},
      {"ROUND5 negative half away from zero", [] { return money(ROUND5(-2.675)); }, money(-2.68)},
      {"ROUND5 below the half", [] { return money(ROUND5(2.674999)); }, money(2.67)},
      {"VALID_EMAIL plain", [] { return yes(VALID_EMAIL("ana@hotel.com")); }, ".T."},
      {"VALID_EMAIL trimmed", [] { return yes(VALID_EMAIL("  a@b.cr  ")); }, ".T."},
      {"VALID_EMAIL without @", [] { return yes(VALID_EMAIL("ana.hotel.com")); }, ".F."},
      {"VALID_EMAIL without point", [] { return yes(VALID_EMAIL("ana@hotel")); }, ".F."},
      {"VALID_EMAIL inner blank", [] { return yes(VALID_EMAIL("ana @hotel.com")); }, ".F."},
      {"VALID_EMAIL too short", [] { return yes(VALID_EMAIL("a@b.")); }, ".F."},
      {"UP_LOW words", [] { return UP_LOW("JUAN pérez"); }, "Juan Pérez"},
      {"UP_LOW every separator",
       [] { return UP_LOW("a,b.c:d;e-f_g(h)i*j k"); }, "A,B.C:D;E-F_G(H)I*J K"},
      {"UP_LOW other characters join words", [] { return UP_LOW("o'neil/SMITH"); }, "O'neil/smith"},
      {"UP_LOW substitutions first",
       [] { return UP_LOW("SRA.GOMEZ", {{"SRA.", "señora "}}); }, "Señora Gomez"},
      {"CREDITCHK valid", [] { return yes(CREDITCHK("4111111111111111")); }, ".T."},
      {"CREDITCHK valid with blanks around", [] { return yes(CREDITCHK(" 79927398713 ")); }, ".T."},
      {"CREDITCHK wrong check digit", [] { return yes(CREDITCHK("4111111111111112")); }, ".F."},
      {"CREDITCHK doubled digit above 9", [] { return yes(CREDITCHK("59")); }, ".T."},
      {"CREDITCHK not digits", [] { return yes(CREDITCHK("4111-1111")); }, ".F."},
      {"SHOW_CREDITCARD 16 digits", [] { return SHOW_CREDITCARD("4111111111111234"); },
       "************1234"},
      {"SHOW_CREDITCARD short number", [] { return SHOW_CREDITCARD("12345678"); }, "****5678"},
      {"SHOW_CREDITCARD trailing blanks", [] { return SHOW_CREDITCARD("4111111111111234    "); },
       "************1234"},
      {"SHOW_CREDITCARD four digits", [] { return SHOW_CREDITCARD("1234"); }, "1234"},
      {"SHOW_CREDIDCARD the same", [] { return SHOW_CREDIDCARD("123456"); }, "**3456"},
      {"IS_VAL_CED letters and digits", [] { return yes(data::valid_identity("1-0234", 5)); },
       ".F."},
      {"IS_VAL_CED lower case", [] { return yes(data::valid_identity(" ab12345 ", 7)); }, ".T."},
      {"IS_VAL_CED shorter than N_CEDULA", [] { return yes(data::valid_identity("12345", 6)); },
       ".F."},
      {"IS_VAL_CED blank", [] { return yes(data::valid_identity("   ", 0)); }, ".F."},
      {"IS_VAL_CED accented letter", [] { return yes(data::valid_identity("PEÑA123", 3)); }, ".F."},
      {"account picture", [] { return data::account_text("1234", "@R 9-99-99", '0'); }, "1-23-40"},
      {"account picture blank fill", [] { return data::account_text(" 12 ", "@R 999.999", ' '); },
       "12 .   "},
      {"account picture fill", [] { return data::account_text("12", "@R 999.999", '-'); },
       "12-.---"},
      {"account without picture", [] { return data::account_text("12", "", '0'); },
       "12" + std::string(15, '0')},
      {"TRANS_CUENTA company picture", [] { return TRANS_CUENTA(nullptr, " 10203 "); }, "1-02-03"},
      {"TRANS_CUENTA short account", [] { return TRANS_CUENTA(nullptr, "11"); }, "1-10-00"},
      {"CLEAN_TXT_FILE removes", [this] {
         // The copy is finished and its code stored before the target is read. In a single
         // expression the operands of + could be evaluated in either order, and the read might
         // come first.
         const int r = CLEAN_TXT_FILE(file("a.txt", "uno;dos;;tres"), path("b.txt"), ";");
         return std::to_string(r) + read(path("b.txt"));
       }, "0unodostres"},
      {"CLEAN_TXT_FILE across the 500-byte blocks", [this, &removed_tail] {
         const int r = CLEAN_TXT_FILE(file("c.txt", removed_tail), path("d.txt"), "XYZ");
         // The code and the size are joined, so "0508" means code 0 and 508 bytes.
         return std::to_string(r) + std::to_string(read(path("d.txt")).size());
       }, "0508"},
      {"CLEAN_TXT_FILE target not creatable", [this] {
         // No case creates the folder "no", so the target cannot be made although the source
         // exists; code 1 therefore belongs to the target.
         return std::to_string(CLEAN_TXT_FILE(file("e.txt", "x"), path("no\\f.txt"), "x"));
       }, "1"},
      {"CLEAN_TXT_FILE source not openable", [this] {
         // Here the target could be created and only the source is absent, which gives the
         // different code 3.
         return std::to_string(CLEAN_TXT_FILE(path("none.txt"), path("g.txt"), "x"));
       }, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT lets the remaining cases run after a failure.
    EXPECT_EQ(c.actual(), c.expected);
  }
}

// P_TRADUCT receives only the text and takes its pairs from XTRADUCT. Each pair is tried as
// written and then in upper case, so "banco" in small letters matches neither form of "Banco" and
// stays.
TEST_F(TextHelpersTest, P_TRADUCTAppliesThePairsInOrderThenUpperCased) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string text, expected;
  };
  // In "casa" each a becomes aa and the search goes on behind the inserted text, giving caasaa;
  // searching the result again would never end. An empty first string would match at every
  // position, so it has to be passed over.
  const Case cases[] = {
      {"no pairs", {}, "Banco Nacional", "Banco Nacional"},
      {"as written, then upper case", {{"Banco", "Entidad"}}, "Banco y BANCO y banco",
       "Entidad y ENTIDAD y banco"},
      {"in order: the second pair sees the first's result",
       {{"Cheque", "Pago"}, {"Pago", "Giro"}}, "Cheque", "Giro"},
      {"upper case of accented letters", {{"Año", "Período"}}, "AÑO", "PERÍODO"},
      {"a replacement holding its own text is not replaced again", {{"a", "aa"}}, "casa",
       "caasaa"},
      {"an empty first string changes nothing", {{"", "X"}}, "abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning the whole list drops the pairs of the case before.
    XTRADUCT = c.pairs;
    EXPECT_EQ(P_TRADUCT(c.text), c.expected);
  }
  // Keeps the last case's pair from staying behind in the shared list.
  XTRADUCT.clear();
}

}  // namespace
