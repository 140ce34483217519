#pragma once
// What a window is, as far as skinning it goes: decided once from its class and style when the
// engine takes it on.

#include <windows.h>

namespace vellumark::skin::engine {

enum class WindowKind {
  kFrame,   // a top-level window with a title bar: background, caption and frame
  kDialog,  // a dialog box: background, and caption and frame when it has them
  kPushButton,
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kStatic,  // labels: coloured by their parent
  kEdit,    // edit boxes and list boxes: coloured by their parent; border and scroll bars
  kListBox,
  kComboBox,  // the closed box; its list is a kComboList
  kComboList,
  kTree,
  kListView,
  kHeader,
  kTab,
  kStatusBar,
  kTooltip,
  kOther,    // unknown windows: only the colours of their children
  kIgnored,  // menus, input-method and message-only windows
};

WindowKind KindOf(HWND window);

// Whether the kind has a border and scroll bars of its own that the engine draws.
bool HasSkinnedFrame(WindowKind kind);

}  // namespace vellumark::skin::engine
