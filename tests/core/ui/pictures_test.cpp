#include "core/ui/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/gdi.h"

namespace {

// How a control draws the picture, and so what its background is.
enum class Drawn {
  AsIs,      // the tree: over its white background, pixel for pixel
  LeftOut,   // flat buttons: light grey (191, 191, 191) left out, so the button face shows
  Stretched  // the big picture beside a toolbar button, the whole of it
};

struct Named {
  std::string file;
  Drawn drawn;
};

// Every picture the controls ask for by name.
std::vector<Named> named_pictures() {
  std::vector<Named> out;
  // The tree's node kinds (set 1).
  for (const char* f : {"FOLDER", "FOLDOPEN", "TVHEAD1", "NEWOPEN", "NEWCLOSE", "LEAF", "FOUND1"})
    out.push_back({std::string(f) + ".BMP", Drawn::AsIs});
  // The date picker: year and month arrows, the first day and the end of each month.
  for (const char* f : {"PREVY_S", "NEXTY_S", "PREVM_S", "NEXTM_S", "INIMES_S", "FINMES_S"})
    out.push_back({std::string(f) + ".BMP", Drawn::LeftOut});
  // The toolbars: the cash-box button, the telephone-exchange and web-server buttons.
  for (const char* f : {"C_CLOSE1", "C_CLOSE2", "C_CLOSE3", "C_OPEN1", "C_OPEN2", "C_OPEN3", "PHONE1", "WEBSERV1"})
    out.push_back({std::string(f) + ".BMP", Drawn::LeftOut});
  // The modules' buttons: a set S is S1 (normal and hovered) and S3 (greyed) ...
  for (const char* s : {"MK_RES", "CHECKIN", "CHECKOU", "WALK", "FOLIO", "AMA", "PAGO", "CAJA", "VENTAS", "RACTIV",
                        "RESREG", "PREASIG", "CHART", "PRONOS", "MONIT", "SOURCE1", "SOURCE2", "EVENTOS", "MAEST",
                        "BLOQ", "P_CALL", "HTOOLS", "EST_ACT", "CONTA1", "CONTA2", "CONTA3", "CONTA4", "CONTA5",
                        "CONTA6", "CONTA7", "CONTA8", "CONTA9", "CONTAA"}) {
    out.push_back({std::string(s) + "1.BMP", Drawn::LeftOut});
    out.push_back({std::string(s) + "3.BMP", Drawn::LeftOut});
  }
  // ... but for the buttons whose pictures are named one by one.
  for (const char* f : {"BLOQ1", "P_CALL1", "P_CALL2", "EVENTOS1", "H_INHOUS", "EXTRATIP", "WAIT1"})
    out.push_back({std::string(f) + ".BMP", Drawn::LeftOut});
  for (const char* f : {"R_H_FL", "PRE_FL", "IN_FL", "OUT_FL", "AMA_FL"})
    out.push_back({std::string(f) + ".BMP", Drawn::Stretched});
  return out;
}

// The picture's pixels, top row first.
std::vector<COLORREF> pixels(HBITMAP b, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<RGBQUAD> q(std::size_t(w * h));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, b, 0, UINT(h), q.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  std::vector<COLORREF> out;
  if (rows != h) return out;
  for (const RGBQUAD& p : q) out.push_back(RGB(p.rgbRed, p.rgbGreen, p.rgbBlue));
  return out;
}

// Each picture a control names is in the program's folder, loads, and has something drawn on
// it: no button or node shows an empty face.
TEST(PicturesTest, EveryNamedPictureLoadsAndShowsSomething) {
  constexpr COLORREF kLeftOut = RGB(191, 191, 191), kWhite = RGB(255, 255, 255);
  for (const Named& n : named_pictures()) {
    SCOPED_TRACE(n.file);
    fw::GdiObject<HBITMAP> b(ui::load_program_picture(n.file));
    ASSERT_NE(b.get(), nullptr) << ui::program_picture_path(n.file);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(b.get(), sizeof info, &info), int(sizeof info));
    EXPECT_GE(info.bmWidth, 12);
    EXPECT_GE(info.bmHeight, 10);
    const std::vector<COLORREF> px = pixels(b.get(), info.bmWidth, info.bmHeight);
    ASSERT_EQ(px.size(), std::size_t(info.bmWidth * info.bmHeight));
    const COLORREF corner = px.front();
    switch (n.drawn) {
      case Drawn::AsIs: EXPECT_EQ(corner, kWhite); break;
      case Drawn::LeftOut: EXPECT_EQ(corner, kLeftOut); break;
      case Drawn::Stretched: break;
    }
    // At least an eighth of the picture is drawn on.
    std::size_t ink = 0;
    for (COLORREF c : px) ink += c != corner;
    EXPECT_GE(ink * 8, px.size()) << ink << " of " << px.size();
  }
}

// The greyed look of a module's button is its normal look without colour.
TEST(PicturesTest, GreyedLooksHaveNoColour) {
  for (const char* set : {"CHECKIN", "CONTA1", "C_OPEN", "C_CLOSE"}) {
    SCOPED_TRACE(set);
    fw::GdiObject<HBITMAP> normal(ui::load_program_picture(std::string(set) + "1.BMP"));
    fw::GdiObject<HBITMAP> greyed(ui::load_program_picture(std::string(set) + "3.BMP"));
    ASSERT_TRUE(normal.get() && greyed.get());
    BITMAP info{};
    GetObjectA(greyed.get(), sizeof info, &info);
    bool coloured = false;
    for (COLORREF c : pixels(normal.get(), info.bmWidth, info.bmHeight))
      coloured |= GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
    EXPECT_TRUE(coloured);
    for (COLORREF c : pixels(greyed.get(), info.bmWidth, info.bmHeight)) {
      ASSERT_EQ(GetRValue(c), GetGValue(c));
      ASSERT_EQ(GetGValue(c), GetBValue(c));
    }
  }
}

}  // namespace
