/*
 * Checks the main window's layout by resizing the real window and comparing each control's
 * rectangle, as PlaceInParent reports it, between snapshots. Places collects every control of the
 * control table by name through the fixture's ByName, and each test calls Start before touching
 * window_. The status bar docks itself, so it is checked on its own.
 */
#include <functional>
#include <map>
#include <string>

#include "tests/window_fixture.h"
#include "win/control_table.h"
#include "win/layout.h"

namespace vellumark::app::testing_support {
namespace {

// Expected change, in pixels, of a control's left, top, width and height for the measured resize.
struct Delta {
  int left, top, width, height;
};

// What 100 more pixels of outer width and height do to each control; every control not listed
// must stay exactly where it was.
const std::map<std::wstring, Delta> kGrowsWithWindow = {
    {L"分组框_文件管理器", {0, 0, 0, 100}},
    {L"目录框", {0, 0, 0, 100}},
    {L"文件框", {0, 0, 0, 100}},
    {L"标签_所选文件夹", {0, 100, 0, 0}},
    {L"标签_所选文件", {0, 100, 0, 0}},
    {L"编辑框_文件夹标签", {0, 100, 0, 0}},
    {L"编辑框_标签列表", {0, 100, 0, 0}},
    {L"按钮_添加文件标签", {0, 100, 0, 0}},
    {L"按钮_搜索", {0, 100, 0, 0}},
    {L"按钮_添加目录标签", {0, 100, 0, 0}},
    {L"选择夹_标签管理器", {0, 0, 0, 100}},
    {L"树型框_标签管理器", {0, 0, 0, 100}},
    {L"超级列表框_排行榜", {0, 0, 0, 100}},
    {L"分组框_数据库管理器", {0, 100, 0, 0}},
    {L"分组框_搜索结果", {0, 0, 100, 100}},
    {L"列表框_搜索结果", {0, 0, 100, 100}},
    {L"标签_皮肤", {100, 100, 0, 0}},
    {L"组合框_皮肤", {100, 100, 0, 0}},
};

// Pumping after SetWindowPos lets the window's size handling finish before any place is read.
void Resize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
}

std::map<std::wstring, RECT> Places(const std::function<HWND(const wchar_t*)>& by_name) {
  std::map<std::wstring, RECT> places;
  for (const ControlEntry& entry : ControlTable()) {
    if (entry.control == Control::状态条1) continue;  // docks itself, checked on its own
    places[entry.name] = PlaceInParent(by_name(entry.name));
  }
  return places;
}

class LayoutTest : public WindowTest {
 protected:
  std::map<std::wstring, RECT> Now() const {
    return Places([this](const wchar_t* name) { return ByName(name); });
  }
};

TEST_F(LayoutTest, HundredPixelsMoreMovesAndGrowsExactlyTheListedControls) {
  Start();
  // The first change of size hands the layout to the rules; the second is the one measured.
  Resize(window_->window(), 1250, 600);
  const auto before = Now();
  Resize(window_->window(), 1350, 700);
  const auto after = Now();
  // Only controls in the first snapshot are checked; at throws if one is missing afterwards, and a
  // name absent from kGrowsWithWindow must not move at all.
  for (const auto& [name, rect] : before) {
    const auto found = kGrowsWithWindow.find(name);
    const Delta delta = found == kGrowsWithWindow.end() ? Delta{0, 0, 0, 0} : found->second;
    const RECT& now = after.at(name);
    SCOPED_TRACE(testing::Message() << name);
    EXPECT_EQ(now.left - rect.left, delta.left);
    EXPECT_EQ(now.top - rect.top, delta.top);
    // Sizes are compared as differences, so a control that only moves shows 0 here although its
    // right and bottom change.
    EXPECT_EQ((now.right - now.left) - (rect.right - rect.left), delta.width);
    EXPECT_EQ((now.bottom - now.top) - (rect.bottom - rect.top), delta.height);
  }
}

TEST_F(LayoutTest, RulesFollowOuterSizeAndTheFileGroupHeight) {
  Start();
  const int width = 1300, height = 650;
  Resize(window_->window(), width, height);
  const auto now = Now();
  // The file-manager group keeps a 60-pixel margin: at 650 it is 590 tall, so 目录框 must be 470 tall
  // and 标签_所选文件夹 sit at 515. Every rule here has slope one, matching the deltas of 100 above.
  const int group = height - 60;
  auto top = [&](const wchar_t* name) { return now.at(name).top; };
  auto tall = [&](const wchar_t* name) { return now.at(name).bottom - now.at(name).top; };
  auto wide = [&](const wchar_t* name) { return now.at(name).right - now.at(name).left; };
  EXPECT_EQ(tall(L"分组框_文件管理器"), group);
  EXPECT_EQ(tall(L"目录框"), group - 120);
  EXPECT_EQ(top(L"标签_所选文件夹"), group - 75);
  EXPECT_EQ(top(L"编辑框_标签列表"), group - 54);
  EXPECT_EQ(tall(L"文件框"), group - 97);
  EXPECT_EQ(top(L"按钮_添加目录标签"), height - 90);
  EXPECT_EQ(tall(L"树型框_标签管理器"), height - 172);
  EXPECT_EQ(top(L"分组框_数据库管理器"), height - 130);
  EXPECT_EQ(wide(L"分组框_搜索结果"), width - 690);
  EXPECT_EQ(wide(L"列表框_搜索结果"), width - 700);
  EXPECT_EQ(tall(L"列表框_搜索结果"), height - 160);
  EXPECT_EQ(now.at(L"组合框_皮肤").left, width - 110);
  EXPECT_EQ(top(L"组合框_皮肤"), height - 90);
  EXPECT_EQ(tall(L"组合框_皮肤"), 20) << "moving the drop-down list keeps its closed height";
}

TEST_F(LayoutTest, MinimisingAndRestoringKeepsThePlaces) {
  Start();
  Resize(window_->window(), 1250, 600);
  const auto before = Now();
  // A minimised window gets WM_SIZE with a zero client size, so restoring must bring every control
  // back to its old place.
  ShowWindow(window_->window(), SW_MINIMIZE);
  PumpMessages();
  ShowWindow(window_->window(), SW_RESTORE);
  PumpMessages();
  const auto after = Now();
  for (const auto& [name, rect] : before) {
    EXPECT_TRUE(EqualRect(&rect, &after.at(name))) << name;
  }
}

TEST_F(LayoutTest, StatusBarFollowsTheWindowBottom) {
  Start();
  Resize(window_->window(), 1300, 700);
  RECT client{};
  GetClientRect(window_->window(), &client);
  // Left out of Places, the status bar is checked against the client area's bottom right corner.
  const RECT status = PlaceInParent(Control(Control::状态条1));
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.right, client.right);
}

}  // namespace
}  // namespace vellumark::app::testing_support
