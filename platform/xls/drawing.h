#pragma once
// The drawing layer of a workbook: the pictures a book stores once (the bitmap store of the
// globals' drawing group) and the pictures placed on a sheet (the sheet's drawing, one picture
// shape anchored to cells for each, each shape followed by its object record). Private to the
// writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xls::drawing {

// A picture placed on a sheet: its top left corner at the cell (zero-based), its size in pixels.
struct Placement {
  int row = 0, column = 0;
  std::size_t picture = 0;  // index among the book's stored pictures
  int width = 0, height = 0;
};

// The bitmap of a BMP file as the store keeps it (the file without its 14-byte file header);
// empty when the bytes are no BMP file.
std::string dib_of_bmp(const std::string& file);

// The globals' drawing-group records (the group record and its continuations) for the stored
// bitmaps and the sheets' drawings, given the number of pictures on each drawing in order.
std::string group_records(const std::vector<std::string>& dibs, const std::vector<std::size_t>& pictures_per_drawing);

// A sheet's drawing records for drawing number `drawing` (from 1). `column_pixels` answers a
// column's width in pixels; every row is `row_pixels` high.
std::string sheet_records(int drawing, const std::vector<Placement>& pictures,
                          const std::function<int(int column)>& column_pixels, int row_pixels);

}  // namespace xls::drawing
