#pragma once
// Finding moved files again by their content: the records of results whose paths have gone are
// looked up, the files under a chosen folder are matched against their keys, and each record found
// takes its file's new path. Folder records are keyed by their old path and cannot be found so.
// Only records change; files on disk are never touched.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"

namespace vellumark::search {

// A result whose path no longer exists, and what its record is.
struct MissingResult {
  enum class Kind {
    kFile,      // a file's record: `key` is its fingerprint
    kFolder,    // a folder's record: its key is made from the path, not the content
    kNoRecord,  // no record carries the path any more (it was deleted after the search)
  };
  std::string path;
  Kind kind = Kind::kNoRecord;
  std::string key;
};

// Selects `filetag` and looks up, for each path in order, the record it stands for: the n-th
// occurrence of a path takes the n-th record that carries it, as the search listed them.
std::vector<MissingResult> LookUpMissing(store::RecordStore& store, std::span<const std::string> paths);

struct ContentMatches {
  // Per missing result: the first file in walk order whose fingerprint is its key, or nothing.
  std::vector<std::optional<std::string>> found;
  std::vector<std::string> with_copies;  // paths of results whose content lies in more than one file
};

// `files` and `fingerprints` go together, in walk order; an empty fingerprint (an unreadable file)
// matches nothing.
ContentMatches MatchByContent(std::span<const MissingResult> missing, std::span<const std::string> files,
                              std::span<const std::string> fingerprints);

// Writes each found path into `路径` of the record its result stands for (the first record with the
// result's key and old path), all in one batch. Selects `filetag`. kOk also when nothing was found.
store::Status WriteFoundPaths(store::RecordStore& store, std::span<const MissingResult> missing,
                              std::span<const std::optional<std::string>> found);

// Everything the final message tells.
struct MovedReport {
  std::size_t found = 0;
  std::vector<std::string> still_missing;  // paths of file records not found again, and of results
                                           // without a record
  std::size_t folders_skipped = 0;
  bool copies = false;
  int unnamable = 0;   // names the code page cannot hold, skipped
  int unreadable = 0;  // folders that could not be listed and files that could not be read
  // Set when the user stopped the search: how many of how many files had been looked at.
  std::optional<std::pair<std::size_t, std::size_t>> stopped_after;
};

// The final message, the list of paths cut short after `shown` names.
std::string MovedReportText(const MovedReport& report, std::size_t shown = 10);

}  // namespace vellumark::search
