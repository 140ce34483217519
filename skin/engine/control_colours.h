#pragma once
// The controls that keep colours of their own (trees, list views, tooltips) are told the skin's
// colours, and given back the ones they had before.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include "skin/engine/palette.h"
#include "skin/engine/window_kind.h"

namespace vellumark::skin::engine {

struct SavedColours {
  bool saved = false;
  COLORREF background = CLR_NONE;
  COLORREF text = CLR_NONE;
  COLORREF third = CLR_NONE;  // a tree's lines, a list view's text background
};

bool KeepsOwnColours(WindowKind kind);
// Gives `control` the palette's colours; the first time, notes what it had in `saved`.
void ApplyControlColours(HWND control, WindowKind kind, const Palette& palette, SavedColours& saved);
void RestoreControlColours(HWND control, WindowKind kind, const SavedColours& saved);

}  // namespace vellumark::skin::engine
