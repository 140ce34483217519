// A list box that draws its own items (not owner-drawn): the items in the field's colours, the
// selected ones in the selection's.
#include <algorithm>
#include <string>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

std::wstring ItemText(HWND list, int index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_ERR means the index is out of range; both that and an empty item give an empty string.
  if (length == LB_ERR || length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // The count LB_GETTEXT copied excludes the terminating null, so resizing to it drops the null.
  text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
  return text;
}

}  // namespace

void PaintListBox(HWND list, HDC dc, const Palette& palette) {
  const SavedState saved(dc);
  RECT client{};
  GetClientRect(list, &client);
  const bool enabled = IsWindowEnabled(list);
  // The whole client area is filled first, so the space below the last item gets the field's
  // colour.
  Fill(dc, client, palette.brush(enabled ? Colour::kField : Colour::kWindow));
  const Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const LONG style = GetWindowLongW(list, GWL_STYLE);
  const bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  // In a multiple-selection list each item asks LB_GETSEL for itself. Here single is -1, which no
  // index matches.
  const int single = multiple ? -1 : static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  const int caret = static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0));
  const bool focused = GetFocus() == list;
  const UINT format =
      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
  // Painting starts at the first visible item. The max(0, …) turns an LB_ERR of -1 into 0.
  for (int i = std::max(0, static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT item{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) == LB_ERR)
      break;
    // In a multi-column list, items past the bottom wrap into the next column, so only an item
    // starting beyond the right edge ends the loop.
    if (item.top >= client.bottom && !(style & LBS_MULTICOLUMN)) break;
    if (item.left >= client.right) break;
    const bool selected =
        multiple ? SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 : i == single;
    Colour back = enabled ? Colour::kField : Colour::kWindow;
    Colour text = enabled ? Colour::kFieldText : Colour::kDisabledText;
    // A disabled list shows its selected items without the highlight.
    if (selected && enabled) {
      back = Colour::kSelection;
      text = Colour::kSelectionText;
    }
    Fill(dc, item, palette.brush(back));
    RECT label = item;
    label.left += 2;
    Text(dc, ItemText(list, i), label, palette.colour(text), format);
    if (focused && i == caret) {
      // These colours are set because Text put back the earlier text colour; the SavedState undoes
      // them at the end.
      SetTextColor(dc, palette.colour(text));
      SetBkColor(dc, palette.colour(back));
      DrawFocusRect(dc, &item);
    }
  }
}

}  // namespace vellumark::skin::engine
