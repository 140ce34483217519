#include "search/tag_search.h"

#include "search/tag_match.h"
#include "store/schemas.h"

namespace vellumark::search {

// Steps 5 and 6 of the spec through the store's scan: the scan makes each record current in turn,
// from the first to the n-th, and hands over its 标签 without a copy; 路径 is read only on a match.
std::vector<std::string> SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags) {
  std::vector<std::string> paths;
  if (!store.Select(store::kFileTagTableName)) return paths;
  store.GoFirst();
  const int tags_at = store.FieldPosition(store::kTagsField);
  const int path_at = store.FieldPosition(store::kPathField);
  const TagMatcher matcher(search_tags);
  store.ScanText(tags_at, [&](std::string_view tag_list_text) {
    if (matcher.Matches(tag_list_text)) paths.emplace_back(store.ReadTextViewAt(path_at));
    return true;
  });
  return paths;
}

}  // namespace vellumark::search
