/*
 * Defines the main window's controls as one constexpr table with one entry per Control enumerator:
 * class, caption or item string, designed place, parent, tab page, styles and the panel its events
 * go to. A static_assert checks at compile time that entry i belongs to enumerator i, so EntryOf
 * can index the array directly, and ControlId and ControlFromId map between enumerators and
 * dialog-item ids by the offset 1000.
 */
#include "win/control_table.h"

#include <commctrl.h>

namespace vellumark::app {
namespace {

using enum Control;

// Every control starts visible except 超级列表框_排行榜, whose style names WS_CHILD alone; it sits on tab
// page 1 while 树型框_标签管理器 is on page 0.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
// WS_TABSTOP puts buttons, lists, edits and drop-down lists into the tab order; group boxes and
// labels stay out of it.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Labels clip rather than wrap when the font is a little wider than the designed place.
constexpr DWORD kLabel = kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
// Tag boxes are multi-line edits that scroll down when typing passes their last visible line.
constexpr DWORD kTagBox = kChild | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
constexpr DWORD kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// LBS_NOINTEGRALHEIGHT keeps a list box at exactly the height it is given instead of shrinking it
// to whole items, so its size matches the layout's pixels; LBS_NOTIFY makes it report selection
// changes and double-clicks, and without LBS_SORT items stay in the order added.
constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;

// Places are the designed ones; for drop-down lists the height is that of the closed box.
constexpr std::array<ControlEntry, kControlCount> kControls = {{
    {分组框_文件管理器, L"分组框_文件管理器", WC_BUTTONW, L"文件管理器", nullptr, 0, 2, 455, 500, kWindow, -1,
     kGroup, 0, PanelId::kNone},
    {驱动器框, L"驱动器框", WC_COMBOBOXW, L"", nullptr, 8, 16, 185, 20, 分组框_文件管理器, -1, kDropList, 0, PanelId::kBrowser},
    {目录框, L"目录框", WC_LISTBOXW, L"", nullptr, 8, 40, 184, 382, 分组框_文件管理器, -1,
     kList | LBS_OWNERDRAWFIXED, WS_EX_CLIENTEDGE, PanelId::kBrowser},
    {文件框, L"文件框", WC_LISTBOXW, L"", nullptr, 195, 16, 255, 406, 分组框_文件管理器, -1,
     kList | LBS_EXTENDEDSEL, WS_EX_CLIENTEDGE, PanelId::kBrowser},
    {标签_所选文件夹, L"标签_所选文件夹", WC_STATICW, L"所选文件夹标签：", nullptr, 8, 425, 96, 20,
     分组框_文件管理器, -1, kLabel, 0, PanelId::kNone},
    {编辑框_文件夹标签, L"编辑框_文件夹标签", WC_EDITW, L"", nullptr, 8, 446, 184, 50, 分组框_文件管理器, -1,
     kTagBox, WS_EX_CLIENTEDGE, PanelId::kNone},
    {标签_所选文件, L"标签_所选文件", WC_STATICW, L"所选文件标签：", nullptr, 199, 425, 80, 20,
     分组框_文件管理器, -1, kLabel, 0, PanelId::kNone},
    {编辑框_标签列表, L"编辑框_标签列表", WC_EDITW, L"", nullptr, 194, 446, 255, 50, 分组框_文件管理器, -1,
     kTagBox, WS_EX_CLIENTEDGE, PanelId::kNone},
    {选择夹_标签管理器, L"选择夹_标签管理器", WC_TABCONTROLW, nullptr, L"标签管理器|标签排行榜", 456, 2, 215,
     425, kWindow, -1, kChild | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, PanelId::kRanking},
    {树型框_标签管理器, L"树型框_标签管理器", WC_TREEVIEWW, L"", nullptr, 4, 26, 205, 393, 选择夹_标签管理器,
     0,
     kChild | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_CHECKBOXES |
         TVS_SHOWSELALWAYS,
     WS_EX_CLIENTEDGE, PanelId::kTagTree},
    {超级列表框_排行榜, L"超级列表框_排行榜", WC_LISTVIEWW, nullptr, L"No.:35|标签内容:100|频率:60", 4, 26,
     205, 393, 选择夹_标签管理器, 1,
     WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, WS_EX_CLIENTEDGE, PanelId::kRanking},
    {按钮_添加文件标签, L"按钮_添加文件标签", WC_BUTTONW, L"更新选定文件标签", nullptr, 456, 431, 105, 30,
     kWindow, -1, kButton, 0, PanelId::kTagging},
    {按钮_搜索, L"按钮_搜索", WC_BUTTONW, L"按勾选标签搜索", nullptr, 565, 431, 105, 30, kWindow, -1, kButton,
     0, PanelId::kSearch},
    {按钮_添加目录标签, L"按钮_添加目录标签", WC_BUTTONW, L"更新选定目录标签", nullptr, 456, 464, 105, 30,
     kWindow, -1, kButton, 0, PanelId::kTagging},
    {分组框_搜索结果, L"分组框_搜索结果", WC_BUTTONW, L"搜索结果列表", nullptr, 673, 2, 534, 425, kWindow, -1,
     kGroup, 0, PanelId::kNone},
    {列表框_搜索结果, L"列表框_搜索结果", WC_LISTVIEWW, nullptr, L":496", 6, 14, 520, 405, 分组框_搜索结果,
     -1, kChild | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_OWNERDATA,
     WS_EX_CLIENTEDGE, PanelId::kResults},
    {分组框_数据库管理器, L"分组框_数据库管理器", WC_BUTTONW, L"数据库管理器", nullptr, 675, 432, 421, 68,
     kWindow, -1, kGroup, 0, PanelId::kNone},
    {按钮_清空标签库, L"按钮_清空标签库", WC_BUTTONW, L"清空标签库", nullptr, 8, 15, 80, 24,
     分组框_数据库管理器, -1, kButton, 0, PanelId::kDatabase},
    {按钮_清空文件库, L"按钮_清空文件库", WC_BUTTONW, L"清空文件库", nullptr, 8, 40, 80, 24,
     分组框_数据库管理器, -1, kButton, 0, PanelId::kDatabase},
    {按钮_导出标签库, L"按钮_导出标签库", WC_BUTTONW, L"导出标签库", nullptr, 114, 13, 100, 22,
     分组框_数据库管理器, -1, kButton, 0, PanelId::kDatabase},
    {按钮_导出文件库, L"按钮_导出文件库", WC_BUTTONW, L"导出文件标签库", nullptr, 114, 39, 100, 22,
     分组框_数据库管理器, -1, kButton, 0, PanelId::kDatabase},
    {按钮_导入标签库, L"按钮_导入标签库", WC_BUTTONW, L"导入标签库", nullptr, 221, 13, 100, 22,
     分组框_数据库管理器, -1, kButton, 0, PanelId::kDatabase},
    {按钮_导入1, L"按钮_导入1", WC_BUTTONW, L"导入文件标签库", nullptr, 221, 39, 100, 22, 分组框_数据库管理器,
     -1, kButton, 0, PanelId::kDatabase},
    {选择框_加密, L"选择框_加密", WC_BUTTONW, L"数据库加密", nullptr, 333, 37, 80, 24, 分组框_数据库管理器,
     -1, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, PanelId::kDatabase},
    {标签_皮肤, L"标签_皮肤", WC_STATICW, L"选择皮肤：", nullptr, 1104, 435, 80, 24, kWindow, -1, kLabel, 0, PanelId::kNone},
    {组合框_皮肤, L"组合框_皮肤", WC_COMBOBOXW, nullptr, L"默认|中国红|win7蓝|时尚黑", 1103, 467, 83, 20,
     kWindow, -1, kDropList, 0, PanelId::kSkin},
    // The status bar docks itself to the bottom of the window; its place here is its first section.
    {状态条1, L"状态条1", STATUSCLASSNAMEW, L"", nullptr, 0, 551, 1018, 20, kWindow, -1,
     kChild | SBARS_SIZEGRIP, 0, PanelId::kNone},
}};

// Any entry out of place stops the build through the static_assert; a missing initialiser leaves a
// value-initialised entry whose control is 0, which fails the check too unless it is entry 0.
constexpr bool TableInEnumOrder() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    if (static_cast<std::size_t>(kControls[i].control) != i) return false;
  }
  return true;
}
static_assert(TableInEnumOrder(), "the control table must list the controls in enumeration order");

}  // namespace

const std::array<ControlEntry, kControlCount>& ControlTable() { return kControls; }

// Precondition: `control` is one of the 27 real controls; kCount and kWindow have no entry.
const ControlEntry& EntryOf(Control control) { return kControls[static_cast<std::size_t>(control)]; }

// Inverse of ControlId: id 1003 gives index 3, 文件框; 999 gives -1 and 1027 gives 27, both outside
// [0, 27), so each returns Control::kCount.
Control ControlFromId(int id) {
  const int index = id - 1000;
  if (index < 0 || index >= static_cast<int>(kControlCount)) return Control::kCount;
  return static_cast<Control>(index);
}

}  // namespace vellumark::app
