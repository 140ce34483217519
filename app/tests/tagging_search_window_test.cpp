// Giving tags to files and folders and searching by them, in the real window: the messages and
// their order, what the file-tag table holds afterwards, what the tag boxes show and what the
// search lists.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fingerprint/digest.h"
#include "store/file_tag_records.h"
#include "store/memory_tag_tree.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "tests/window_fixture.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;
using store::kNoItem;

struct FileRecord {
  std::string hash, path, tags;
  bool operator==(const FileRecord&) const = default;
};
void PrintTo(const FileRecord& r, std::ostream* out) { *out << "{" << r.hash << ", " << r.path << ", " << r.tags << "}"; }

constexpr char kSelectFile[] = "请先在文件框中选中一个文件";
constexpr char kTickOnTree[] = "请至少勾选一个标签";
constexpr char kTickOnRanking[] = "请勾选至少一个标签！";
constexpr char kConfirmFiles[] = "您确定要将勾选的标签赋予当前选中文件？";
constexpr char kConfirmFolder[] = "您确定要将勾选的标签赋予当前选中文件夹？";
constexpr char kTagsAdded[] = "标签添加完毕";
constexpr char kSearchTickFirst[] = "请先勾选至少一个标签";
constexpr char kSearchDone[] = "搜索完毕！";
constexpr char kTaggingOutOfMemory[] = "内存不足，标签没有保存，数据库保持原样（out of memory）。";
constexpr char kReadingOutOfMemory[] = "内存不足，无法读出这一项的标签（out of memory）。";

// Tags 工作(0), 报告(1), 照片(2), 年度报告(3), all top-level.
const char* const kTags[] = {"工作", "报告", "照片", "年度报告"};

class TaggingWindowTest : public WindowTest {
 protected:
  // Starts with the tags above and the file list showing a folder of its own.
  void StartWithFolder() {
    MakeTables(0, 0, "");
    {
      store::MemoryTagTree tree;
      for (const char* tag : kTags) tree.AddLast(kNoItem, tag);
      store::RecordStore maker;
      ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
      ASSERT_EQ(store::SaveTagTree(maker, tree), store::Status::kOk);
    }
    std::filesystem::create_directories(Files());
    Start();
    ASSERT_TRUE(program_->browser().OpenFolder(Files().wstring()));
  }

  std::filesystem::path Files() const { return Dir() / L"文件"; }
  std::string Files936() const { return To936(Files().wstring()).value(); }
  std::string PathOf(const std::string& name936) const { return Files936() + "\\" + name936; }

  // Writes a file into the folder and lists it.
  void AddFile(const std::wstring& name, const std::string& content) {
    WriteBytes(Files() / name, content);
    ASSERT_TRUE(program_->browser().browser().SetFileListDirectory(Files().wstring()));
  }

  void Tick(const std::vector<int>& items) {
    for (int item : items) program_->tag_tree().view().SetChecked(item, true);
  }

  // Selects exactly these names in the file list, as the user would, and lets the window hear of it.
  void SelectFiles(std::initializer_list<const wchar_t*> names) {
    HWND files = Control(文件框);
    SendMessageW(files, LB_SETSEL, FALSE, -1);
    for (const wchar_t* name : names) {
      const int index = ListBoxFind(files, name);
      ASSERT_GE(index, 0) << "no such file in the list";
      SendMessageW(files, LB_SETSEL, TRUE, index);
    }
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(ControlId(文件框), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(files));
    PumpMessages();
  }

  void Click(enum Control button) {
    SendMessageW(Control(button), BM_CLICK, 0, 0);
    PumpMessages();
  }

  std::vector<FileRecord> Records() {
    std::vector<FileRecord> rows;
    if (!store_->Select(store::kFileTagTableName)) return rows;
    for (bool more = store_->GoFirst(); more; more = store_->Skip()) {
      rows.push_back({store_->ReadText(store::kHashField), store_->ReadText(store::kPathField),
                      store_->ReadText(store::kTagsField)});
    }
    return rows;
  }

  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const auto& asked : dialogs_.asked()) texts.push_back(asked.text);
    return texts;
  }

  std::string BoxText(enum Control box) { return To936(WindowText(Control(box))).value(); }

  std::vector<std::string> ResultPaths() {
    std::vector<std::string> paths;
    const ResultList& list = program_->results().list();
    for (int i = 0; i < list.Count(); ++i) paths.push_back(list.Text(i));
    return paths;
  }

  // Switches to the ranking page as the user does, so the list ranks the tags above, none used yet:
  // all count 0 and keep table order.
  void ShowRanking() {
    HWND tabs = Control(选择夹_标签管理器);
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), TCN_SELCHANGE};
    SendMessageW(window_->window(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    PumpMessages();
  }
  void SelectRankingRows(std::initializer_list<int> rows) {
    HWND ranking = Control(超级列表框_排行榜);
    for (int row : rows) {
      LVITEMW state{};
      state.stateMask = LVIS_SELECTED;
      state.state = LVIS_SELECTED;
      SendMessageW(ranking, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
  }
  void ShowTab(int tab) { SendMessageW(Control(选择夹_标签管理器), TCM_SETCURSEL, static_cast<WPARAM>(tab), 0); }
};

std::string Md5Of(const std::string& bytes) { return fingerprint::BytesDigest(bytes); }

// The refusals come in a fixed order: no file before an empty tag source, and either before the question.
struct RefusalCase {
  const char* name;
  bool file_selected;
  int tab;
  bool tag_ticked;    // on the tree
  bool ranking_row;   // a selected row on the ranking page
  std::vector<std::string> asked;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class TaggingRefusalTest : public TaggingWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TaggingRefusalTest, ToldInOrderAndNothingWritten) {
  const RefusalCase& c = GetParam();
  StartWithFolder();
  AddFile(L"a.txt", "alpha");
  if (c.file_selected) SelectFiles({L"a.txt"});
  if (c.tag_ticked) Tick({0});
  ShowRanking();
  if (c.ranking_row) SelectRankingRows({2});
  ShowTab(c.tab);
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kCancel);  // taken only by the question, when it is asked
  Click(按钮_添加文件标签);
  EXPECT_EQ(Asked(), c.asked);
  EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaggingRefusalTest,
    ::testing::Values(RefusalCase{"NoFileIsToldBeforeNoTag", false, 0, false, false, {kSelectFile}},
                      RefusalCase{"NoFileWithATickedTag", false, 0, true, false, {kSelectFile}},
                      RefusalCase{"NothingTickedOnTheTree", true, 0, false, true, {kTickOnTree}},
                      RefusalCase{"NothingSelectedOnTheRanking", true, 1, true, false, {kTickOnRanking}},
                      RefusalCase{"CancelOnTheTree", true, 0, true, false, {kConfirmFiles}},
                      RefusalCase{"CancelOnTheRanking", true, 1, false, true, {kConfirmFiles}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaggingWindowTest, AssigningReplacesAndEqualContentSharesOneRecordUnderTheFirstPath) {
  StartWithFolder();
  AddFile(L"a.txt", "same");
  AddFile(L"b.txt", "same");
  AddFile(L"c.txt", "other");
  Tick({0, 1});
  SelectFiles({L"a.txt", L"b.txt", L"c.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFiles, kTagsAdded}));
  EXPECT_EQ(Records(), (std::vector<FileRecord>{{Md5Of("same"), PathOf("a.txt"), "工作+报告+"},
                                                {Md5Of("other"), PathOf("c.txt"), "工作+报告+"}}));
  EXPECT_EQ(BoxText(编辑框_标签列表), "工作+报告+");

  // A new set replaces the old one; the record keeps its first path even when tagged under another.
  program_->tag_tree().view().SetChecked(0, false);
  program_->tag_tree().view().SetChecked(1, false);
  Tick({2});
  SelectFiles({L"b.txt"});
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  EXPECT_EQ(Records(), (std::vector<FileRecord>{{Md5Of("same"), PathOf("a.txt"), "照片+"},
                                                {Md5Of("other"), PathOf("c.txt"), "工作+报告+"}}));
}

TEST_F(TaggingWindowTest, RankingSelectionGivesTagsInTheOrderTheListReportsThem) {
  StartWithFolder();
  AddFile(L"a.txt", "alpha");
  ShowRanking();
  SelectRankingRows({1, 0});
  Tick({1});  // the tree's ticks do not count on the ranking page
  SelectFiles({L"a.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  EXPECT_EQ(Records(), (std::vector<FileRecord>{{Md5Of("alpha"), PathOf("a.txt"), "工作+报告+"}}));
}

std::string PhotoPath(int i) {
  std::string path = "C:\\照片\\";
  path += std::to_string(i);
  path += ".jpg";
  return path;
}

// The store's memory limit leaves room to open and read a file-tag table of a few thousand records,
// but not for the index a tagging looks its files up by: the tagging fails with a message, the
// table file stays as it was, and the program goes on, its search reading every record.
TEST_F(TaggingWindowTest, RunningOutOfMemoryWhileTaggingIsToldAndTheProgramGoesOn) {
  constexpr int kRecords = 4000;
  MakeTables(0, 0, "");
  {
    store::MemoryTagTree tree;
    for (const char* tag : kTags) tree.AddLast(kNoItem, tag);
    store::RecordStore maker(store::StoreOptions{nullptr, 1000});
    ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
    ASSERT_EQ(store::SaveTagTree(maker, tree), store::Status::kOk);
    ASSERT_EQ(maker.OpenTable(FileTable()), store::Status::kOk);
    store::RecordStore::Batch batch(maker);
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(maker.Add({Md5Of(std::to_string(i)), PhotoPath(i), "照片+"}));
    }
    ASSERT_EQ(batch.Commit(), store::Status::kOk);
  }
  const std::string file_table_before = ReadBytes(Dir() / "data" / "filetag.edb");
  store::StoreOptions limited{nullptr, 1000};
  limited.memory_limit_bytes = kRecords * 8 * 2;  // the records' places as the table grows, no index
  store_ = std::make_unique<store::RecordStore>(limited);
  std::filesystem::create_directories(Files());
  Start();
  // Opening a folder and selecting a file look their tags up, which needs the index there is no
  // room for: each is told once.
  ASSERT_TRUE(program_->browser().OpenFolder(Files().wstring()));
  EXPECT_EQ(Asked(), (std::vector<std::string>{kReadingOutOfMemory}));
  dialogs_.ClearAsked();

  AddFile(L"a.txt", "alpha");
  Tick({0});
  SelectFiles({L"a.txt"});
  SelectFiles({L"a.txt"});
  EXPECT_EQ(Asked(), (std::vector<std::string>{kReadingOutOfMemory}));
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFiles, kTaggingOutOfMemory}));
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[1].message_kind, MessageKind::kError);
  EXPECT_EQ(ReadBytes(Dir() / "data" / "filetag.edb"), file_table_before);

  program_->tag_tree().view().SetChecked(0, false);
  Tick({2});
  dialogs_.ClearAsked();
  Click(按钮_搜索);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kSearchDone}));
  const std::vector<std::string> paths = ResultPaths();
  ASSERT_EQ(paths.size(), static_cast<std::size_t>(kRecords));
  EXPECT_EQ(paths.front(), PhotoPath(0));
  EXPECT_EQ(paths.back(), PhotoPath(kRecords - 1));
  EXPECT_EQ(Records().size(), static_cast<std::size_t>(kRecords));
}

// Holds a file open without sharing, so nothing else can read it while the test runs.
class LockedFile {
 public:
  explicit LockedFile(const std::filesystem::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~LockedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(TaggingWindowTest, AnUnreadableFileIsNeverGivenTheSharedEmptyKey) {
  StartWithFolder();
  AddFile(L"a.txt", "alpha");
  AddFile(L"locked.txt", "beta");
  AddFile(L"z.txt", "gamma");
  Tick({0});
  LockedFile lock(Files() / L"locked.txt");
  ASSERT_TRUE(lock.locked());

  // Alone: the user is told which file, and nothing changes.
  SelectFiles({L"locked.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "");
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[1].message_kind, MessageKind::kError);
  EXPECT_NE(dialogs_.asked()[1].text.find(PathOf("locked.txt")), std::string::npos);
  EXPECT_TRUE(Records().empty());

  // In a selection: the readable ones are tagged and the closing message names the skipped one.
  dialogs_.ClearAsked();
  SelectFiles({L"a.txt", L"locked.txt", L"z.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[1].text.rfind(kTagsAdded, 0), 0u) << dialogs_.asked()[1].text;
  EXPECT_NE(dialogs_.asked()[1].text.find(PathOf("locked.txt")), std::string::npos);
  EXPECT_EQ(Records(), (std::vector<FileRecord>{{Md5Of("alpha"), PathOf("a.txt"), "工作+"},
                                                {Md5Of("gamma"), PathOf("z.txt"), "工作+"}}));
  for (const FileRecord& record : Records()) EXPECT_FALSE(record.hash.empty());
}

TEST_F(TaggingWindowTest, ASeveralFileSelectionShowsNoTags) {
  StartWithFolder();
  AddFile(L"a.txt", "alpha");
  AddFile(L"b.txt", "beta");
  Tick({0});
  SelectFiles({L"a.txt", L"b.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  ASSERT_EQ(Records().size(), 2u);
  SelectFiles({L"a.txt", L"b.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "") << "the joined names name no file";
  EXPECT_EQ(program_->tagging().current_key(), "");
  SelectFiles({L"b.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "工作+");
}

TEST_F(TaggingWindowTest, ANameWithoutACodePage936FormIsRefusedByName) {
  StartWithFolder();
  AddFile(L"한글.txt", "hangul");
  Tick({0});
  SelectFiles({L"한글.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[1].message_kind, MessageKind::kError);
  EXPECT_NE(dialogs_.asked()[1].text.find("??.txt"), std::string::npos) << dialogs_.asked()[1].text;
  EXPECT_TRUE(Records().empty());
}

TEST_F(TaggingWindowTest, AFolderIsKeyedByItsPathTextAndShowsItsTagsWhenOpened) {
  StartWithFolder();
  std::filesystem::create_directories(Files() / L"子目录");
  Tick({1, 3});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加目录标签);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFolder, kTagsAdded}));
  EXPECT_EQ(Records(), (std::vector<FileRecord>{{Md5Of(Files936()), Files936(), "报告+年度报告+"}}));
  EXPECT_EQ(BoxText(编辑框_文件夹标签), "报告+年度报告+");

  // Another folder has no record: the box is emptied; coming back shows the tags again.
  ASSERT_TRUE(program_->browser().OpenFolder((Files() / L"子目录").wstring()));
  EXPECT_EQ(BoxText(编辑框_文件夹标签), "");
  ASSERT_TRUE(program_->browser().OpenFolder(Files().wstring()));
  EXPECT_EQ(BoxText(编辑框_文件夹标签), "报告+年度报告+");
  EXPECT_EQ(Records().size(), 1u) << "the files inside got no records";
}

struct SearchCase {
  const char* name;
  std::vector<int> ticked;
  std::vector<std::string> listed;
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class SearchWindowTest : public TaggingWindowTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchWindowTest, ListsThePathsThatCarryEveryTickedTagInTableOrder) {
  const SearchCase& c = GetParam();
  StartWithFolder();
  ASSERT_TRUE(store_->Select(store::kFileTagTableName));
  for (const FileRecord& r : std::vector<FileRecord>{{"k1", "C:\\年度.doc", "年度报告+"},
                                                     {"k2", "C:\\两个.doc", "照片+工作+"},
                                                     {"k3", "C:\\一个.doc", "工作+"},
                                                     {"k4", "C:\\空.doc", ""},
                                                     {"k5", "C:\\年度.doc", "报告+工作+"}}) {
    ASSERT_TRUE(store_->Add({r.hash, r.path, r.tags}));
  }
  program_->results().list().Append({"C:\\old"});
  Tick(c.ticked);
  Click(按钮_搜索);
  EXPECT_EQ(Asked(), (std::vector<std::string>{c.ticked.size() == 0 ? kSearchTickFirst : kSearchDone}));
  EXPECT_EQ(ResultPaths(), c.listed);
  for (int i = 0; i < program_->results().list().Count(); ++i) EXPECT_FALSE(program_->results().list().Ticked(i));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchWindowTest,
    ::testing::Values(SearchCase{"NothingTickedEmptiesTheList", {}, {}},
                      SearchCase{"ATagInsideALongerTag", {1}, {"C:\\年度.doc", "C:\\年度.doc"}},
                      SearchCase{"BothTagsInEitherOrder", {0, 2}, {"C:\\两个.doc"}},
                      SearchCase{"OneTagAmongSeveral", {0}, {"C:\\两个.doc", "C:\\一个.doc", "C:\\年度.doc"}},
                      SearchCase{"NoMatchStillFinishes", {1, 2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaggingWindowTest, SearchOnTheRankingPageWithoutASelectionSaysTheSame) {
  StartWithFolder();
  Tick({0});
  ShowTab(1);
  Click(按钮_搜索);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kSearchTickFirst}));
}

// The list keeps no items of its own: the control asks for texts and ticks, and a click on a box
// ticks the row.
TEST_F(TaggingWindowTest, TheResultListShowsItsPathsAndTicksThroughTheControl) {
  StartWithFolder();
  ResultList& results = program_->results().list();
  results.Append({"C:\\一.txt", "C:\\二.txt", "C:\\三.txt"});
  HWND list = Control(列表框_搜索结果);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  wchar_t text[64] = {};
  LVITEMW item{};
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"C:\\二.txt");

  RECT row{};
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  LVHITTESTINFO hit{};
  hit.pt = {row.left + 2, (row.top + row.bottom) / 2};
  for (; hit.pt.x < row.left + 40; ++hit.pt.x) {
    SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.flags & LVHT_ONITEMSTATEICON) break;
  }
  ASSERT_TRUE(hit.flags & LVHT_ONITEMSTATEICON) << "no tick box found on the row";
  const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  PumpMessages();
  EXPECT_FALSE(results.Ticked(0));
  EXPECT_TRUE(results.Ticked(1));
  EXPECT_FALSE(results.Ticked(2));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

// What a user does first: tag a few files, see the tags again, rename one behind the program's
// back, find its tags by content, and find it by a tag.
TEST_F(TaggingWindowTest, TagSeeRenameSeeAgainAndSearch) {
  StartWithFolder();
  AddFile(L"报告一.txt", "first report");
  AddFile(L"报告二.txt", "second report");
  AddFile(L"照片.jpg", std::string(150000, 'p'));  // large: keyed by its head and tail
  Tick({0, 1});
  SelectFiles({L"报告一.txt", L"报告二.txt", L"照片.jpg"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmFiles, kTagsAdded}));
  EXPECT_EQ(Records().size(), 3u);

  SelectFiles({L"报告二.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "工作+报告+");

  std::filesystem::rename(Files() / L"报告二.txt", Files() / L"改名.txt");
  ASSERT_TRUE(program_->browser().browser().SetFileListDirectory(Files().wstring()));
  SelectFiles({L"改名.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "工作+报告+");

  program_->tag_tree().view().SetChecked(0, false);
  dialogs_.ClearAsked();
  Click(按钮_搜索);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kSearchDone}));
  // The record keeps the path the file was tagged under.
  EXPECT_EQ(ResultPaths(), (std::vector<std::string>{PathOf("报告一.txt"), PathOf("报告二.txt"), PathOf("照片.jpg")}));
}

// A file moved through the result list is found by a new search at its new place, and its tags show
// when the file browser selects it there.
TEST_F(TaggingWindowTest, AMovedResultIsFoundAtItsNewPlaceAndKeepsItsTags) {
  StartWithFolder();
  std::filesystem::create_directories(Files() / L"归档");
  AddFile(L"月报.txt", "monthly");
  Tick({0});
  SelectFiles({L"月报.txt"});
  dialogs_.Queue(Answer::kOk);  // the confirmation; notices take no answer
  Click(按钮_添加文件标签);
  Click(按钮_搜索);
  ASSERT_EQ(ResultPaths(), (std::vector<std::string>{PathOf("月报.txt")}));

  program_->results().list().SetTicked(0, true);
  const std::string archive = PathOf("归档");
  dialogs_.ClearAsked();
  dialogs_.Queue(static_cast<UINT>(kMoveTickedTo));
  dialogs_.Queue(archive);
  SendMessageW(Control(列表框_搜索结果), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 5));
  PumpMessages();
  ASSERT_TRUE(std::filesystem::exists(Files() / L"归档" / L"月报.txt"));
  const std::string moved = archive + "\\月报.txt";

  program_->results().list().Clear();
  Click(按钮_搜索);
  EXPECT_EQ(ResultPaths(), (std::vector<std::string>{moved}));

  ASSERT_TRUE(program_->browser().OpenFolder((Files() / L"归档").wstring()));
  SelectFiles({L"月报.txt"});
  EXPECT_EQ(BoxText(编辑框_标签列表), "工作+");
}

// Many files at once: the fingerprints come from workers, the records change in selection order.
class ManyFilesTaggingTest : public TaggingWindowTest {
 protected:
  // Files of both sides of the size limit, some with equal content, and one that cannot be read.
  void AddManyFiles() {
    for (int i = 0; i < 30; ++i) {
      const std::size_t size = (i % 3 == 0) ? 150000 + i : 100 + i * 997;
      // Numbered at both ends, so large files differ in their first and last 100 bytes too.
      std::string content = std::to_string(i) + "|" + std::string(size, 'x') + "|" + std::to_string(i);
      if (i % 5 == 4) content = "shared";
      wchar_t name[16];
      swprintf(name, 16, L"f%02d.txt", i);
      WriteBytes(Files() / name, content);
    }
    ASSERT_TRUE(program_->browser().browser().SetFileListDirectory(Files().wstring()));
  }
  void TagAll() {
    HWND files = Control(文件框);
    SendMessageW(files, LB_SETSEL, TRUE, -1);
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(ControlId(文件框), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(files));
    PumpMessages();
    dialogs_.ClearAsked();
    dialogs_.Queue(Answer::kOk);
    Click(按钮_添加文件标签);
  }
};

TEST_F(ManyFilesTaggingTest, ParallelFingerprintsLeaveTheTableExactlyAsOneByOne) {
  std::vector<std::vector<FileRecord>> tables;
  std::vector<std::string> exports;
  for (const unsigned workers : {0u, 4u}) {
    SCOPED_TRACE(workers);
    fingerprint_workers_ = workers;
    if (window_) {
      Close();
      std::filesystem::remove(Dir() / "data" / "filetag.edb");  // start-up makes it afresh
      Start();
      ASSERT_TRUE(program_->browser().OpenFolder(Files().wstring()));
    } else {
      StartWithFolder();
      AddManyFiles();
    }
    // An earlier record that the selection's shared content updates in place.
    ASSERT_TRUE(store_->Select(store::kFileTagTableName));
    ASSERT_TRUE(store_->Add({Md5Of("shared"), "C:\\elsewhere\\shared.txt", "旧+"}));
    Tick({0, 2});
    // The timer selects the other table meanwhile; the records must select theirs again.
    progress_.on_step = [this] { return store_->Select(store::kTagTableName); };
    TagAll();
    EXPECT_EQ(Asked().back(), kTagsAdded);
    EXPECT_EQ(progress_.stages().back().total, 30u);
    tables.push_back(Records());
    Click(按钮_导出文件库);
    exports.push_back(ReadBytes(Dir() / "data" / "filetag.txt"));
  }
  ASSERT_EQ(tables[0].size(), 1u + 24u) << "one record per distinct content";
  EXPECT_EQ(tables[0][0].path, "C:\\elsewhere\\shared.txt");
  EXPECT_EQ(tables[0][0].tags, "工作+照片+");
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(exports[1], exports[0]) << "the exports agree byte for byte";
  EXPECT_NE(exports[0].find("C:\\elsewhere\\shared.txt"), std::string::npos);
}

TEST_F(ManyFilesTaggingTest, CancelHalfWayKeepsTheFilesAlreadyTaggedAndCommitted) {
  fingerprint_workers_ = 2;
  StartWithFolder();
  AddManyFiles();
  Tick({1});
  progress_.on_step = [this] { return progress_.last_done() < 12; };
  TagAll();
  const std::vector<FileRecord> records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_LT(records.size(), 24u) << "the files after the stop keep their old tags";
  // The tagged files are a leading run of the selection, in its order: every fifth file shares
  // one content and so one record, under the first one's name.
  std::vector<std::string> one_by_one;
  for (int i = 0; i < 30; ++i) {
    if (i % 5 == 4 && i != 4) continue;
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    one_by_one.push_back(PathOf(name));
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].path, one_by_one[i]);
    EXPECT_EQ(records[i].tags, "报告+");
  }
  EXPECT_NE(Asked().back().find("已取消"), std::string::npos) << Asked().back();
  // What was done is on disk: a fresh store reads the same records.
  const std::vector<FileRecord> in_memory = records;
  Close();
  store_ = std::make_unique<store::RecordStore>(store::StoreOptions{nullptr, 1000});
  Start();
  EXPECT_EQ(Records(), in_memory);
}

}  // namespace
}  // namespace vellumark::app::testing_support
