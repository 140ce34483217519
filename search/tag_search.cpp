#include "search/tag_search.h"

#include <new>

#include "search/tag_match.h"
#include "store/schemas.h"

namespace vellumark::search {

// Every record read once, in table order, through the store's scan, which hands over runs of records, each as
// its 标签 and its 路径, without copies; only the paths of matches are copied. The scan visits the
// records from the first to the n-th, in table order, and leaves no record current.
std::vector<std::string> SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags) {
  std::vector<std::string> paths;
  SearchByTags(store, search_tags, &paths);
  return paths;
}

store::Status SearchByTags(store::RecordStore& store, std::span<const std::string> search_tags,
                           std::vector<std::string>* found) {
  std::vector<std::string>& paths = *found;
  paths.clear();
  if (!store.Select(store::kFileTagTableName)) return store::Status::kOk;
  store.GoFirst();
  const int positions[] = {store.FieldPosition(store::kTagsField), store.FieldPosition(store::kPathField)};
  // The matches are copies, so a search of a large table can run out of memory; that is a
  // status for the caller, not an exception through its window procedure.
  try {
    const TagMatcher matcher(search_tags);
    std::vector<std::size_t> hits;
    store.ScanTexts(positions, [&](std::span<const std::string_view> run) {
      hits.clear();
      matcher.MatchEach(run, 2, hits);
      for (std::size_t hit : hits) paths.emplace_back(run[2 * hit + 1]);
    });
  } catch (const std::bad_alloc&) {
    std::vector<std::string>().swap(paths);
    return store::Status::kOutOfMemory;
  }
  const store::Status status = store.last_status();
  if (status != store::Status::kOk) std::vector<std::string>().swap(paths);
  return status;
}

}  // namespace vellumark::search
