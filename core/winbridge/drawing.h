// Device contexts, drawing objects, text, fonts, print jobs, metafiles and bitmaps.
//
// Colours are numbers 0x00BBGGRR. A font list has the 14 LOGFONT fields in order (height,
// width, escapement, orientation, weight, italic, underline, strike-out, charset, output
// precision, clip precision, quality, pitch and family, face name).
// Members without a note are the Win32 call of the same name: handles and colours as numbers,
// BOOL results as logicals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// The elements (1-based) of a font list.
enum class FontField : std::size_t {
  Height = 1, Width, Escapement, Orientation, Weight, Italic, Underline, StrikeOut, CharSet,
  OutPrecision, ClipPrecision, Quality, PitchAndFamily, FaceName
};

// Device contexts and drawing objects.
Handle GETDC(Handle hwnd);
std::int32_t RELEASEDC(Handle hwnd, Handle hDC);
Handle CREATEDC(const xb::Value& cDriver, const xb::Value& cDevice, const xb::Value& cOutput);
Handle CRCOMPDC(Handle hDC);
bool DELETEDC(Handle hDC);
std::int32_t GETDEVICECAPS(Handle hDC, std::int32_t nIndex);
std::int32_t EXCLUDECLIPRECT(Handle hDC, std::int32_t nLeft, std::int32_t nTop, std::int32_t nRight,
                             std::int32_t nBottom);
Handle CREATEPEN(std::int32_t nStyle, std::int32_t nWidth, std::uint32_t nColor);
Handle CREATESOLIDBRUSH(std::uint32_t nColor);
Handle CREATEHATCHBRUSH(std::int32_t nStyle, std::uint32_t nColor);
Handle GETSTOCKOBJECT(std::int32_t nIndex);
Handle SELECTOBJECT(Handle hDC, Handle hObject);
bool DELETEOBJECT(Handle hObject);
bool ISGDIOBJECT(Handle hObject);
// The bytes GetObjectA writes; for a bitmap the BITMAP structure: type, width, height and bytes
// per row (32-bit), planes and bits per pixel (16-bit), bits address: "int[4],word[2],long".
std::string XGETOBJECT(Handle hObject);
std::string GETOBJECT(Handle hObject);
std::uint32_t SETTEXTCOLOR(Handle hDC, std::uint32_t nColor);
std::uint32_t SETBKCOLOR(Handle hDC, std::uint32_t nColor);
std::int32_t SETBKMODE(Handle hDC, std::int32_t nMode);
std::uint32_t SETTEXTALIGN(Handle hDC, std::uint32_t nFlags);
std::int32_t SETMAPMODE(Handle hDC, std::int32_t nMode);
bool SETVIEWPORTEXT(Handle hDC, std::int32_t x, std::int32_t y);
bool SETVIEWPORTORG(Handle hDC, std::int32_t x, std::int32_t y);
bool SETWINDOWEXT(Handle hDC, std::int32_t x, std::int32_t y);
bool SETWINDOWORG(Handle hDC, std::int32_t x, std::int32_t y);
std::int32_t SETSTRETCHBLTMODE(Handle hDC, std::int32_t nMode);
std::uint32_t GETPIXEL(Handle hDC, std::int32_t x, std::int32_t y);

// Drawing and painting. The paint list: dc, erase, left, top, right, bottom, restore,
// incremental update, the 32 reserved bytes.
enum class PaintField : std::size_t { Dc = 1, Erase, Left, Top, Right, Bottom, Restore, IncUpdate, Reserved };
constexpr std::size_t kPaintFields = 9;
Handle BEGINPAINT(Handle hwnd, xb::Value& aPaint);
bool ENDPAINT(Handle hwnd, const xb::Value& aPaint);
// The previous position goes to the address given (0 = nowhere).
bool MOVETO(Handle hDC, std::int32_t x, std::int32_t y, Handle nPointAddress = 0);
bool LINETO(Handle hDC, std::int32_t x, std::int32_t y);
bool RECTANGLE(Handle hDC, std::int32_t nLeft, std::int32_t nTop, std::int32_t nRight, std::int32_t nBottom);
bool ELLIPSE(Handle hDC, std::int32_t nLeft, std::int32_t nTop, std::int32_t nRight, std::int32_t nBottom);
bool ARC(Handle hDC, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
         std::int32_t y3, std::int32_t x4, std::int32_t y4);
// Points {{x, y}, ...}; nCount defaults to all of them (and never goes past them).
bool POLYGON(Handle hDC, const xb::Value& aPoints, const xb::Value& nCount = xb::Value());
std::int32_t FILLRECT(Handle hDC, std::int32_t nLeft, std::int32_t nTop, std::int32_t nRight,
                      std::int32_t nBottom, Handle hBrush);
bool DRAWFOCUSRECT(Handle hDC, const xb::Value& aRect);
bool INVERTRECT(Handle hDC, const xb::Value& aRect);
bool BITBLT(Handle hDCDest, std::int32_t x, std::int32_t y, std::int32_t nWidth, std::int32_t nHeight,
            Handle hDCSrc, std::int32_t xSrc, std::int32_t ySrc, std::uint32_t nRop = 0xCC0020);
// The text up to its first zero byte.
bool TEXTOUT(Handle hDC, std::int32_t x, std::int32_t y, const std::string& cText);
// nLen defaults to the text's length; nDxAddress, when a number, is a spacing array's address.
bool EXTTEXTOUT(Handle hDC, std::int32_t x, std::int32_t y, std::uint32_t nOptions,
                const xb::Value& aRect, const std::string& cText,
                const xb::Value& nLen = xb::Value(), const xb::Value& nDxAddress = xb::Value());
std::int32_t DRAWTEXT(Handle hDC, const std::string& cText, const xb::Value& aRect, std::uint32_t nFormat);

// Text measuring and fonts.
// Width in the low 16 bits, height in the high 16 bits.
std::int32_t GETTEXTEXTENT(Handle hDC, const std::string& cText);
// The 11 32-bit fields of TEXTMETRIC, then its 9 byte fields.
enum class TextMetricField : std::size_t {
  Height = 1, Ascent, Descent, InternalLeading, ExternalLeading, AveCharWidth, MaxCharWidth, Weight,
  Overhang, DigitizedAspectX, DigitizedAspectY,
  FirstChar, LastChar, DefaultChar, BreakChar, Italic, Underlined, StruckOut, PitchAndFamily, CharSet
};
constexpr std::size_t kTextMetricFields = 20;
bool GETTEXTMETRICS(Handle hDC, xb::Value& aMetrics);
// Writes the face name into cBuffer (at most nCount - 1 characters) and answers its length.
std::int32_t GETTEXTFACE(Handle hDC, std::int32_t nCount, xb::Value& cBuffer);
// The status-bar font of the system's metrics as 15 elements, a font list and one more NIL; on
// failure the face name is "ERROR" and the others NIL.
constexpr std::size_t kTipFontElements = 15;
xb::Value GETTIPFONT();
// From a font list.
Handle CREATEFONT(const xb::Value& aFont);
// From the fourteen values.
template <class... A>
  requires(sizeof...(A) == 14)
Handle CREATEFONT(A&&... values) {
  return CREATEFONT(xb::Value::new_array({xb::Value(std::forward<A>(values))...}));
}
// The font-choice dialog's settings; on OK the dialog's choice is written back into them (and
// into the font list). A field that is not a number (or a text, for the style) takes the
// default after it.
struct FontChoice {
  Handle owner = 0;         // the dialog's owner window
  xb::Value font{};         // a font list: the font shown first, the one chosen after
  xb::Value point_size{};   // in tenths of a point; 100
  xb::Value flags{};        // CF_* flags; 65 (screen fonts, initialised from the list)
  xb::Value color{};        // a number turns the effects on with that colour; none
  xb::Value style{};        // a style text ("Bold", ...) to start on; none
  xb::Value font_type{};    // the *_FONTTYPE bits; SCREEN_FONTTYPE
  xb::Value size_min{};     // smallest and largest point sizes offered; 0, no limit
  xb::Value size_max{};
};
// 1 on OK, -1 when cancelled (the choice then stays as it was).
std::int32_t choose_font(FontChoice& choice);

// choose_font with the settings listed, written back into the variables on OK.
std::int32_t CHOOSE_FON(Handle hOwner, const xb::Value& aFont, xb::Value& nPointSize,
                        const xb::Value& nFlags, xb::Value& nColor, xb::Value& cStyle,
                        xb::Value& nFontType, xb::Value& nSizeMin, xb::Value& nSizeMax);

// Print jobs and metafiles.
std::int32_t STARTDOC(Handle hDC, const std::string& cDocName, const xb::Value& cOutput = xb::Value());
std::int32_t STARTPAGE(Handle hDC);
std::int32_t ENDPAGE(Handle hDC);
std::int32_t ENDDOC(Handle hDC);
std::int32_t ABORTDOC(Handle hDC);
// A memory metafile when cFile is not a text.
Handle CREATEMETAFILE(const xb::Value& cFile);
Handle CLOSEMETAFILE(Handle hDC);
Handle GETMETAFILE(const std::string& cFile);
bool PLAYMETAFILE(Handle hDC, Handle hMetaFile);
bool DELETEMETAFILE(Handle hMetaFile);

// Bitmaps. A DIB block is a movable memory block with a packed DIB (a 40-byte header, the
// colour table or bit-field masks, the pixel rows).
// Loads a BMP file; 0 for a file that is missing, not a bitmap, of the old core format or
// damaged (any size that does not fit the file).
Handle LOADDIB(const std::string& cFile);
Handle BITMAPFROMDIB(Handle hDIB, Handle hDC);
bool STRTCHDIBBLT(Handle hDC, std::int32_t x, std::int32_t y, std::int32_t nWidth, std::int32_t nHeight,
                  Handle hDIB, std::int32_t xSrc, std::int32_t ySrc, std::int32_t nSrcWidth,
                  std::int32_t nSrcHeight, std::uint32_t nRop);
void DRAWBITMAP(Handle hDC, Handle hBitmap, std::int32_t x, std::int32_t y);
// Draws the bitmap leaving the pixels of nTransparentColor out.
void TRANSBMP(Handle hDC, Handle hBitmap, std::int32_t x, std::int32_t y, std::uint32_t nTransparentColor);
// Replaces nOldColor by nNewColor in a colour bitmap; a monochrome one is left alone.
void CHBMPCOLOR(Handle hBitmap, std::uint32_t nOldColor, std::uint32_t nNewColor,
                const xb::Value& hPalette = xb::Value());
Handle COMPATBMP(Handle hDC, std::int32_t nWidth, std::int32_t nHeight);

}  // namespace wb
