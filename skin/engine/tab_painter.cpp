// The tab control: its page frame and its tabs, the chosen one raised and marked with the accent.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <array>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {

// Fills the control, finds the bottom of the tab strip from every tab's rectangle, and draws the
// page below it. Each tab is then drawn on top, the chosen one last in its own turn, so each tab's
// outline is drawn over the page's frame.
void PaintTab(HWND tab, HDC dc, const Palette& palette) {
  const SavedState saved(dc);
  ExcludeChildren(dc, tab);
  RECT client{};
  GetClientRect(tab, &client);
  Fill(dc, client, palette.brush(Colour::kWindow));
  const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  const int chosen = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  // With no tabs, or when every rectangle query fails, the strip has no height and the page covers
  // the whole client area.
  int strip_bottom = client.top;
  for (int i = 0; i < count; ++i) {
    RECT item{};
    if (SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) {
      // Taking the lowest bottom of all tabs also covers tabs set out in several rows.
      strip_bottom = std::max<int>(strip_bottom, item.bottom);
    }
  }
  RECT page = client;
  page.top = strip_bottom;
  FillColour(dc, page, palette.colour(Colour::kTabSelected));
  Outline(dc, page, palette.colour(Colour::kGroupFrame));

  const Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(tab, WM_GETFONT, 0, 0)));
  const int accent = palette.metric(Metric::kAccentWidth);
  for (int i = 0; i < count; ++i) {
    RECT item{};
    if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
      continue;
    const bool is_chosen = i == chosen;
    if (is_chosen) {
      // Raised over its neighbours and open to the page below.
      item.top = std::max<int>(client.top, item.top - 2);
      item.left = std::max<int>(client.left, item.left - 2);
      item.right = std::min<int>(client.right, item.right + 2);
    }
    // Every tab ends at the strip's bottom. The chosen one reaches one pixel further, over the
    // page's top outline, so it opens into the page.
    item.bottom = strip_bottom + (is_chosen ? 1 : 0);
    FillColour(dc, item, palette.colour(is_chosen ? Colour::kTabSelected : Colour::kTab));
    const COLORREF frame = palette.colour(Colour::kGroupFrame);
    HorizontalLine(dc, item.left, item.right, item.top, frame);
    VerticalLine(dc, item.left, item.top, item.bottom - (is_chosen ? 1 : 0), frame);
    VerticalLine(dc, item.right - 1, item.top, item.bottom - (is_chosen ? 1 : 0), frame);
    if (is_chosen) {
      // The accent is a band across the chosen tab's top, as tall as the accent-width metric,
      // drawn over its top line.
      FillColour(dc, RECT{item.left, item.top, item.right, item.top + accent},
                 palette.colour(Colour::kAccent));
    }
    // Up to 127 characters plus the terminator. The control may point pszText at its own text
    // instead of this buffer, so the text is read through query.pszText.
    std::array<wchar_t, 128> text{};
    TCITEMW query{};
    query.mask = TCIF_TEXT;
    query.pszText = text.data();
    query.cchTextMax = static_cast<int>(text.size());
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&query));
    RECT label = item;
    // The label starts below the accent band on the chosen tab and below the top line on the
    // others.
    label.top += is_chosen ? accent : 1;
    Text(dc, query.pszText ? std::wstring(query.pszText) : std::wstring(), label,
         palette.colour(Colour::kTabText),
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

}  // namespace vellumark::skin::engine
