#pragma once
// What a parent tells its children about colours: the WM_CTLCOLOR* answers that colour labels,
// edit boxes and list boxes, and the custom-draw answers that colour the items of trees and list
// views, selected ones included.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include "skin/engine/palette.h"
#include "skin/engine/window_kind.h"

namespace vellumark::skin::engine {

// Sets `dc`'s colours for `child` and returns the brush of its background.
LRESULT ColourChild(UINT message, HDC dc, HWND child, const Palette& palette);

// Adjusts a tree's or list view's custom-draw notification after its owner answered `answer`, and
// returns the answer to give.
LRESULT ColourCustomDraw(WindowKind child, NMCUSTOMDRAW& draw, LRESULT answer, const Palette& palette);

// An owner-drawn list box item, as its owner should draw it: the item's colours (the field's, or
// the selection's) in its device context, and without its selected state, so that an owner that
// draws items with the DC's colours shows the skin's selection.
DRAWITEMSTRUCT SkinnedListItem(const DRAWITEMSTRUCT& item, const Palette& palette);

}  // namespace vellumark::skin::engine
