#pragma once
// The compound file (OLE2 structured storage, version 3, 512-byte sectors) around one stream.
//
// A workbook file is a compound file whose root holds the stream "Workbook". The stream is laid
// out first, sector after sector, then the directory, the allocation table (FAT) and, when the
// table needs more than the 109 sectors the header lists, the extra lists of FAT sectors (DIFAT),
// so a file of any size can be written in one pass. Streams shorter than 4096 bytes would belong
// in the mini stream; the caller pads its stream to that length instead, so there is none.

#include <cstdint>
#include <functional>
#include <string>

namespace xls {

// Receives the file's bytes in order; answers false when they could not be written.
using Sink = std::function<bool(const char* data, std::size_t size)>;

inline constexpr std::uint64_t kMinStreamSize = 4096;

// Writes a compound file holding one stream named `name` (ASCII) of `size` bytes (at least
// kMinStreamSize); `stream` writes exactly those bytes to the sink it is given.
bool write_compound_file(const std::string& name, std::uint64_t size,
                         const std::function<bool(const Sink&)>& stream, const Sink& out);

}  // namespace xls
