// The result list in the real window: its tip, opening a result and its folder, and forgetting the
// ticked results, with the shell and the questions scripted and the files real.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/result_window_fixture.h"
#include "win/dialogs/win32_dialogs.h"

namespace vellumark::app::testing_support {
namespace {

using Kind = Asked::Kind;
using Questions = std::vector<std::pair<Kind, std::string>>;

// 乗 is 0x81 0x5C in code page 936: its second byte is the backslash's.
constexpr char kTrail5C[] = "\x81\x5c";

std::wstring TipText(HWND tooltip, HWND control) {
  wchar_t text[512] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
  return text;
}

RECT ItemRect(HWND list, int index) {
  RECT rect{};
  rect.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return rect;
}

class ResultActionsTest : public ResultWindowTest {
 protected:
  // A click of the left button on an item's text, as the user makes it.
  void Click(int index) {
    const RECT rect = ItemRect(ListWindow(), index);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // The list waits for the button to come up to tell a click from a drag; it is already queued.
    PostMessageW(ListWindow(), WM_LBUTTONUP, 0, at);
    SendMessageW(ListWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
  }
  void DoubleClick(int index) {
    const RECT rect = ItemRect(ListWindow(), index);
    dialogs_.ClearAsked();
    SendMessageW(ListWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    PumpMessages();
  }
};

// Space ticks or unticks the selected item. With nothing selected there is no item to act on: the
// ticks stay as they are, in a list that has never held an item as in a full one.
TEST_F(ResultActionsTest, SpaceTogglesTheSelectedItemAndWithoutOneDoesNothing) {
  const auto press_space = [&] {
    SetFocus(ListWindow());
    SendMessageW(ListWindow(), WM_KEYDOWN, VK_SPACE, 0x00390001);
    SendMessageW(ListWindow(), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001));
    PumpMessages();
  };
  press_space();
  EXPECT_EQ(List().Count(), 0);

  Fill({PathOf("a.txt"), PathOf("b.txt"), PathOf("c.txt")}, {1});
  ASSERT_EQ(List().Selected(), -1);
  press_space();
  EXPECT_EQ(Ticked(), (std::vector<int>{1})) << "nothing selected";

  Select(2);
  press_space();
  EXPECT_EQ(Ticked(), (std::vector<int>{1, 2}));
  Select(1);
  press_space();
  EXPECT_EQ(Ticked(), (std::vector<int>{2}));
}

TEST_F(ResultActionsTest, SelectingAnItemShowsItsWholePathAsTheListsTip) {
  const std::string long_path = PathOf(std::string(30, 'a') + "\\资料\\" + std::string(60, 'b') + ".txt");
  const std::string other = PathOf("说明.txt");
  Fill({long_path, other});
  Click(0);
  HWND tips = program_->tooltips().window();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(List().Selected(), 0);
  EXPECT_EQ(TipText(tips, ListWindow()), Wide936(long_path).wstring());
  Click(1);
  EXPECT_EQ(TipText(tips, ListWindow()), Wide936(other).wstring()) << "a second selection shows its own text";
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1) << "one tool for the list, whatever its text";
}

struct OpenCase {
  const char* name;
  const char* item;  // under the test folder; "" for an item without any backslash
  const char* make;  // "file", "folder" or "" for nothing on disk
  DWORD attributes;  // set on a folder after making it
  bool selected;
  const char* opened;  // double-click: what the shell opens (under the test folder), or nullptr
  const char* folder;  // open-folder: what the shell opens (under the test folder), or nullptr
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class OpenTest : public ResultActionsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, OpensTheSelectedResultOrItsFolder) {
  const OpenCase& c = GetParam();
  const std::string item = *c.item ? PathOf(c.item) : std::string("report.doc");
  if (std::string(c.make) == "file") MakeFile(item, "x");
  if (std::string(c.make) == "folder") {
    MakeFolder(item);
    if (c.attributes) {
      ASSERT_TRUE(SetFileAttributesW(Wide936(item).c_str(), c.attributes));
    }
  }
  Fill({PathOf("other.txt"), item}, {0}, c.selected ? 1 : -1);

  DoubleClick(1);
  const Questions opened = c.opened ? Questions{{Kind::kShellOpen, PathOf(c.opened)}}
                                    : Questions{{Kind::kMessage, "该文件不存在！"}};
  EXPECT_EQ(AskedSince(), opened);

  Choose(kOpenContainingFolder);
  const Questions folder = c.folder ? Questions{{Kind::kShellOpenFolder, PathOf(c.folder)}} : Questions{};
  EXPECT_EQ(AskedSince(), folder);
  if (c.attributes) SetFileAttributesW(Wide936(item).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The folder cases keep their own names as the folder to open; everything else opens its parent
// with the trailing backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTest,
    ::testing::Values(OpenCase{"File", "data\\report.doc", "file", 0, true, "data\\report.doc", "data\\"},
                      OpenCase{"Folder", "data\\sub", "folder", 0, true, "data\\sub", "data\\sub"},
                      OpenCase{"ReadOnlyFolder", "data\\ro", "folder", FILE_ATTRIBUTE_READONLY, true,
                               "data\\ro", "data\\ro"},
                      OpenCase{"HiddenFolder", "data\\hid", "folder", FILE_ATTRIBUTE_HIDDEN, true,
                               "data\\hid", "data\\hid"},
                      OpenCase{"DeletedFile", "data\\gone.doc", "", 0, true, nullptr, "data\\"},
                      OpenCase{"NoSelection", "data\\report.doc", "file", 0, false, nullptr, nullptr},
                      OpenCase{"NoBackslash", "", "", 0, true, nullptr, nullptr},
                      OpenCase{"ChineseFolder", "资料\\说明", "folder", 0, true, "资料\\说明", "资料\\说明"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// A name whose last character ends in the backslash's byte is no folder boundary; the folder test
// sees the wide path, so the folder is opened as itself.
TEST_F(ResultActionsTest, TrailByteOfADoubleByteCharacterIsNoBackslash) {
  const std::string folder = PathOf(std::string("乙") + kTrail5C);
  const std::string file = folder + "\\a" + kTrail5C;
  MakeFile(file, "x");
  for (const auto& [item, expected] : {std::pair{folder, folder}, std::pair{file, folder + "\\"}}) {
    Fill({item}, {}, 0);
    Choose(kOpenContainingFolder);
    EXPECT_EQ(AskedSince(), (Questions{{Kind::kShellOpenFolder, expected}}));
    DoubleClick(0);
    EXPECT_EQ(AskedSince(), (Questions{{Kind::kShellOpen, item}}));
  }
}

// The shell's own open of a folder, under Wine: a window of the file manager comes up for it.
TEST_F(ResultActionsTest, ShellReallyOpensAFolder) {
  const std::string folder = PathOf("打开我");
  MakeFolder(folder);
  ASSERT_TRUE(ShellExecuteFrom936(folder, L"open"));
  HWND shown = nullptr;
  for (int waited = 0; waited < 15000 && !shown; waited += 100) {
    Sleep(100);
    PumpMessages();
    shown = FindWindowW(nullptr, L"打开我");
  }
  ASSERT_NE(shown, nullptr) << "no window of the file manager shows the folder";
  DWORD owner = 0;
  GetWindowThreadProcessId(shown, &owner);
  EXPECT_NE(owner, GetCurrentProcessId()) << "the window belongs to the file manager, not to this program";
  PostMessageW(shown, WM_CLOSE, 0, 0);
}

struct DeleteCase {
  const char* name;
  std::vector<int> ticked;
  int selected;
  std::optional<Answer> answer;   // to the confirmation, when one comes
  std::vector<int> records_left;  // indices into the records made
  std::vector<int> items_left;    // indices into the items made
  int selected_after;             // index into the items left, -1 for none
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class DeleteTest : public ResultActionsTest, public ::testing::WithParamInterface<DeleteCase> {};

// Items: a, b, c, d and the folder f, then b again; records: a, b, b, c, f and f's file. No record
// carries d. Files on disk are never touched.
TEST_P(DeleteTest, ForgetsTheTickedResultsRecordsAndItems) {
  const DeleteCase& c = GetParam();
  const std::vector<std::string> items = {PathOf("a.txt"), PathOf("b.txt"), PathOf("c.txt"),
                                          PathOf("d.txt"), PathOf("f"),     PathOf("b.txt")};
  for (const std::string& item : items) {
    if (item != PathOf("f")) MakeFile(item, "content");
  }
  MakeFile(PathOf("f\\in.txt"), "inside");
  const std::vector<Row> records = {{"ha", items[0], "x+"},  {"hb", items[1], "x+"},
                                    {"hb2", items[1], "y+"}, {"hc", items[2], "x+"},
                                    {"kf", items[4], "f+"},  {"hi", PathOf("f\\in.txt"), "i+"}};
  AddRecords(records);
  Fill(items, c.ticked, c.selected);
  // The summary timer may have left the tag table current; the action must not care.
  ASSERT_TRUE(store_->Select(store::kTagTableName));
  if (c.answer) dialogs_.Queue(*c.answer);

  Choose(kDeleteTicked);

  const Questions asked = c.ticked.empty() ? Questions{{Kind::kMessage, "请至少勾选一个文件！"}}
                                           : Questions{{Kind::kMessage, "您确定要删除当前勾选文件？"}};
  EXPECT_EQ(AskedSince(), asked);
  std::vector<Row> records_left;
  for (const int i : c.records_left) records_left.push_back(records[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Records(), records_left);
  std::vector<std::string> items_left;
  for (const int i : c.items_left) items_left.push_back(items[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Items(), items_left);
  const bool removed = c.items_left.size() < items.size();
  EXPECT_EQ(Ticked(), removed ? std::vector<int>{} : c.ticked) << "items left keep their ticks";
  EXPECT_EQ(List().Selected(), c.selected_after);
  for (const std::string& item : items) EXPECT_NE(At(item), "<missing>") << item;
  EXPECT_EQ(At(PathOf("f\\in.txt")), "inside");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    ::testing::Values(
        DeleteCase{"ThreeTicked", {0, 2, 3}, 1, Answer::kOk, {1, 2, 4, 5}, {1, 4, 5}, 0},
        DeleteCase{"SelectedItemTicked", {1, 4}, 4, Answer::kOk, {0, 2, 3, 5}, {0, 2, 3, 5}, -1},
        DeleteCase{"SelectionFollowsItsItem", {0, 1}, 3, Answer::kOk, {2, 3, 4, 5}, {2, 3, 4, 5}, 1},
        DeleteCase{"Cancelled", {0, 2, 3}, 1, Answer::kCancel, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 1},
        DeleteCase{"NoneTicked", {}, 1, std::nullopt, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 1},
        DeleteCase{"PathNoRecordCarries", {3}, -1, Answer::kOk, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 4, 5}, -1},
        DeleteCase{"FolderRecordOnly", {4}, -1, Answer::kOk, {0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}, -1},
        DeleteCase{"SamePathTwiceTakesBothRecords", {1, 5}, -1, Answer::kOk, {0, 3, 4, 5}, {0, 2, 3, 4}, -1}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::app::testing_support
