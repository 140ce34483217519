#pragma once
// The table part of the search by tags: the paths of all file-tag
// records whose tag list text contains every search tag.

#include <span>
#include <string>
#include <vector>

#include "store/record_store.h"

namespace vellumark::search {

// Selects `filetag`, goes to its first record and goes once through its records in table order,
// the first to the last: of each it reads 标签 and applies the tag-match test (MatchesAllTags, at
// most one substring search per search tag, stopping at the first miss), and the 路径 of a match
// is added. Gives the matching paths in table order, a path twice when two records hold it. When
// `filetag` cannot be selected, no table is current afterwards and the result is empty. The scan
// ends past the last record, where it leaves the table's current record.
//
// The caller refuses an empty list of search tags with its message before calling (step 4);
// given none, every record with a non-empty tag list text matches, as the test says.
std::vector<std::string> SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags);

// The same for a caller that must tell a failed search from one without matches: kOk with the
// matching paths in `paths`, or kOutOfMemory when the matches could not all be held, or the
// store's status when a record could not be read; on failure `paths` is left empty.
store::Status SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags,
                           std::vector<std::string>* paths);

}  // namespace vellumark::search
