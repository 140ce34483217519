/*
 * Builds the tag menu and the result menu as pop-up menus from inline item lists, appending items
 * in list order. An item whose command is 0 becomes a separator and its text is ignored; the
 * caller owns the returned menu handle.
 */
#include "win/menus.h"

#include <initializer_list>

namespace vellumark::app {
namespace {

struct Item {
  UINT command;  // 0 for a separator
  const wchar_t* text;
};

// The same 0-means-separator rule as the item lists below, so a divider is written as {0,
// nullptr}.
UniqueMenu BuildMenu(std::initializer_list<Item> items) {
  UniqueMenu menu(CreatePopupMenu());
  for (const Item& item : items) {
    if (item.command == 0) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu.get(), MF_STRING, item.command, item.text);
    }
  }
  return menu;
}

}  // namespace

UniqueMenu CreateTagMenu() {
  return BuildMenu({{kAddTopLevelTag, L"新增顶级标签"},
                    {kAddSiblingTag, L"新增同级标签"},
                    {kAddChildTag, L"新增下级标签"},
                    {0, nullptr},
                    {kDeleteTag, L"删除此标签"},
                    {0, nullptr},
                    {kClearAllTags, L"清空所有标签"},
                    {kClearAllTicks, L"清空所有勾选"}});
}

UniqueMenu CreateResultMenu() {
  return BuildMenu({{kCopyTickedTo, L"复制勾选文件至..."},
                    {kMoveTickedTo, L"移动勾选文件至..."},
                    {0, nullptr},
                    {kDeleteTicked, L"删除勾选文件"},
                    {0, nullptr},
                    {kOpenContainingFolder, L"打开所在文件夹"}});
}

}  // namespace vellumark::app
