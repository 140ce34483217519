#include "search/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/tests/cp936_words.h"
#include "search/tests/literal_ranking.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::search {

void PrintTo(const RankingRow& row, std::ostream* out) { *out << "{" << row.tag << ", " << row.count << "}"; }

namespace {

using store::RecordStore;
using store::Status;
using store::testing::MemoryFileSystem;
using store::testing::TestOptions;
using testing::LiteralCount;
using testing::LiteralOrder;
using testing::LiteralRanking;
using testing::LiteralRow;

constexpr char kTagPath[] = "data/taglist.edb";
constexpr char kFilePath[] = "data/filetag.edb";

// Counts and orders in small steps, as the window does between turns of its event loop.
// The share counted, which the window shows as progress, only grows and ends at the whole text.
std::vector<RankingRow> RankInSteps(RankingTexts texts, std::size_t work) {
  const std::size_t joined = texts.joined_tag_lists.size();
  Ranking ranking(std::move(texts));
  std::size_t counted = 0;
  while (!ranking.done()) {
    ranking.Step(work);
    EXPECT_GE(ranking.bytes_counted(), counted);
    counted = ranking.bytes_counted();
  }
  EXPECT_EQ(counted, joined);
  return ranking.TakeRows();
}

struct RankingCase {
  const char* name;
  std::vector<std::string> tag_lists;  // 标签 of each file-tag record, in table order
  std::vector<std::string> tags;       // 标签内容 of each tag record, in table order
  std::vector<RankingRow> ranked;
};
void PrintTo(const RankingCase& c, std::ostream* out) { *out << c.name; }

class RankingCaseTest : public ::testing::TestWithParam<RankingCase> {
 protected:
  void SetUp() override {
    const RankingCase& c = GetParam();
    ASSERT_EQ(store_.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
    ASSERT_EQ(store_.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store_.OpenTable(kTagPath), Status::kOk);
    int n = 0;
    for (const std::string& tag : c.tags) ASSERT_TRUE(store_.Add({-1, n++, tag}));
    // The file-tag table is opened last and its current record left at its end, so the reading
    // has to select both tables and start from the first record itself.
    ASSERT_EQ(store_.OpenTable(kFilePath), Status::kOk);
    for (const std::string& text : c.tag_lists) ASSERT_TRUE(store_.Add({std::to_string(n++), "C:\\f", text}));
  }

  MemoryFileSystem fs_;
  RecordStore store_{TestOptions(&fs_)};
};

TEST_P(RankingCaseTest, ReadCountedAndOrderedAsTheTablesSay) {
  const RankingCase& c = GetParam();
  const RankingTexts texts = ReadRankingTexts(store_);
  EXPECT_EQ(texts.tags, c.tags);
  std::vector<RankingRow> rows = CountTags(texts);
  RankOrder(rows);
  EXPECT_EQ(rows, c.ranked);
  EXPECT_EQ(RankInSteps(texts, 1), c.ranked);
  EXPECT_EQ(rows, LiteralRanking(c.tag_lists, c.tags)) << "the model disagrees with the case";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankingCaseTest,
    ::testing::Values(
        RankingCase{
            "EqualCountsInTheQuicksortsOrder",
            {JIATING "+" YINYUE "+" GONGZUO "+", JIATING "+" YINYUE "+" LVXING "+", JIATING "+" YINYUE "+",
             JIATING "+" YINYUE "+" GONGZUO "+" LVXING "+", YINYUE "+" JIATING "+"},
            {GONGZUO, JIATING, LVXING, ZHAOPIAN, YINYUE},
            {{JIATING, 5}, {YINYUE, 5}, {LVXING, 2}, {GONGZUO, 2}, {ZHAOPIAN, 0}}},
        RankingCase{"AllCountsEqualKeepTableOrder",
                    {GONGZUO "+" ZHAOPIAN "+" YINYUE "+"},
                    {ZHAOPIAN, GONGZUO, YINYUE},
                    {{ZHAOPIAN, 1}, {GONGZUO, 1}, {YINYUE, 1}}},
        RankingCase{"ATagIsNeverCountedInsideALongerOne",
                    {NIANDU_BAOGAO "+"},
                    {BAOGAO, NIANDU_BAOGAO},
                    {{NIANDU_BAOGAO, 1}, {BAOGAO, 0}}},
        RankingCase{"TwoTagRecordsWithOneTextBothGetTheFullCount",
                    {GONGZUO "+", GONGZUO "+" ZHAOPIAN "+"},
                    {GONGZUO, ZHAOPIAN, GONGZUO},
                    {{GONGZUO, 2}, {GONGZUO, 2}, {ZHAOPIAN, 1}}},
        RankingCase{"ATagTwiceInOneRecordCountsTwice",
                    {GONGZUO "+" ZHAOPIAN "+" GONGZUO "+"},
                    {GONGZUO},
                    {{GONGZUO, 2}}},
        RankingCase{"ATagHoldingAPlusCountsNothing",
                    {GONGZUO "+" ZHAOPIAN "+"},
                    {GONGZUO "+" ZHAOPIAN, ZHAOPIAN},
                    {{ZHAOPIAN, 1}, {GONGZUO "+" ZHAOPIAN, 0}}},
        RankingCase{"LettersAreComparedByCase", {"abc+"}, {"ABC", "abc"}, {{"abc", 1}, {"ABC", 0}}},
        // Records are joined with nothing between them, and a ranking that moves a row past two
        // equal counts swaps them.
        RankingCase{"ATextWithoutItsFinalPlusRunsIntoTheNextRecord",
                    {GONGZUO, ZHAOPIAN "+", "", BAOGAO},
                    {BAOGAO, GONGZUO, ZHAOPIAN, GONGZUO ZHAOPIAN},
                    {{BAOGAO, 1}, {GONGZUO ZHAOPIAN, 1}, {ZHAOPIAN, 0}, {GONGZUO, 0}}},
        RankingCase{"TwoPlusSignsInARowMakeAnEmptyTag",
                    {GONGZUO "++", "+", ""},
                    {"", GONGZUO},
                    {{"", 2}, {GONGZUO, 1}}},
        // Alike in length, in their first eight bytes and in their hashes (as the counter hashes
        // them today): only the whole texts tell them apart.
        RankingCase{"LongTagsThatOnlyTheirWholeTextsTellApart",
                    {NIANDU_BAOGAO "139599+" NIANDU_BAOGAO "139599+"},
                    {NIANDU_BAOGAO "322382", NIANDU_BAOGAO "139599"},
                    {{NIANDU_BAOGAO "139599", 2}, {NIANDU_BAOGAO "322382", 0}}},
        RankingCase{
            "NoFileRecordsCountZeroInTableOrder", {}, {GONGZUO, ZHAOPIAN}, {{GONGZUO, 0}, {ZHAOPIAN, 0}}},
        RankingCase{
            "TagsMissingFromTheTagTableAreNotListed", {LVXING "+" GONGZUO "+"}, {GONGZUO}, {{GONGZUO, 1}}},
        RankingCase{"NoTagRecordsNoRows", {GONGZUO "+"}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRankingTexts, ATableThatIsNotOpenReadsAsEmpty) {
  MemoryFileSystem fs;
  RecordStore store{TestOptions(&fs)};
  ASSERT_EQ(store.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  ASSERT_TRUE(store.Add({-1, 0, std::string(GONGZUO)}));
  RankingTexts texts = ReadRankingTexts(store);
  EXPECT_EQ(texts.joined_tag_lists, "");
  EXPECT_EQ(texts.tags, std::vector<std::string>{GONGZUO});

  RecordStore files_only{TestOptions(&fs)};
  ASSERT_EQ(files_only.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(files_only.OpenTable(kFilePath), Status::kOk);
  ASSERT_TRUE(files_only.Add({"k", "C:\\f", GONGZUO "+"}));
  texts = ReadRankingTexts(files_only);
  EXPECT_EQ(texts.joined_tag_lists, GONGZUO "+");
  EXPECT_TRUE(texts.tags.empty());
}

// Records are read from the table file: one damaged there after the open ends the reading with the
// read's status instead of counting as an empty tag list.
TEST(RankingReaderFailureTest, ADamagedRecordEndsTheReadingWithItsStatus) {
  MemoryFileSystem fs;
  RecordStore store{TestOptions(&fs)};
  ASSERT_EQ(store.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(store.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  ASSERT_TRUE(store.Add({-1, 0, std::string(GONGZUO)}));
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  const std::string damaged_path = "C:\\damaged";
  for (const char* path : {"C:\\a", "C:\\damaged", "C:\\b"}) {
    ASSERT_TRUE(store.Add({std::string("k"), std::string(path), std::string(GONGZUO "+")}));
  }
  std::vector<std::uint8_t>& bytes = *fs.Contents(kFilePath);
  auto at = std::search(bytes.begin(), bytes.end(), damaged_path.begin(), damaged_path.end());
  ASSERT_NE(at, bytes.end());
  *(at - 1) = 0xff;  // the path's length now runs past its record

  RankingReader reader(store);
  while (!reader.done()) reader.Step(1);
  EXPECT_EQ(reader.failure(), Status::kDamaged);
  EXPECT_EQ(reader.Take().joined_tag_lists, GONGZUO "+");
}

// Between two steps of a reading, other code may run. Moving through the tables must not change
// what is read; changing them makes the reading start over and read them as they are now.
struct InterruptionCase {
  const char* name;
  std::function<void(RecordStore&)> meanwhile;
  RankingTexts read;
};
void PrintTo(const InterruptionCase& c, std::ostream* out) { *out << c.name; }

class RankingReaderTest : public ::testing::TestWithParam<InterruptionCase> {};

TEST_P(RankingReaderTest, ReadsTheTablesAsTheyStandWhenTheReadingEnds) {
  const InterruptionCase& c = GetParam();
  MemoryFileSystem fs;
  RecordStore store{TestOptions(&fs)};
  ASSERT_EQ(store.CreateTable(kTagPath, store::TagTableFields()), Status::kOk);
  ASSERT_EQ(store.CreateTable(kFilePath, store::FileTagTableFields()), Status::kOk);
  ASSERT_EQ(store.OpenTable(kTagPath), Status::kOk);
  for (const char* tag : {GONGZUO, ZHAOPIAN, BAOGAO}) ASSERT_TRUE(store.Add({-1, 0, std::string(tag)}));
  ASSERT_EQ(store.OpenTable(kFilePath), Status::kOk);
  for (const char* text : {GONGZUO "+", ZHAOPIAN "+", BAOGAO "+", GONGZUO "+" BAOGAO "+"}) {
    ASSERT_TRUE(store.Add({std::string("k"), std::string("C:\\f"), std::string(text)}));
  }
  RankingReader reader(store);
  bool interfered = false;
  while (!reader.done()) {
    reader.Step(1);
    if (!interfered) c.meanwhile(store);
    interfered = true;
    // Whatever ran may also have moved the current records and left another table selected.
    store.Select(store::kFileTagTableName);
    store.GoFirst();
    store.Select(store::kTagTableName);
    store.GoFirst();
    store.Skip();
  }
  EXPECT_EQ(reader.records_read(),
            c.read.tags.size() + (store.Select(store::kFileTagTableName) ? store.RecordCount() : 0))
      << "counted from 0 again when the reading starts over";
  const RankingTexts read = reader.Take();
  EXPECT_EQ(read.joined_tag_lists, c.read.joined_tag_lists);
  EXPECT_EQ(read.tags, c.read.tags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankingReaderTest,
    ::testing::Values(InterruptionCase{"NoChange",
                                       [](RecordStore&) {},
                                       {GONGZUO "+" ZHAOPIAN "+" BAOGAO "+" GONGZUO "+" BAOGAO "+",
                                        {GONGZUO, ZHAOPIAN, BAOGAO}}},
                      InterruptionCase{"ARecordRewritten",
                                       [](RecordStore& s) {
                                         s.Select(store::kFileTagTableName);
                                         s.GoFirst();
                                         s.Write({{store::kTagsField, std::string(LVXING "+")}});
                                       },
                                       {LVXING "+" ZHAOPIAN "+" BAOGAO "+" GONGZUO "+" BAOGAO "+",
                                        {GONGZUO, ZHAOPIAN, BAOGAO}}},
                      InterruptionCase{"ATagAdded",
                                       [](RecordStore& s) {
                                         s.Select(store::kTagTableName);
                                         s.Add({-1, 3, std::string(LVXING)});
                                       },
                                       {GONGZUO "+" ZHAOPIAN "+" BAOGAO "+" GONGZUO "+" BAOGAO "+",
                                        {GONGZUO, ZHAOPIAN, BAOGAO, LVXING}}},
                      InterruptionCase{"TheFileTableCleared",
                                       [](RecordStore& s) {
                                         s.Select(store::kFileTagTableName);
                                         s.Clear();
                                       },
                                       {"", {GONGZUO, ZHAOPIAN, BAOGAO}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random tables checked against the literal procedure: a small vocabulary with tags inside other
// tags, a tag holding "+", the empty tag, letters of both cases, a zero byte, and long tags that
// share their first eight bytes and their length; records that sometimes lack their final "+";
// tag tables with repeated texts. Counts come from few values, so ties are common.
TEST(RankingModel, RandomTablesRankAsTheLiteralProcedure) {
  const std::vector<std::string> vocabulary = {GONGZUO,
                                               BAOGAO,
                                               NIANDU_BAOGAO,
                                               NIANDU_BAOGAO GONGZUO,
                                               NIANDU_BAOGAO ZHAOPIAN,
                                               NIANDU_BAOGAO "a",
                                               ZHAOPIAN,
                                               GONGZUO "+" BAOGAO,
                                               "",
                                               "a",
                                               std::string("a\0", 2),
                                               "A",
                                               "ab",
                                               LVXING};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> tag_lists(rng() % 12);
    for (std::string& text : tag_lists) {
      const int tags = static_cast<int>(rng() % 4);
      for (int t = 0; t < tags; ++t) text += vocabulary[rng() % vocabulary.size()] + "+";
      if (!text.empty() && rng() % 8 == 0) text.pop_back();
    }
    std::vector<std::string> tags(rng() % 9);
    for (std::string& tag : tags) tag = vocabulary[rng() % vocabulary.size()];
    const std::vector<RankingRow> expected = LiteralRanking(tag_lists, tags);

    RankingTexts texts;
    for (const std::string& text : tag_lists) texts.joined_tag_lists += text;
    texts.tags = tags;
    std::vector<RankingRow> rows = CountTags(texts);
    RankOrder(rows);
    ASSERT_EQ(rows, expected);
    ASSERT_EQ(RankInSteps(texts, 1 + rng() % 16), expected);
  }
}

// The order alone on longer tables, mostly of one count as in a large tag tree where most tags are
// rarely used, and of a few counts in any proportion.
TEST(RankingModel, LongTablesOfFewCountsOrderAsTheLiteralQuicksort) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t size = rng() % 3000;
    const unsigned values = 1 + rng() % 6;
    const bool mostly_zero = round % 2 == 0;
    std::vector<LiteralRow> literal;
    std::vector<RankingRow> rows;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t count = mostly_zero && rng() % 10 != 0 ? 0 : rng() % values;
      literal.push_back(LiteralRow{std::to_string(i), std::to_string(count)});
      rows.push_back(RankingRow{std::to_string(i), count});
    }
    RankOrder(rows);
    ASSERT_EQ(rows, LiteralOrder(literal));
  }
}

// So many equal counts would recurse once per row and overflow the stack.
TEST(RankingModel, ManyEqualCountsKeepTableOrderWithoutRecursingPerRow) {
  std::vector<RankingRow> rows;
  for (int i = 0; i < 300000; ++i) rows.push_back(RankingRow{std::to_string(i), 3});
  const std::vector<RankingRow> table_order = rows;
  RankOrder(rows);
  EXPECT_EQ(rows, table_order);
}

}  // namespace
}  // namespace vellumark::search
