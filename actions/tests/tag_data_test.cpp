// The tag data actions: the summary counts, the tag tree through its table, the tags of a file or a
// folder, and giving tags to files and folders with the skips and the all-or-nothing write.

#include "actions/tag_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/tests/tables_fixture.h"
#include "fingerprint/tests/md5_oracle.h"
#include "fingerprint/tests/test_files.h"
#include "store/file_tag_records.h"
#include "store/memory_tag_tree.h"

namespace vellumark::actions {
namespace {

using fingerprint::testing::OracleMd5Text;
using fingerprint::testing::TempFolder;
using store::Status;
using testing::Row;
using testing::TableRows;
using testing::TablesFixture;
using testing::TagRow;

// The key of a file's content is the MD5 text the test oracle computes for its bytes; value()
// throws when the oracle gives none, so the test stops rather than comparing against an empty key.
std::string Md5(std::string_view bytes) { return OracleMd5Text(bytes).value(); }

TEST(SummaryCountsTest, CountsEveryRecordOfEachTableAndZeroForATableThatDidNotOpen) {
  TablesFixture fixture;
  fixture.Create(
      {.tags = {TagRow(-1, 0, "a"), TagRow(-1, 1, "b")},
       .files = {{"k", "C:\\f", "a+"}, {store::FolderKey("C:\\d"), "C:\\d", "b+"}, {"", "C:\\x", ""}}});
  // With the tag table left current, the file count can only come out right if counting selects
  // each table itself.
  fixture.TimerSelects(store::kTagTableName);
  const SummaryCounts counts = CountRecords(fixture.tables());
  EXPECT_EQ(counts.tags, 2);
  EXPECT_EQ(counts.files, 3);
  // A table under a name that was never opened stands for one that failed to open, and its count
  // comes out as 0 while the other table still counts 3, including the row with the empty key.
  StoreTable closed(fixture.store(), "closed");
  const SummaryCounts with_closed = CountRecords({closed, fixture.tables().files});
  EXPECT_EQ(with_closed.tags, 0);
  EXPECT_EQ(with_closed.files, 3);
}

TEST(TagTreeActionsTest, SavedTreeLoadsBackWithItsShapeAndALabelEditLandsInItsRecord) {
  TablesFixture fixture;
  fixture.Create({.tags = {TagRow(-1, 0, "旧")}, .files = {{"k", "C:\\f", "a+"}}});
  store::MemoryTagTree tree;
  const int work = tree.AddLast(store::kNoItem, "工作");
  tree.AddLast(tree.AddLast(work, "报告"), "年度");
  tree.AddLast(store::kNoItem, "照片");
  // Each action below runs with the wrong table current, so it passes only if it selects the tag
  // table itself.
  fixture.TimerSelects(store::kFileTagTableName);
  ASSERT_EQ(SaveTagTree(fixture.tables().tags, tree), Status::kOk);
  fixture.TimerSelects(store::kFileTagTableName);
  // Item 3 is the fourth item added, "照片" (items number in AddLast order: 0 "工作", 1 "报告", 2 "年度",
  // 3 "照片"), so the loaded tree shows "相片" in its place.
  ASSERT_EQ(SaveTagTreeWithLabel(fixture.tables().tags, tree, 3, "相片"), Status::kOk);

  store::MemoryTagTree loaded;
  fixture.TimerSelects(store::kFileTagTableName);
  ASSERT_EQ(LoadTagTree(fixture.tables().tags, loaded), Status::kOk);
  // Four items and no "旧": saving replaces every record of the tag table, not just adds to it.
  ASSERT_EQ(loaded.Count(), 4);
  // Parents are item numbers, -1 for a root: "年度" hangs under item 1, "报告".
  const std::vector<std::pair<int, std::string>> shape = {
      {-1, "工作"}, {0, "报告"}, {1, "年度"}, {-1, "相片"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded.Parent(i), shape[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(loaded.Text(i), shape[static_cast<std::size_t>(i)].second) << i;
  }
  StoreTable closed(fixture.store(), "closed");
  store::MemoryTagTree none;
  // Loading from a table that did not open reports kNotFound and adds nothing to the tree.
  EXPECT_EQ(LoadTagTree(closed, none), Status::kNotFound);
  EXPECT_EQ(none.Count(), 0);
  // Saving the tree leaves the file table exactly as it was.
  EXPECT_EQ(fixture.Committed().files, (std::vector<Row>{{"k", "C:\\f", "a+"}}));
}

TEST(TagsLookupTest, AFileIsFoundByContentAFolderByPathAndAnUnreadableFileNotAtAll) {
  TempFolder temp;
  const std::string moved = temp.Write("new\\name.txt", "content");
  const std::string untagged = temp.Write("other.txt", "other");
  TablesFixture fixture;
  // The row with the empty key must not match the unreadable file below, though an unreadable
  // file's key is also empty.
  fixture.Create({.files = {{"", "C:\\lost", "空键+"},
                            {Md5("content"), "C:\\old\\name.txt", "工作+"},
                            {store::FolderKey("C:\\docs"), "C:\\docs", "文件夹+"}}});
  struct Case {
    std::string what;
    TagsLookup lookup;
    std::string key;
    std::optional<std::string> tags;
  };
  TableHandle& files = fixture.tables().files;
  // A moved file is still found because it is looked up by its content's MD5, not its path; a
  // folder key comes from the path as spelled, so a trailing backslash gives another key that has
  // no record.
  const std::vector<Case> cases = {
      {"moved file", TagsOfFile(files, moved), Md5("content"), "工作+"},
      {"untagged file", TagsOfFile(files, untagged), Md5("other"), std::nullopt},
      {"unreadable file", TagsOfFile(files, temp.PathOf("missing.txt")), "", std::nullopt},
      {"folder", TagsOfFolder(files, "C:\\docs"), store::FolderKey("C:\\docs"), "文件夹+"},
      {"folder by another spelling", TagsOfFolder(files, "C:\\docs\\"), store::FolderKey("C:\\docs\\"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lookup.key, c.key) << c.what;
    EXPECT_EQ(c.lookup.tags, c.tags) << c.what;
    // Not finding tags is still kOk; only the missing tags tell it apart.
    EXPECT_EQ(c.lookup.status, Status::kOk) << c.what;
  }
}

// One file of a selection: its content, or how it cannot be tagged.
struct Chosen {
  std::string name;
  std::optional<std::string> content;  // nullopt: never written, so unreadable
  // false marks a file the action must skip as kUnnamable even though it can be read.
  bool nameable = true;
};

struct TagFilesCase {
  const char* name;
  std::vector<Chosen> chosen;
  std::vector<std::string> tags;
  std::vector<Row> before =
      {};  // "@md5:text" is the MD5 of the text, "@dir/name" the file in the temp folder
  std::vector<Row> after = {};
  // Index into `chosen` and reason, in the order the outcome reports them.
  std::vector<std::pair<std::size_t, SkipReason>> skipped = {};
  Status status = Status::kOk;
  std::size_t stop_after = SIZE_MAX;  // the progress stops once told this many are done
};

class TagFilesTest : public ::testing::TestWithParam<TagFilesCase> {
 protected:
  // "@dir/b.txt" becomes the temp folder path of "b.txt" (substr(5) drops "@dir/"), and "@md5:A"
  // becomes Md5("A").
  std::string Expand(const std::string& text) const {
    if (text.starts_with("@md5:")) return Md5(text.substr(5));
    if (text.starts_with("@dir")) return temp_.PathOf(text.substr(5));
    return text;
  }
  std::vector<Row> Expand(const std::vector<Row>& rows) const {
    std::vector<Row> out;
    for (const Row& row : rows) {
      Row expanded;
      // Every field of an expected row must hold a string; std::get throws otherwise.
      for (const store::Value& value : row) expanded.push_back(Expand(std::get<std::string>(value)));
      out.push_back(std::move(expanded));
    }
    return out;
  }
  TempFolder temp_;
};

TEST_P(TagFilesTest, GivesEveryReadableFileTheTagsInOneWriteAndTellsWhatItSkipped) {
  const TagFilesCase& c = GetParam();
  std::vector<FileToTag> chosen;
  for (const Chosen& each : c.chosen) {
    // A file without content is never written, so fingerprinting it fails and it is skipped as
    // unreadable.
    if (each.content) temp_.Write(each.name, *each.content);
    chosen.push_back({temp_.PathOf(each.name), each.nameable});
  }
  // Each case runs once with fingerprinting in the calling thread and once with two workers, and
  // both runs must give the same result.
  for (const unsigned workers : {0u, 2u}) {
    // Workers may finish every file before the first report, so only the plain run is sure to stop.
    if (workers > 0 && c.stop_after != SIZE_MAX) continue;
    TablesFixture fixture;
    // A new fixture for each run, so the second run starts from `before` and not from what the
    // first run wrote.
    fixture.Create({.tags = {TagRow(-1, 0, "工作")}, .files = Expand(c.before)});
    std::size_t last_done = 0;
    const TagFilesOutcome outcome =
        TagFiles(fixture.tables().files, chosen, c.tags, {.fingerprint_workers = workers},
                 [&](std::size_t done, std::size_t total, std::string_view) {
                   EXPECT_LE(done, total);
                   last_done = done;
                   // The progress report stands where the timer can run, so TagFiles must select
                   // the file table again before it writes.
                   fixture.TimerSelects(store::kTagTableName);
                   // With stop_after 1, the first report of one file done returns false and stops
                   // the action.
                   return done < c.stop_after;
                 });
    EXPECT_EQ(outcome.status, c.status) << workers;
    std::vector<std::pair<std::size_t, SkipReason>> skipped;
    for (const Skipped& each : outcome.skipped) {
      skipped.emplace_back(each.index, each.reason);
      // The path named in each skip is the path of the file at that index.
      EXPECT_EQ(each.item, chosen[each.index].path);
    }
    EXPECT_EQ(skipped, c.skipped) << workers;
    EXPECT_EQ(outcome.stopped, c.stop_after != SIZE_MAX) << workers;
    if (!outcome.stopped) {
      EXPECT_EQ(fixture.Committed().files, Expand(c.after)) << workers;
      continue;
    }
    // Workers may finish the files in hand past the stop; what was tagged is exactly what is stored.
    if (workers == 0) {
      // In the plain run a stop at 1 means exactly one file was fingerprinted before it.
      EXPECT_EQ(outcome.fingerprinted, c.stop_after);
    }
    std::vector<Row> tagged;
    // The stop case gives the single tag "x", so every tagged record holds "x+".
    for (const store::TagTarget& target : outcome.tagged) tagged.push_back({target.key, target.path, "x+"});
    EXPECT_EQ(outcome.tagged.size(), outcome.fingerprinted);
    EXPECT_EQ(fixture.Committed().files, tagged) << workers;
  }
}

const std::vector<std::string> kTwoTags = {"工作", "报告"};

// The cases show that a record found by content keeps its old path and gets the new tag list in
// place of the old one; equal content gives one record at the first path; unnamable skips come
// before unreadable ones; the empty-key record stays as it was; nothing readable or no tags leaves
// the table unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagFilesTest,
    ::testing::Values(TagFilesCase{"ReplacesARecordFoundByContentAndAddsTheOthers",
                                   {{"a.txt", "A"}, {"b.txt", "B"}},
                                   kTwoTags,
                                   {{"@md5:A", "C:\\old\\a.txt", "照片+"}},
                                   {{"@md5:A", "C:\\old\\a.txt", "工作+报告+"},
                                    {"@md5:B", "@dir/b.txt", "工作+报告+"}}},
                      TagFilesCase{"IdenticalContentSharesOneRecordUnderTheFirstPath",
                                   {{"one.txt", "same"}, {"two.txt", "same"}},
                                   {"照片"},
                                   {},
                                   {{"@md5:same", "@dir/one.txt", "照片+"}}},
                      // A record with the empty key must never be what an unreadable file updates.
                      TagFilesCase{"UnreadableAndUnnamableFilesAreSkippedAndTheEmptyKeyNeverStored",
                                   {{"gone.txt", std::nullopt}, {"ok.txt", "ok"}, {"bad?.txt", "x", false}},
                                   kTwoTags,
                                   {{"", "C:\\empty", "空+"}},
                                   {{"", "C:\\empty", "空+"}, {"@md5:ok", "@dir/ok.txt", "工作+报告+"}},
                                   {{2, SkipReason::kUnnamable}, {0, SkipReason::kUnreadable}}},
                      TagFilesCase{"NothingReadableLeavesTheTableAlone",
                                   {{"gone.txt", std::nullopt}},
                                   kTwoTags,
                                   {{"k", "C:\\k", "k+"}},
                                   {{"k", "C:\\k", "k+"}},
                                   {{0, SkipReason::kUnreadable}}},
                      TagFilesCase{"NoTagsIsRefusedBeforeAnythingIsRead",
                                   {{"a.txt", "A"}},
                                   {},
                                   {},
                                   {},
                                   {},
                                   Status::kInvalidArgument},
                      TagFilesCase{"AStopTagsOnlyTheFilesDoneBeforeIt",
                                   {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}},
                                   {"x"},
                                   {},
                                   {{"@md5:A", "@dir/a.txt", "x+"}},
                                   {},
                                   Status::kOk,
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagFolderTest, AFolderGetsOneRecordUnderItsPathKeyAndNoTagsIsRefused) {
  TablesFixture fixture;
  fixture.Create({.files = {{"k", "C:\\docs\\a.txt", "x+"}}});
  fixture.TimerSelects(store::kTagTableName);
  const std::vector<std::string> tags = {"旅行"};
  // The record of a file inside the folder is neither matched nor changed; the folder gets its own
  // record under FolderKey.
  const TagFolderOutcome outcome = TagFolder(fixture.tables().files, "C:\\docs", tags);
  EXPECT_EQ(outcome.status, Status::kOk);
  EXPECT_EQ(outcome.key, store::FolderKey("C:\\docs"));
  EXPECT_EQ(outcome.tag_list_text, "旅行+");
  // Refusing no tags writes nothing: the committed table has only the two rows.
  EXPECT_EQ(TagFolder(fixture.tables().files, "C:\\docs", {}).status, Status::kInvalidArgument);
  EXPECT_EQ(fixture.Committed().files,
            (std::vector<Row>{{"k", "C:\\docs\\a.txt", "x+"},
                              {store::FolderKey("C:\\docs"), "C:\\docs", "旅行+"}}));
}

// A fault at any write leaves the tables as they were, or the action reports success and all of it is there.
TEST(TagDataFaultTest, AFaultAtAnyWriteLeavesTheTablesAsBefore) {
  TempFolder temp;
  const std::string a = temp.Write("a.txt", "A");
  const std::string b = temp.Write("b.txt", "B");
  const TableRows before = {.tags = {TagRow(-1, 0, "旧")}, .files = {{Md5("A"), "C:\\a", "旧+"}}};
  const std::vector<std::string> tags = {"新"};

  TableRows tagged = before;
  // The record found by A's content keeps its path "C:\a" and gets "新+" in place of "旧+"; B is
  // added under its temp path.
  tagged.files = {{Md5("A"), "C:\\a", "新+"}, {Md5("B"), b, "新+"}};
  const std::vector<FileToTag> chosen = {{a}, {b}};
  // More than 0 hits shows the fault reached at least one write, so the all-or-nothing check was
  // put to work.
  EXPECT_GT(testing::ExpectAllOrNothing(
                before, tagged,
                [&](TablesFixture& f) { return TagFiles(f.tables().files, chosen, tags, {}, {}).status; }),
            0);

  TableRows folder = before;
  folder.files.push_back({store::FolderKey("C:\\d"), "C:\\d", "新+"});
  EXPECT_GT(testing::ExpectAllOrNothing(
                before, folder,
                [&](TablesFixture& f) { return TagFolder(f.tables().files, "C:\\d", tags).status; }),
            0);

  store::MemoryTagTree tree;
  tree.AddLast(tree.AddLast(store::kNoItem, "甲"), "乙");
  TableRows saved = before;
  // TagRow takes the parent, the item's own number, then the text: "乙" is item 1 under item 0, and
  // "旧" is gone.
  saved.tags = {TagRow(-1, 0, "甲"), TagRow(0, 1, "乙")};
  EXPECT_GT(testing::ExpectAllOrNothing(before, saved,
                                        [&](TablesFixture& f) { return SaveTagTree(f.tables().tags, tree); }),
            0);
}

}  // namespace
}  // namespace vellumark::actions
