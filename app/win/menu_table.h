#pragma once
// The two pop-up menus of the main window, built from tables. They never appear in a menu bar; each
// opens at the mouse. Every item names the panel that runs it.

#include <windows.h>

#include <span>

#include "win/panel_id.h"
#include "win/controls/unique_handle.h"

namespace vellumark::app {

enum MenuCommand : UINT {
  // 标签右键菜单, on the tag tree
  kAddTopLevelTag = 2001,  // 新增顶级标签
  kAddSiblingTag,          // 新增同级标签
  kAddChildTag,            // 新增下级标签
  kDeleteTag,              // 删除此标签
  kClearAllTags,           // 清空所有标签
  kClearAllTicks,          // 清空所有勾选
  // 搜索结果右键菜单, on the result list
  kCopyTickedTo = 2101,   // 复制勾选文件至...
  kMoveTickedTo,          // 移动勾选文件至...
  kDeleteTicked,          // 删除勾选文件
  kOpenContainingFolder,  // 打开所在文件夹
  kFindMoved,             // 查找已移动的文件...
};

enum class Menu { kTag, kResult };

struct MenuEntry {
  UINT command;  // 0 for a separator
  const wchar_t* text;
  PanelId owner;  // kNone for a separator
};

// A menu's items in order.
std::span<const MenuEntry> MenuTable(Menu menu);

// The panel that runs a command, kNone when the id is no item of either menu.
PanelId OwnerOfCommand(UINT id);

UniqueMenu CreateMenu(Menu menu);

}  // namespace vellumark::app
