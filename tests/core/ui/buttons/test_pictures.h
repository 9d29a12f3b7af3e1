// Picture files for the tests of controls that load their pictures from files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/windows.h"

namespace uitest {

// A 24-bit picture of one colour.
inline void write_bmp(const std::filesystem::path& file, int w, int h, COLORREF c) {
  const int row = (w * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + DWORD(row * h);
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::string pixels(std::size_t(row * h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &pixels[std::size_t(y * row + x * 3)];
      p[0] = char(GetBValue(c));
      p[1] = char(GetGValue(c));
      p[2] = char(GetRValue(c));
    }
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  out.write(pixels.data(), std::streamsize(pixels.size()));
}

}  // namespace uitest
