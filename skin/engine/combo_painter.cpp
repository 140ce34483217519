// The closed box of a drop-down list: its field, its button and the chosen entry.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <string>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

// With no selection, or a zero or failed length, the result is empty. The buffer has room for the
// terminator CB_GETLBTEXT writes, and is then cut to the copied count. For example, length 5 gives
// a 6-character buffer resized to 5.
std::wstring ChosenEntry(HWND combo) {
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
  return text;
}

}  // namespace

void PaintComboBox(HWND combo, HDC dc, const Palette& palette, bool hot) {
  const SavedState saved(dc);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // If the box's parts cannot be queried, nothing is painted.
  if (!GetComboBoxInfo(combo, &info)) return;
  RECT client{};
  GetClientRect(combo, &client);
  // A drop-down box with an edit field lets the field paint itself.
  const bool with_edit = info.hwndItem && info.hwndItem != combo;
  if (with_edit) {
    RECT field{};
    GetWindowRect(info.hwndItem, &field);
    // The edit field's screen rectangle is mapped into the box's client coordinates and clipped
    // out, so the panel does not paint over it.
    MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&field), 2);
    ExcludeClipRect(dc, field.left, field.top, field.right, field.bottom);
  }
  const bool enabled = IsWindowEnabled(combo);
  const bool dropped = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  const bool focused = GetFocus() == combo;
  const int radius = palette.metric(Metric::kCornerRadius);
  Fill(dc, client, palette.brush(Colour::kWindow));
  // The frame takes the accent colour while the box is hot, dropped down or focused, and only
  // while it is enabled.
  Panel(dc, client, palette.colour(enabled ? Colour::kField : Colour::kWindow),
        palette.colour((hot || dropped || focused) && enabled ? Colour::kAccent : Colour::kFieldFrame),
        radius);

  // The button keeps rcButton's left edge but is stretched to the client's height and right edge,
  // less the 1-px frame.
  RECT button = info.rcButton;
  button.top = client.top + 1;
  button.bottom = client.bottom - 1;
  button.right = client.right - 1;
  const Colour face = !enabled  ? Colour::kButtonDisabled
                      : dropped ? Colour::kButtonPressed
                      : hot     ? Colour::kButtonHot
                                : Colour::kButton;
  // Using the face colour for both fill and frame gives no separate border. The radius is one less
  // so the button nests inside the panel's curve.
  Panel(dc, button, palette.colour(face), palette.colour(face), radius > 1 ? radius - 1 : 0);
  VerticalLine(dc, button.left, button.top, button.bottom, palette.colour(Colour::kFieldFrame));
  Arrow(dc, button, Direction::kDown,
        palette.colour(enabled ? Colour::kButtonText : Colour::kButtonDisabledText));
  // With an edit field, the field shows the text, so only the frame and button are painted.
  if (with_edit) return;

  RECT item = info.rcItem;
  item.right = button.left - 1;
  // A focused, closed box shows its chosen entry in the selection colours; the item stops 1 px
  // before the button.
  const bool highlighted = enabled && focused && !dropped;
  if (highlighted) Fill(dc, item, palette.brush(Colour::kSelection));
  const Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(combo, WM_GETFONT, 0, 0)));
  RECT text = item;
  text.left += 2;
  Text(dc, ChosenEntry(combo), text,
       palette.colour(!enabled      ? Colour::kDisabledText
                      : highlighted ? Colour::kSelectionText
                                    : Colour::kFieldText),
       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace vellumark::skin::engine
