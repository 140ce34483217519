#pragma once
// The painters of the controls the engine draws in full. Each paints into the device context it is
// given (a paint, print or window DC), reading the control's state from the control itself, and
// sends the control only messages that ask for its state.

#include <windows.h>

#include "skin/engine/palette.h"

namespace vellumark::skin::engine {

// Client areas.
void PaintPushButton(HWND button, HDC dc, const Palette& palette, bool hot);
void PaintCheckBox(HWND box, HDC dc, const Palette& palette, bool radio, bool hot);
void PaintGroupBox(HWND group, HDC dc, const Palette& palette);
void PaintComboBox(HWND combo, HDC dc, const Palette& palette, bool hot);
void PaintTab(HWND tab, HDC dc, const Palette& palette);
void PaintHeader(HWND header, HDC dc, const Palette& palette);
void PaintStatusBar(HWND bar, HDC dc, const Palette& palette);
// A list box, or the list of a drop-down box, that is not owner-drawn.
void PaintListBox(HWND list, HDC dc, const Palette& palette);

// Non-client areas, painted through the window's own window DC.
// The border of an edit box, list box, tree or list view, and its scroll bars.
void PaintFieldFrame(HWND field, const Palette& palette);
// The sizing or dialog frame and the title bar of a top-level window.
void PaintCaptionAndFrame(HWND window, const Palette& palette, bool active);

}  // namespace vellumark::skin::engine
