// The tag ranking in the real window: what the ranking list shows after a switch to its page, when it
// is computed again and when not, its rows as the tag source, and what handlers that run in the
// middle of a ranking can and cannot do to it.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "store/schemas.h"
#include "tests/window_fixture.h"
#include "win/panels/ranking_panel.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;

constexpr char kConfirmFiles[] = "您确定要将勾选的标签赋予当前选中文件？";
constexpr char kConfirmFolder[] = "您确定要将勾选的标签赋予当前选中文件夹？";
constexpr char kTagsAdded[] = "标签添加完毕";
constexpr char kSearchDone[] = "搜索完毕！";

class RankingWindowTest : public WindowTest {
 protected:
  // Starts with empty tables, then gives the tag table `tags` and the file-tag table one record per
  // tag list text, behind the program's back as another handler would.
  void StartWith(const std::vector<std::string>& tags, const std::vector<std::string>& tag_lists) {
    MakeTables(0, 0, "");
    Start();
    AddTags(tags);
    AddFiles(tag_lists);
  }
  void AddTags(const std::vector<std::string>& tags) {
    ASSERT_TRUE(store_->Select(store::kTagTableName));
    for (const std::string& tag : tags) ASSERT_TRUE(store_->Add({-1, store_->RecordCount(), tag}));
  }
  void AddFiles(const std::vector<std::string>& tag_lists) {
    ASSERT_TRUE(store_->Select(store::kFileTagTableName));
    for (const std::string& text : tag_lists) {
      const std::string n = std::to_string(store_->RecordCount());
      ASSERT_TRUE(store_->Add({std::string(32, 'k') + n, "C:\\文件" + n, text}));
    }
  }

  LPARAM TabPoint(int page) {
    RECT tab{};
    SendMessageW(Control(选择夹_标签管理器), TCM_GETITEMRECT, static_cast<WPARAM>(page),
                 reinterpret_cast<LPARAM>(&tab));
    return MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  }
  // Clicks a tab as the user does; the tab control tells the window that the page changed.
  void ClickTab(int page) {
    HWND tabs = Control(选择夹_标签管理器);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, TabPoint(page));
    SendMessageW(tabs, WM_LBUTTONUP, 0, TabPoint(page));
    PumpMessages();
  }
  // The same click, waiting in the queue until the next turn of the event loop.
  void PostTabClick(int page) {
    HWND tabs = Control(选择夹_标签管理器);
    PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, TabPoint(page));
    PostMessageW(tabs, WM_LBUTTONUP, 0, TabPoint(page));
  }
  int ShownTab() { return static_cast<int>(SendMessageW(Control(选择夹_标签管理器), TCM_GETCURSEL, 0, 0)); }

  // Each row as the list control gives its three columns: "place tag count".
  std::vector<std::wstring> Rows() {
    HWND list = Control(超级列表框_排行榜);
    std::vector<std::wstring> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::wstring shown;
      for (int column = 0; column < 3; ++column) {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        shown += (column == 0 ? L"" : L" ") + std::wstring(text);
      }
      rows.push_back(shown);
    }
    return rows;
  }
  // Selects these rows, in this order, leaving the others unselected.
  void SelectOnly(std::initializer_list<int> rows) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(Control(超级列表框_排行榜), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&none));
    for (int row : rows) {
      LVITEMW state{};
      state.stateMask = LVIS_SELECTED;
      state.state = LVIS_SELECTED;
      SendMessageW(Control(超级列表框_排行榜), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&state));
    }
  }

  // The tag list texts of the file-tag table, in table order.
  std::vector<std::string> TagLists() {
    std::vector<std::string> texts;
    if (!store_->Select(store::kFileTagTableName)) return texts;
    for (bool more = store_->GoFirst(); more; more = store_->Skip())
      texts.push_back(store_->ReadText(store::kTagsField));
    return texts;
  }
  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const auto& asked : dialogs_.asked()) texts.push_back(asked.text);
    return texts;
  }
};

struct ShownCase {
  const char* name;
  std::vector<std::string> tags;
  std::vector<std::string> tag_lists;
  std::vector<std::wstring> rows;
};
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class RankingShownTest : public RankingWindowTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(RankingShownTest, TheListShowsPlaceTagAndCountMostUsedFirst) {
  const ShownCase& c = GetParam();
  StartWith(c.tags, c.tag_lists);
  ClickTab(RankingPanel::kRankingPage);
  EXPECT_EQ(ShownTab(), RankingPanel::kRankingPage);
  EXPECT_EQ(Rows(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankingShownTest,
    ::testing::Values(ShownCase{"EqualCountsInTheQuicksortsOrder",
                                {"工作", "家庭", "旅行", "照片", "音乐"},
                                {"家庭+音乐+工作+", "家庭+音乐+旅行+", "音乐+家庭+", "家庭+旅行+音乐+工作+",
                                 "音乐+家庭+"},
                                {L"1 家庭 5", L"2 音乐 5", L"3 旅行 2", L"4 工作 2", L"5 照片 0"}},
                      ShownCase{"AllCountsEqualKeepTableOrder",
                                {"照片", "工作", "音乐"},
                                {"工作+音乐+", "照片+"},
                                {L"1 照片 1", L"2 工作 1", L"3 音乐 1"}},
                      ShownCase{"ATagIsNeverCountedInsideALongerOne",
                                {"报告", "年度报告"},
                                {"年度报告+"},
                                {L"1 年度报告 1", L"2 报告 0"}},
                      ShownCase{"TwoTagRecordsWithOneTextBothGetTheFullCount",
                                {"工作", "照片", "工作"},
                                {"工作+", "照片+工作+"},
                                {L"1 工作 2", L"2 工作 2", L"3 照片 1"}},
                      ShownCase{"ATagTwiceInOneRecordCountsTwice",
                                {"照片", "工作"},
                                {"工作+照片+工作+"},
                                {L"1 工作 2", L"2 照片 1"}},
                      ShownCase{"ATagHoldingAPlusCountsNothing",
                                {"工作+照片", "照片"},
                                {"工作+照片+"},
                                {L"1 照片 1", L"2 工作+照片 0"}},
                      ShownCase{"NoFileRecordsCountZero", {"工作", "照片"}, {}, {L"1 工作 0", L"2 照片 0"}},
                      ShownCase{"NoTagRecordsNoRows", {}, {"工作+"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankingWindowTest, ColumnsAreTitledSizedAndAligned) {
  StartWith({}, {});
  struct Column {
    const wchar_t* title;
    int width;
    int format;
  };
  const Column expected[] = {
      {L"No.", 35, LVCFMT_LEFT}, {L"标签内容", 100, LVCFMT_CENTER}, {L"频率", 60, LVCFMT_CENTER}};
  for (int i = 0; i < 3; ++i) {
    wchar_t title[32] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(Control(超级列表框_排行榜), LVM_GETCOLUMNW, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(title, expected[i].title);
    EXPECT_EQ(column.cx, expected[i].width) << i;
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, expected[i].format) << i;
  }
}

TEST_F(RankingWindowTest, EverySwitchToTheRankingComputesItAfreshAndNothingElseDoes) {
  StartWith({"工作", "照片"}, {"工作+"});
  ClickTab(1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 0"}));
  AddFiles({"照片+照片+"});
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 0"})) << "while the page stays shown";
  ClickTab(0);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 0"})) << "on the tag tree's page";
  ClickTab(1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 照片 2", L"2 工作 1"}));
}

TEST_F(RankingWindowTest, AnEmptyTagTableLeavesTheRowsShownBefore) {
  StartWith({"工作", "照片"}, {"照片+"});
  ClickTab(1);
  SelectOnly({1});
  ASSERT_TRUE(store_->Select(store::kTagTableName));
  ASSERT_TRUE(store_->Clear());
  ClickTab(0);
  ClickTab(1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 照片 1", L"2 工作 0"}));
  EXPECT_EQ(SendMessageW(Control(超级列表框_排行榜), LVM_GETSELECTEDCOUNT, 0, 0), 1)
      << "not even the selection";
}

// The selection is taken in the order the list reports it, which is the ranking's order, not the
// order of the tag table or of the clicks.
TEST_F(RankingWindowTest, SelectedRowsAreTheTagsOfTaggingAndSearchInListOrder) {
  StartWith({"工作", "照片", "报告"}, {"照片+照片+", "报告+"});
  const std::filesystem::path folder = Dir() / L"文件";
  std::filesystem::create_directories(folder);
  WriteBytes(folder / L"a.txt", "alpha");
  ASSERT_TRUE(program_->browser().OpenFolder(folder.wstring()));
  ClickTab(1);
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{L"1 照片 2", L"2 报告 1", L"3 工作 0"}));

  SelectOnly({2, 0});
  SendMessageW(Control(文件框), LB_SETSEL, TRUE, 0);
  SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(ControlId(文件框), LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Control(文件框)));
  dialogs_.Queue(Answer::kOk);
  dialogs_.Queue(Answer::kOk);
  SendMessageW(Control(按钮_添加文件标签), BM_CLICK, 0, 0);
  PumpMessages();
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFiles, kTagsAdded}));
  EXPECT_EQ(TagLists(), (std::vector<std::string>{"照片+照片+", "报告+", "照片+工作+"}));

  SelectOnly({1});
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);
  SendMessageW(Control(按钮_搜索), BM_CLICK, 0, 0);
  PumpMessages();
  EXPECT_EQ(Asked(), (std::vector<std::string>{kSearchDone}));
  ASSERT_EQ(program_->results().list().Count(), 1);
  EXPECT_EQ(program_->results().list().Text(0), "C:\\文件1");
}

// A handler that a turn of the event loop runs in the middle of a ranking, here a click that gives a
// tag to a folder, changes the tables; the ranking goes on with what it read before and shows that.
TEST_F(RankingWindowTest, AHandlerRunInTheMiddleOfTheRankingDoesNotDisturbIt) {
  StartWith({"工作", "照片"}, {"工作+"});
  ASSERT_TRUE(program_->browser().OpenFolder(Dir().wstring()));
  ClickTab(1);
  SelectOnly({1});  // 照片, for the folder
  dialogs_.Queue(Answer::kOk);
  dialogs_.Queue(Answer::kOk);
  ClickTab(0);
  PostMessageW(Control(按钮_添加目录标签), BM_CLICK, 0, 0);
  ClickTab(1);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFolder, kTagsAdded})) << "the click ran";
  EXPECT_EQ(TagLists(), (std::vector<std::string>{"工作+", "照片+"}));
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 0"}))
      << "counted as read before the click";
  ClickTab(0);
  ClickTab(1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 1"}));
}

// Switching away and back in the middle of a ranking asks for another one: the running ranking starts
// over, so the list shows the tables as they were at the second switch, and rankings never nest.
TEST_F(RankingWindowTest, ASecondSwitchInTheMiddleOfTheRankingStartsItOver) {
  StartWith({"工作", "照片"}, {"工作+"});
  ASSERT_TRUE(program_->browser().OpenFolder(Dir().wstring()));
  ClickTab(1);
  SelectOnly({1});
  dialogs_.Queue(Answer::kOk);
  dialogs_.Queue(Answer::kOk);
  ClickTab(0);
  PostMessageW(Control(按钮_添加目录标签), BM_CLICK, 0, 0);
  PostTabClick(0);
  PostTabClick(1);
  ClickTab(1);
  EXPECT_EQ(TagLists(), (std::vector<std::string>{"工作+", "照片+"}));
  EXPECT_EQ(ShownTab(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 工作 1", L"2 照片 1"}));
}

// Cancel in the progress of a large ranking stops it wherever it is; the list keeps the ranking shown
// before, the user is told, and the next switch to the page ranks the tables whole.
struct CancelCase {
  const char* name;
  std::size_t cancel_in_stage;  // Cancel at the first step of this stage, counted from 1
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class RankingCancelTest : public RankingWindowTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(RankingCancelTest, CancelLeavesTheListShownBeforeAndSaysSo) {
  StartWith({"工作", "照片"}, {"工作+"});
  ClickTab(1);
  const std::vector<std::wstring> before = {L"1 工作 1", L"2 照片 0"};
  ASSERT_EQ(Rows(), before);
  {
    store::RecordStore::Batch batch(*store_);
    AddFiles(std::vector<std::string>(10000, "照片+"));
    ASSERT_EQ(batch.Commit(), store::Status::kOk);
  }
  ClickTab(0);
  progress_.Reset();
  progress_.on_step = [&] { return progress_.stages().size() < GetParam().cancel_in_stage; };
  ClickTab(1);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(Asked(), std::vector<std::string>{"标签排行已取消，排行榜仍是上次的结果。"});
  EXPECT_FALSE(progress_.running());
  EXPECT_EQ(progress_.stages().size(), GetParam().cancel_in_stage);

  progress_.Reset();
  progress_.on_step = nullptr;
  dialogs_.ClearAsked();
  ClickTab(0);
  ClickTab(1);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1 照片 10000", L"2 工作 1"}));
  EXPECT_TRUE(dialogs_.asked().empty());
  // Both stages count the records of both tables: 10001 file-tag records and 2 tags.
  EXPECT_EQ(progress_.stages(), (std::vector<ScriptedProgress::Stage>{{"正在统计标签排行……", 0},
                                                                      {"正在读取标签记录……", 10003},
                                                                      {"正在统计标签使用次数……", 10003}}));
  EXPECT_EQ(progress_.last_done(), 10003u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RankingCancelTest,
                         ::testing::Values(CancelCase{"WhileReading", 2}, CancelCase{"WhileCounting", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankingWindowTest, ClosingTheWindowInTheMiddleOfTheRankingEndsItQuietly) {
  StartWith({"工作", "照片"}, {"工作+"});
  PostMessageW(window_->window(), WM_CLOSE, 0, 0);
  ClickTab(1);
  EXPECT_FALSE(IsWindow(window_->window()));
  EXPECT_TRUE(dialogs_.asked().empty());
}

// A quit message met by a turn is left for the main loop, and the ranking stops without a row.
TEST_F(RankingWindowTest, AQuitMessageInTheMiddleOfTheRankingStopsItAndStaysQueued) {
  StartWith({"工作", "照片"}, {"工作+"});
  PostQuitMessage(3);
  HWND tabs = Control(选择夹_标签管理器);
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, TabPoint(1));
  SendMessageW(tabs, WM_LBUTTONUP, 0, TabPoint(1));
  EXPECT_TRUE(Rows().empty());
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace vellumark::app::testing_support
