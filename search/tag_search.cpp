#include "search/tag_search.h"

#include <cstdint>

#include "search/tag_match.h"
#include "store/schemas.h"

namespace vellumark::search {

// Texts are read as views into the table, not copies: a scan of a million records would otherwise
// spend most of its time allocating the tag list texts it only looks at once.
std::vector<std::string> SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags) {
  std::vector<std::string> paths;
  if (!store.Select(store::kFileTagTableName)) return paths;
  store.GoFirst();
  const std::int32_t count = store.RecordCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (MatchesAllTags(store.ReadTextView(store::kTagsField), search_tags)) {
      paths.emplace_back(store.ReadTextView(store::kPathField));
    }
    store.Skip();
  }
  return paths;
}

}  // namespace vellumark::search
