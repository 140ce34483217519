#pragma once
// The tables the ranking benchmarks rank: a tag table of distinct two-character tags and file-tag
// records of 1 to 8 tags each, the tags drawn so that a few are used very often and most rarely, as
// in a large tag tree. The same seed gives the same tables in the native and the Windows build.

#include <cstdint>
#include <string>
#include <vector>

#include "store/record_store.h"

namespace vellumark::bench {

struct RankingTables {
  std::vector<std::string> tags;       // code page 936, table order
  std::vector<std::string> tag_lists;  // one tag list text per file-tag record, table order
};

RankingTables MakeRankingTables(int tags, int records, std::uint32_t seed = 20240611);

// Writes both tables into `data_directory` (code page 936 path, no trailing "\"), as taglist.edb
// and filetag.edb, in one batch each. False when a table could not be created or written.
bool WriteRankingTables(store::RecordStore& store, const std::string& data_directory,
                        const RankingTables& tables);

}  // namespace vellumark::bench
