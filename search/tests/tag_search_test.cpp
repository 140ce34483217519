/*
 * Builds an in-memory record store with a tag table and a file-tag table, fills the file-tag table
 * from a fixed list of eight rows, and runs SearchByTags over parameterised tag queries. Each case
 * checks the matching paths in table order, and also that the search leaves the file-tag table
 * current with its cursor at the end. Separate tests cover stores with no tables, with only the
 * tag table open, and with an empty file-tag table.
 */
#include "search/tag_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "search/tests/cp936_words.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search {
namespace {

using store::RecordStore;
using store::Status;
using store::testing::FileTagRow;
using store::testing::MemoryFileSystem;
using store::testing::TestOptions;

// Both tables live in the in-memory file system, so these paths only have to stay distinct from
// each other.
constexpr char kTagPath[] = "data/taglist.edb";
constexpr char kFilePath[] = "data/filetag.edb";

#define WENJIAN "C:\\\xCE\xC4\xBC\xFE\\"  // C:\文件\ (files)

// One file-tag row: a path and its tag list text, where every tag is written followed by a "+".
struct Record {
  const char* path;
  const char* tags;
};

// The file-tag table every case searches, in table order. The same path twice stands for two
// records of one file, as after a move by other means and a new fingerprint.
const std::vector<Record>& Records() {
  // A function-local static, so SetUp and the record-count check both read this one vector by
  // reference.
  static const std::vector<Record> records = {
      {WENJIAN "a.doc", GONGZUO "+" BAOGAO "+"},
      {WENJIAN "b.doc", BAOGAO "+" GONGZUO "+"},
      {WENJIAN "c.doc", NIANDU_BAOGAO "+"},
      {WENJIAN "d.jpg", ZHAOPIAN "+"},
      {WENJIAN "e.txt", ""},
      {WENJIAN "a.doc", GONGZUO "+"},
      {WENJIAN "f.txt", "ABC+"},
      {WENJIAN "g.txt", "+"},
  };
  return records;
}

// One parameterised query: its printable name, the tags passed to the search, and the paths
// expected back in table order.
struct SearchCase {
  const char* name;
  std::vector<std::string> tags;
  std::vector<std::string> expected;
};

// gtest calls this to print a parameter, so failures show the case name rather than the struct's
// bytes.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class SearchByTagsTest : public testing::TestWithParam<SearchCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
    ASSERT_EQ(store_.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
    // The file-tag table must be current while the rows are added.
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
    // The counter gives each row a distinct first field, "0" to "7".
    int n = 0;
    for (const Record& r : Records()) {
      ASSERT_TRUE(store_.Add(FileTagRow(std::to_string(n++), r.path, r.tags)));
    }
    // The tag table is opened last, so the search has to select the file-tag table itself.
    ASSERT_EQ(store_.OpenTable(kTagPath), Status::kOk);
  }

  // Declared before store_ so it is constructed first; store_ is given its address.
  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
};

TEST_P(SearchByTagsTest, ListsMatchingPathsInTableOrder) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(SearchByTags(store_, c.tags), c.expected);
  // The scan went through every record and left the file-tag table current.
  EXPECT_EQ(store_.FieldCount(), 3);
  // Eight rows before and after, so the search neither added nor removed records.
  EXPECT_EQ(store_.RecordCount(), static_cast<int>(Records().size()));
  EXPECT_TRUE(store_.AtEnd());
}

// Traces against Records(): GONGZUO is in rows 0, 1 and 5, giving a.doc twice. BAOGAO also returns
// c.doc, whose only tag is NIANDU_BAOGAO. The two-tag case drops row 5, which holds GONGZUO alone.
// "abc" misses "ABC+", so case counts. An empty tag or "+" returns every row except e.txt, the one
// with empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchByTagsTest,
    testing::Values(
        SearchCase{
            "one_tag_duplicate_path_twice", {GONGZUO}, {WENJIAN "a.doc", WENJIAN "b.doc", WENJIAN "a.doc"}},
        SearchCase{"inside_a_longer_tag", {BAOGAO}, {WENJIAN "a.doc", WENJIAN "b.doc", WENJIAN "c.doc"}},
        SearchCase{"two_tags_either_order", {BAOGAO, GONGZUO}, {WENJIAN "a.doc", WENJIAN "b.doc"}},
        SearchCase{"straddling_bytes_not_found", {ZHANG}, {}}, SearchCase{"latin_case", {"abc"}, {}},
        SearchCase{"empty_tag_skips_empty_text",
                   {""},
                   {WENJIAN "a.doc", WENJIAN "b.doc", WENJIAN "c.doc", WENJIAN "d.jpg", WENJIAN "a.doc",
                    WENJIAN "f.txt", WENJIAN "g.txt"}},
        SearchCase{"plus_as_a_character",
                   {"+"},
                   {WENJIAN "a.doc", WENJIAN "b.doc", WENJIAN "c.doc", WENJIAN "d.jpg", WENJIAN "a.doc",
                    WENJIAN "f.txt", WENJIAN "g.txt"}},
        SearchCase{"no_match", {GONGZUO, ZHAOPIAN}, {}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Nothing was created or opened, so there is no file-tag table to scan.
TEST(SearchByTagsWithoutTableTest, NoTablesGiveNothing) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  const std::vector<std::string> tags = {GONGZUO};
  EXPECT_TRUE(SearchByTags(store, tags).empty());
}

TEST(SearchByTagsWithoutTableTest, OnlyTheTagTableOpenGivesNothingAndLeavesNoTableCurrent) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  // A tag-table row holding GONGZUO shows that rows of the tag table are never taken as file-tag
  // rows.
  ASSERT_TRUE(store.Add({std::int32_t{-1}, std::int32_t{0}, std::string(GONGZUO)}));
  // An empty tag matches every non-empty file-tag text, so an empty result here comes from the
  // missing file-tag table, not from the tag.
  const std::vector<std::string> tags = {""};
  EXPECT_TRUE(SearchByTags(store, tags).empty());
  EXPECT_EQ(store.FieldCount(), 0);
}

TEST(SearchByTagsWithoutTableTest, EmptyTableGivesNothing) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  // The table exists and is open but has no rows.
  ASSERT_EQ(store.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  const std::vector<std::string> tags = {""};
  EXPECT_TRUE(SearchByTags(store, tags).empty());
}

}  // namespace
}  // namespace vellumark::search
