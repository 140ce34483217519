/*
 * Builds the seeded tag and file-tag tables for the ranking benchmarks and writes them into a
 * record store. MakeRankingTables makes distinct two-character tags in a shuffled order, then
 * draws 1 to 8 tags per record with Zipf weights from one mt19937. WriteRankingTables creates and
 * opens both tables, then adds and commits each table in its own batch.
 */
#include "ranking/ranking_data.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "store/schemas.h"

namespace vellumark::bench {
namespace {

// The first level of GB2312: lead bytes 0xB0 to 0xD6 with trail bytes 0xA1 to 0xFE are all
// assigned characters in code page 936.
constexpr int kTrails = 94;
// 39 lead bytes times 94 trail bytes gives 3666 characters.
constexpr int kCharacters = 39 * kTrails;

std::string Character(int index) {
  // Index 95 gives lead 0xB1 and trail 0xA2.
  return {static_cast<char>(0xB0 + index / kTrails), static_cast<char>(0xA1 + index % kTrails)};
}

}  // namespace

RankingTables MakeRankingTables(int tags, int records, std::uint32_t seed) {
  RankingTables tables;
  std::mt19937 rng(seed);
  // Distinct texts in a shuffled order, so the table order says nothing about the counts.
  std::vector<int> order(static_cast<std::size_t>(tags));
  for (int i = 0; i < tags; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  // Tag i is Character(i / 3666) followed by Character(i % 3666), so tags stay distinct while the
  // count is below 3666 squared.
  for (int i : order) tables.tags.push_back(Character(i / kCharacters) + Character(i % kCharacters));

  // Tag k (by popularity) is drawn with weight 1 / (k + 1): Zipf's law.
  std::vector<double> cumulative(static_cast<std::size_t>(tags));
  double total = 0;
  // For 3 tags the cumulative weights are 1, 1.5 and about 1.833.
  for (int k = 0; k < tags; ++k) cumulative[static_cast<std::size_t>(k)] = total += 1.0 / (k + 1);
  std::uniform_real_distribution<double> uniform(0, total);
  tables.tag_lists.reserve(static_cast<std::size_t>(records));
  for (int r = 0; r < records; ++r) {
    std::string text;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int t = 0; t < count; ++t) {
      // lower_bound picks the first cumulative weight not below the draw, so popularity rank k
      // maps to table position k; one record may repeat a tag.
      const auto k =
          std::lower_bound(cumulative.begin(), cumulative.end(), uniform(rng)) - cumulative.begin();
      // The clamp keeps k in range if the draw lands past the last cumulative entry.
      text += tables.tags[static_cast<std::size_t>(std::min<std::ptrdiff_t>(k, tags - 1))];
      // Each tag is followed by '+', as in "AB+CD+".
      text += '+';
    }
    tables.tag_lists.push_back(std::move(text));
  }
  return tables;
}

bool WriteRankingTables(store::RecordStore& store, const std::string& data_directory,
                        const RankingTables& tables) {
  const std::string tag_table = data_directory + "/taglist.edb";
  const std::string file_table = data_directory + "/filetag.edb";
  if (store.CreateTable(tag_table, store::TagTableFields()) != store::Status::kOk ||
      store.CreateTable(file_table, store::FileTagTableFields()) != store::Status::kOk ||
      store.OpenTable(tag_table) != store::Status::kOk || store.OpenTable(file_table) != store::Status::kOk) {
    return false;
  }
  {
    store.Select(store::kTagTableName);
    store::RecordStore::Batch batch(store);
    for (std::size_t i = 0; i < tables.tags.size(); ++i) {
      if (!store.Add({-1, static_cast<std::int32_t>(i), tables.tags[i]})) return false;
    }
    if (batch.Commit() != store::Status::kOk) return false;
  }
  store.Select(store::kFileTagTableName);
  store::RecordStore::Batch batch(store);
  for (std::size_t i = 0; i < tables.tag_lists.size(); ++i) {
    const std::string number = std::to_string(i);
    // Record 42 gets 30 zeros then "42", 32 characters in all.
    const std::string hash = std::string(32 - number.size(), '0') + number;  // unique, like a fingerprint
    if (!store.Add({hash, "D:\\" + number + ".doc", tables.tag_lists[i]})) return false;
  }
  return batch.Commit() == store::Status::kOk;
}

}  // namespace vellumark::bench
