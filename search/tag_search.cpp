#include "search/tag_search.h"

#include "search/tag_match.h"
#include "store/schemas.h"

namespace vellumark::search {

// Every record read once, in table order, through the store's scan, which hands over runs of records, each as
// its 标签 and its 路径, without copies; only the paths of matches are copied. The scan visits the
// records from the first to the n-th, in table order, and leaves no record current.
std::vector<std::string> SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags) {
  std::vector<std::string> paths;
  if (!store.Select(store::kFileTagTableName)) return paths;
  store.GoFirst();
  const int positions[] = {store.FieldPosition(store::kTagsField), store.FieldPosition(store::kPathField)};
  const TagMatcher matcher(search_tags);
  std::vector<std::size_t> hits;
  store.ScanTexts(positions, [&](std::span<const std::string_view> run) {
    hits.clear();
    matcher.MatchEach(run, 2, hits);
    for (std::size_t hit : hits) paths.emplace_back(run[2 * hit + 1]);
  });
  return paths;
}

}  // namespace vellumark::search
