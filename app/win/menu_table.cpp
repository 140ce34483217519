/*
 * Holds the two pop-up menus as constant tables, where an entry with command 0 and owner kNone is
 * a separator, and serves them in order through MenuTable. OwnerOfCommand scans both tables to
 * find which panel runs a chosen command, and CreateMenu turns a table into a pop-up menu, so the
 * menu's order and the routing of its commands come from the same entries.
 */
#include "win/menu_table.h"

#include <array>

namespace vellumark::app {
namespace {

constexpr MenuEntry kSeparator{0, nullptr, PanelId::kNone};

constexpr std::array kTagMenu = {
    MenuEntry{kAddTopLevelTag, L"新增顶级标签", PanelId::kTagTree},
    MenuEntry{kAddSiblingTag, L"新增同级标签", PanelId::kTagTree},
    MenuEntry{kAddChildTag, L"新增下级标签", PanelId::kTagTree},
    kSeparator,
    MenuEntry{kDeleteTag, L"删除此标签", PanelId::kTagTree},
    kSeparator,
    MenuEntry{kClearAllTags, L"清空所有标签", PanelId::kTagTree},
    MenuEntry{kClearAllTicks, L"清空所有勾选", PanelId::kTagTree},
};

constexpr std::array kResultMenu = {
    MenuEntry{kCopyTickedTo, L"复制勾选文件至...", PanelId::kResults},
    MenuEntry{kMoveTickedTo, L"移动勾选文件至...", PanelId::kResults},
    kSeparator,
    MenuEntry{kDeleteTicked, L"删除勾选文件", PanelId::kResults},
    kSeparator,
    MenuEntry{kOpenContainingFolder, L"打开所在文件夹", PanelId::kResults},
    kSeparator,
    MenuEntry{kFindMoved, L"查找已移动的文件...", PanelId::kResults},
};

}  // namespace

// Any value other than Menu::kTag yields the result menu.
std::span<const MenuEntry> MenuTable(Menu menu) {
  if (menu == Menu::kTag) return kTagMenu;
  return kResultMenu;
}

PanelId OwnerOfCommand(UINT id) {
  // Separators carry command 0, so 0 never names a runnable item and answers kNone without a scan.
  if (id == 0) return PanelId::kNone;
  for (Menu menu : {Menu::kTag, Menu::kResult}) {
    for (const MenuEntry& entry : MenuTable(menu)) {
      // The first match wins, so a command id listed in both tables would go to the tag menu's
      // owner.
      if (entry.command == id) return entry.owner;
    }
  }
  return PanelId::kNone;
}

UniqueMenu CreateMenu(Menu menu) {
  // Separators are appended with id 0; every other entry is appended with its command id, which
  // WM_COMMAND later carries back.
  UniqueMenu popup(CreatePopupMenu());
  for (const MenuEntry& entry : MenuTable(menu)) {
    if (entry.command == 0) {
      AppendMenuW(popup.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(popup.get(), MF_STRING, entry.command, entry.text);
    }
  }
  return popup;
}

}  // namespace vellumark::app
