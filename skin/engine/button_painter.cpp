// Push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

// WM_GETFONT gives the font the control was assigned; each painter selects it before drawing the
// caption.
HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

// Keyboard cues (focus rectangles, underlined accelerators) show only once the keyboard was used.
LRESULT UiState(HWND window) { return SendMessageW(window, WM_QUERYUISTATE, 0, 0); }

// DT_HIDEPREFIX still treats "&" as a prefix but hides its underline until the UI state shows
// accelerators.
UINT PrefixFlag(HWND window) { return (UiState(window) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0; }

// The focus rectangle needs both real focus and a UI state that does not hide focus cues.
bool ShowsFocus(HWND window) { return GetFocus() == window && !(UiState(window) & UISF_HIDEFOCUS); }

// Radius 0 or less falls back to the square Outline. RoundRect takes the corner ellipse's width
// and height, so radius 4 is passed as 8 by 8. The null brush keeps the inside unfilled, so only
// the outline is drawn.
void RoundOutline(HDC dc, const RECT& rect, COLORREF colour, int radius) {
  if (radius <= 0) {
    Outline(dc, rect, colour);
    return;
  }
  const Pen pen(CreatePen(PS_SOLID, 1, colour));
  const Selection with_pen(dc, pen.get());
  const Selection hollow(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
}

}  // namespace

void PaintPushButton(HWND button, HDC dc, const Palette& palette, bool hot) {
  const SavedState saved(dc);
  RECT client{};
  GetClientRect(button, &client);
  const bool enabled = IsWindowEnabled(button);
  const bool pushed = (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  const bool is_default = (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // Checked in order, so disabled wins over pushed, and pushed over hot.
  const Colour face = !enabled ? Colour::kButtonDisabled
                      : pushed ? Colour::kButtonPressed
                      : hot    ? Colour::kButtonHot
                               : Colour::kButton;
  // The default button and the focused button both get the focus frame colour, but only while
  // enabled.
  const bool emphasised = enabled && (is_default || GetFocus() == button);
  const int radius = palette.metric(Metric::kCornerRadius);
  Fill(dc, client, palette.brush(Colour::kWindow));  // what the rounded corners leave
  Panel(dc, client, palette.colour(face),
        palette.colour(emphasised ? Colour::kButtonFocusFrame : Colour::kButtonFrame), radius);
  // The second outline sits one pixel inside the first with a radius one less, so it follows the
  // outer curve. For example, radius 3 gives an inner radius of 2, and radius 0 or 1 gives a
  // square.
  if (emphasised) {
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    RoundOutline(dc, inner, palette.colour(Colour::kButtonFocusFrame), std::max(0, radius - 1));
  }
  const Selection font(dc, FontOf(button));
  RECT text = client;
  // Text is inset 4 px across and 2 px down; a pushed button shifts it one pixel right and down so
  // it looks pressed in.
  InflateRect(&text, -4, -2);
  if (pushed) OffsetRect(&text, 1, 1);
  Text(dc, WindowText(button), text,
       palette.colour(enabled ? Colour::kButtonText : Colour::kButtonDisabledText),
       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | PrefixFlag(button));
  // DrawFocusRect draws its dotted pattern using the DC's text and background colours, so both are
  // set to the button's own first.
  if (ShowsFocus(button)) {
    RECT focus = client;
    InflateRect(&focus, -3, -3);
    SetTextColor(dc, palette.colour(Colour::kButtonText));
    SetBkColor(dc, palette.colour(face));
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheckBox(HWND box, HDC dc, const Palette& palette, bool radio, bool hot) {
  const SavedState saved(dc);
  RECT client{};
  GetClientRect(box, &client);
  Fill(dc, client, palette.brush(Colour::kWindow));
  const bool enabled = IsWindowEnabled(box);
  const LRESULT check = SendMessageW(box, BM_GETCHECK, 0, 0);
  const bool pushed = (SendMessageW(box, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  // The mark is 13 px, or the client height if that is smaller, and is centred vertically. For a
  // 20 px client, top = (20 - 13) / 2 = 3.
  const int size = std::min<int>(13, client.bottom - client.top);
  const int top = client.top + (client.bottom - client.top - size) / 2;
  const RECT mark{client.left, top, client.left + size, top + size};
  const COLORREF fill = palette.colour(enabled ? Colour::kField : Colour::kWindow);
  // The frame turns to the accent colour while the box is hot or pushed, but never while disabled.
  const COLORREF frame = palette.colour((hot || pushed) && enabled ? Colour::kAccent : Colour::kFieldFrame);
  const COLORREF accent = palette.colour(enabled ? Colour::kAccent : Colour::kDisabledText);
  if (radio) {
    const Brush brush(CreateSolidBrush(fill));
    const Pen pen(CreatePen(PS_SOLID, 1, frame));
    {
      const Selection with_brush(dc, brush.get());
      const Selection with_pen(dc, pen.get());
      Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    }
    // A null pen gives the dot no outline. For a 13 px mark starting at 0, the dot's box runs from
    // 3 to 11.
    if (check == BST_CHECKED) {
      const Brush dot(CreateSolidBrush(accent));
      const Selection with_brush(dc, dot.get());
      const Selection no_pen(dc, GetStockObject(NULL_PEN));
      Ellipse(dc, mark.left + 3, mark.top + 3, mark.right - 2, mark.bottom - 2);
    }
  } else {
    FillColour(dc, mark, fill);
    Outline(dc, mark, frame);
    // Checked draws a tick inset by 1 px. Indeterminate draws a solid square inset by 3 px, which
    // is 7 px for a 13 px mark. Unchecked leaves the empty box.
    if (check == BST_CHECKED) {
      RECT tick = mark;
      InflateRect(&tick, -1, -1);
      Tick(dc, tick, accent);
    } else if (check == BST_INDETERMINATE) {
      RECT square = mark;
      InflateRect(&square, -3, -3);
      FillColour(dc, square, accent);
    }
  }
  const Selection font(dc, FontOf(box));
  RECT text = client;
  // The caption starts 4 px right of the mark.
  text.left = mark.right + 4;
  const std::wstring caption = WindowText(box);
  Text(dc, caption, text, palette.colour(enabled ? Colour::kWindowText : Colour::kDisabledText),
       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | PrefixFlag(box));
  // The focus rectangle hugs the caption, not the whole control. DT_CALCRECT measures the text
  // without drawing it. The measured box is then re-centred vertically to match DT_VCENTER and
  // widened by 1 px on each side.
  if (ShowsFocus(box) && !caption.empty()) {
    RECT extent = text;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
    const int height = extent.bottom - extent.top;
    extent.top = client.top + (client.bottom - client.top - height) / 2;
    extent.bottom = extent.top + height;
    InflateRect(&extent, 1, 0);
    SetTextColor(dc, palette.colour(Colour::kWindowText));
    SetBkColor(dc, palette.colour(Colour::kWindow));
    DrawFocusRect(dc, &extent);
  }
}

void PaintGroupBox(HWND group, HDC dc, const Palette& palette) {
  const SavedState saved(dc);
  ExcludeChildren(dc, group);
  RECT client{};
  GetClientRect(group, &client);
  Fill(dc, client, palette.brush(Colour::kWindow));
  const Selection font(dc, FontOf(group));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT frame = client;
  // The frame's top edge drops by half the font height, so the line runs through the middle of the
  // caption.
  frame.top += metrics.tmHeight / 2;
  const int radius = palette.metric(Metric::kCornerRadius);
  RoundOutline(dc, frame, palette.colour(Colour::kGroupFrame), radius);
  const std::wstring caption = WindowText(group);
  // With no caption the frame stays unbroken.
  if (caption.empty()) return;
  // The caption starts 8 px plus the corner radius from the left, so it clears the rounded corner.
  RECT text{client.left + 8 + radius, client.top, client.right - 8, client.top + metrics.tmHeight};
  RECT extent = text;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
  // The measured width is capped to the space available, then widened 2 px each side, so the fill
  // clears a small gap in the frame around the text.
  extent.right = std::min(extent.right, text.right);
  InflateRect(&extent, 2, 0);
  Fill(dc, extent, palette.brush(Colour::kWindow));  // the frame stops either side of the caption
  Text(dc, caption, text, palette.colour(IsWindowEnabled(group) ? Colour::kGroupText : Colour::kDisabledText),
       DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | PrefixFlag(group));
}

}  // namespace vellumark::skin::engine
