/*
 * Packs lists of values into binary records and unpacks them again, following a layout written as
 * text. Both directions parse the layout into fields, let place work out the offsets, and then
 * walk fields, offsets and list elements by the same index. The rest works on raw data: GUX_PEEK
 * and GUX_POKE read and write memory at a numeric address, GUX_BIN2F reads a 4-byte float, and the
 * bit functions cut a run of bits out of a number. BIN2A also uses GUX_PEEK to follow text
 * addresses.
 */
#include "core/winbridge/packing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace wb {

namespace {

// Handle: a handle field (handle, hwnd), as wide as an address; Str: an address of a text.
enum class Field { Unknown, Byte, Short, Long, Double, Handle, Str };

// These sizes must match the byte counts copied in A2BIN and BIN2A. An unknown word has size 0: it
// takes no room in the record but still keeps its place in the list.
std::size_t field_size(Field f) {
  switch (f) {
    case Field::Byte: return 1;
    case Field::Short: return 2;
    case Field::Long: return 4;
    case Field::Double: return 8;
    case Field::Handle:
    case Field::Str: return sizeof(void*);
    case Field::Unknown: break;
  }
  return 0;
}

// Where each field starts and how long the whole is. On 32-bit Windows the fields follow one
// another without gaps, as the bridge has always packed them. On 64-bit Windows they sit where
// the compiler puts the members of a structure: each aligned to its own size and the whole
// padded to its widest member, so that a layout describes the real structure (a handle after
// an int starts at offset 8).
struct Placement {
  // One offset for each field, at the field's own index.
  std::vector<std::size_t> offsets;
  std::size_t size = 0;
};

Placement place(const std::vector<Field>& fields) {
  constexpr bool kAligned = sizeof(void*) == 8;
  Placement p;
  std::size_t widest = 1;
  for (Field f : fields) {
    const std::size_t size = field_size(f);
    // Leaves out single bytes, which need no alignment, and unknown fields, whose size of 0 would
    // be a divisor below.
    if (kAligned && size > 1) {
      // Rounds up to the next multiple of the field's size: after an int the size is 4, and a
      // handle of 8 bytes starts at (4 + 7) / 8 * 8 = 8.
      p.size = (p.size + size - 1) / size * size;
      widest = std::max(widest, size);
    }
    p.offsets.push_back(p.size);
    p.size += size;
  }
  // On 64-bit, "int,handle,byte" ends at 17 and is padded to 24, so that records laid end to end
  // stay aligned.
  if (kAligned) p.size = (p.size + widest - 1) / widest * widest;
  return p;
}

// Case does not matter. Signed and unsigned names share a field because their bytes are the same.
// Note that "float" and "real" are 8 bytes wide here, like "double"; a 4-byte float needs
// GUX_BIN2F.
Field field_of(std::string word) {
  for (auto& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (word == "byte") return Field::Byte;
  if (word == "short" || word == "ushort" || word == "word") return Field::Short;
  if (word == "int" || word == "uint" || word == "long" || word == "dword" || word == "bool")
    return Field::Long;
  if (word == "handle" || word == "hwnd") return Field::Handle;
  if (word == "float" || word == "real" || word == "double") return Field::Double;
  if (word == "str" || word == "string") return Field::Str;
  return Field::Unknown;
}

// The layout's fields in order: words start at a letter, end at "," or "[", and a "[n]"
// repeats the word n times.
std::vector<Field> parse_layout(const std::string& layout) {
  // "int[4],word[2],long" gives 4 + 2 + 1 = 7 fields. The comma after a "]" is skipped in the
  // Between state, like anything else that is not a letter.
  std::vector<Field> fields;
  std::string word;
  std::string count;
  enum { Between, InWord, InCount } state = Between;
  for (char c : layout) {
    switch (state) {
      case Between:
        if (std::isalpha(static_cast<unsigned char>(c))) {
          word.assign(1, c);
          state = InWord;
        }
        break;
      case InWord:
        if (c == ',') {
          fields.push_back(field_of(word));
          state = Between;
        } else if (c == '[') {
          count.clear();
          state = InCount;
        } else if (c != ' ') {
          word += c;
        }
        break;
      case InCount:
        if (c == ']') {
          const Field f = field_of(word);
          const long n = count.empty() ? 0 : std::strtol(count.c_str(), nullptr, 10);
          // A count without digits adds no field, and the cap keeps a huge number from filling
          // memory.
          for (long i = 0; i < n && i < 65536; ++i) fields.push_back(f);
          state = Between;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
          count += c;
        }
        break;
    }
  }
  // The last word has no comma to end it, so it is added here; a "[" that is never closed adds
  // nothing.
  if (state == InWord) fields.push_back(field_of(word));
  return fields;
}

}  // namespace

std::string A2BIN(const xb::Value& aValues, const std::string& cLayout) {
  const auto fields = parse_layout(cLayout);
  const Placement placement = place(fields);
  // The layout alone sets the length. Starting from zeros defines the alignment gaps and the
  // fields that get no value.
  std::string out(placement.size, '\0');
  const std::size_t count = aValues.is_array() ? aValues.array()->size() : 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const xb::Value none;
    // A list shorter than the layout is filled up with empty values; elements beyond the layout
    // are ignored.
    const xb::Value& v = i < count ? (*aValues.array())[i] : none;
    char* at = out.data() + placement.offsets[i];
    switch (fields[i]) {
      case Field::Byte: *at = char(to_int32(v)); break;
      case Field::Short: {
        // Keeps the low 16 bits: 65537 is stored as 1, and -1 as 0xFFFF.
        const std::uint16_t s = std::uint16_t(to_int32(v));
        std::memcpy(at, &s, 2);
        break;
      }
      case Field::Long: {
        const std::int32_t n = to_int32(v);
        std::memcpy(at, &n, 4);
        break;
      }
      case Field::Double: {
        const double d = v.number_or(0);
        std::memcpy(at, &d, 8);
        break;
      }
      case Field::Handle: {
        const Handle h = to_handle(v);
        std::memcpy(at, &h, sizeof h);
        break;
      }
      case Field::Str:
        // Copies no more than the width of an address, so a longer text cannot run into the next
        // field; a value that is not a text leaves zeros.
        if (v.is_text()) std::memcpy(at, v.text().data(), std::min(sizeof(void*), v.text().size()));
        break;
      case Field::Unknown: break;
    }
  }
  return out;
}

xb::Value BIN2A(const std::string& cBinary, const std::string& cLayout) {
  const auto fields = parse_layout(cLayout);
  const Placement placement = place(fields);
  xb::Value result = xb::Value::new_array();
  auto& elements = *result.array();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field f = fields[i];
    const std::size_t pos = placement.offsets[i];
    // A field that does not fit whole into the input becomes an empty element, so later elements
    // keep their index. With "int,int" and 6 bytes, the second field would end at 8 and stays
    // empty.
    if (f == Field::Unknown || pos + field_size(f) > cBinary.size()) {
      elements.emplace_back();
      continue;
    }
    const char* at = cBinary.data() + pos;
    switch (f) {
      case Field::Byte: elements.emplace_back(int(static_cast<unsigned char>(*at))); break;
      case Field::Short: {
        std::uint16_t s;
        std::memcpy(&s, at, 2);
        // Comes back unsigned even for "short": a packed -1 reads as 65535.
        elements.emplace_back(int(s));
        break;
      }
      case Field::Long: {
        std::int32_t n;
        std::memcpy(&n, at, 4);
        // Comes back signed even for "dword": 0xFFFFFFFF reads as -1.
        elements.emplace_back(int(n));
        break;
      }
      case Field::Double: {
        double d;
        std::memcpy(&d, at, 8);
        elements.emplace_back(d);
        break;
      }
      case Field::Handle: {
        Handle h;
        std::memcpy(&h, at, sizeof h);
        elements.push_back(sizeof h == 4 ? xb::Value(int(std::int32_t(h))) : handle_value(h));
        break;
      }
      case Field::Str: {
        Handle address;
        std::memcpy(&address, at, sizeof address);
        // Length 0 reads up to the first zero byte, so the address must still point to a
        // zero-terminated text; address 0 gives "".
        elements.emplace_back(GUX_PEEK(address, 0));
        break;
      }
      case Field::Unknown: break;
    }
  }
  return result;
}

std::string GUX_PEEK(Handle nAddress, std::uint32_t nLen) {
  if (nAddress == 0) return {};
  const char* p = reinterpret_cast<const char*>(nAddress);
  if (nLen == 0) return std::string(p);
  // A given length is taken exactly, zero bytes included, so that many bytes must be readable
  // there.
  return std::string(p, nLen);
}

void GUX_POKE(Handle nAddress, const std::string& cBytes, std::int32_t nLen) {
  if (nAddress == 0) return;
  // A negative length means all the bytes, and a larger one is cut to what there is. No closing
  // zero is added, and the target must have room for n bytes.
  const std::size_t n = nLen < 0 ? cBytes.size() : std::min<std::size_t>(std::size_t(nLen), cBytes.size());
  std::memcpy(reinterpret_cast<void*>(nAddress), cBytes.data(), n);
}

double GUX_BIN2F(const std::string& cBytes) {
  if (cBytes.size() < 4) return 0;
  float f;
  std::memcpy(&f, cBytes.data(), 4);
  return f;
}

namespace {
// Takes count bits downwards from bit top, counted from 0: 0xABCD with top 15 and count 8 is
// shifted by 8 and masked to 0xAB.
std::uint32_t bit_field(std::uint32_t bits, std::int32_t top, std::int32_t count, bool is_signed) {
  const std::int32_t shift = top - count + 1;
  // Shifting by a negative amount or by more than 31 is undefined in C++, so such requests answer
  // 0.
  if (count <= 0 || shift < 0 || shift > 31) return 0;
  const std::uint32_t shifted =
      is_signed ? std::uint32_t(std::int32_t(bits) >> shift) : bits >> shift;
  // Shifting 1u by 32 would be undefined, so a full-width mask is written out.
  const std::uint32_t mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  return shifted & mask;
}
}  // namespace

// The field itself is not sign-extended: GETBIT(-1, 7, 8) is 255.
std::int32_t GETBIT(std::int32_t n, std::int32_t nTopBit, std::int32_t nCount) {
  return std::int32_t(bit_field(std::uint32_t(n), nTopBit, nCount, true));
}

std::int32_t GETBITS(std::int32_t n, std::int32_t nTopBit, std::int32_t nCount) {
  return std::int32_t(bit_field(std::uint32_t(n), nTopBit, nCount, false));
}

}  // namespace wb
