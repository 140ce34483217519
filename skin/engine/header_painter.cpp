// The column headers of a report-style list view.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <array>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {

// The header strip is filled first, so the area to the right of the last column also gets the
// header colour.
void PaintHeader(HWND header, HDC dc, const Palette& palette) {
  const SavedState saved(dc);
  RECT client{};
  GetClientRect(header, &client);
  Fill(dc, client, palette.brush(Colour::kHeader));
  const COLORREF line = palette.colour(Colour::kGroupFrame);
  HorizontalLine(dc, client.left, client.right, client.bottom - 1, line);
  // A null font from WM_GETFONT makes the Selection select nothing, and the header keeps the font
  // already in the device context.
  const Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
  const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT item{};
    // An item whose rectangle cannot be read is skipped.
    if (!SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
      continue;
    // Text longer than 127 characters is cut to fit this buffer.
    std::array<wchar_t, 128> text{};
    HDITEMW query{};
    query.mask = HDI_TEXT | HDI_FORMAT;
    query.pszText = text.data();
    query.cchTextMax = static_cast<int>(text.size());
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&query));
    VerticalLine(dc, item.right - 1, item.top + 3, item.bottom - 3, line);
    UINT align = DT_LEFT;
    // HDF_JUSTIFYMASK isolates the alignment bits; anything other than centre or right is drawn
    // left-aligned.
    if ((query.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
    if ((query.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
    RECT label = item;
    InflateRect(&label, -6, 0);
    Text(dc, query.pszText ? std::wstring(query.pszText) : std::wstring(), label,
         palette.colour(Colour::kHeaderText),
         align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

}  // namespace vellumark::skin::engine
