#include "platform/xls/compound.h"

#include <vector>

#include "platform/xls/bytes.h"

namespace xls {
namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderFatSlots = 109;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

std::uint32_t sectors_for(std::uint64_t bytes) {
  return std::uint32_t((bytes + kSectorSize - 1) / kSectorSize);
}

// The sectors of each part, in file order.
struct Layout {
  std::uint32_t stream = 0;  // first is sector 0
  std::uint32_t fat = 0;
  std::uint32_t difat = 0;
  std::uint32_t directory() const { return stream; }
  std::uint32_t first_fat() const { return stream + 1; }
  std::uint32_t first_difat() const { return first_fat() + fat; }
  std::uint32_t total() const { return stream + 1 + fat + difat; }
};

Layout lay_out(std::uint64_t size) {
  Layout l;
  l.stream = sectors_for(size);
  // The table covers its own sectors and the DIFAT's: grow both until they hold still.
  for (;;) {
    std::uint32_t fat = (l.total() + kEntriesPerSector - 1) / kEntriesPerSector;
    std::uint32_t difat =
        fat > kHeaderFatSlots ? (fat - kHeaderFatSlots + kEntriesPerSector - 2) / (kEntriesPerSector - 1) : 0;
    if (fat == l.fat && difat == l.difat) return l;
    l.fat = fat;
    l.difat = difat;
  }
}

void put_entry(std::string& out, const std::string& name, unsigned type, std::uint32_t child,
               std::uint32_t start, std::uint64_t size) {
  std::size_t begin = out.size();
  for (char c : name) bytes::put16(out, std::uint8_t(c));
  out.resize(begin + 64, '\0');
  bytes::put16(out, name.empty() ? 0 : unsigned(name.size() + 1) * 2);
  bytes::put8(out, type);
  bytes::put8(out, 1);  // black in the directory's red-black tree
  bytes::put32(out, kNoStream);
  bytes::put32(out, kNoStream);
  bytes::put32(out, child);
  out.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and change times
  bytes::put32(out, start);
  bytes::put32(out, std::uint32_t(size));
  bytes::put32(out, std::uint32_t(size >> 32));
}

bool pad_sector(std::string& block, const Sink& out) {
  block.resize((block.size() + kSectorSize - 1) / kSectorSize * kSectorSize, '\0');
  return out(block.data(), block.size());
}

}  // namespace

bool write_compound_file(const std::string& name, std::uint64_t size,
                         const std::function<bool(const Sink&)>& stream, const Sink& out) {
  if (size < kMinStreamSize) return false;
  Layout l = lay_out(size);

  std::string header;
  header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(16, '\0');     // class id
  bytes::put16(header, 0x3E);  // minor version
  bytes::put16(header, 3);     // major version: 512-byte sectors
  bytes::put16(header, 0xFFFE);
  bytes::put16(header, 9);  // sector size 2^9
  bytes::put16(header, 6);  // mini sector size 2^6
  header.append(6, '\0');
  bytes::put32(header, 0);  // directory sectors: not counted in version 3
  bytes::put32(header, l.fat);
  bytes::put32(header, l.directory());
  bytes::put32(header, 0);  // transactions
  bytes::put32(header, std::uint32_t(kMinStreamSize));
  bytes::put32(header, kEndOfChain);  // no mini FAT
  bytes::put32(header, 0);
  bytes::put32(header, l.difat ? l.first_difat() : kEndOfChain);
  bytes::put32(header, l.difat);
  for (std::uint32_t i = 0; i < kHeaderFatSlots; ++i)
    bytes::put32(header, i < l.fat ? l.first_fat() + i : kFree);
  if (!out(header.data(), header.size())) return false;

  // The stream, counted as it goes so that a short writer is caught.
  std::uint64_t written = 0;
  Sink counted = [&](const char* data, std::size_t n) {
    written += n;
    return written <= size && out(data, n);
  };
  if (!stream(counted) || written != size) return false;
  std::string tail(std::size_t(std::uint64_t(l.stream) * kSectorSize - size), '\0');
  if (!tail.empty() && !out(tail.data(), tail.size())) return false;

  std::string dir;
  put_entry(dir, "Root Entry", 5, 1, kEndOfChain, 0);
  put_entry(dir, name, 2, kNoStream, 0, size);
  for (int i = 0; i < 2; ++i) put_entry(dir, "", 0, kNoStream, 0, 0);
  if (!pad_sector(dir, out)) return false;

  // The FAT, written a sector at a time so that a large file needs no large table in memory.
  std::string sector;
  for (std::uint32_t s = 0; s < l.fat * kEntriesPerSector; ++s) {
    std::uint32_t next;
    if (s < l.stream) next = s + 1 == l.stream ? kEndOfChain : s + 1;
    else if (s == l.directory()) next = kEndOfChain;
    else if (s < l.first_difat()) next = kFatSector;
    else if (s < l.total()) next = kDifatSector;
    else next = kFree;
    bytes::put32(sector, next);
    if (sector.size() == kSectorSize) {
      if (!out(sector.data(), sector.size())) return false;
      sector.clear();
    }
  }

  // The FAT sectors past the header's 109, 127 to a DIFAT sector, each naming the next.
  for (std::uint32_t d = 0; d < l.difat; ++d) {
    for (std::uint32_t i = 0; i < kEntriesPerSector - 1; ++i) {
      std::uint32_t fat = kHeaderFatSlots + d * (kEntriesPerSector - 1) + i;
      bytes::put32(sector, fat < l.fat ? l.first_fat() + fat : kFree);
    }
    bytes::put32(sector, d + 1 < l.difat ? l.first_difat() + d + 1 : kEndOfChain);
    if (!out(sector.data(), sector.size())) return false;
    sector.clear();
  }
  return true;
}

}  // namespace xls
