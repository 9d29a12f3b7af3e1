// Picture files for the tests of controls that load their pictures from files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <system_error>
#include <vector>

#include "core/data/session.h"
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


// Pictures planted in the program's "BMP\" folder for one test; after it the folder holds
// again what it held before (the build's own pictures live there too).
class PlantedPictures {
 public:
  PlantedPictures() : dir_(std::filesystem::path(data::program_folder()) / "BMP") {
    made_dir_ = !std::filesystem::exists(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~PlantedPictures() {
    std::error_code ec;
    for (auto f = files_.rbegin(); f != files_.rend(); ++f) {
      if (f->kept.empty()) std::filesystem::remove(f->file, ec);
      else std::filesystem::rename(f->kept, f->file, ec);
    }
    if (made_dir_) std::filesystem::remove(dir_, ec);
  }
  PlantedPictures(const PlantedPictures&) = delete;
  PlantedPictures& operator=(const PlantedPictures&) = delete;
  void plant(const std::string& file, int w, int h, COLORREF c) {
    put_aside(file);
    write_bmp(files_.back().file, w, h, c);
  }

 private:
  struct Planted {
    std::filesystem::path file;
    std::filesystem::path kept;  // where the file that was there waits; empty: none was
  };
  void put_aside(const std::string& file) {
    Planted p{dir_ / file, {}};
    std::error_code ec;
    if (std::filesystem::exists(p.file)) {
      p.kept = dir_ / (file + ".kept" + std::to_string(files_.size()));
      std::filesystem::rename(p.file, p.kept, ec);
      if (ec) p.kept.clear();
    }
    files_.push_back(p);
  }

  std::filesystem::path dir_;
  bool made_dir_ = false;
  std::vector<Planted> files_;
};

}  // namespace uitest
