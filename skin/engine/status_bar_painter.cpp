// The status bar: its sections' texts and its size grip.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

// Returns one section's text, or an empty string when the section is owner-drawn:
// SB_GETTEXTLENGTHW puts the length in the low word and the drawing kind in the high word.
std::wstring SectionText(HWND bar, int section) {
  const LRESULT length_and_kind = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(section), 0);
  if (HIWORD(length_and_kind) & SBT_OWNERDRAW) return {};
  // One extra character leaves room for the terminator the bar writes; for a length of 5 the
  // buffer holds 6 and is cut back to 5 below.
  std::wstring text(static_cast<std::size_t>(LOWORD(length_and_kind)) + 1, L'\0');
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(section), reinterpret_cast<LPARAM>(text.data()));
  text.resize(LOWORD(length_and_kind));
  return text;
}

// Each dot is a 2 by 2 square ending at (x, y), and rows 0 to 2 hold 1, 2 and 3 dots. Row 0 puts
// one dot at right-4, bottom-12, and row 2 puts three at right-4, right-8 and right-12 on
// bottom-4, so the triangle's long side lies along the bottom.
void PaintGrip(HDC dc, const RECT& client, COLORREF colour) {
  // Six dots in a triangle in the corner, as the usual grip shows.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column <= row; ++column) {
      const int x = client.right - 4 - 4 * column;
      const int y = client.bottom - 4 - 4 * (2 - row);
      FillColour(dc, RECT{x - 2, y - 2, x, y}, colour);
    }
  }
}

}  // namespace

// Fills the bar, draws a line along its top, then writes each section's text in the bar's own font
// with a divider between sections, and finally draws the grip.
void PaintStatusBar(HWND bar, HDC dc, const Palette& palette) {
  const SavedState saved(dc);
  RECT client{};
  GetClientRect(bar, &client);
  Fill(dc, client, palette.brush(Colour::kStatus));
  HorizontalLine(dc, client.left, client.right, client.top, palette.colour(Colour::kGroupFrame));
  const Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
  const bool simple = SendMessageW(bar, SB_ISSIMPLE, 0, 0) != 0;
  // A bar that reports no parts still draws one section.
  const int sections = simple ? 1 : std::max(1, static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0)));
  for (int i = 0; i < sections; ++i) {
    // In simple mode the text is kept under SB_SIMPLEID, while its rectangle is asked for as
    // section 0.
    const int section = simple ? SB_SIMPLEID : i;
    RECT place{};
    if (!SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(simple ? 0 : i),
                      reinterpret_cast<LPARAM>(&place))) {
      // If the rectangle query fails, the section's text spans the whole bar.
      place = client;
    }
    // Dividers go only between sections, never after the last one.
    if (i + 1 < sections) {
      VerticalLine(dc, place.right, place.top + 3, place.bottom - 2, palette.colour(Colour::kGroupFrame));
    }
    RECT text = place;
    text.left += 4;
    text.right -= 2;
    Text(dc, SectionText(bar, section), text, palette.colour(Colour::kStatusText),
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  const HWND parent = GetParent(bar);
  // The grip is left out while the parent is maximised, since the parent cannot be resized from it
  // then.
  if ((GetWindowLongW(bar, GWL_STYLE) & SBARS_SIZEGRIP) && !(parent && IsZoomed(parent))) {
    PaintGrip(dc, client, palette.colour(Colour::kStatusText));
  }
}

}  // namespace vellumark::skin::engine
