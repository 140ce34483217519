// The frame and title bar of a top-level window: a blend in the caption colours, the icon, the
// title and the window's buttons. The system keeps hit-testing them, so they stay where it puts them.
#include <algorithm>
#include <vector>

#include "skin/engine/drawing.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

enum class CaptionButton { kClose, kMaximise, kRestore, kMinimise };

void PaintButtonGlyph(HDC dc, RECT box, CaptionButton button, COLORREF colour) {
  // The glyph is half the button's shorter side minus one, and at least 6. An 18 by 20 box gives
  // 18 / 2 - 1 = 8.
  const int size = std::max<int>(6, std::min(box.right - box.left, box.bottom - box.top) / 2 - 1);
  const int left = box.left + (box.right - box.left - size) / 2;
  const int top = box.top + (box.bottom - box.top - size) / 2;
  const RECT glyph{left, top, left + size, top + size};
  switch (button) {
    case CaptionButton::kClose:
      // Each row i draws a 2-px run on each diagonal, one at left + i and its mirror at left +
      // size - 2 - i, forming an X that is size rows tall.
      for (int i = 0; i < size; ++i) {
        FillColour(dc, RECT{left + i, top + i, left + i + 2, top + i + 1}, colour);
        FillColour(dc, RECT{left + size - 2 - i, top + i, left + size - i, top + i + 1}, colour);
      }
      break;
    case CaptionButton::kMaximise:
      Outline(dc, glyph, colour);
      // The extra line one row below the top thickens the window's title edge.
      HorizontalLine(dc, glyph.left, glyph.right, glyph.top + 1, colour);
      break;
    case CaptionButton::kRestore: {
      // The back square is shifted 2 px right and the front square 2 px down. The front is filled
      // with the DC's background colour (set by PaintCaptionAndFrame) to hide the back's lines
      // behind it.
      const RECT back{glyph.left + 2, glyph.top, glyph.right, glyph.bottom - 2};
      const RECT front{glyph.left, glyph.top + 2, glyph.right - 2, glyph.bottom};
      Outline(dc, back, colour);
      FillColour(dc, front, GetBkColor(dc));
      Outline(dc, front, colour);
      break;
    }
    case CaptionButton::kMinimise:
      FillColour(dc, RECT{glyph.left, glyph.bottom - 2, glyph.right, glyph.bottom}, colour);
      break;
  }
}

// Tried in this order: the window's small icon, its big icon, then the class's small icon and the
// class's big icon. The result is null if none is set.
HICON SmallIcon(HWND window) {
  auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  return icon;
}

}  // namespace

void PaintCaptionAndFrame(HWND window, const Palette& palette, bool active) {
  // A DC for the whole window reaches the frame and caption. Without one, nothing is painted.
  const WindowDc dc(window, WindowDc::Area::kWhole);
  if (!dc.get()) return;
  const SavedState saved(dc.get());
  RECT screen_window{};
  GetWindowRect(window, &screen_window);
  const RECT whole{0, 0, screen_window.right - screen_window.left, screen_window.bottom - screen_window.top};
  RECT client{};
  GetClientRect(window, &client);
  // The client rectangle is mapped to screen coordinates, then shifted into window coordinates and
  // clipped out, so only the frame and caption get painted.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -screen_window.left, -screen_window.top);
  ExcludeClipRect(dc.get(), client.left, client.top, client.right, client.bottom);

  Fill(dc.get(), whole, palette.brush(Colour::kFrame));
  // The client area's left offset serves as the frame thickness on every side.
  const int border = std::max(0, static_cast<int>(client.left));
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  const int caption_height =
      GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
  // The caption is capped at the client's top. For example, with border 8 and caption height 22
  // its bottom is min(client.top, 30). A window whose client starts at the border has no caption,
  // and painting stops after the frame fill.
  RECT caption{border, border, whole.right - border, std::min<int>(client.top, border + caption_height)};
  if (caption.bottom <= caption.top) return;
  if (active) {
    Gradient(dc.get(), caption, palette.colour(Colour::kCaption), palette.colour(Colour::kCaptionEnd));
  } else {
    Fill(dc.get(), caption, palette.brush(Colour::kCaptionInactive));
  }
  const COLORREF text_colour = palette.colour(active ? Colour::kCaptionText : Colour::kCaptionInactiveText);
  const COLORREF behind = palette.colour(active ? Colour::kCaptionEnd : Colour::kCaptionInactive);
  // The restore glyph fills its front square with this background colour.
  SetBkColor(dc.get(), behind);

  const int height = caption.bottom - caption.top;
  int text_left = caption.left + 4;
  // The icon is drawn only with a system menu and no modal dialog frame. When drawn, the title
  // starts 4 px after it.
  if ((style & WS_SYSMENU) && !(ex_style & WS_EX_DLGMODALFRAME)) {
    if (HICON icon = SmallIcon(window)) {
      const int size = std::min(GetSystemMetrics(SM_CXSMICON), height - 2);
      DrawIconEx(dc.get(), caption.left + 2, caption.top + (height - size) / 2, icon, size, size, 0, nullptr,
                 DI_NORMAL);
      text_left = caption.left + 2 + size + 4;
    }
  }

  // Buttons are laid out right to left, each SM_CXSIZE wide: close at the edge, then maximise or
  // restore, then minimise. buttons_left ends at the left edge of the last one drawn.
  int buttons_left = caption.right;
  if (style & WS_SYSMENU) {
    const int width = GetSystemMetrics(SM_CXSIZE);
    std::vector<CaptionButton> buttons = {CaptionButton::kClose};
    if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
      buttons.push_back(IsZoomed(window) ? CaptionButton::kRestore : CaptionButton::kMaximise);
      buttons.push_back(CaptionButton::kMinimise);
    }
    for (const CaptionButton button : buttons) {
      const RECT box{buttons_left - width, caption.top + 1, buttons_left, caption.bottom - 1};
      // A window with only one of the maximise or minimise boxes still gets both glyphs; the
      // missing one is drawn in the caption's own colour instead of the text colour.
      const bool available = button == CaptionButton::kClose ||
                             ((button == CaptionButton::kMinimise) ? (style & WS_MINIMIZEBOX) != 0
                                                                   : (style & WS_MAXIMIZEBOX) != 0);
      PaintButtonGlyph(dc.get(), box, button,
                       available ? text_colour : palette.colour(active ? Colour::kCaption : Colour::kFrame));
      buttons_left -= width;
    }
  }

  const Selection font(dc.get(), palette.caption_font());
  // The title runs from after the icon to 4 px short of the leftmost button. DT_NOPREFIX shows "&"
  // literally.
  Text(dc.get(), WindowText(window), RECT{text_left, caption.top, buttons_left - 4, caption.bottom},
       text_colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace vellumark::skin::engine
