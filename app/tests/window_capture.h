#pragma once
// Pictures of a window as it is on screen, for tests that compare looks pixel by pixel. The window
// must be shown: a hidden window has no pixels.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vellumark::app::testing_support {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top

  COLORREF At(POINT point) const { return pixels[static_cast<std::size_t>(point.y * width + point.x)]; }
  bool operator==(const Picture&) const = default;
};

// The client area of `window` with everything on it, as it shows now (after queued paints ran).
Picture Capture(HWND window);

// The number of pixels in which two pictures of the same size differ.
std::size_t DifferingPixels(const Picture& a, const Picture& b);

// A point of `child`'s client area in the client coordinates of `window`.
POINT InWindow(HWND window, HWND child, POINT in_child);

// A point of `window`'s client area that no visible child covers, or nullopt.
std::optional<POINT> UncoveredPoint(HWND window);

// Shows `window` without activating it, with the mouse pointer away from it, so no control shows a
// focus, a caret or the mouse over it.
void ShowQuietly(HWND window);

}  // namespace vellumark::app::testing_support
