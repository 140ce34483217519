#include "search/duplicate_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "fingerprint/parallel_fingerprints.h"

namespace vellumark::search {
namespace {

// Sizing is quick per file, so the caller is asked only every so many files.
constexpr std::size_t kSizeStepEvery = 256;
constexpr std::size_t kCompareBlockBytes = 65536;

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

// Reads up to `into.size()` bytes at `offset` across short reads; nothing when a read fails.
std::optional<std::size_t> ReadBlock(platform::SystemCalls& calls, platform::SystemHandle file,
                                     std::uint64_t offset, std::span<std::byte> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::optional<std::size_t> got = calls.ReadAt(file, offset + done, into.subspan(done));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    done += *got;
  }
  return done;
}

platform::UniqueFile OpenForReading(platform::SystemCalls& calls, std::string_view path) {
  return platform::UniqueFile(
      &calls, calls.OpenFile(path, platform::OpenRequest{
                                       platform::FileAccess::kRead, platform::FileCreation::kExistingOnly,
                                       platform::FileSharing::kReadWrite, platform::kSequentialScanFlag}));
}

enum class Comparison { kSame, kDifferent, kFirstUnreadable, kSecondUnreadable };

// Block by block to the end of both files; a file that grew or shrank since it was sized differs
// from the other as soon as one of them ends first.
Comparison CompareContents(platform::SystemCalls& calls, std::string_view first, std::string_view second,
                           std::vector<std::byte>& first_block, std::vector<std::byte>& second_block) {
  const platform::UniqueFile a = OpenForReading(calls, first);
  if (!a) return Comparison::kFirstUnreadable;
  const platform::UniqueFile b = OpenForReading(calls, second);
  if (!b) return Comparison::kSecondUnreadable;
  for (std::uint64_t offset = 0;;) {
    const std::optional<std::size_t> got_a = ReadBlock(calls, a.Get(), offset, first_block);
    if (!got_a) return Comparison::kFirstUnreadable;
    const std::optional<std::size_t> got_b = ReadBlock(calls, b.Get(), offset, second_block);
    if (!got_b) return Comparison::kSecondUnreadable;
    if (*got_a != *got_b || std::memcmp(first_block.data(), second_block.data(), *got_a) != 0) {
      return Comparison::kDifferent;
    }
    if (*got_a < first_block.size()) return Comparison::kSame;
    offset += *got_a;
  }
}

// Splits files of equal size and fingerprint into groups of equal bytes. Each file is compared with
// the first file of each group found so far; almost always there is one group, so each file is read
// once beside the group's first, which the system then has in its cache.
class ContentSplitter {
 public:
  ContentSplitter(platform::SystemCalls& calls, std::span<const std::string> files)
      : calls_(calls), files_(files), first_block_(kCompareBlockBytes), second_block_(kCompareBlockBytes) {}

  // `members` in walk order; the groups come out in walk order of their first file.
  std::vector<std::vector<std::size_t>> Split(std::span<const std::size_t> members, int& unreadable) {
    std::vector<std::vector<std::size_t>> groups;
    for (const std::size_t file : members) {
      bool placed = false;
      for (std::size_t g = 0; g < groups.size() && !placed;) {
        const Comparison result =
            CompareContents(calls_, files_[groups[g].front()], files_[file], first_block_, second_block_);
        if (result == Comparison::kSame) {
          groups[g].push_back(file);
          placed = true;
        } else if (result == Comparison::kDifferent) {
          ++g;
        } else if (result == Comparison::kSecondUnreadable) {
          ++unreadable;
          placed = true;  // dropped: nothing can be said of its bytes
        } else {
          // The group's first file went unreadable since its fingerprint: the next one stands for
          // the group, and this file is compared again.
          ++unreadable;
          groups[g].erase(groups[g].begin());
          if (groups[g].empty()) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
        }
      }
      if (!placed) {
        // A file that matches no group yet starts one, once it has been seen to be readable.
        if (OpenForReading(calls_, files_[file])) {
          groups.push_back({file});
        } else {
          ++unreadable;
        }
      }
    }
    std::erase_if(groups, [](const std::vector<std::size_t>& group) { return group.size() < 2; });
    return groups;
  }

 private:
  platform::SystemCalls& calls_;
  std::span<const std::string> files_;
  std::vector<std::byte> first_block_;
  std::vector<std::byte> second_block_;
};

}  // namespace

DuplicateOutcome FindDuplicateFiles(std::span<const std::string> folders, const DuplicateSearchTools& tools,
                                    const DuplicateProgress& progress) {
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

  std::vector<std::string> candidate_paths;
  candidate_paths.reserve(candidates.size());
  for (const std::size_t file : candidates) candidate_paths.push_back(files[file]);
  outcome.files_read = candidate_paths.size();
  // The run's last report may come once every file is done, when a refusal no longer stops it: the
  // refusal is kept, so the search still stops before it compares.
  bool refused = false;
  const fingerprint::FingerprintRun run =
      fingerprint::ComputeFingerprints(candidate_paths, tools.workers, [&](std::size_t done) {
        refused = !progress(done, candidate_paths.size(),
                            done == 0 ? std::string_view() : std::string_view(candidate_paths[done - 1]));
        return !refused;
      });
  if (run.stopped || refused) return finish(DuplicateStatus::kStopped);

  // Files of one size and one fingerprint, in walk order; an empty fingerprint is an unreadable file.
  std::map<std::pair<std::uint64_t, std::string_view>, std::vector<std::size_t>> alike;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (run.fingerprints[i].empty()) {
      ++outcome.unreadable;
      continue;
    }
    alike[{candidate_sizes[i], run.fingerprints[i]}].push_back(candidates[i]);
  }
  std::size_t to_compare = 0;
  for (const auto& [key, members] : alike) to_compare += members.size() >= 2 ? members.size() : 0;

  ContentSplitter splitter(tools.calls, files);
  std::size_t compared = 0;
  for (const auto& [key, members] : alike) {
    if (members.size() < 2) continue;
    for (const std::vector<std::size_t>& group : splitter.Split(members, outcome.unreadable))
      keep(group, key.first);
    compared += members.size();
    if (!progress(compared, to_compare, files[members.back()])) return finish(DuplicateStatus::kStopped);
  }
  return finish(DuplicateStatus::kComplete);
}

}  // namespace vellumark::search
