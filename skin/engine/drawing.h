#pragma once
// The shapes every painter is made of, in the palette's colours.

#include <windows.h>

#include <string>

namespace vellumark::skin::engine {

void Fill(HDC dc, const RECT& rect, HBRUSH brush);
void FillColour(HDC dc, const RECT& rect, COLORREF colour);
// A one-pixel outline inside `rect`.
void Outline(HDC dc, const RECT& rect, COLORREF colour);
// A filled rectangle with a one-pixel outline and corners of `radius`; the corners' outside keeps
// whatever was there.
void Panel(HDC dc, const RECT& rect, COLORREF fill, COLORREF outline, int radius);
// A vertical blend from `top` to `bottom`.
void Gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
void HorizontalLine(HDC dc, int left, int right, int y, COLORREF colour);
void VerticalLine(HDC dc, int x, int top, int bottom, COLORREF colour);

enum class Direction { kUp, kDown, kLeft, kRight };
// A solid triangle pointing `direction`, centred in `rect`.
void Arrow(HDC dc, const RECT& rect, Direction direction, COLORREF colour);
// A tick mark filling most of `rect`.
void Tick(HDC dc, const RECT& rect, COLORREF colour);

// Text in `colour` with a transparent background, in the font selected into `dc`.
void Text(HDC dc, const std::wstring& text, RECT rect, COLORREF colour, UINT format);

// A window's text (its caption), read without assuming a length.
std::wstring WindowText(HWND window);

// Leaves out of `dc`'s clipping the visible children of `window`, so a container's background does
// not paint over them.
void ExcludeChildren(HDC dc, HWND window);

}  // namespace vellumark::skin::engine
