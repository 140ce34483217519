#include "search/duplicate_files.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "search/equal_content.h"
#include "search/parallel_items.h"

namespace vellumark::search {
namespace {

// Sizing is quick per file, so the caller is asked only every so many files.
constexpr std::size_t kSizeStepEvery = 256;

struct SizedFile {
  std::size_t order = 0;  // position in walk order
  std::uint64_t size = 0;
};

// Every file under the folders once, in walk order, folder after folder.
// True when `inner` names `outer` or a folder below it, by the path's text.
bool LiesWithin(std::string_view inner, std::string_view outer) {
  if (!inner.starts_with(outer)) return false;
  if (inner.size() == outer.size() || outer.ends_with('/') || outer.ends_with('\\')) return true;
  return inner[outer.size()] == '/' || inner[outer.size()] == '\\';
}

// The folders to walk: one inside another named folder is left out, since that folder's walk lists
// its files already, and only within one walk is a file with two names (hard links) listed once.
std::vector<std::string_view> OutermostFolders(std::span<const std::string> folders) {
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    bool inside = false;
    for (std::size_t j = 0; j < folders.size() && !inside; ++j) {
      // Of two folders named alike, the first one named is walked.
      inside = j != i && LiesWithin(folders[i], folders[j]) && (folders[i] != folders[j] || j < i);
    }
    if (!inside) kept.push_back(folders[i]);
  }
  return kept;
}

bool ListAll(std::span<const std::string> folders, platform::FolderWalker& walker,
             const DuplicateProgress& progress, std::vector<std::string>& files, DuplicateOutcome& outcome) {
  std::unordered_set<std::string> seen;
  for (const std::string_view folder : OutermostFolders(folders)) {
    const std::size_t before = files.size();
    platform::FolderListing listing = walker.ListFiles(
        folder,
        [&](std::size_t so_far, std::string_view entered) { return progress(before + so_far, 0, entered); });
    outcome.unreadable += listing.unreadable;
    outcome.unnamable += listing.unnamable;
    for (std::string& path : listing.files) {
      if (seen.insert(path).second) files.push_back(std::move(path));
    }
    if (listing.stopped) return false;
  }
  return true;
}

// The files of one size, in walk order: one item of the parallel check.
struct SizeGroup {
  std::uint64_t size = 0;
  std::vector<std::size_t> members;
};

}  // namespace

DuplicateOutcome FindDuplicateFiles(std::span<const std::string> folders, const DuplicateSearchTools& tools,
                                    const DuplicateProgress& progress) {
  // A caller that wants no reports gives none; the search then never stops early.
  if (!progress) {
    return FindDuplicateFiles(folders, tools, [](std::size_t, std::size_t, std::string_view) { return true; });
  }
  DuplicateOutcome outcome;
  const auto stopped = [&outcome] {
    outcome.status = DuplicateStatus::kStopped;
    return outcome;
  };

  std::vector<std::string> files;
  if (!ListAll(folders, tools.walker, progress, files, outcome)) return stopped();
  outcome.files_listed = files.size();

  // Sizes, and how many files share each one.
  std::vector<SizedFile> sized;
  sized.reserve(files.size());
  std::unordered_map<std::uint64_t, std::size_t> size_count;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const std::optional<std::int64_t> size = tools.calls.QuerySize(files[i]); size && *size >= 0) {
      sized.push_back({i, static_cast<std::uint64_t>(*size)});
      ++size_count[static_cast<std::uint64_t>(*size)];
    } else {
      ++outcome.unreadable;
    }
    if (((i + 1) % kSizeStepEvery == 0 || i + 1 == files.size()) &&
        !progress(i + 1, files.size(), files[i])) {
      return stopped();
    }
  }

  // Groups of final files, each keyed by the walk position of its first file so all come out in order.
  std::map<std::size_t, DuplicateGroup> found;
  const auto keep = [&](std::span<const std::size_t> members, std::uint64_t size) {
    DuplicateGroup group{size, {}};
    for (const std::size_t file : members) group.paths.push_back(files[file]);
    found.emplace(members.front(), std::move(group));
  };
  const auto finish = [&](DuplicateStatus status) {
    for (auto& [first, group] : found) outcome.groups.push_back(std::move(group));
    outcome.status = status;
    return outcome;
  };

  // Empty files are all alike and need no read; of the others, only those with a size in common.
  std::vector<std::size_t> empty;
  std::vector<std::size_t> candidates;
  std::vector<std::uint64_t> candidate_sizes;
  for (const SizedFile& file : sized) {
    if (size_count[file.size] < 2) continue;
    if (file.size == 0) {
      empty.push_back(file.order);
    } else {
      candidates.push_back(file.order);
      candidate_sizes.push_back(file.size);
    }
  }
  if (empty.size() >= 2) keep(empty, 0);

  // Each size on its own, on every worker: a size's files are read and compared by one worker, so
  // a stop keeps only the sizes whose files were all checked. The largest go first, so no worker is
  // left with a long one at the end while the others wait.
  std::map<std::uint64_t, std::size_t> size_index;
  std::vector<SizeGroup> by_size;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto [at, added] = size_index.emplace(candidate_sizes[i], by_size.size());
    if (added) by_size.push_back({candidate_sizes[i], {}});
    by_size[at->second].members.push_back(candidates[i]);
  }
  std::stable_sort(by_size.begin(), by_size.end(), [](const SizeGroup& a, const SizeGroup& b) {
    return static_cast<double>(a.size) * static_cast<double>(a.members.size()) >
           static_cast<double>(b.size) * static_cast<double>(b.members.size());
  });
  outcome.files_read = candidates.size();

  std::vector<EqualContent> checked(by_size.size());
  const ItemWorkMaker make_work = [&]() -> ItemWork {
    auto splitter = std::make_shared<EqualContentSplitter>(tools.calls);
    return [&, splitter](std::size_t item) {
      checked[item] = splitter->Split(files, by_size[item].members, by_size[item].size);
    };
  };
  std::size_t files_checked = 0;
  bool refused = false;
  const ItemsRun run =
      RunItems(by_size.size(), tools.workers, make_work, [&](std::span<const std::size_t> done) {
        for (const std::size_t item : done) files_checked += by_size[item].members.size();
        const std::string_view last =
            done.empty() ? std::string_view() : files[by_size[done.back()].members.back()];
        refused = !progress(files_checked, candidates.size(), last);
        return !refused;
      });
  for (std::size_t item = 0; item < by_size.size(); ++item) {
    if (run.finished[item] == 0) continue;
    outcome.unreadable += checked[item].unreadable;
    for (const std::vector<std::size_t>& group : checked[item].groups) keep(group, by_size[item].size);
  }
  // A refusal at the last report still stops the search: the caller was told nothing more came.
  if (run.stopped || refused) return finish(DuplicateStatus::kStopped);
  return finish(DuplicateStatus::kComplete);
}

}  // namespace vellumark::search
