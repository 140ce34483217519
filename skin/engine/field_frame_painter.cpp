// The border of a field (edit box, list box, tree, list view) and its scroll bars, in the window's
// non-client area. The system still decides where the scroll bars and their thumbs are and handles
// the mouse on them; only their look is the skin's.
#include <algorithm>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

// Where a window's client area lies within the window, in window coordinates.
RECT ClientInWindow(HWND window, const RECT& screen_window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -screen_window.left, -screen_window.top);
  return client;
}

bool PaintScrollBar(HDC dc, HWND window, LONG object, const RECT& screen_window, const Palette& palette,
                    RECT& painted) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  if (!GetScrollBarInfo(window, object, &info)) return false;
  if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return false;
  RECT bar = info.rcScrollBar;
  OffsetRect(&bar, -screen_window.left, -screen_window.top);
  if (bar.right <= bar.left || bar.bottom <= bar.top) return false;
  painted = bar;
  const bool vertical = object == OBJID_VSCROLL;
  const bool disabled = (info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0;
  const int inset = palette.metric(Metric::kScrollThumbInset);
  const int radius = std::min(palette.metric(Metric::kCornerRadius), 3);
  Fill(dc, bar, palette.brush(Colour::kScrollTrack));

  // The arrow buttons are square, as wide as the bar, unless the bar is too short for two.
  const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  const int button = std::min(thickness, length / 2);
  RECT first = bar;
  RECT second = bar;
  if (vertical) {
    first.bottom = first.top + button;
    second.top = second.bottom - button;
  } else {
    first.right = first.left + button;
    second.left = second.right - button;
  }
  const COLORREF arrow = palette.colour(disabled ? Colour::kScrollTrack : Colour::kScrollArrow);
  const COLORREF face = palette.colour(Colour::kScrollThumb);
  for (const RECT& each : {first, second}) {
    RECT shape = each;
    InflateRect(&shape, -1, -1);
    Panel(dc, shape, face, face, radius);
  }
  Arrow(dc, first, vertical ? Direction::kUp : Direction::kLeft, arrow);
  Arrow(dc, second, vertical ? Direction::kDown : Direction::kRight, arrow);

  // The thumb's ends are given from the start of the bar, arrow included.
  if (disabled || info.xyThumbBottom <= info.xyThumbTop) return true;
  RECT thumb = bar;
  if (vertical) {
    thumb.top = bar.top + info.xyThumbTop;
    thumb.bottom = bar.top + info.xyThumbBottom;
    InflateRect(&thumb, -inset, -1);
  } else {
    thumb.left = bar.left + info.xyThumbTop;
    thumb.right = bar.left + info.xyThumbBottom;
    InflateRect(&thumb, -1, -inset);
  }
  if (thumb.right > thumb.left && thumb.bottom > thumb.top) Panel(dc, thumb, face, face, radius);
  return true;
}

}  // namespace

void PaintFieldFrame(HWND field, const Palette& palette) {
  const WindowDc dc(field, WindowDc::Area::kWhole);
  if (!dc.get()) return;
  const SavedState saved(dc.get());
  RECT screen_window{};
  GetWindowRect(field, &screen_window);
  const RECT whole{0, 0, screen_window.right - screen_window.left, screen_window.bottom - screen_window.top};
  const RECT client = ClientInWindow(field, screen_window);
  ExcludeClipRect(dc.get(), client.left, client.top, client.right, client.bottom);
  const bool enabled = IsWindowEnabled(field);
  Fill(dc.get(), whole, palette.brush(enabled ? Colour::kField : Colour::kWindow));
  const bool bordered = client.left > whole.left || client.top > whole.top;
  if (bordered) Outline(dc.get(), whole, palette.colour(Colour::kFieldFrame));

  RECT vertical{};
  RECT horizontal{};
  const bool has_vertical = PaintScrollBar(dc.get(), field, OBJID_VSCROLL, screen_window, palette, vertical);
  const bool has_horizontal =
      PaintScrollBar(dc.get(), field, OBJID_HSCROLL, screen_window, palette, horizontal);
  if (has_vertical && has_horizontal) {
    Fill(dc.get(), RECT{vertical.left, horizontal.top, vertical.right, horizontal.bottom},
         palette.brush(Colour::kScrollTrack));
  }
}

}  // namespace vellumark::skin::engine
