/*
 * Gives the controls that keep their own colours (trees, list views, tooltips) the palette's
 * colours through their own set messages, and puts their earlier colours back. ApplyControlColours
 * records the control's original colours in SavedColours on its first call only.
 * RestoreControlColours sends back what was recorded, and does nothing if no apply recorded
 * anything.
 */
#include "skin/engine/control_colours.h"

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

namespace vellumark::skin::engine {
namespace {

// The get messages return the colour as the LRESULT.
COLORREF Ask(HWND control, UINT message) {
  return static_cast<COLORREF>(SendMessageW(control, message, 0, 0));
}

// Tree and list view set messages take the colour in lParam. Tooltips take it in wParam, so those
// calls use SendMessageW directly.
void Tell(HWND control, UINT message, COLORREF colour) {
  SendMessageW(control, message, 0, static_cast<LPARAM>(colour));
}

}  // namespace

// The same three kinds that ApplyControlColours and RestoreControlColours act on.
bool KeepsOwnColours(WindowKind kind) {
  return kind == WindowKind::kTree || kind == WindowKind::kListView || kind == WindowKind::kTooltip;
}

void ApplyControlColours(HWND control, WindowKind kind, const Palette& palette, SavedColours& saved) {
  switch (kind) {
    case WindowKind::kTree:
      // Originals are captured only while nothing has been recorded, so a repeated apply, such as
      // after a palette change, does not record skin colours as the originals.
      if (!saved.saved)
        saved = {true, Ask(control, TVM_GETBKCOLOR), Ask(control, TVM_GETTEXTCOLOR),
                 Ask(control, TVM_GETLINECOLOR)};
      Tell(control, TVM_SETBKCOLOR, palette.colour(Colour::kField));
      Tell(control, TVM_SETTEXTCOLOR, palette.colour(Colour::kFieldText));
      Tell(control, TVM_SETLINECOLOR, palette.colour(Colour::kFieldFrame));
      break;
    case WindowKind::kListView:
      if (!saved.saved)
        saved = {true, Ask(control, LVM_GETBKCOLOR), Ask(control, LVM_GETTEXTCOLOR),
                 Ask(control, LVM_GETTEXTBKCOLOR)};
      Tell(control, LVM_SETBKCOLOR, palette.colour(Colour::kField));
      Tell(control, LVM_SETTEXTCOLOR, palette.colour(Colour::kFieldText));
      // The text background matches the field, so item text shows no block of a different colour.
      Tell(control, LVM_SETTEXTBKCOLOR, palette.colour(Colour::kField));
      break;
    case WindowKind::kTooltip:
      if (!saved.saved)
        saved = {true, Ask(control, TTM_GETTIPBKCOLOR), Ask(control, TTM_GETTIPTEXTCOLOR), CLR_NONE};
      SendMessageW(control, TTM_SETTIPBKCOLOR, palette.colour(Colour::kTooltip), 0);
      SendMessageW(control, TTM_SETTIPTEXTCOLOR, palette.colour(Colour::kTooltipText), 0);
      break;
    // Other kinds are left alone, and saved stays unrecorded.
    default:
      break;
  }
}

void RestoreControlColours(HWND control, WindowKind kind, const SavedColours& saved) {
  // A control that was never coloured is sent nothing.
  if (!saved.saved) return;
  switch (kind) {
    case WindowKind::kTree:
      Tell(control, TVM_SETBKCOLOR, saved.background);
      Tell(control, TVM_SETTEXTCOLOR, saved.text);
      Tell(control, TVM_SETLINECOLOR, saved.third);
      break;
    case WindowKind::kListView:
      Tell(control, LVM_SETBKCOLOR, saved.background);
      Tell(control, LVM_SETTEXTCOLOR, saved.text);
      Tell(control, LVM_SETTEXTBKCOLOR, saved.third);
      break;
    case WindowKind::kTooltip:
      SendMessageW(control, TTM_SETTIPBKCOLOR, saved.background, 0);
      SendMessageW(control, TTM_SETTIPTEXTCOLOR, saved.text, 0);
      break;
    default:
      break;
  }
}

}  // namespace vellumark::skin::engine
