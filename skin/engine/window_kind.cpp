/*
 * Decides a window's kind from its class name and style, testing in order: buttons by their style,
 * then combo boxes that keep their own look, then the table of class names, and last top-level
 * windows with a full caption as frames. Anything else is kOther. Names are compared ignoring
 * case. HasSkinnedFrame then picks the kinds whose border and scroll bars the engine draws.
 */
#include "skin/engine/window_kind.h"

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <array>
#include <string_view>

namespace vellumark::skin::engine {
namespace {

struct ClassKind {
  std::wstring_view name;
  WindowKind kind;
};

// The table is scanned in order and the first match wins. Buttons never reach it, and "ComboBox"
// is reached only by plain drop-down boxes.
constexpr std::array kClasses = {
    ClassKind{L"#32770", WindowKind::kDialog},
    ClassKind{L"Static", WindowKind::kStatic},
    ClassKind{L"Edit", WindowKind::kEdit},
    ClassKind{L"ListBox", WindowKind::kListBox},
    ClassKind{L"ComboBox", WindowKind::kComboBox},
    ClassKind{L"ComboLBox", WindowKind::kComboList},
    ClassKind{WC_TREEVIEWW, WindowKind::kTree},
    ClassKind{WC_LISTVIEWW, WindowKind::kListView},
    ClassKind{WC_HEADERW, WindowKind::kHeader},
    ClassKind{WC_TABCONTROLW, WindowKind::kTab},
    ClassKind{STATUSCLASSNAMEW, WindowKind::kStatusBar},
    ClassKind{TOOLTIPS_CLASSW, WindowKind::kTooltip},
    ClassKind{L"#32768", WindowKind::kIgnored},  // pop-up menus
    ClassKind{L"IME", WindowKind::kIgnored},
    ClassKind{L"MSCTFIME UI", WindowKind::kIgnored},
    ClassKind{L"OleMainThreadWndClass", WindowKind::kIgnored},
    ClassKind{L"Message", WindowKind::kIgnored},
};

// The sizes are compared first, so a name that only begins with another one does not match.
// CompareStringOrdinal then compares code units with case ignored.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Only the type bits of the style decide. An auto check box with BS_PUSHLIKE has that flag outside
// BS_TYPEMASK, so it is still a kCheckBox.
WindowKind ButtonKind(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return WindowKind::kPushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return WindowKind::kCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return WindowKind::kRadioButton;
    case BS_GROUPBOX:
      return WindowKind::kGroupBox;
    default:
      return WindowKind::kOther;  // owner-drawn and the newer button kinds keep their own look
  }
}

}  // namespace

WindowKind KindOf(HWND window) {
  wchar_t name[64] = {};
  // When GetClassNameW fails, the length is 0 and the name is empty, so only the style can still
  // make the window a frame.
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  const std::wstring_view class_name(name, length > 0 ? static_cast<std::size_t>(length) : 0);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (SameName(class_name, L"Button")) return ButtonKind(style);
  // A drop-down box whose owner draws its entries, or whose list is always open, keeps its own look.
  if (SameName(class_name, L"ComboBox") &&
      ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & 3) == CBS_SIMPLE)) {
    return WindowKind::kOther;
  }
  for (const ClassKind& entry : kClasses) {
    if (SameName(class_name, entry.name)) return entry.kind;
  }
  // WS_CAPTION holds two style bits, and both must be set. Because this test comes after the
  // table, a captioned dialog stays a kDialog.
  if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION) return WindowKind::kFrame;
  return WindowKind::kOther;
}

// Only edit boxes, list boxes, a combo box's list, trees and list views qualify.
bool HasSkinnedFrame(WindowKind kind) {
  switch (kind) {
    case WindowKind::kEdit:
    case WindowKind::kListBox:
    case WindowKind::kComboList:
    case WindowKind::kTree:
    case WindowKind::kListView:
      return true;
    default:
      return false;
  }
}

}  // namespace vellumark::skin::engine
