#pragma once
// The rules by which the main window lays itself out when its size changes.

#include <windows.h>

#include <functional>
#include <span>

#include "win/control_table.h"

namespace vellumark::app {

enum class Edge { kLeft, kTop, kWidth, kHeight };
// W and H are the window's outer size; G is the file-manager group's height once its own rule ran.
enum class Base { kW, kH, kG };

struct LayoutRule {
  Control control;
  Edge edge;
  Base base;
  int offset;  // value = base + offset
};

// The rules in the order they run.
std::span<const LayoutRule> LayoutRules();

// Applies every rule for an outer window size; `control_of` gives each control's window.
void ApplyLayout(int outer_width, int outer_height, const std::function<HWND(Control)>& control_of);

// A control's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND control);

}  // namespace vellumark::app
