#pragma once
// The two pop-up menus of the main window. They never appear in a menu bar; each opens at the mouse.

#include <windows.h>

#include "win/unique_handle.h"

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
};

inline bool IsMenuCommand(UINT id) { return id >= kAddTopLevelTag && id <= kOpenContainingFolder; }

UniqueMenu CreateTagMenu();
UniqueMenu CreateResultMenu();

}  // namespace vellumark::app
