#pragma once
// What the engine keeps about each window it has taken on.

#include <windows.h>

#include "skin/engine/control_colours.h"
#include "skin/engine/window_kind.h"

namespace vellumark::skin::engine {

struct SkinnedWindow {
  HWND window = nullptr;
  WindowKind kind = WindowKind::kOther;
  bool hot = false;              // the mouse is over it
  bool active = false;           // top-level windows: the title bar shows as active
  bool painting = false;         // the engine is drawing it: messages it sends meanwhile draw nothing
  bool colours_pending = false;  // taken on as it was created: its own colours wait for WM_CREATE
  bool redraw_off = false;       // WM_SETREDRAW turned its drawing off
  bool retired = false;          // no longer skinned, kept only until no message of it is handled
  SavedColours saved;
};

}  // namespace vellumark::skin::engine
