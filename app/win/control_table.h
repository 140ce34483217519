#pragma once
// The controls of the main window, created from one table: name, class, caption or items, place,
// parent and style. The enumerators carry the controls' names as the rest of the program uses them.

#include <windows.h>

#include <array>
#include <cstddef>

#include "win/panel_id.h"

namespace vellumark::app {

enum class Control : int {
  分组框_文件管理器,
  驱动器框,
  目录框,
  文件框,
  标签_所选文件夹,
  编辑框_文件夹标签,
  标签_所选文件,
  编辑框_标签列表,
  选择夹_标签管理器,
  树型框_标签管理器,
  超级列表框_排行榜,
  按钮_添加文件标签,
  按钮_搜索,
  按钮_添加目录标签,
  分组框_搜索结果,
  列表框_搜索结果,
  分组框_数据库管理器,
  按钮_清空标签库,
  按钮_清空文件库,
  按钮_导出标签库,
  按钮_导出文件库,
  按钮_导入标签库,
  按钮_导入1,
  选择框_加密,
  标签_皮肤,
  组合框_皮肤,
  状态条1,
  kCount,
  kWindow = -1,  // the main window itself, as a parent
};

constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::kCount);

struct ControlEntry {
  Control control;
  const wchar_t* name;
  const wchar_t* window_class;
  const wchar_t* caption;  // window text; nullptr for controls that show items instead
  const wchar_t* items;    // "|"-separated combo entries or tabs; list columns as "title:width"
  int left, top, width, height;
  Control parent;
  int tab_page;  // for controls on a tab page: its index, else -1
  DWORD style;
  DWORD ex_style;
  PanelId owner;  // the one panel its events go to; kNone for controls that raise none
};

// One entry per control, in creation order (a parent before its children); entry i is Control i.
const std::array<ControlEntry, kControlCount>& ControlTable();

const ControlEntry& EntryOf(Control control);

// The dialog-item id a control is created with, so WM_COMMAND and WM_NOTIFY name it.
inline int ControlId(Control control) { return 1000 + static_cast<int>(control); }

// The control for an id, or Control::kCount when the id is not one of ours.
Control ControlFromId(int id);

}  // namespace vellumark::app
