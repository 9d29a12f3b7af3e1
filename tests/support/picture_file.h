// Pictures written as 24-bit BMP files: one drawn from a colour per pixel, and what a window
// shows on the screen (to look at after a run).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/win32/windows.h"

namespace testsupport {

// A 24-bit picture whose pixel (x, y) from the top is colour(x, y).
inline void write_picture(const std::filesystem::path& file, int w, int h,
                          const std::function<COLORREF(int, int)>& colour) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::string pixels(std::size_t(row * h), '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, h - 1 - y);  // rows are stored bottom up
      char* p = &pixels[std::size_t(y * row + x * 3)];
      p[0] = char(GetBValue(c));
      p[1] = char(GetGValue(c));
      p[2] = char(GetRValue(c));
    }
  }
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + DWORD(pixels.size());
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  out.write(pixels.data(), std::streamsize(pixels.size()));
}

// The window as the screen shows it now, frame and caption included: the caller brings it to
// the top and lets it paint first. Whether the file was written.
inline bool write_window_picture(HWND window, const std::filesystem::path& file) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const bool taken = canvas && bits;
  if (taken) {
    HGDIOBJ old = SelectObject(mem, canvas);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const unsigned char*>(bits);
    write_picture(file, w, h, [&](int x, int y) {
      const unsigned char* p = px + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
      return RGB(p[2], p[1], p[0]);
    });
    SelectObject(mem, old);
    DeleteObject(canvas);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return taken;
}

}  // namespace testsupport
