/*
 * Small GDI drawing helpers that build on one another. Lines and outlines are one-pixel solid
 * fills, gradients are stacks of lines, and arrows and ticks are rows or small blocks of fills, so
 * most shapes go through FillColour and create no brush or pen. Only Panel with rounded corners
 * creates a brush and a pen, and it selects them for that one call. The drawing helpers put back
 * the colours, modes and selected objects they change; ExcludeChildren alone leaves its clipping
 * change for the caller to undo.
 */
#include "skin/engine/drawing.h"

#include <algorithm>

#include "skin/engine/gdi.h"

namespace vellumark::skin::engine {

void Fill(HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); }

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  // ExtTextOut with an opaque rectangle fills without creating a brush.
  const COLORREF previous = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  // The previous background colour is put back so later opaque text drawn by the caller keeps its
  // own colour.
  SetBkColor(dc, previous);
}

void HorizontalLine(HDC dc, int left, int right, int y, COLORREF colour) {
  // The right edge is exclusive, as in any RECT: HorizontalLine(dc, 2, 5, 7, c) fills pixels 2, 3
  // and 4 of row 7.
  FillColour(dc, RECT{left, y, right, y + 1}, colour);
}

void VerticalLine(HDC dc, int x, int top, int bottom, COLORREF colour) {
  FillColour(dc, RECT{x, top, x + 1, bottom}, colour);
}

void Outline(HDC dc, const RECT& rect, COLORREF colour) {
  // An empty or inverted rectangle draws nothing. The bottom and right edges use bottom - 1 and
  // right - 1 because those coordinates lie outside the rectangle.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HorizontalLine(dc, rect.left, rect.right, rect.top, colour);
  HorizontalLine(dc, rect.left, rect.right, rect.bottom - 1, colour);
  VerticalLine(dc, rect.left, rect.top, rect.bottom, colour);
  VerticalLine(dc, rect.right - 1, rect.top, rect.bottom, colour);
}

void Panel(HDC dc, const RECT& rect, COLORREF fill, COLORREF outline, int radius) {
  // A zero or negative radius takes the square path, which needs no GDI objects.
  if (radius <= 0) {
    FillColour(dc, rect, fill);
    Outline(dc, rect, outline);
    return;
  }
  // The selections are declared after the brush and pen, so they are destroyed first and the
  // objects are deselected before they are deleted.
  const Brush brush(CreateSolidBrush(fill));
  const Pen pen(CreatePen(PS_SOLID, 1, outline));
  const Selection with_brush(dc, brush.get());
  const Selection with_pen(dc, pen.get());
  // RoundRect takes the corner ellipse's width and height, which is why the radius is doubled; it
  // fills with the selected brush and outlines with the selected pen.
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
}

void Gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  const int height = rect.bottom - rect.top;
  if (height <= 0) return;
  // A single colour is filled once instead of line by line.
  if (top == bottom) {
    FillColour(dc, rect, top);
    return;
  }
  // With a height of 5 and channels going from 0 to 200, rows 0, 2 and 4 get 0, 100 and 200. The
  // max(1, …) keeps a one-row rectangle from dividing by zero.
  const auto blend = [height](int from, int to, int row) {
    return from + (to - from) * row / std::max(1, height - 1);
  };
  for (int row = 0; row < height; ++row) {
    const COLORREF colour =
        RGB(blend(GetRValue(top), GetRValue(bottom), row), blend(GetGValue(top), GetGValue(bottom), row),
            blend(GetBValue(top), GetBValue(bottom), row));
    HorizontalLine(dc, rect.left, rect.right, rect.top + row, colour);
  }
}

void Arrow(HDC dc, const RECT& rect, Direction direction, COLORREF colour) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // For a 16×12 rectangle, min(16, 12) / 4 gives 3. Very small rectangles still get a size of 2.
  const int size = std::max(2, std::min(width, height) / 4);  // half the base of the triangle
  const int cx = rect.left + width / 2;
  const int cy = rect.top + height / 2;
  // Drawn row by row, so the triangle has the same pixels whatever the driver's polygon rules.
  for (int step = 0; step < size; ++step) {
    // Take kDown with size 3 and a centre of (8, 6). The rows are 5, 6 and 7, and they cover
    // pixels 5–9, then 6–8, then 7 alone, so the widest row is on the side the arrow points away
    // from.
    const int half = size - 1 - step;
    switch (direction) {
      case Direction::kDown:
        HorizontalLine(dc, cx - half - 1, cx + half, cy - size / 2 + step, colour);
        break;
      case Direction::kUp:
        HorizontalLine(dc, cx - half - 1, cx + half, cy + size / 2 - step, colour);
        break;
      case Direction::kRight:
        VerticalLine(dc, cx - size / 2 + step, cy - half - 1, cy + half, colour);
        break;
      case Direction::kLeft:
        VerticalLine(dc, cx + size / 2 - step, cy - half - 1, cy + half, colour);
        break;
    }
  }
}

void Tick(HDC dc, const RECT& rect, COLORREF colour) {
  // The tick fits the largest square inside the rectangle. For a size of 20, the stroke starts 4
  // pixels in, bottoms out 15 pixels down, and has arms of 5 and 10 steps.
  const int size = std::min(rect.right - rect.left, rect.bottom - rect.top);
  const int left = rect.left + size / 5;
  const int bottom = rect.top + size * 3 / 4;
  const int short_arm = size / 4;
  const int long_arm = size / 2;
  // Two strokes of two pixels: down-right, then up-right.
  for (int i = 0; i <= short_arm; ++i)
    FillColour(dc, RECT{left + i, bottom - short_arm + i - 1, left + i + 1, bottom - short_arm + i + 1},
               colour);
  // The long arm starts at the column where the short arm ended, so the two strokes share the
  // pixels at the joint.
  for (int i = 0; i <= long_arm; ++i)
    FillColour(dc, RECT{left + short_arm + i, bottom - i - 1, left + short_arm + i + 1, bottom - i + 1},
               colour);
}

void Text(HDC dc, const std::wstring& text, RECT rect, COLORREF colour, UINT format) {
  // A transparent background draws only the glyphs. The rectangle is passed by value because
  // DrawTextW takes a non-const RECT.
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previous = SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SetTextColor(dc, previous);
  SetBkMode(dc, mode);
}

std::wstring WindowText(HWND window) {
  // The buffer is one longer than the reported length to hold the terminating null. Resizing to
  // the count GetWindowTextW actually copied drops that null, and it also copes with text that
  // changed between the two calls.
  std::wstring text(static_cast<std::size_t>(std::max(0, GetWindowTextLengthW(window))) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      std::max(0, GetWindowTextW(window, text.data(), static_cast<int>(text.size())))));
  return text;
}

void ExcludeChildren(HDC dc, HWND window) {
  // Only direct children are visited. A child's own children are covered by its rectangle.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT place{};
    GetWindowRect(child, &place);
    // GetWindowRect gives screen coordinates. The RECT is mapped as its two corner points into the
    // window's client coordinates, which clipping uses.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    ExcludeClipRect(dc, place.left, place.top, place.right, place.bottom);
  }
}

}  // namespace vellumark::skin::engine
