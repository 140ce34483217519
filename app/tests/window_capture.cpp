/*
 * Takes pictures of a shown window's client area for tests that compare pixels. Capture first runs
 * queued messages and flushes GDI so pending paints reach the screen. It then copies the window's
 * pixels into a 32-bit top-down DIB section and converts each one to a COLORREF. DifferingPixels
 * compares two such pictures, UncoveredPoint finds a spot of bare window background, and
 * ShowQuietly puts a window on screen with no focus or hover, so no caret or highlight shows in a
 * capture.
 */
#include "tests/window_capture.h"

#include "tests/window_fixture.h"

namespace vellumark::app::testing_support {

Picture Capture(HWND window) {
  PumpMessages();
  GdiFlush();
  RECT client{};
  GetClientRect(window, &client);
  Picture picture;
  picture.width = client.right;
  picture.height = client.bottom;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = picture.width;
  format.bmiHeader.biHeight = -picture.height;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* source = static_cast<const std::uint32_t*>(bits);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // The DIB value 0x00112233 is red 0x11, green 0x22, blue 0x33, and it becomes RGB(0x11, 0x22,
    // 0x33), whose COLORREF value is 0x00332211.
    const std::uint32_t bgr = source[i];  // a DIB holds blue in the low byte
    picture.pixels[i] = RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return picture;
}

std::size_t DifferingPixels(const Picture& a, const Picture& b) {
  // Pictures of different sizes count as wholly different, giving the larger pixel count.
  if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

POINT InWindow(HWND window, HWND child, POINT in_child) {
  MapWindowPoints(child, window, &in_child, 1);
  return in_child;
}

std::optional<POINT> UncoveredPoint(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // Probes every third pixel, starting one pixel in from each edge, and returns the first point
  // whose topmost visible window is the window itself.
  for (int y = client.top + 1; y < client.bottom - 1; y += 3) {
    for (int x = client.left + 1; x < client.right - 1; x += 3) {
      if (ChildWindowFromPointEx(window, POINT{x, y}, CWP_SKIPINVISIBLE) == window) return POINT{x, y};
    }
  }
  return std::nullopt;
}

void ShowQuietly(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  // Moves the pointer 20 pixels past the window's bottom-right corner, which is outside the
  // window.
  SetCursorPos(place.right + 20, place.bottom + 20);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  PumpMessages();
}

}  // namespace vellumark::app::testing_support
