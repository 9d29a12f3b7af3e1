/*
 * Checks that the scope classes of wb change a device context while they live and leave it as it
 * was when they end. The tests open a scope in a block, look at the context with plain GDI calls,
 * close the block and look again. Many nest a second scope inside the first, because an inner
 * scope has to give back the outer's value and not the original one. Objects are made and deleted
 * by the tests themselves, and a window with its own procedure drives the paint scope.
 */
#include "core/winbridge/gdi_scopes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/winbridge/test_helpers.h"

namespace {

// A logical palette of one colour.
HPALETTE one_colour_palette(COLORREF colour) {
  // LOGPALETTE has room for one entry built in, so a single colour needs no extra memory. The
  // caller deletes the palette.
  LOGPALETTE lp{};
  lp.palVersion = 0x300;
  lp.palNumEntries = 1;
  lp.palPalEntry[0] = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
  return CreatePalette(&lp);
}

struct ObjectKind {
  std::string name;
  UINT type;                     // OBJ_PEN, OBJ_BRUSH, ...
  // A function and not a ready object, because the test needs two separate objects of each kind
  // and deletes both.
  std::function<HGDIOBJ()> make;
};

std::vector<ObjectKind> object_kinds() {
  return {
      {"pen", OBJ_PEN, [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, RGB(255, 0, 0))); }},
      {"brush", OBJ_BRUSH, [] { return HGDIOBJ(CreateSolidBrush(RGB(0, 255, 0))); }},
      {"font", OBJ_FONT, [] { return HGDIOBJ(CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma")); }},
      {"bitmap", OBJ_BITMAP, [] { return HGDIOBJ(CreateBitmap(4, 4, 1, 1, nullptr)); }},
  };
}

TEST(GdiScopesTest, SelectedPutsThePreviousObjectBack) {
  for (const auto& kind : object_kinds()) {
    SCOPED_TRACE(kind.name);
    wb::MemoryDC dc(nullptr);
    ASSERT_NE(dc.get(), nullptr);
    // The object a new context starts with is the one that must be back after both scopes have
    // ended.
    HGDIOBJ before = GetCurrentObject(dc.get(), kind.type);
    HGDIOBJ outer = kind.make(), inner = kind.make();
    ASSERT_NE(outer, nullptr);
    {
      wb::Selected first(dc.get(), outer);
      EXPECT_EQ(GetCurrentObject(dc.get(), kind.type), outer);
      {
        wb::Selected second(dc.get(), inner);
        EXPECT_EQ(GetCurrentObject(dc.get(), kind.type), inner);
      }
      EXPECT_EQ(GetCurrentObject(dc.get(), kind.type), outer) << "the inner scope gives back the outer's object";
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), kind.type), before);
    // Out of the context, the objects can go.
    EXPECT_TRUE(DeleteObject(outer));
    EXPECT_TRUE(DeleteObject(inner));
  }
}

TEST(GdiScopesTest, SelectedOfNoObjectChangesNothing) {
  wb::MemoryDC dc(nullptr);
  HGDIOBJ pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  // The pen is selected by hand so that the context holds something other than its default. A
  // scope that wrongly put back a default would then be noticed.
  SelectObject(dc.get(), pen);
  {
    wb::Selected none(dc.get(), nullptr);
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen);
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen) << "a scope that selected nothing puts nothing back";
  // The pen has to leave the context before it is deleted, and a stock pen can take its place
  // because it never needs deleting.
  SelectObject(dc.get(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiScopesTest, SelectedPaletteComesBack) {
  wb::MemoryDC dc(nullptr);
  HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_PAL);
  HPALETTE outer = one_colour_palette(RGB(10, 20, 30)), inner = one_colour_palette(RGB(40, 50, 60));
  ASSERT_NE(outer, nullptr);
  {
    wb::SelectedPalette first(dc.get(), outer, false);
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), outer);
    {
      // The last argument differs between the two scopes, so the palette is shown to come back
      // with either value.
      wb::SelectedPalette second(dc.get(), inner, true);
      EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), inner);
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), outer);
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), before);
  DeleteObject(outer);
  DeleteObject(inner);
}

// What a device context's state is at one moment, for comparing before and after a scope.
struct DcState {
  COLORREF text;
  int bk_mode;
  HGDIOBJ pen;
  POINT origin;
  // Pens are compared by handle, so another pen of the same look counts as a change.
  bool operator==(const DcState& o) const {
    return text == o.text && bk_mode == o.bk_mode && pen == o.pen && origin.x == o.origin.x && origin.y == o.origin.y;
  }
};

DcState state_of(HDC dc) {
  DcState s{GetTextColor(dc), GetBkMode(dc), GetCurrentObject(dc, OBJ_PEN), {}};
  GetViewportOrgEx(dc, &s.origin);
  return s;
}

void change_everything(HDC dc, COLORREF text, HPEN pen, int origin) {
  SetTextColor(dc, text);
  // Switches to the other mode instead of setting a fixed one, so that two calls in a row both
  // change something. From OPAQUE, the outer call gives TRANSPARENT and the inner one OPAQUE
  // again.
  SetBkMode(dc, GetBkMode(dc) == OPAQUE ? TRANSPARENT : OPAQUE);
  SelectObject(dc, pen);
  SetViewportOrgEx(dc, origin, origin, nullptr);
}

TEST(GdiScopesTest, SavedDCRestoresItsOwnSave) {
  struct Case {
    const char* name;
    int saves_left_inside;  // SaveDC calls inside the scope that nobody restores
  };
  const Case cases[] = {{"nothing saved inside", 0}, {"saves left open inside", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wb::MemoryDC dc(nullptr);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    const DcState before = state_of(dc.get());
    // Saving and restoring at once leaves the context unchanged but tells the level its next save
    // will get. The same call at the end must return the same level, or a save was left behind.
    const int level = SaveDC(dc.get());
    RestoreDC(dc.get(), level);
    {
      wb::SavedDC outer(dc.get());
      change_everything(dc.get(), RGB(255, 0, 0), red, 5);
      const DcState changed = state_of(dc.get());
      {
        wb::SavedDC inner(dc.get());
        change_everything(dc.get(), RGB(0, 0, 255), blue, 9);
        // With two extra saves on a new context, the outer scope holds level 1, the inner 2, and
        // the extras 3 and 4. Restoring just the latest save would bring back the inner colours;
        // the inner scope must go back to level 2, which also drops the levels above it.
        for (int i = 0; i < c.saves_left_inside; ++i) SaveDC(dc.get());
      }
      EXPECT_TRUE(state_of(dc.get()) == changed) << "the inner scope gives back the outer's state";
    }
    EXPECT_TRUE(state_of(dc.get()) == before);
    EXPECT_EQ(SaveDC(dc.get()), level) << "no save is left on the context";
    RestoreDC(dc.get(), level);
    // The pens can be deleted now because the restored state has put the original pen back into
    // the context.
    DeleteObject(red);
    DeleteObject(blue);
  }
}

TEST(GdiScopesTest, SettingsComeBack) {
  wb::MemoryDC dc(nullptr);
  // The starting values are set explicitly and differ from those of the scopes, so a scope that
  // did nothing could not pass.
  SetBkMode(dc.get(), OPAQUE);
  SetTextColor(dc.get(), RGB(1, 2, 3));
  SetBkColor(dc.get(), RGB(4, 5, 6));
  SetStretchBltMode(dc.get(), COLORONCOLOR);
  {
    wb::BkModeScope mode(dc.get(), TRANSPARENT);
    wb::TextColorScope text(dc.get(), RGB(200, 100, 50));
    wb::BkColorScope back(dc.get(), RGB(10, 20, 30));
    wb::StretchModeScope stretch(dc.get(), HALFTONE);
    EXPECT_EQ(GetBkMode(dc.get()), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc.get()), RGB(200, 100, 50));
    EXPECT_EQ(GetBkColor(dc.get()), RGB(10, 20, 30));
    EXPECT_EQ(GetStretchBltMode(dc.get()), HALFTONE);
    {
      wb::TextColorScope inner(dc.get(), RGB(9, 9, 9));
      EXPECT_EQ(GetTextColor(dc.get()), RGB(9, 9, 9));
    }
    EXPECT_EQ(GetTextColor(dc.get()), RGB(200, 100, 50)) << "the inner scope gives back the outer's colour";
  }
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
  EXPECT_EQ(GetTextColor(dc.get()), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(dc.get()), RGB(4, 5, 6));
  EXPECT_EQ(GetStretchBltMode(dc.get()), COLORONCOLOR);
}

TEST(GdiScopesTest, MemoryDCHoldsItsBitmapWhileItLives) {
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
  HDC dc = nullptr;
  {
    wb::MemoryDC memory(nullptr, bitmap);
    dc = memory.get();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
    wb::MemoryDC other(nullptr);
    // GDI refuses to select a bitmap that another context holds, and the null result proves that
    // the first scope really has it selected.
    EXPECT_EQ(SelectObject(other.get(), bitmap), nullptr) << "a bitmap lives in one context at a time";
  }
  EXPECT_EQ(GetObjectType(dc), 0u) << "the context is deleted";
  wb::MemoryDC next(nullptr, bitmap);
  EXPECT_EQ(GetCurrentObject(next.get(), OBJ_BITMAP), bitmap) << "the bitmap is free for another context once the scope is gone";
  DeleteObject(bitmap);
}

TEST(GdiScopesTest, WindowDCIsTheWindowsUntilReleased) {
  HWND w = wbtest::make_window();
  {
    wb::WindowDC dc(w);
    ASSERT_NE(dc.get(), nullptr);
    // Asking the context for its window tells a window's context apart from a memory context,
    // which belongs to no window.
    EXPECT_EQ(WindowFromDC(dc.get()), w);
  }
  wb::WindowDC screen(nullptr);
  EXPECT_NE(screen.get(), nullptr);
  DestroyWindow(w);
}

// A window that paints through the scope and notes what it saw.
struct PaintSeen {
  int paints = 0;
  bool had_dc = false;
  bool valid_after = false;
};
// A window procedure receives no data of the test, so the record is reached through this pointer.
// While it is null, painting goes to the default procedure.
PaintSeen* seen = nullptr;

LRESULT CALLBACK painting_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT && seen) {
    {
      wb::PaintScope paint(h);
      ++seen->paints;
      seen->had_dc = paint.dc() != nullptr && WindowFromDC(paint.dc()) == h;
    }
    // Asked after the scope has ended. GetUpdateRect returns FALSE when nothing is left to paint;
    // an area left invalid would make Windows send WM_PAINT again and again.
    seen->valid_after = GetUpdateRect(h, nullptr, FALSE) == FALSE;
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST(GdiScopesTest, PaintScopeValidatesTheWindow) {
  HWND w = wbtest::make_window();
  const auto old = SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(&painting_proc));
  PaintSeen s;
  // Set before the window is shown, because showing it can already cause a paint. That is also why
  // the test asks for at least one paint and not exactly one.
  seen = &s;
  ShowWindow(w, SW_SHOWNOACTIVATE);
  InvalidateRect(w, nullptr, TRUE);
  // Sends WM_PAINT straight to the procedure, so the test needs no message loop.
  UpdateWindow(w);
  // Cleared before s goes out of scope, so that a later paint cannot write into a record that is
  // gone.
  seen = nullptr;
  EXPECT_GE(s.paints, 1);
  EXPECT_TRUE(s.had_dc);
  EXPECT_TRUE(s.valid_after) << "after the scope nothing of the window is left to paint";
  SetWindowLongPtrA(w, GWLP_WNDPROC, old);
  DestroyWindow(w);
}

}  // namespace
