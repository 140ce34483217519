/*
 * Answers a parent gives its children about colour, all taken from the palette. ColourChild sets a
 * DC's colours for a WM_CTLCOLOR* message and returns the background brush. ColourCustomDraw
 * adjusts a tree's or list view's custom-draw notification after the owner has answered it.
 * SkinnedListItem readies an owner-drawn list box item so that drawing with the DC's colours shows
 * the skin's selection.
 */
#include "skin/engine/child_colours.h"

namespace vellumark::skin::engine {

LRESULT ColourChild(UINT message, HDC dc, HWND child, const Palette& palette) {
  Colour back = Colour::kWindow;
  // A null child gets the enabled text colour.
  Colour text = (child && !IsWindowEnabled(child)) ? Colour::kDisabledText : Colour::kWindowText;
  // Edit boxes and list boxes take field colours, and scroll bars take track colours. Every other
  // message keeps the window colours chosen above.
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      back = Colour::kField;
      text = Colour::kFieldText;
      break;
    case WM_CTLCOLORSCROLLBAR:
      back = Colour::kScrollTrack;
      text = Colour::kScrollArrow;
      break;
    default:
      break;
  }
  SetTextColor(dc, palette.colour(text));
  SetBkColor(dc, palette.colour(back));
  return reinterpret_cast<LRESULT>(palette.brush(back));
}

LRESULT ColourCustomDraw(WindowKind child, NMCUSTOMDRAW& draw, LRESULT answer, const Palette& palette) {
  if (answer & CDRF_SKIPDEFAULT) return answer;  // the owner draws it all
  // At prepaint, the owner's bits are kept and item-level notifications are requested, which
  // brings the item-prepaint stage handled below.
  if (draw.dwDrawStage == CDDS_PREPAINT) return answer | CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return answer;
  const bool selected = (draw.uItemState & CDIS_SELECTED) != 0;
  const COLORREF text = palette.colour(selected ? Colour::kSelectionText : Colour::kFieldText);
  const COLORREF back = palette.colour(selected ? Colour::kSelection : Colour::kField);
  // The casts hold because NMCUSTOMDRAW is the first member of both NMTVCUSTOMDRAW and
  // NMLVCUSTOMDRAW.
  if (child == WindowKind::kTree) {
    auto& item = reinterpret_cast<NMTVCUSTOMDRAW&>(draw);
    item.clrText = text;
    item.clrTextBk = back;
  } else if (child == WindowKind::kListView) {
    auto& item = reinterpret_cast<NMLVCUSTOMDRAW&>(draw);
    item.clrText = text;
    item.clrTextBk = back;
    // A list view puts the system's highlight over the colours given for a selected item.
    draw.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
  }
  return answer;
}

DRAWITEMSTRUCT SkinnedListItem(const DRAWITEMSTRUCT& item, const Palette& palette) {
  DRAWITEMSTRUCT skinned = item;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  SetTextColor(item.hDC, palette.colour(selected ? Colour::kSelectionText : Colour::kFieldText));
  SetBkColor(item.hDC, palette.colour(selected ? Colour::kSelection : Colour::kField));
  // Only the copy loses its selected bit; the caller's item is unchanged.
  skinned.itemState &= ~static_cast<UINT>(ODS_SELECTED);
  return skinned;
}

}  // namespace vellumark::skin::engine
