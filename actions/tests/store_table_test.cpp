// The table handles: every call acts on the handle's own table whichever table other code left
// current, a table that did not open is never stood in for by the other, and finds by key take the
// first record in table order.

#include "actions/store_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/tests/tables_fixture.h"

namespace vellumark::actions {
namespace {

using store::Status;
using store::Value;
using testing::TableRows;
using testing::TablesFixture;
using testing::TagRow;

// k1 appears twice, C:\a.txt before C:\copy.txt, to show which record a find by key takes.
const TableRows kRows = {
    .tags = {TagRow(-1, 0, "工作"), TagRow(0, 1, "报告")},
    .files = {{"k1", "C:\\a.txt", "工作+"}, {"k2", "C:\\b.txt", "报告+"}, {"k1", "C:\\copy.txt", "旧+"}},
};

class StoreTableTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.Create(kRows); }
  TablesFixture fixture_;
};

TEST_F(StoreTableTest, EachCallActsOnItsOwnTableWhicheverTableIsCurrent) {
  TableHandle& files = fixture_.tables().files;
  TableHandle& tags = fixture_.tables().tags;
  // Before each call the timer selects the other table, so every call must select its handle's own
  // table.
  fixture_.TimerSelects(store::kTagTableName);
  EXPECT_EQ(files.Count(), 3);
  fixture_.TimerSelects(store::kTagTableName);
  EXPECT_EQ(files.FindByKey(store::kHashField, "k1", store::kPathField), "C:\\a.txt");  // the first of two
  fixture_.TimerSelects(store::kTagTableName);
  EXPECT_EQ(files.WriteWhere(store::kHashField, "k2", store::kTagsField, Value(std::string("新+"))),
            Status::kOk);
  fixture_.TimerSelects(store::kTagTableName);
  const std::vector<Value> added = {std::string("k3"), std::string("C:\\c.txt"), std::string("x+")};
  EXPECT_EQ(files.Add(added), Status::kOk);
  fixture_.TimerSelects(store::kTagTableName);
  // Only the first k1 record goes: the scan below still sees C:\copy.txt.
  EXPECT_EQ(files.DeleteWhere(store::kHashField, "k1"), Status::kOk);
  fixture_.TimerSelects(store::kFileTagTableName);
  EXPECT_EQ(tags.Count(), 2);

  std::vector<std::string> seen;
  fixture_.TimerSelects(store::kTagTableName);
  const std::string_view fields[] = {store::kPathField, store::kTagsField};
  // Scan passes the asked fields' texts in the order asked and returns the count of records seen:
  // 3, after one add and one delete from 3.
  EXPECT_EQ(files.Scan(fields,
                       [&](std::span<const std::string_view> texts) {
                         seen.push_back(std::string(texts[0]) + "=" + std::string(texts[1]));
                       }),
            3);
  // The added record comes last, after those kept from before.
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\b.txt=新+", "C:\\copy.txt=旧+", "C:\\c.txt=x+"}));
  const TableRows committed = fixture_.Committed();
  EXPECT_EQ(committed.tags, kRows.tags);
  EXPECT_EQ(committed.files.size(), 3u);
}

TEST_F(StoreTableTest, MissesAndTablesThatDidNotOpenAreToldAndTouchNothing) {
  TableHandle& files = fixture_.tables().files;
  EXPECT_EQ(files.FindByKey(store::kHashField, "none", store::kPathField), std::nullopt);
  EXPECT_EQ(files.last_status(), Status::kOk);  // a miss is no failure
  EXPECT_EQ(files.WriteWhere(store::kHashField, "none", store::kTagsField, Value(std::string("x"))),
            Status::kNotFound);
  EXPECT_EQ(files.DeleteWhere(store::kHashField, "none"), Status::kNotFound);

  // A handle on a name never opened reports itself closed, counts 0, and refuses a clear and a
  // batch with kNotFound, leaving both tables as created.
  StoreTable closed(fixture_.store(), "nosuch");
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.Count(), 0);
  EXPECT_EQ(closed.Clear(), Status::kNotFound);
  EXPECT_EQ(closed.InBatch([] { return Status::kOk; }), Status::kNotFound);
  EXPECT_EQ(fixture_.Committed(), kRows);
}

TEST_F(StoreTableTest, ABatchCommitsEveryChangeOfItsWorkTogether) {
  TableHandle& files = fixture_.tables().files;
  TableHandle& tags = fixture_.tables().tags;
  // Clear and add run in one batch with the tag table selected between them; the committed
  // file-tag table then holds only the new record, and the tag table still counts 2.
  EXPECT_EQ(files.InBatch([&] {
    if (Status s = files.Clear(); s != Status::kOk) return s;
    fixture_.TimerSelects(store::kTagTableName);
    const std::vector<Value> row = {std::string("k9"), std::string("C:\\z"), std::string("z+")};
    return files.Add(row);
  }),
            Status::kOk);
  EXPECT_EQ(tags.Count(), 2);
  const TableRows committed = fixture_.Committed();
  EXPECT_EQ(committed.files, (std::vector<testing::Row>{{"k9", "C:\\z", "z+"}}));
  EXPECT_EQ(committed.tags, kRows.tags);
}

}  // namespace
}  // namespace vellumark::actions
