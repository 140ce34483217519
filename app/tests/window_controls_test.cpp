/*
 * Checks the main window that Program builds against its design. The tests cover each control's
 * name, class, caption or items, place and parent, then the frame's size, centring and style. They
 * also cover the status bar's sections, tab page switching, whether the fonts can draw Chinese,
 * and Alt+F4 typed on the keyboard. Expected() is the one table of the design, and ClassOf,
 * PlaceOf and TextsOf read the live controls into the same shapes so that each check compares like
 * with like. Every test calls the fixture's Start() before it looks up controls by name.
 */
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <vector>

#include "tests/window_fixture.h"
#include "win/controls/font.h"

namespace vellumark::app::testing_support {
namespace {

// One row of the design: name is resolved through ByName, window_class must equal GetClassNameW
// exactly, and an empty texts vector skips the text check.
struct ExpectedControl {
  const wchar_t* name;
  const wchar_t* window_class;
  std::vector<std::wstring> texts;  // the caption, or the items of a combo box, tab control or list columns
  RECT place;                       // left, top, right, bottom in the parent's client area
  const wchar_t* parent;            // nullptr: the main window
};

// Turns a designed left, top, width and height into a RECT, so At(8, 16, 185, 20) gives {8, 16,
// 193, 36}.
RECT At(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// The designed places; drop-down lists are measured closed.
const std::vector<ExpectedControl>& Expected() {
  // Built on the first call and kept for the whole process; the tests walk it in order and trace
  // each row by its name.
  static const std::vector<ExpectedControl> controls = {
      {L"分组框_文件管理器", L"Button", {L"文件管理器"}, At(0, 2, 455, 500), nullptr},
      {L"驱动器框", L"ComboBox", {}, At(8, 16, 185, 20), L"分组框_文件管理器"},
      {L"目录框", L"ListBox", {}, At(8, 40, 184, 382), L"分组框_文件管理器"},
      {L"文件框", L"ListBox", {}, At(195, 16, 255, 406), L"分组框_文件管理器"},
      {L"标签_所选文件夹", L"Static", {L"所选文件夹标签："}, At(8, 425, 96, 20), L"分组框_文件管理器"},
      {L"编辑框_文件夹标签", L"Edit", {L""}, At(8, 446, 184, 50), L"分组框_文件管理器"},
      {L"标签_所选文件", L"Static", {L"所选文件标签："}, At(199, 425, 80, 20), L"分组框_文件管理器"},
      {L"编辑框_标签列表", L"Edit", {L""}, At(194, 446, 255, 50), L"分组框_文件管理器"},
      {L"选择夹_标签管理器",
       L"SysTabControl32",
       {L"标签管理器", L"标签排行榜"},
       At(456, 2, 215, 425),
       nullptr},
      {L"树型框_标签管理器", L"SysTreeView32", {}, At(4, 26, 205, 393), L"选择夹_标签管理器"},
      {L"超级列表框_排行榜",
       L"SysListView32",
       {L"No.", L"标签内容", L"频率"},
       At(4, 26, 205, 393),
       L"选择夹_标签管理器"},
      {L"按钮_添加文件标签", L"Button", {L"更新选定文件标签"}, At(456, 431, 105, 30), nullptr},
      {L"按钮_搜索", L"Button", {L"按勾选标签搜索"}, At(565, 431, 105, 30), nullptr},
      {L"按钮_添加目录标签", L"Button", {L"更新选定目录标签"}, At(456, 464, 105, 30), nullptr},
      {L"分组框_搜索结果", L"Button", {L"搜索结果列表"}, At(673, 2, 534, 425), nullptr},
      {L"列表框_搜索结果", L"SysListView32", {L""}, At(6, 14, 520, 405), L"分组框_搜索结果"},
      {L"分组框_数据库管理器", L"Button", {L"数据库管理器"}, At(675, 432, 421, 68), nullptr},
      {L"按钮_清空标签库", L"Button", {L"清空标签库"}, At(8, 15, 80, 24), L"分组框_数据库管理器"},
      {L"按钮_清空文件库", L"Button", {L"清空文件库"}, At(8, 40, 80, 24), L"分组框_数据库管理器"},
      {L"按钮_导出标签库", L"Button", {L"导出标签库"}, At(114, 13, 100, 22), L"分组框_数据库管理器"},
      {L"按钮_导出文件库", L"Button", {L"导出文件标签库"}, At(114, 39, 100, 22), L"分组框_数据库管理器"},
      {L"按钮_导入标签库", L"Button", {L"导入标签库"}, At(221, 13, 100, 22), L"分组框_数据库管理器"},
      {L"按钮_导入1", L"Button", {L"导入文件标签库"}, At(221, 39, 100, 22), L"分组框_数据库管理器"},
      {L"选择框_加密", L"Button", {L"数据库加密"}, At(333, 37, 80, 24), L"分组框_数据库管理器"},
      {L"标签_皮肤", L"Static", {L"选择皮肤："}, At(1104, 435, 80, 24), nullptr},
      {L"组合框_皮肤",
       L"ComboBox",
       {L"默认", L"中国红", L"win7蓝", L"时尚黑"},
       At(1103, 467, 83, 20),
       nullptr},
  };
  return controls;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  // The 64-wide buffer cuts off any class name longer than 63 characters.
  GetClassNameW(window, name, 64);
  return name;
}

// Takes the window rectangle, frame included, and maps each corner separately into the parent's
// client coordinates, which is the form the table uses.
RECT PlaceOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(GetParent(control), &corners[0]);
  ScreenToClient(GetParent(control), &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Reads texts in the table's shape: combo box and tab items one by one, list-view column headers
// until the control refuses an index, and the window text for any other class. Fixed 64-wide
// buffers cut off longer items.
std::vector<std::wstring> TextsOf(HWND control, const std::wstring& window_class) {
  std::vector<std::wstring> texts;
  if (window_class == L"ComboBox") {
    const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t item[64] = {};
      SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      texts.emplace_back(item);
    }
  } else if (window_class == L"SysTabControl32") {
    const int count = static_cast<int>(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(control, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      texts.emplace_back(text);
    }
  } else if (window_class == L"SysListView32" && !(GetWindowLongW(control, GWL_STYLE) & LVS_NOCOLUMNHEADER)) {
    // No column count is asked for; the loop ends at the first index for which LVM_GETCOLUMNW
    // fails.
    for (int i = 0;; ++i) {
      wchar_t text[64] = {};
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      column.pszText = text;
      column.cchTextMax = 64;
      if (!SendMessageW(control, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)))
        break;
      texts.emplace_back(text);
    }
  } else {
    texts.push_back(WindowText(control));
  }
  return texts;
}

class ControlsTest : public WindowTest {};

TEST_F(ControlsTest, EveryControlHasItsNameClassCaptionPlaceAndParent) {
  Start();
  for (const ExpectedControl& expected : Expected()) {
    SCOPED_TRACE(testing::Message() << expected.name);
    HWND control = ByName(expected.name);
    ASSERT_NE(control, nullptr);
    const std::wstring window_class = ClassOf(control);
    EXPECT_EQ(window_class, expected.window_class);
    if (!expected.texts.empty()) {
      // Rows with empty texts, such as the drive box and the list boxes, have contents that are
      // not part of the design, so they skip this check.
      EXPECT_TRUE(TextsOf(control, window_class) == expected.texts);
    }
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, expected.place.left);
    EXPECT_EQ(place.top, expected.place.top);
    EXPECT_EQ(place.right, expected.place.right);
    EXPECT_EQ(place.bottom, expected.place.bottom);
    // A null parent in the table stands for the main window itself.
    HWND parent = expected.parent ? ByName(expected.parent) : window_->window();
    EXPECT_EQ(GetParent(control), parent);
  }
}

TEST_F(ControlsTest, MainWindowIsSizeableCentredAndCaptioned) {
  Start();
  HWND window = window_->window();
  EXPECT_EQ(WindowText(window), L"Vellumark");
  RECT outer{};
  GetWindowRect(window, &outer);
  // GetWindowRect includes the frame, so 1218 by 570 is the outer size.
  EXPECT_EQ(outer.right - outer.left, 1218);
  EXPECT_EQ(outer.bottom - outer.top, 570);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Integer halving can be off by one, so a tolerance of one pixel is allowed from the work area's
  // centre.
  EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  for (LONG bit : {WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
    EXPECT_TRUE(style & bit) << bit;
  EXPECT_EQ(GetMenu(window), nullptr) << "the pop-up menus stay out of any menu bar";
}

TEST_F(ControlsTest, StatusBarSitsAlongTheBottomWithTheSummarySection) {
  Start();
  HWND status = ByName(L"状态条1");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(ClassOf(status), L"msctls_statusbar32");
  RECT client{};
  GetClientRect(window_->window(), &client);
  const RECT place = PlaceOf(status);
  EXPECT_EQ(place.bottom, client.bottom);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.right, client.right);
  int sections[4] = {};
  // SB_GETPARTS fills at most 4 right edges and returns the number of sections; there must be two,
  // and the first ends at x = 1018.
  ASSERT_EQ(SendMessageW(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(sections)), 2);
  EXPECT_EQ(sections[0], 1018);
  // Nothing of the designed controls is hidden under it.
  for (const ExpectedControl& expected : Expected()) {
    // Only controls placed directly on the main window can overlap the status bar, because every
    // other control sits inside its frame.
    if (expected.parent) continue;
    RECT rect = PlaceOf(ByName(expected.name));
    EXPECT_LE(rect.bottom, place.top) << expected.name;
  }
}

TEST_F(ControlsTest, TabsShowOnePageAtATime) {
  Start();
  HWND tabs = ByName(L"选择夹_标签管理器");
  HWND tree = ByName(L"树型框_标签管理器");
  HWND ranking = ByName(L"超级列表框_排行榜");
  // Reads the WS_VISIBLE bit itself rather than calling IsWindowVisible, since the fixture leaves
  // the main window hidden and IsWindowVisible would then report every child as hidden.
  auto shown = [](HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(tree));
  EXPECT_FALSE(shown(ranking));
  struct Case {
    int page;
    bool tree_visible;
  } cases[] = {{1, false}, {0, true}};
  // Goes to page 1 first and then back to 0, so both directions of the switch are checked from the
  // starting state.
  for (const Case& c : cases) {
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(c.page), 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE by itself, so the test builds the notification the tab
    // control would send and gives it to the main window, which swaps the pages.
    NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), TCN_SELCHANGE};
    SendMessageW(window_->window(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(shown(tree), c.tree_visible) << "page " << c.page;
    EXPECT_EQ(shown(ranking), !c.tree_visible) << "page " << c.page;
  }
}

TEST_F(ControlsTest, ControlsUseAFontWithChineseGlyphs) {
  Start();
  // Without an installed Chinese face, every check below would only report missing glyphs, so the
  // test stops here with a clearer message.
  ASSERT_FALSE(ChineseFaceName().empty()) << "no Chinese font is installed";
  const wchar_t sample[] = L"数据库信息摘要";
  for (const wchar_t* name : {L"按钮_搜索", L"目录框", L"状态条1", L"组合框_皮肤"}) {
    HWND control = ByName(name);
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    // Holds one slot per character of the sample, leaving out the terminating null.
    WORD glyphs[std::size(sample) - 1] = {};
    // With GGI_MARK_NONEXISTING_GLYPHS, any character the font lacks comes back as 0xFFFF, which
    // the loop below rejects.
    GetGlyphIndicesW(dc, sample, static_cast<int>(std::size(glyphs)), glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    for (WORD glyph : glyphs) EXPECT_NE(glyph, 0xFFFF) << "a missing glyph in the font of a control";
  }
}

// Alt+F4 pressed on the keyboard closes the window whichever control holds the focus: system keys
// go from the focused control to the frame, so no control may keep them for itself.
TEST_F(ControlsTest, AltF4FromTheKeyboardClosesTheWindowFromEveryFocusableControl) {
  using enum app::Control;
  // Lists the focusable controls under test, one pass each.
  const app::Control focused[] = {树型框_标签管理器, 列表框_搜索结果, 文件框,    目录框,    驱动器框,
                                  编辑框_标签列表,   组合框_皮肤,     按钮_搜索, 选择框_加密};
  for (const app::Control control : focused) {
    // Each pass starts a new program, because a successful Alt+F4 destroys the window.
    Start();
    const HWND window = window_->window();
    SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(control));
    // Unlike Start(), this test shows the window and brings it to the front, because SendInput
    // keys go to the focus of the foreground window.
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(Control(control));
    PumpMessages();
    ASSERT_EQ(GetFocus(), Control(control));
    INPUT keys[4] = {};
    // Sends Alt down and F4 down, then F4 up and Alt up; the last two carry KEYEVENTF_KEYUP.
    const WORD pressed[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
    for (int i = 0; i < 4; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = pressed[i];
      keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
    // Closing a shown window waits for a window manager that the test display does not have.
    for (int waited = 0; waited < 500 && IsWindow(window); ++waited) {
      PumpMessages();
      Sleep(10);
    }
    // The polling above gives up after 500 rounds of 10 ms, about five seconds.
    EXPECT_FALSE(IsWindow(window));
    // A surviving window is closed through the fixture. When the window is gone, WM_CLOSE has
    // nothing to reach, so only the program and the window pointer are dropped.
    if (IsWindow(window)) {
      Close();
    } else {
      window_ = nullptr;
      program_.reset();
    }
    // Runs the messages left over from teardown before the next pass starts another program.
    PumpMessages();
  }
}

}  // namespace
}  // namespace vellumark::app::testing_support
