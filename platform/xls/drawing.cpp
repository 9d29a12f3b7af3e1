#include "platform/xls/drawing.h"

#include <algorithm>

#include "platform/xls/bytes.h"

namespace xls::drawing {
namespace {

// Record types of the sheet and globals streams.
constexpr unsigned kMsoDrawingGroup = 0x00EB, kMsoDrawing = 0x00EC, kObj = 0x005D, kContinue = 0x003C;
constexpr std::size_t kMaxRecordData = 8224;

// Record types of the drawing layer.
constexpr unsigned kDggContainer = 0xF000, kBStoreContainer = 0xF001, kDgContainer = 0xF002,
                   kSpgrContainer = 0xF003, kSpContainer = 0xF004, kFdgg = 0xF006, kFbse = 0xF007,
                   kFdg = 0xF008, kFspgr = 0xF009, kFsp = 0xF00A, kFopt = 0xF00B, kClientAnchor = 0xF010,
                   kClientData = 0xF011, kBlipDib = 0xF01F;
constexpr unsigned kContainer = 0xF;
constexpr unsigned kBlipTypeDib = 7, kDibOneUid = 0x7A8;
constexpr unsigned kShapePictureFrame = 75;
constexpr std::uint32_t kShapesPerDrawing = 1024;
// Shape flags: the group of a drawing (group, patriarch); a picture (has an anchor and a type).
constexpr std::uint32_t kPatriarchFlags = 0x0005, kPictureFlags = 0x0A00;
// Shape properties: the picture (a stored bitmap, by number from 1), no fill, no line.
constexpr unsigned kPropPicture = 0x4104, kPropFillBooleans = 0x01BF, kPropLineBooleans = 0x01FF;
constexpr std::uint32_t kNoFill = 0x00100000, kNoLine = 0x00080000;
// Anchored to its cells, moved but not sized with them.
constexpr unsigned kAnchorMoveOnly = 0x0002;
constexpr int kLastColumn = 255, kLastRow = 65535;
// Object record: a printed, locked picture (with automatic fill and line) in bitmap format.
constexpr unsigned kObjPicture = 8, kObjFlags = 0x6011, kClipboardBitmap = 0x0009;

void header(std::string& out, unsigned version, unsigned instance, unsigned type, std::size_t length) {
  bytes::put16(out, (version & 0xF) | (instance << 4));
  bytes::put16(out, type);
  bytes::put32(out, std::uint32_t(length));
}

std::string atom(unsigned version, unsigned instance, unsigned type, const std::string& body) {
  std::string out;
  header(out, version, instance, type, body.size());
  return out + body;
}

std::string container(unsigned instance, unsigned type, const std::string& body) {
  return atom(kContainer, instance, type, body);
}

// A record whose data may run past one record's room: the rest follows in continuations.
void record(std::string& out, unsigned type, const std::string& body) {
  std::size_t at = 0;
  do {
    std::size_t n = std::min(kMaxRecordData, body.size() - at);
    bytes::put16(out, at == 0 ? type : kContinue);
    bytes::put16(out, unsigned(n));
    out.append(body, at, n);
    at += n;
  } while (at < body.size());
}

// A picture's identity in the store: a 128-bit digest of its bytes.
std::string uid_of(const std::string& data) {
  std::string uid;
  for (std::uint64_t basis : {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull}) {
    std::uint64_t h = basis;
    for (unsigned char c : data) {
      h ^= c;
      h *= 0x100000001B3ull;
    }
    bytes::put32(uid, std::uint32_t(h));
    bytes::put32(uid, std::uint32_t(h >> 32));
  }
  return uid;
}

std::string store_entry(const std::string& dib) {
  const std::string uid = uid_of(dib);
  std::string blip_body = uid;
  bytes::put8(blip_body, 0xFF);
  blip_body += dib;
  const std::string blip = atom(0, kDibOneUid, kBlipDib, blip_body);
  std::string b;
  bytes::put8(b, kBlipTypeDib);  // for Windows
  bytes::put8(b, kBlipTypeDib);  // for the Mac
  b += uid;
  bytes::put16(b, 0xFF);
  bytes::put32(b, std::uint32_t(blip.size()));
  bytes::put32(b, 1);  // references
  bytes::put32(b, 0);  // not in a delay stream
  bytes::put8(b, 0);
  bytes::put8(b, 0);   // no name
  bytes::put8(b, 0);
  bytes::put8(b, 0);
  return atom(2, kBlipTypeDib, kFbse, b + blip);
}

struct Anchor {
  int column, dx, row, dy;  // dx in 1/1024 of the column's width, dy in 1/256 of the row's height
};

Anchor walk(int column, int row, int width, int height, const std::function<int(int)>& column_pixels,
            int row_pixels) {
  Anchor a{column, 0, row, 0};
  for (int left = width; a.column < kLastColumn; ++a.column) {
    const int px = std::max(1, column_pixels(a.column));
    if (left < px) {
      a.dx = left * 1024 / px;
      break;
    }
    left -= px;
  }
  const int rows = height / std::max(1, row_pixels);
  a.row = std::min(kLastRow, row + rows);
  a.dy = (height - rows * row_pixels) * 256 / std::max(1, row_pixels);
  return a;
}

std::string picture_shape(int drawing, std::size_t n, const Placement& p,
                          const std::function<int(int)>& column_pixels, int row_pixels) {
  std::string fsp;
  bytes::put32(fsp, std::uint32_t(drawing) * kShapesPerDrawing + std::uint32_t(n) + 1);
  bytes::put32(fsp, kPictureFlags);
  std::string props;
  bytes::put16(props, kPropPicture);
  bytes::put32(props, std::uint32_t(p.picture + 1));
  bytes::put16(props, kPropFillBooleans);
  bytes::put32(props, kNoFill);
  bytes::put16(props, kPropLineBooleans);
  bytes::put32(props, kNoLine);
  const Anchor end = walk(p.column, p.row, p.width, p.height, column_pixels, row_pixels);
  std::string anchor;
  bytes::put16(anchor, kAnchorMoveOnly);
  for (int v : {p.column, 0, p.row, 0, end.column, end.dx, end.row, end.dy}) bytes::put16(anchor, unsigned(v));
  return container(0, kSpContainer,
                   atom(2, kShapePictureFrame, kFsp, fsp) + atom(3, 3, kFopt, props) +
                       atom(0, 0, kClientAnchor, anchor) + atom(0, 0, kClientData, ""));
}

std::string picture_object(std::size_t n) {
  std::string b;
  bytes::put16(b, 0x15);  // common object data
  bytes::put16(b, 0x12);
  bytes::put16(b, kObjPicture);
  bytes::put16(b, unsigned(n + 1));
  bytes::put16(b, kObjFlags);
  b.append(12, '\0');
  bytes::put16(b, 0x07);  // clipboard format
  bytes::put16(b, 2);
  bytes::put16(b, kClipboardBitmap);
  bytes::put16(b, 0x08);  // picture flags
  bytes::put16(b, 2);
  bytes::put16(b, 0);
  bytes::put32(b, 0);     // end
  std::string out;
  record(out, kObj, b);
  return out;
}

}  // namespace

std::string dib_of_bmp(const std::string& file) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 12 || file[0] != 'B' || file[1] != 'M') return "";
  const std::uint32_t info = bytes::get16(file, kFileHeader) | (std::uint32_t(bytes::get16(file, kFileHeader + 2)) << 16);
  if (info < 12 || file.size() < kFileHeader + info) return "";
  return file.substr(kFileHeader);
}

std::string group_records(const std::vector<std::string>& dibs, const std::vector<std::size_t>& pictures_per_drawing) {
  std::string clusters;
  std::uint32_t shapes = 0, last_id = 0;
  for (std::size_t d = 0; d < pictures_per_drawing.size(); ++d) {
    const std::uint32_t n = std::uint32_t(pictures_per_drawing[d]) + 1;  // and the drawing's group
    bytes::put32(clusters, std::uint32_t(d + 1));
    bytes::put32(clusters, n);
    shapes += n;
    last_id = std::uint32_t(d + 1) * kShapesPerDrawing + n - 1;
  }
  std::string fdgg;
  bytes::put32(fdgg, last_id + 1);
  bytes::put32(fdgg, std::uint32_t(pictures_per_drawing.size() + 1));
  bytes::put32(fdgg, shapes);
  bytes::put32(fdgg, std::uint32_t(pictures_per_drawing.size()));
  std::string store;
  for (const std::string& dib : dibs) store += store_entry(dib);
  const std::string body = container(0, kDggContainer,
                                     atom(0, 0, kFdgg, fdgg + clusters) +
                                         container(unsigned(dibs.size()), kBStoreContainer, store));
  std::string out;
  record(out, kMsoDrawingGroup, body);
  return out;
}

std::string sheet_records(int drawing, const std::vector<Placement>& pictures,
                          const std::function<int(int column)>& column_pixels, int row_pixels) {
  if (pictures.empty()) return "";
  std::string fdg;
  bytes::put32(fdg, std::uint32_t(pictures.size() + 1));
  bytes::put32(fdg, std::uint32_t(drawing) * kShapesPerDrawing + std::uint32_t(pictures.size()));
  // the group's own frame
  std::string fspgr = atom(1, 0, kFspgr, std::string(16, '\0'));
  std::string patriarch;
  bytes::put32(patriarch, std::uint32_t(drawing) * kShapesPerDrawing);
  bytes::put32(patriarch, kPatriarchFlags);
  const std::string group = container(0, kSpContainer, fspgr + atom(2, 0, kFsp, patriarch));
  std::vector<std::string> shapes;
  std::size_t shape_bytes = group.size();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    shapes.push_back(picture_shape(drawing, i, pictures[i], column_pixels, row_pixels));
    shape_bytes += shapes.back().size();
  }
  // The containers' lengths span every shape, though each shape after the first comes in a
  // record of its own behind the object record of the one before.
  std::string first;
  const std::string fdg_atom = atom(0, unsigned(drawing), kFdg, fdg);
  header(first, kContainer, 0, kDgContainer, fdg_atom.size() + 8 + shape_bytes);
  first += fdg_atom;
  header(first, kContainer, 0, kSpgrContainer, shape_bytes);
  first += group;
  std::string out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    record(out, kMsoDrawing, (i == 0 ? first : std::string()) + shapes[i]);
    out += picture_object(i);
  }
  return out;
}

}  // namespace xls::drawing
