// Flips every bit of a small table file, plain and encrypted, and opens it. Each flip must be
// reported as damage (leaving the file as it was) or, inside the meta slots where a flip looks
// like a torn last commit, give the previous or the final committed records. A flipped byte is
// never returned as data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/schemas.h"
#include "store/tests/memory_file_system.h"
#include "store/tests/store_test_support.h"

namespace vellumark::store {
namespace {

using testing::FileTagRow;
using testing::MemoryFileSystem;
using testing::ReadAll;
using testing::Row;

constexpr char kPath[] = "filetag.edb";
// The meta slots follow the 96-byte header; both together are 128 bytes.
constexpr std::size_t kSlotsBegin = 96;
constexpr std::size_t kSlotsEnd = 224;

StoreOptions SweepOptions(FileSystem* fs) {
  StoreOptions options;
  options.file_system = fs;
  options.kdf_iterations = 1;  // thousands of opens; the key derivation is not what is tested
  return options;
}

struct SweepCase {
  const char* name;
  const char* password;
};

class BitFlipTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(BitFlipTest, EveryFlipIsDetectedOrYieldsACommittedState) {
  const std::string password = GetParam().password;
  MemoryFileSystem fs;
  std::vector<Row> previous;
  std::vector<Row> final_rows;
  {
    RecordStore store(SweepOptions(&fs));
    ASSERT_EQ(store.CreateTable(kPath, FileTagTableFields()), Status::kOk);
    ASSERT_EQ(store.OpenTable(kPath), Status::kOk);
    if (!password.empty()) {
      ASSERT_EQ(store.SetPassword(password), Status::kOk);
    }
    ASSERT_TRUE(store.Add(FileTagRow("0123456789abcdef0123456789abcdef", "C:\\文档\\a.txt", "工作+")));
    ASSERT_TRUE(store.Add(FileTagRow("fedcba9876543210fedcba9876543210", "C:\\b", "")));
    store.GoFirst();
    ASSERT_TRUE(store.Write({{kTagsField, std::string("工作+报告+")}}));
    store.Skip();
    ASSERT_TRUE(store.DeleteCurrent());
    previous = ReadAll(store);
    ASSERT_TRUE(store.Add(FileTagRow("00000000000000000000000000000000", "D:\\c", "生活+")));
    final_rows = ReadAll(store);
  }
  const std::vector<std::uint8_t> original = *fs.Contents(kPath);

  int fell_back = 0;
  for (std::size_t byte = 0; byte < original.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<std::uint8_t> flipped = original;
      flipped[byte] ^= static_cast<std::uint8_t>(1u << bit);
      fs.SetContents(kPath, flipped);
      RecordStore store(SweepOptions(&fs));
      Status s = store.OpenTable(kPath, false, password);
      if (s != Status::kOk) {
        ASSERT_TRUE(s == Status::kDamaged || s == Status::kWrongPassword)
            << "byte " << byte << " bit " << bit << ": " << StatusName(s);
        ASSERT_EQ(*fs.Contents(kPath), flipped) << "byte " << byte << " bit " << bit;
        continue;
      }
      ASSERT_TRUE(byte >= kSlotsBegin && byte < kSlotsEnd)
          << "flip of byte " << byte << " bit " << bit << " went unnoticed";
      std::vector<Row> rows = ReadAll(store);
      ASSERT_TRUE(rows == previous || rows == final_rows) << "byte " << byte << " bit " << bit;
      if (rows == previous) ++fell_back;
    }
  }
  // A flip in the newest meta slot reads as a torn last commit, so the previous state comes back.
  EXPECT_GT(fell_back, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BitFlipTest,
                         ::testing::Values(SweepCase{"Plain", ""}, SweepCase{"Encrypted", "口令"}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vellumark::store
