// FindEqual must give exactly what a scan from the current record gives, while the table changes
// under its index: adds, writes of the indexed field, marks, purges, clears and reopening.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "store/record_store.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"
#include "store/tests/table_model.h"

namespace vellumark::store {
namespace {

using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;
using testing::TableModel;
using testing::TestOptions;

const std::vector<FieldDef> kFields = {
    {"key", FieldType::kText, 32}, {"id", FieldType::kInteger, 1}, {"note", FieldType::kText, 20}};

// Few distinct values, so chains of equal keys are long and keys move between chains.
Value RandomValue(std::mt19937& rng, int field) {
  // Integers run from -3 to 3: rng() % 7 gives 0 to 6, then 3 is taken off.
  if (field == 1) return static_cast<std::int32_t>(rng() % 7) - 3;
  // Texts start with 'k' in the key field and 'n' in the note, then one digit of nine, so each
  // text field has few values and a key never equals a note.
  std::string text(1, field == 0 ? 'k' : 'n');
  text += std::to_string(rng() % 9);
  if (rng() % 5 == 0) text += std::string(rng() % 30, 'x');  // some longer than 8 bytes
  return text;
}

// One value per field, in schema order, so a row matches the three fields of kFields.
Row RandomRow(std::mt19937& rng) { return {RandomValue(rng, 0), RandomValue(rng, 1), RandomValue(rng, 2)}; }

// The parameter is the seed, so each instance replays one fixed run of random changes.
class FindEqualTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(FindEqualTest, AgreesWithScanThroughRandomChanges) {
  std::mt19937 rng(GetParam());
  MemoryFileSystem fs;
  auto store = std::make_unique<RecordStore>(TestOptions(&fs));
  ASSERT_EQ(store->CreateTable("t.edb", kFields), Status::kOk);
  ASSERT_EQ(store->OpenTable("t.edb"), Status::kOk);
  TableModel model;
  for (int step = 0; step < 1500; ++step) {
    // Out of 100: 35 adds, 15 writes, 3 deletes, 2 purges, 1 clear, 1 reopen and 43 finds. When
    // the table is empty, the write and delete ranges fall through to a purge.
    int action = static_cast<int>(rng() % 100);
    if (action < 35) {
      Row row = RandomRow(rng);
      ASSERT_TRUE(store->Add(row));
      model.Add(row);
    } else if (action < 50 && !model.rows.empty()) {
      // The store is walked with Skip to the position the model is set to, so both change the same
      // record.
      std::size_t at = rng() % model.rows.size();
      store->GoFirst();
      for (std::size_t i = 0; i < at; ++i) store->Skip();
      model.current = at;
      // Any field may be written, the indexed key included, so records move between chains of
      // equal keys.
      int field = static_cast<int>(rng() % 3);
      Value value = RandomValue(rng, field);
      ASSERT_TRUE(store->Write({{kFields[field].name, value}}));
      model.Write(field, value);
    } else if (action < 53 && !model.rows.empty()) {
      ASSERT_TRUE(store->DeleteCurrent());
      model.DeleteCurrent();
    } else if (action < 55) {
      ASSERT_TRUE(store->Purge());
      model.Purge();
    } else if (action < 56) {
      ASSERT_TRUE(store->Clear());
      model.Clear();
    } else if (action < 57) {
      // A new store on the same files must rebuild its index from the file alone, and it starts at
      // the first record, as the model is reset to.
      store = std::make_unique<RecordStore>(TestOptions(&fs));
      ASSERT_EQ(store->OpenTable("t.edb"), Status::kOk);
      model.current = 0;
    } else {
      // Finds start from the first record or from somewhere in the middle.
      if (rng() % 2 == 0 || model.rows.empty()) {
        store->GoFirst();
        model.current = 0;
      } else {
        std::size_t at = rng() % model.rows.size();
        store->GoFirst();
        for (std::size_t i = 0; i < at; ++i) store->Skip();
        model.current = at;
      }
      int field = static_cast<int>(rng() % 3);
      Value value = RandomValue(rng, field);
      // The model's answer is the index of the first matching row from its current one on, or
      // rows.size() when none matches.
      std::size_t want = model.FindFrom(field, value);
      bool found = store->FindEqual(kFields[field].name, value);
      // FindEqual must succeed exactly when the model finds a row.
      ASSERT_EQ(found, want < model.rows.size()) << "step " << step;
      if (found) {
        model.current = want;
        // Fields are read by 1-based position, and model rows are indexed from 0.
        ASSERT_EQ(store->ReadAt(1), model.rows[want][0]);
        ASSERT_EQ(store->ReadAt(2), model.rows[want][1]);
        ASSERT_EQ(store->ReadAt(3), model.rows[want][2]);
        // The scan must land on the same record.
        std::size_t position = want;
        store->GoFirst();
        for (std::size_t i = 0; i < position; ++i) store->Skip();
        // A predicate scan from the same starting position must land on the record FindEqual
        // found, checked by its id.
        ASSERT_TRUE(store->Find([&](const RecordView& r) {
          // The predicate compares integers through the id field and texts through the named
          // field, copied into a std::string so that the Value holds text.
          return field == 1 ? Value(r.Int("id")) == value
                            : Value(std::string(r.Text(kFields[field].name))) == value;
        }));
        ASSERT_EQ(store->ReadAt(2), model.rows[want][1]);
      }
    }
    // The count and the end flag are checked after every step, so a drift shows at the step that
    // caused it.
    ASSERT_EQ(store->RecordCount(), static_cast<std::int32_t>(model.rows.size()));
    ASSERT_EQ(store->AtEnd(), model.current >= model.rows.size()) << "step " << step;
  }
  // After the whole run, every record must read back in model order.
  EXPECT_EQ(ReadAll(*store), model.rows);
}

// Seeds 1 to 8; Range excludes its end.
INSTANTIATE_TEST_SUITE_P(Seeds, FindEqualTest, ::testing::Range(1u, 9u));

TEST(FindEqualMismatchTest, UnknownFieldOrWrongTypeFindsNothing) {
  MemoryFileSystem fs;
  RecordStore store(TestOptions(&fs));
  ASSERT_EQ(store.CreateTable("t.edb", kFields), Status::kOk);
  ASSERT_EQ(store.OpenTable("t.edb"), Status::kOk);
  ASSERT_TRUE(store.Add({std::string("k1"), std::int32_t{1}, std::string("1")}));
  store.GoFirst();
  // An unknown field name finds nothing, and the status is kNotFound.
  EXPECT_FALSE(store.FindEqual("nosuch", std::string("k1")));
  EXPECT_EQ(store.last_status(), Status::kNotFound);
  // A text value for the integer field is refused with kInvalidArgument, while the same value as
  // an integer finds the record.
  EXPECT_FALSE(store.FindEqual("id", std::string("1")));
  EXPECT_EQ(store.last_status(), Status::kInvalidArgument);
  EXPECT_TRUE(store.FindEqual("id", std::int32_t{1}));
}

}  // namespace
}  // namespace vellumark::store
