/*
 * Gives device contexts, GDI objects, painting, text, fonts, printing and metafiles a form that
 * takes and returns plain handles and xb values. Many functions cast a handle, make one Windows
 * call and turn its BOOL into a bool; the others carry a Windows structure to or from an array,
 * one element per field. No state is kept between calls, so ownership follows GDI: a DC from GETDC
 * goes back through RELEASEDC, one from CREATEDC or CRCOMPDC to DELETEDC, and created pens,
 * brushes, fonts and bitmaps to DELETEOBJECT. BEGINPAINT fills the array that ENDPAINT later
 * reads, and both CREATEFONT and choose_font start from logfont_of.
 */
#include "core/winbridge/drawing.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/winbridge/window_internal.h"

#include <commdlg.h>

namespace wb {

using namespace detail;

namespace {
HDC dc(Handle h) { return as<HDC>(h); }
HGDIOBJ obj(Handle h) { return as<HGDIOBJ>(h); }

// The result is a logical whatever the byte holds: 0 gives false, and 1 or 255 gives true.
xb::Value logical_or_number(BYTE b) { return xb::Value(b != 0); }

// Builds a LOGFONT from a font array for CREATEFONT and choose_font. The structure starts zeroed,
// so a font without a face text keeps an empty face name and Windows chooses by the other fields.
LOGFONTA logfont_of(const xb::Value& aFont) {
  LOGFONTA lf{};
  lf.lfHeight = element(aFont, FontField::Height);
  lf.lfWidth = element(aFont, FontField::Width);
  lf.lfEscapement = element(aFont, FontField::Escapement);
  lf.lfOrientation = element(aFont, FontField::Orientation);
  lf.lfWeight = element(aFont, FontField::Weight);
  lf.lfItalic = BYTE(element(aFont, FontField::Italic));
  lf.lfUnderline = BYTE(element(aFont, FontField::Underline));
  lf.lfStrikeOut = BYTE(element(aFont, FontField::StrikeOut));
  lf.lfCharSet = BYTE(element(aFont, FontField::CharSet));
  lf.lfOutPrecision = BYTE(element(aFont, FontField::OutPrecision));
  lf.lfClipPrecision = BYTE(element(aFont, FontField::ClipPrecision));
  lf.lfQuality = BYTE(element(aFont, FontField::Quality));
  lf.lfPitchAndFamily = BYTE(element(aFont, FontField::PitchAndFamily));
  if (const std::string* face = text_element(aFont, FontField::FaceName)) {
    // Copies at most 31 characters into the 32-byte field; strncpy adds no terminator to a longer
    // name, so the last byte relies on the zeroing above.
    std::strncpy(lf.lfFaceName, face->c_str(), LF_FACESIZE - 1);
  }
  return lf;
}
}  // namespace

Handle GETDC(Handle h) { return handle(GetDC(hwnd(h))); }
std::int32_t RELEASEDC(Handle h, Handle hDC) { return ReleaseDC(hwnd(h), dc(hDC)); }
Handle CREATEDC(const xb::Value& cDriver, const xb::Value& cDevice, const xb::Value& cOutput) {
  return handle(CreateDCA(opt_text(cDriver), opt_text(cDevice), opt_text(cOutput), nullptr));
}
// A new memory DC holds a one-by-one monochrome bitmap, so a bitmap such as one from COMPATBMP
// must be selected into it before drawing.
Handle CRCOMPDC(Handle hDC) { return handle(CreateCompatibleDC(dc(hDC))); }
bool DELETEDC(Handle hDC) { return DeleteDC(dc(hDC)) != FALSE; }
std::int32_t GETDEVICECAPS(Handle hDC, std::int32_t nIndex) { return GetDeviceCaps(dc(hDC), nIndex); }
std::int32_t EXCLUDECLIPRECT(Handle hDC, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return ExcludeClipRect(dc(hDC), l, t, r, b);
}
Handle CREATEPEN(std::int32_t nStyle, std::int32_t nWidth, std::uint32_t nColor) {
  return handle(CreatePen(nStyle, nWidth, nColor));
}
Handle CREATESOLIDBRUSH(std::uint32_t nColor) { return handle(CreateSolidBrush(nColor)); }
Handle CREATEHATCHBRUSH(std::int32_t nStyle, std::uint32_t nColor) { return handle(CreateHatchBrush(nStyle, nColor)); }
Handle GETSTOCKOBJECT(std::int32_t nIndex) { return handle(GetStockObject(nIndex)); }
// Returns the object that was selected before, which the caller keeps to select back before
// deleting its own. For a region the result is a region type code, not a handle.
Handle SELECTOBJECT(Handle hDC, Handle hObject) { return handle(SelectObject(dc(hDC), obj(hObject))); }
// An object must be selected out of its DC before it is deleted.
bool DELETEOBJECT(Handle hObject) { return DeleteObject(obj(hObject)) != FALSE; }
bool ISGDIOBJECT(Handle hObject) { return hObject != 0 && GetObjectType(obj(hObject)) != 0; }

// Returns the object's structure as raw bytes: the first GetObject call asks for the size, the
// second fills the buffer. The layout is the target's, so a BITMAP takes 24 bytes on 32-bit
// Windows and 32 on 64-bit, where its pointer is wider. A handle GDI cannot describe gives an
// empty string.
std::string XGETOBJECT(Handle hObject) {
  const int size = GetObjectA(obj(hObject), 0, nullptr);
  if (size <= 0) return {};
  std::string bytes(std::size_t(size), '\0');
  const int got = GetObjectA(obj(hObject), size, bytes.data());
  if (got <= 0) return {};
  bytes.resize(std::size_t(got));
  return bytes;
}
std::string GETOBJECT(Handle hObject) { return XGETOBJECT(hObject); }

// Colours are COLORREFs with red in the lowest byte, so 255 is pure red and 16711680 pure blue.
// The setters return the earlier setting, which lets a caller restore it.
std::uint32_t SETTEXTCOLOR(Handle hDC, std::uint32_t c) { return SetTextColor(dc(hDC), c); }
std::uint32_t SETBKCOLOR(Handle hDC, std::uint32_t c) { return SetBkColor(dc(hDC), c); }
std::int32_t SETBKMODE(Handle hDC, std::int32_t m) { return SetBkMode(dc(hDC), m); }
std::uint32_t SETTEXTALIGN(Handle hDC, std::uint32_t f) { return SetTextAlign(dc(hDC), f); }
std::int32_t SETMAPMODE(Handle hDC, std::int32_t m) { return SetMapMode(dc(hDC), m); }
// Extents count only in the isotropic and anisotropic mapping modes, so SETMAPMODE comes first; in
// the isotropic mode SETWINDOWEXT must also come before this call. The null argument drops the
// earlier extents.
bool SETVIEWPORTEXT(Handle hDC, std::int32_t x, std::int32_t y) { return SetViewportExtEx(dc(hDC), x, y, nullptr) != FALSE; }
bool SETVIEWPORTORG(Handle hDC, std::int32_t x, std::int32_t y) { return SetViewportOrgEx(dc(hDC), x, y, nullptr) != FALSE; }
bool SETWINDOWEXT(Handle hDC, std::int32_t x, std::int32_t y) { return SetWindowExtEx(dc(hDC), x, y, nullptr) != FALSE; }
bool SETWINDOWORG(Handle hDC, std::int32_t x, std::int32_t y) { return SetWindowOrgEx(dc(hDC), x, y, nullptr) != FALSE; }
std::int32_t SETSTRETCHBLTMODE(Handle hDC, std::int32_t m) { return SetStretchBltMode(dc(hDC), m); }
// A point outside the clipping region gives CLR_INVALID, 4294967295 as an unsigned number.
std::uint32_t GETPIXEL(Handle hDC, std::int32_t x, std::int32_t y) { return GetPixel(dc(hDC), x, y); }

// Starts painting and spreads the PAINTSTRUCT over aPaint, so that ENDPAINT can rebuild it. Each
// BEGINPAINT needs its ENDPAINT for the same window, with the array's elements left as they are.
Handle BEGINPAINT(Handle h, xb::Value& aPaint) {
  PAINTSTRUCT ps{};
  HDC paint_dc = BeginPaint(hwnd(h), &ps);
  ensure_array(aPaint, kPaintFields);
  put_element(aPaint, PaintField::Dc, handle(ps.hdc));
  put_element(aPaint, PaintField::Erase, ps.fErase != FALSE);
  put_element(aPaint, PaintField::Left, int(ps.rcPaint.left));
  put_element(aPaint, PaintField::Top, int(ps.rcPaint.top));
  put_element(aPaint, PaintField::Right, int(ps.rcPaint.right));
  put_element(aPaint, PaintField::Bottom, int(ps.rcPaint.bottom));
  put_element(aPaint, PaintField::Restore, ps.fRestore != FALSE);
  put_element(aPaint, PaintField::IncUpdate, ps.fIncUpdate != FALSE);
  // The explicit length keeps zero bytes inside the reserved block, where a plain C string would
  // stop at the first one.
  put_element(aPaint, PaintField::Reserved,
              std::string(reinterpret_cast<const char*>(ps.rgbReserved), sizeof ps.rgbReserved));
  return handle(paint_dc);
}

bool ENDPAINT(Handle h, const xb::Value& aPaint) {
  PAINTSTRUCT ps{};
  ps.hdc = dc(Handle(element(aPaint, PaintField::Dc)));
  ps.fErase = element(aPaint, PaintField::Erase);
  ps.rcPaint = RECT{element(aPaint, PaintField::Left), element(aPaint, PaintField::Top),
                    element(aPaint, PaintField::Right), element(aPaint, PaintField::Bottom)};
  ps.fRestore = element(aPaint, PaintField::Restore);
  ps.fIncUpdate = element(aPaint, PaintField::IncUpdate);
  if (const std::string* reserved = text_element(aPaint, PaintField::Reserved)) {
    // The smaller size bounds the copy: a longer text cannot run past the field, and a shorter one
    // leaves the remaining bytes zero.
    std::memcpy(ps.rgbReserved, reserved->data(), std::min(reserved->size(), sizeof ps.rgbReserved));
  }
  return EndPaint(hwnd(h), &ps) != FALSE;
}

// nPointAddress is the address of a POINT that receives the earlier position, so it must point to
// eight writable bytes; 0 means the position is not wanted.
bool MOVETO(Handle hDC, std::int32_t x, std::int32_t y, Handle nPointAddress) {
  return MoveToEx(dc(hDC), x, y, reinterpret_cast<POINT*>(nPointAddress)) != FALSE;
}
// Draws from the current position up to, but not including, the end point, then makes that point
// the current position.
bool LINETO(Handle hDC, std::int32_t x, std::int32_t y) { return LineTo(dc(hDC), x, y) != FALSE; }
bool RECTANGLE(Handle hDC, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return Rectangle(dc(hDC), l, t, r, b) != FALSE;
}
bool ELLIPSE(Handle hDC, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return Ellipse(dc(hDC), l, t, r, b) != FALSE;
}
// The first two points bound the ellipse; the third and fourth set the radials where the arc
// starts and ends.
bool ARC(Handle hDC, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
         std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  return Arc(dc(hDC), x1, y1, x2, y2, x3, y3, x4, y4) != FALSE;
}

bool POLYGON(Handle hDC, const xb::Value& aPoints, const xb::Value& nCount) {
  std::vector<POINT> points;
  if (aPoints.is_array()) {
    for (const auto& p : *aPoints.array()) points.push_back(point_of(p));
  }
  std::size_t count = points.size();
  // nCount can only shorten the list: with three points, 5 still gives 3 and 2 gives 2. A negative
  // count becomes 0 before the cast, which would otherwise turn it into a huge unsigned number.
  if (nCount.is_number()) count = std::min<std::size_t>(count, std::size_t(std::max(0, to_int32(nCount))));
  return Polygon(dc(hDC), points.data(), int(count)) != FALSE;
}

// The right and bottom edges are not filled: 0, 0, 10, 10 covers pixels 0 to 9 each way. hBrush
// may also be a system colour index plus one.
std::int32_t FILLRECT(Handle hDC, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, Handle hBrush) {
  const RECT rect{l, t, r, b};
  return FillRect(dc(hDC), &rect, as<HBRUSH>(hBrush));
}
// The rectangle is drawn by XOR, so a second call with the same coordinates removes it.
bool DRAWFOCUSRECT(Handle hDC, const xb::Value& aRect) {
  const RECT r = rect_of(aRect);
  return DrawFocusRect(dc(hDC), &r) != FALSE;
}
bool INVERTRECT(Handle hDC, const xb::Value& aRect) {
  RECT r = rect_of(aRect);
  const BOOL ok = InvertRect(dc(hDC), &r);
  put_rect(aRect, r);
  return ok != FALSE;
}
bool BITBLT(Handle hDCDest, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Handle hDCSrc,
            std::int32_t xSrc, std::int32_t ySrc, std::uint32_t nRop) {
  return BitBlt(dc(hDCDest), x, y, w, h, dc(hDCSrc), xSrc, ySrc, nRop) != FALSE;
}
bool TEXTOUT(Handle hDC, std::int32_t x, std::int32_t y, const std::string& cText) {
  // The length stops at the first zero byte, unlike in EXTTEXTOUT and DRAWTEXT, which pass the
  // full size of the text.
  return TextOutA(dc(hDC), x, y, cText.c_str(), int(std::strlen(cText.c_str()))) != FALSE;
}
bool EXTTEXTOUT(Handle hDC, std::int32_t x, std::int32_t y, std::uint32_t nOptions, const xb::Value& aRect,
                const std::string& cText, const xb::Value& nLen, const xb::Value& nDxAddress) {
  const RECT r = rect_of(aRect);
  std::size_t length = cText.size();
  // nLen may cut the text but not extend it: for a five-character text, 9 gives 5 and -1 gives 0,
  // so the call cannot read past the string.
  if (nLen.is_number()) length = std::min<std::size_t>(length, std::size_t(std::max(0, to_int32(nLen))));
  // The address leads to an array of INT distances between characters, which must cover the whole
  // length drawn.
  const INT* dx = nDxAddress.is_number() ? reinterpret_cast<const INT*>(to_handle(nDxAddress)) : nullptr;
  return ExtTextOutA(dc(hDC), x, y, nOptions, aRect.is_array() ? &r : nullptr, cText.data(), UINT(length), dx) != FALSE;
}
// DrawText works on a local copy of the rectangle, so changes it makes, as under DT_CALCRECT, do
// not reach aRect; the caller gets the text height as the result.
std::int32_t DRAWTEXT(Handle hDC, const std::string& cText, const xb::Value& aRect, std::uint32_t nFormat) {
  RECT r = rect_of(aRect);
  return DrawTextA(dc(hDC), cText.c_str(), int(cText.size()), &r, nFormat);
}

std::int32_t GETTEXTEXTENT(Handle hDC, const std::string& cText) {
  SIZE size{};
  GetTextExtentPoint32A(dc(hDC), cText.data(), int(cText.size()), &size);
  // An empty text still has the font's height (Windows gives it; Wine answers 0).
  TEXTMETRICA tm{};
  if (cText.empty() && size.cy == 0 && GetTextMetricsA(dc(hDC), &tm)) size.cy = tm.tmHeight;
  // Packs the height into the upper 16 bits and the width into the lower: height 16 and width 50
  // give 16 * 65536 + 50 = 1048626. The mask keeps a width above 65535 from spilling into the
  // height, at the price of wrapping.
  return std::int32_t((std::uint32_t(size.cy) << 16) | (std::uint32_t(size.cx) & 0xFFFF));
}

bool GETTEXTMETRICS(Handle hDC, xb::Value& aMetrics) {
  TEXTMETRICA tm{};
  // Leaves aMetrics as it was when the metrics cannot be read.
  if (!GetTextMetricsA(dc(hDC), &tm)) return false;
  ensure_array(aMetrics, kTextMetricFields);
  const std::int32_t longs[11] = {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading,
                                  tm.tmExternalLeading, tm.tmAveCharWidth, tm.tmMaxCharWidth,
                                  tm.tmWeight, tm.tmOverhang, tm.tmDigitizedAspectX, tm.tmDigitizedAspectY};
  const BYTE bytes[9] = {BYTE(tm.tmFirstChar), BYTE(tm.tmLastChar), BYTE(tm.tmDefaultChar),
                         BYTE(tm.tmBreakChar), tm.tmItalic, tm.tmUnderlined, tm.tmStruckOut,
                         tm.tmPitchAndFamily, tm.tmCharSet};
  // Elements are placed by position: longs[2], the descent, goes two places after Height. The
  // order of both lists must therefore match the order of the TextMetricField values.
  for (std::size_t i = 0; i < std::size(longs); ++i) {
    put_element(aMetrics, after(TextMetricField::Height, i), longs[i]);
  }
  for (std::size_t i = 0; i < std::size(bytes); ++i) {
    put_element(aMetrics, after(TextMetricField::FirstChar, i), int(bytes[i]));
  }
  return true;
}

// nCount includes the terminating zero, so 10 leaves room for nine characters. cBuffer changes
// only when a name was read.
std::int32_t GETTEXTFACE(Handle hDC, std::int32_t nCount, xb::Value& cBuffer) {
  if (nCount <= 0) return 0;
  std::string face(std::size_t(nCount), '\0');
  const int n = GetTextFaceA(dc(hDC), nCount, face.data());
  if (n <= 0) return 0;
  // Going through c_str drops the terminator and the unused zeros from the buffer.
  cBuffer = xb::Value(std::string(face.c_str()));
  return n;
}

xb::Value GETTIPFONT() {
  NONCLIENTMETRICSA ncm{};
  // 344 bytes is the structure with its last member, iPaddedBorderWidth; without it the size is
  // 340. Windows checks cbSize, so header settings that change the layout stop the build here
  // instead of making the call fail at run time.
  static_assert(sizeof ncm == 344);
  ncm.cbSize = sizeof ncm;
  xb::Value result = xb::Value::new_array(kTipFontElements);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    // A caller recognises failure by this face name, since an array comes back either way.
    put_element(result, FontField::FaceName, "ERROR");
    return result;
  }
  const LOGFONTA& f = ncm.lfStatusFont;
  const std::int32_t values[13] = {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight,
                                   f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                                   f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily};
  // The values follow the order of the FontField values from Height on, so the two must change
  // together.
  for (std::size_t i = 0; i < std::size(values); ++i) {
    put_element(result, after(FontField::Height, i), values[i]);
  }
  put_element(result, FontField::FaceName, std::string(f.lfFaceName));
  return result;
}

// A negative height asks for a character height and a positive one for a cell height: 12 points at
// 96 dpi is -16. An unknown face is no error, as Windows picks the nearest font when the font is
// selected.
Handle CREATEFONT(const xb::Value& aFont) {
  const LOGFONTA lf = logfont_of(aFont);
  return handle(CreateFontA(lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight,
                            lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                            lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,
                            lf.lfPitchAndFamily, lf.lfFaceName));
}

// Shows the font dialog with the settings in choice and writes the user's selection back into it.
// Returns 1 after OK and -1 when the dialog is cancelled or fails; on -1 neither choice nor its
// font array has been changed.
std::int32_t choose_font(FontChoice& choice) {
  LOGFONTA lf = logfont_of(choice.font);
  char style[32] = {};
  if (choice.style.is_text()) std::strncpy(style, choice.style.text().c_str(), sizeof style - 1);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = hwnd(choice.owner);
  cf.lpLogFont = &lf;
  // iPointSize counts tenths of a point, so the default of 100 means 10 points.
  cf.iPointSize = choice.point_size.is_number() ? to_int32(choice.point_size) : 100;
  cf.Flags = choice.flags.is_number() ? to_uint32(choice.flags) : 65;
  if (choice.color.is_number()) {
    // The dialog uses rgbColors only with CF_EFFECTS, so giving a colour also turns on the colour,
    // underline and strikeout controls.
    cf.Flags |= CF_EFFECTS;
    cf.rgbColors = to_uint32(choice.color);
  }
  // With CF_USESTYLE the dialog reads the style name from this buffer and writes the chosen one
  // back to it. Without a starting style the buffer stays empty, and choice.style becomes an empty
  // text after OK.
  if (style[0]) {
    cf.Flags |= CF_USESTYLE;
    cf.lpszStyle = style;
  }
  cf.nFontType = WORD(choice.font_type.is_number() ? to_int32(choice.font_type) : SCREEN_FONTTYPE);
  // The size limits take effect only when the caller's flags include CF_LIMITSIZE.
  cf.nSizeMin = choice.size_min.is_number() ? to_int32(choice.size_min) : 0;
  cf.nSizeMax = choice.size_max.is_number() ? to_int32(choice.size_max) : 0;
  if (!ChooseFontA(&cf)) return -1;
  const xb::Value& aFont = choice.font;
  put_element(aFont, FontField::Height, int(lf.lfHeight));
  put_element(aFont, FontField::Width, int(lf.lfWidth));
  put_element(aFont, FontField::Escapement, int(lf.lfEscapement));
  put_element(aFont, FontField::Orientation, int(lf.lfOrientation));
  put_element(aFont, FontField::Weight, int(lf.lfWeight));
  put_element(aFont, FontField::Italic, logical_or_number(lf.lfItalic));
  put_element(aFont, FontField::Underline, logical_or_number(lf.lfUnderline));
  put_element(aFont, FontField::StrikeOut, logical_or_number(lf.lfStrikeOut));
  put_element(aFont, FontField::CharSet, int(lf.lfCharSet));
  put_element(aFont, FontField::OutPrecision, int(lf.lfOutPrecision));
  put_element(aFont, FontField::ClipPrecision, int(lf.lfClipPrecision));
  put_element(aFont, FontField::Quality, int(lf.lfQuality));
  put_element(aFont, FontField::PitchAndFamily, int(lf.lfPitchAndFamily));
  put_element(aFont, FontField::FaceName, std::string(lf.lfFaceName));
  choice.point_size = xb::Value(int(cf.iPointSize));
  choice.color = xb::Value(std::uint32_t(cf.rgbColors));
  choice.style = xb::Value(std::string(style));
  choice.font_type = xb::Value(int(cf.nFontType));
  choice.size_min = xb::Value(int(cf.nSizeMin));
  choice.size_max = xb::Value(int(cf.nSizeMax));
  return 1;
}

// Unpacks a FontChoice into by-reference arguments. The font is not assigned here, because
// choose_font writes it element by element.
std::int32_t CHOOSE_FON(Handle hOwner, const xb::Value& aFont, xb::Value& nPointSize,
                        const xb::Value& nFlags, xb::Value& nColor, xb::Value& cStyle,
                        xb::Value& nFontType, xb::Value& nSizeMin, xb::Value& nSizeMax) {
  FontChoice choice{.owner = hOwner, .font = aFont, .point_size = nPointSize, .flags = nFlags, .color = nColor,
                    .style = cStyle, .font_type = nFontType, .size_min = nSizeMin, .size_max = nSizeMax};
  const std::int32_t answer = choose_font(choice);
  // After a cancel the by-reference arguments keep their values.
  if (answer != 1) return answer;
  nPointSize = choice.point_size;
  nColor = choice.color;
  cStyle = choice.style;
  nFontType = choice.font_type;
  nSizeMin = choice.size_min;
  nSizeMax = choice.size_max;
  return answer;
}

// Opens a print job and returns its identifier, or zero or less on failure. STARTPAGE and ENDPAGE
// then enclose each page, and ENDDOC finishes the job or ABORTDOC drops it.
std::int32_t STARTDOC(Handle hDC, const std::string& cDocName, const xb::Value& cOutput) {
  DOCINFOA di{};
  di.cbSize = sizeof di;
  di.lpszDocName = cDocName.c_str();
  di.lpszOutput = opt_text(cOutput);
  return StartDocA(dc(hDC), &di);
}
std::int32_t STARTPAGE(Handle hDC) { return StartPage(dc(hDC)); }
std::int32_t ENDPAGE(Handle hDC) { return EndPage(dc(hDC)); }
std::int32_t ENDDOC(Handle hDC) { return EndDoc(dc(hDC)); }
std::int32_t ABORTDOC(Handle hDC) { return AbortDoc(dc(hDC)); }
Handle CREATEMETAFILE(const xb::Value& cFile) { return handle(CreateMetaFileA(opt_text(cFile))); }
// Ends the recording begun by CREATEMETAFILE: the DC is no longer valid afterwards, and the
// returned metafile is freed with DELETEMETAFILE.
Handle CLOSEMETAFILE(Handle hDC) { return handle(CloseMetaFile(dc(hDC))); }
Handle GETMETAFILE(const std::string& cFile) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return handle(GetMetaFileA(cFile.c_str()));
#pragma GCC diagnostic pop
}
bool PLAYMETAFILE(Handle hDC, Handle hMetaFile) { return PlayMetaFile(dc(hDC), as<HMETAFILE>(hMetaFile)) != FALSE; }
bool DELETEMETAFILE(Handle hMetaFile) { return DeleteMetaFile(as<HMETAFILE>(hMetaFile)) != FALSE; }
// The bitmap takes its colour format from hDC. Pass the window or screen DC: a fresh memory DC
// from CRCOMPDC would give a monochrome bitmap.
Handle COMPATBMP(Handle hDC, std::int32_t w, std::int32_t h) { return handle(CreateCompatibleBitmap(dc(hDC), w, h)); }

}  // namespace wb
