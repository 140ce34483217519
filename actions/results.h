#pragma once
// The search by tags and what the user does with its results: forget their records, copy or move
// their files into a folder, find files that were moved by other means, and rank the tags.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/outcome.h"
#include "actions/progress.h"
#include "actions/table_handle.h"
#include "search/copy_move.h"
#include "platform/file_operations.h"
#include "platform/folder_walker.h"
#include "search/moved_files.h"
#include "search/ranking.h"

namespace vellumark::actions {

struct SearchOutcome {
  // kInvalidArgument for no search tag (nothing is searched), kOutOfMemory when the matches could not
  // all be held, or the store's status when a record could not be read; `paths` is empty then.
  store::Status status = store::Status::kOk;
  std::vector<std::string> paths;  // of every record carrying all the tags, in table order
};
SearchOutcome Search(TableHandle& files, std::span<const std::string> tags);

struct DeleteResultsOutcome {
  store::Status status = store::Status::kOk;  // anything else: nothing was deleted
  int deleted = 0;                            // records removed; a path no record carries removes none
  std::size_t handled = 0;                    // leading paths dealt with
  bool stopped = false;                       // the progress stopped it; what was deleted stays deleted
};
// Forgets the record of each path (the first carrying it that no earlier path took); files stay.
DeleteResultsOutcome DeleteResults(TableHandle& files, std::span<const std::string> paths,
                                   const Progress& progress);

struct CopyResultsOutcome {
  std::size_t copied = 0;
  std::vector<Skipped> skipped;  // sources the system would not copy, in order (kCopyFailed)
};
// Copies each source into `folder` under its own name, replacing what is there; goes on past failures.
CopyResultsOutcome CopyResults(platform::FileOperations& file_ops, std::span<const std::string> sources,
                               std::string_view folder);

// Moves each source into `folder` in order, each record taking its file's new path before the next
// file moves; the first failure ends the move. The outcome is the core's own.
search::MoveOutcome MoveResults(TableHandle& files, platform::FileOperations& file_ops,
                                std::span<const std::string> sources, std::string_view folder,
                                const Progress& progress);

struct MissingOutcome {
  std::vector<std::size_t> missing;  // places in `paths` of the paths that name nothing
  bool stopped = false;
};
// Which of the paths no longer name a file or folder; progress counts the paths looked at.
MissingOutcome FindMissing(platform::FileOperations& file_ops, std::span<const std::string> paths,
                           const Progress& progress);

struct FindMovedOptions {
  unsigned fingerprint_workers = 0;
};
struct FindMovedOutcome {
  // kOk also when nothing was found; otherwise the new paths could not be written and no record changed.
  store::Status status = store::Status::kOk;
  // Per missing path: its new place, or nothing (skipped says why).
  std::vector<std::optional<std::string>> found;
  std::vector<Skipped> skipped;  // kFolderRecord, kNoRecord, kNotFound, in order
  search::MovedReport report;    // the counts the final message tells
};
// Finds the files of `missing_paths` again under `folder` by content: walks the folder (progress
// `listing`, counting files listed, the item a folder), computes fingerprints (progress `matching`),
// matches them against the records' keys and writes every new path in one batch.
FindMovedOutcome FindMovedFiles(TableHandle& files, platform::FolderWalker& walker,
                                std::span<const std::string> missing_paths, std::string_view folder,
                                const FindMovedOptions& options, const Progress& listing,
                                const Progress& matching);

struct RankOutcome {
  store::Status status = store::Status::kOk;  // why a record could not be read; no rows then
  bool stopped = false;                       // a progress stopped it; no rows
  bool no_tags = false;                       // the tag table holds nothing: there is nothing to show
  std::vector<search::RankingRow> rows;       // most used first
};
struct RankSteps {
  std::size_t records = 4096;    // records read between two reports
  std::size_t work = 64 * 1024;  // units of counting between two reports
};
// Reads both tables (progress `reading`: records read of both counts), then counts and orders on its
// own copy of the texts (progress `counting`, told once with 0 before the first step). Between
// steps the progress may run other code, even code that changes the tables: the reading then starts
// over, so the texts always come from the tables as they stood at one moment.
RankOutcome RankTags(Tables tables, const Progress& reading, const Progress& counting, RankSteps steps = {});

}  // namespace vellumark::actions
