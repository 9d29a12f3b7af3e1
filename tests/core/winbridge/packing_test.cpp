#include "core/winbridge/packing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/windows.h"

namespace {

using xb::Value;

constexpr bool kWide = sizeof(void*) == 8;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

TEST(PackingTest, PacksFieldsInLayoutOrder) {
  EXPECT_EQ(wb::A2BIN(Value::new_array({1, 2}), "long,int"), bytes({1, 0, 0, 0, 2, 0, 0, 0}));
  // Missing elements pack as zero, unknown words take no bytes and skip their element. On
  // 64-bit Windows the short is aligned as in a structure.
  EXPECT_EQ(wb::A2BIN(Value::new_array({5, 6, 7}), "byte,blob,short"),
            kWide ? bytes({5, 0, 7, 0}) : bytes({5, 7, 0}));
  // A text fills an address-wide slot: 4 bytes on 32-bit Windows, 8 on 64-bit.
  EXPECT_EQ(wb::A2BIN(Value::new_array({"ABCDEF", "x"}), "str,str"),
            sizeof(void*) == 4 ? bytes({'A', 'B', 'C', 'D', 'x', 0, 0, 0})
                               : bytes({'A', 'B', 'C', 'D', 'E', 'F', 0, 0, 'x', 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(wb::A2BIN(Value::new_array({-1}), "word"), bytes({0xFF, 0xFF}));
}

struct UnpackCase {
  std::string binary;
  std::string layout;
  std::vector<Value> expected;
};

TEST(PackingTest, UnpacksByLayout) {
  const std::vector<UnpackCase> cases = {
      {bytes({1, 0, 0, 0, 2, 0, 0, 0}), "short[4]", {1, 0, 2, 0}},
      {bytes({0xFF, 0xFF}), "short", {65535}},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF}), "dword", {-1}},
      {bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9}), "int[3],byte", {1, 2, 3, 9}},
      // Blanks and case do not matter. On 64-bit Windows the long starts at offset 20.
      {kWide ? bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7, 0, 0, 0})
             : bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 6, 7, 0, 0, 0}),
       "INT[4], BYTE[2], LONG", {1, 2, 3, 4, 5, 6, 7}},
      // Fields past the end of the bytes and unknown words give NIL.
      {bytes({1, 0}), "short,long", {1, Value()}},
      {bytes({4}), "nothing,byte", {Value(), 4}},
  };
  for (const auto& c : cases) {
    const Value got = wb::BIN2A(c.binary, c.layout);
    ASSERT_EQ(got.array()->size(), c.expected.size()) << c.layout;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(xb::exact_equal(got[i + 1], c.expected[i])) << c.layout << " field " << i + 1;
    }
  }
}

TEST(PackingTest, DoublesAndTextAddressesRoundTrip) {
  const std::string packed = wb::A2BIN(Value::new_array({2.5, 3}), "double,int");
  ASSERT_EQ(packed.size(), kWide ? 16u : 12u);  // padded to the double on 64-bit Windows
  const Value back = wb::BIN2A(packed, "real,int");
  EXPECT_EQ(back[1].number(), 2.5);
  EXPECT_EQ(back[2].number(), 3);

  static const char text[] = "Banco";
  const auto address = reinterpret_cast<wb::Handle>(text);
  const Value s = wb::BIN2A(wb::A2BIN(Value::new_array({wb::handle_value(address)}), "handle"), "string");
  EXPECT_EQ(s[1].text(), "Banco");
  EXPECT_EQ(wb::BIN2A(std::string(sizeof(void*), '\0'), "str")[1].text(), "");
}

// A layout with handles describes the real structure of the target: FLASHWINFO is 20 bytes
// on 32-bit Windows and 32 on 64-bit, its window handle at offset 4 or 8.
TEST(PackingTest, HandleFieldsTakeTheTargetsLayout) {
  FLASHWINFO real{};
  real.cbSize = sizeof real;
  real.hwnd = reinterpret_cast<HWND>(std::uintptr_t(0x7654321));
  real.dwFlags = FLASHW_ALL;
  real.uCount = 3;
  real.dwTimeout = 250;
  const std::string layout = "uint,hwnd,dword,uint,dword";
  const std::string packed =
      wb::A2BIN(Value::new_array({int(sizeof real), 0x7654321, int(FLASHW_ALL), 3, 250}), layout);
  ASSERT_EQ(packed.size(), sizeof real);
  EXPECT_EQ(packed, std::string(reinterpret_cast<const char*>(&real), sizeof real));
  const Value back = wb::BIN2A(packed, layout);
  EXPECT_EQ(back[2].number(), 0x7654321);
  EXPECT_EQ(back[5].number(), 250);
}

TEST(PackingTest, PeekPokeAndFloat) {
  char buffer[8] = "abcdef";
  const auto at = reinterpret_cast<wb::Handle>(buffer);
  EXPECT_EQ(wb::GUX_PEEK(at), "abcdef");
  EXPECT_EQ(wb::GUX_PEEK(at, 3), "abc");
  wb::GUX_POKE(at, "XY");
  wb::GUX_POKE(at + 4, "123", 1);
  EXPECT_EQ(std::string(buffer), "XYcd1f");
  EXPECT_EQ(wb::GUX_PEEK(0, 4), "");

  const float f = 1.25f;
  std::string four(4, '\0');
  std::memcpy(four.data(), &f, 4);
  EXPECT_EQ(wb::GUX_BIN2F(four), 1.25);
}

TEST(PackingTest, BitAndWordHelpers) {
  EXPECT_EQ(wb::GUX_LOWORD(0xFFFF), -1);
  EXPECT_EQ(wb::GUX_HIWORD(0x7FFF0000), 32767);
  EXPECT_EQ(wb::GUX_HIWORD(std::int32_t(0x80000000u)), -32768);
  EXPECT_EQ(wb::ZUF_MAKEWPARAM(2, 0), 2);
  EXPECT_EQ(wb::ZUF_MAKEWPARAM(0x1FF, 0x102), 0x2FF);
  EXPECT_EQ(wb::MAKE_LPARAM(-1, 2), 0x2FFFF);
  EXPECT_EQ(wb::GETBIT(0xF0, 7, 4), 15);
  EXPECT_EQ(wb::GETBIT(-1, 31, 32), -1);
  EXPECT_EQ(wb::GETBITS(std::int32_t(0x80000000u), 31, 1), 1);
  EXPECT_EQ(wb::GETBIT(std::int32_t(0x80000000u), 31, 4), 8);
  EXPECT_EQ(wb::GETBIT(5, 1, 4), 0);  // would start below bit 0
  EXPECT_EQ(wb::GUX_AND(0xFF, 0x0F, 0x3), 3);
  EXPECT_EQ(wb::GUX_OR(1, 2, 4, 8), 15);
  EXPECT_EQ(wb::MYNOT(0x000000FF), 0xFFFF00);
  EXPECT_EQ(wb::GETBVALUE(0x00123456), 0x12);
}

}  // namespace
