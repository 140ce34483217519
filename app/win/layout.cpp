/*
 * Moves and resizes the main window's controls for a new outer size by running a fixed list of
 * rules in order. Each rule sets one edge of one control to a base plus an offset. The base is the
 * outer width, the outer height, or the file-manager group's height, which is read back once that
 * group's own rule has run.
 */
#include "win/layout.h"

#include <array>

namespace vellumark::app {
namespace {

using enum Control;
using enum Edge;
using enum Base;

// The group's height rule comes first because every kG rule depends on it. For example, an outer
// height of 700 gives the group 640, and then 目录框 gets 640 - 120 = 520.
constexpr std::array kRules = {
    LayoutRule{分组框_文件管理器, kHeight, kH, -60},
    LayoutRule{目录框, kHeight, kG, -120},
    LayoutRule{标签_所选文件夹, kTop, kG, -75},
    LayoutRule{标签_所选文件, kTop, kG, -75},
    LayoutRule{编辑框_文件夹标签, kTop, kG, -54},
    LayoutRule{编辑框_标签列表, kTop, kG, -54},
    LayoutRule{文件框, kHeight, kG, -97},
    LayoutRule{按钮_添加文件标签, kTop, kH, -120},
    LayoutRule{按钮_搜索, kTop, kH, -120},
    LayoutRule{按钮_添加目录标签, kTop, kH, -90},
    LayoutRule{选择夹_标签管理器, kHeight, kH, -142},
    LayoutRule{树型框_标签管理器, kHeight, kH, -172},
    LayoutRule{超级列表框_排行榜, kHeight, kH, -172},
    LayoutRule{分组框_数据库管理器, kTop, kH, -130},
    LayoutRule{分组框_搜索结果, kHeight, kH, -142},
    LayoutRule{分组框_搜索结果, kWidth, kW, -690},
    LayoutRule{列表框_搜索结果, kHeight, kH, -160},
    LayoutRule{列表框_搜索结果, kWidth, kW, -700},
    LayoutRule{标签_皮肤, kLeft, kW, -110},
    LayoutRule{标签_皮肤, kTop, kH, -120},
    LayoutRule{组合框_皮肤, kLeft, kW, -110},
    LayoutRule{组合框_皮肤, kTop, kH, -90},
};

}  // namespace

std::span<const LayoutRule> LayoutRules() { return kRules; }

RECT PlaceInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // The RECT's two corners are mapped as two POINTs from screen coordinates to the parent's client
  // coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void ApplyLayout(int outer_width, int outer_height, const std::function<HWND(Control)>& control_of) {
  int group_height = 0;
  for (const LayoutRule& rule : kRules) {
    HWND control = control_of(rule.control);
    if (!control) continue;
    // G stays 0 if the group's control is missing, because its rule is then skipped.
    const int base = rule.base == kW ? outer_width : rule.base == kH ? outer_height : group_height;
    const int value = base + rule.offset;
    RECT place = PlaceInParent(control);
    int left = place.left, top = place.top;
    int width = place.right - place.left, height = place.bottom - place.top;
    switch (rule.edge) {
      case kLeft:
        left = value;
        break;
      case kTop:
        top = value;
        break;
      case kWidth:
        width = value;
        break;
      case kHeight:
        height = value;
        break;
    }
    // Only the edge a rule names changes: resizing a drop-down list would shorten its list.
    const UINT keep = (rule.edge == kLeft || rule.edge == kTop) ? SWP_NOSIZE : SWP_NOMOVE;
    // A window small enough to give a negative width or height is clamped to 0.
    SetWindowPos(control, nullptr, left, top, width < 0 ? 0 : width, height < 0 ? 0 : height,
                 keep | SWP_NOZORDER | SWP_NOACTIVATE);
    if (rule.control == 分组框_文件管理器 && rule.edge == kHeight) {
      // G is taken from the control's actual height after the move, so it includes the clamp,
      // rather than from the requested value.
      RECT now = PlaceInParent(control);
      group_height = now.bottom - now.top;
    }
  }
}

}  // namespace vellumark::app
