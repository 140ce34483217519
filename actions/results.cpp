/*
 * Runs the result-list actions by passing each one to its search, copy-move, fingerprint or
 * ranking core and turning the core's step counts into Progress reports that carry a file name as
 * the item. A store reaches a core only through Selected(), and the cores select their table again
 * themselves, because a progress callback can run other code that changes the store's current
 * table. Failures that come back in input order are mapped to their input places, so each Skipped
 * keeps the item's index.
 */
#include "actions/results.h"

#include <algorithm>

#include "fingerprint/parallel_fingerprints.h"
#include "search/result_actions.h"
#include "search/result_paths.h"
#include "search/tag_search.h"

namespace vellumark::actions {

using store::Status;

namespace {

// The file name shown for step `done`: the one in hand, or the last once all are done.
std::string_view NameAt(std::span<const std::string> paths, std::size_t done) {
  // An empty list has no name to show; without this check, paths.size() - 1 would wrap around.
  if (paths.empty()) return {};
  // Clamping makes the final report, where done equals the count, name the last file: with three
  // paths, done 3 shows paths[2].
  return search::FileNamePart(paths[std::min(done, paths.size() - 1)]);
}

}  // namespace

SearchOutcome Search(TableHandle& files, std::span<const std::string> tags) {
  SearchOutcome outcome;
  if (tags.empty()) {
    outcome.status = Status::kInvalidArgument;
    return outcome;
  }
  outcome.status = search::SearchByTags(files.Selected(), tags, &outcome.paths);
  return outcome;
}

DeleteResultsOutcome DeleteResults(TableHandle& files, std::span<const std::string> paths,
                                   const Progress& progress) {
  // The core selects the file-tag table again after every step, where other code may have run.
  const search::DeleteOutcome deleted = search::DeleteRecordsByPath(
      files.Selected(), paths,
      [&](std::size_t done) { return Tell(progress, done, paths.size(), NameAt(paths, done)); });
  DeleteResultsOutcome outcome;
  outcome.status = deleted.status;
  outcome.deleted = deleted.deleted;
  outcome.handled = deleted.handled;
  // A stop is inferred only on success, because a core failure also leaves handled short and the
  // status alone reports that case.
  outcome.stopped = deleted.status == Status::kOk && deleted.handled < paths.size();
  return outcome;
}

CopyResultsOutcome CopyResults(platform::FileOperations& file_ops, std::span<const std::string> sources,
                               std::string_view folder) {
  const std::vector<std::string> failed = search::CopyInto(file_ops, sources, folder);
  CopyResultsOutcome outcome;
  // The failures come back in source order, so one walk pairs each with its place.
  std::size_t next = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Each failure is matched to the next equal source from where the walk stands, so this works
    // only because failures come back in source order.
    if (next < failed.size() && failed[next] == sources[i]) {
      outcome.skipped.push_back({i, sources[i], SkipReason::kCopyFailed});
      ++next;
    } else {
      ++outcome.copied;
    }
  }
  return outcome;
}

search::MoveOutcome MoveResults(TableHandle& files, platform::FileOperations& file_ops,
                                std::span<const std::string> sources, std::string_view folder,
                                const Progress& progress) {
  // The core selects the file-tag table again before every record it changes.
  return search::MoveInto(file_ops, files.Selected(), sources, folder, [&](std::size_t moved) {
    return Tell(progress, moved, sources.size(), NameAt(sources, moved));
  });
}

MissingOutcome FindMissing(platform::FileOperations& file_ops, std::span<const std::string> paths,
                           const Progress& progress) {
  MissingOutcome outcome;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Progress is asked before each path, so a stop at i leaves path i and every later path
    // unchecked.
    if (!Tell(progress, i, paths.size(), search::FileNamePart(paths[i]))) {
      outcome.stopped = true;
      return outcome;
    }
    if (!file_ops.Exists(paths[i])) outcome.missing.push_back(i);
  }
  return outcome;
}

FindMovedOutcome FindMovedFiles(TableHandle& files, platform::FolderWalker& walker,
                                std::span<const std::string> missing_paths, std::string_view folder,
                                const FindMovedOptions& options, const Progress& listing,
                                const Progress& matching) {
  using Kind = search::MissingResult::Kind;
  FindMovedOutcome outcome;
  const std::vector<search::MissingResult> missing = search::LookUpMissing(files.Selected(), missing_paths);
  search::MovedReport& report = outcome.report;
  search::ContentMatches matches;
  // One slot per looked-up path, so a run that lists nothing still gives WriteFoundPaths an entry
  // for every missing path.
  matches.found.resize(missing.size());
  // Listing and fingerprinting are worth doing only when some record belongs to a file, because
  // folder records and paths without a record cannot be matched by content.
  const bool any_file = std::any_of(missing.begin(), missing.end(), [](const search::MissingResult& result) {
    return result.kind == Kind::kFile;
  });
  if (any_file) {
    const platform::FolderListing listed = walker.ListFiles(
        folder,
        [&](std::size_t files_so_far, std::string_view at) { return Tell(listing, files_so_far, 0, at); });
    report.unnamable = listed.unnamable;
    report.unreadable = listed.unreadable;
    if (listed.stopped) {
      // stopped_after holds the fingerprints done out of the files listed; a stop during listing
      // counts none as done.
      report.stopped_after = std::pair<std::size_t, std::size_t>{0, listed.files.size()};
    } else {
      const std::span<const std::string> walked = listed.files;
      const fingerprint::FingerprintRun run = fingerprint::ComputeFingerprints(
          walked, options.fingerprint_workers,
          [&](std::size_t done) { return Tell(matching, done, walked.size(), NameAt(walked, done)); });
      if (run.stopped)
        report.stopped_after = std::pair<std::size_t, std::size_t>{run.fingerprints.size(), walked.size()};
      // Unreadable files come back with an empty fingerprint; they are added to the files the
      // listing could not read.
      report.unreadable +=
          static_cast<int>(std::count(run.fingerprints.begin(), run.fingerprints.end(), std::string()));
      matches = search::MatchByContent(missing, walked, run.fingerprints);
    }
  }
  // The progress let other code run meanwhile; the core selects the file-tag table itself.
  outcome.status = search::WriteFoundPaths(files.Selected(), missing, matches.found);
  // After a failed write, no Skipped entry or report count is filled and found stays empty.
  if (outcome.status != Status::kOk) return outcome;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (missing[i].kind == Kind::kFolder) {
      ++report.folders_skipped;
      outcome.skipped.push_back({i, missing[i].path, SkipReason::kFolderRecord});
    } else if (matches.found[i]) {
      ++report.found;
    } else {
      report.still_missing.push_back(missing[i].path);
      outcome.skipped.push_back(
          {i, missing[i].path,
           missing[i].kind == Kind::kNoRecord ? SkipReason::kNoRecord : SkipReason::kNotFound});
    }
  }
  report.copies = !matches.with_copies.empty();
  outcome.found = std::move(matches.found);
  return outcome;
}

RankOutcome RankTags(Tables tables, const Progress& reading, const Progress& counting, RankSteps steps) {
  RankOutcome outcome;
  // Both stages count in records of the two tables, so a bar means the same thing throughout.
  const std::size_t records =
      static_cast<std::size_t>(tables.files.Count()) + static_cast<std::size_t>(tables.tags.Count());
  // The reader selects its table again at every step, wherever other code left the store.
  search::RankingReader reader(tables.files.Selected());
  // Reads steps.records records at a time and asks `reading` after each chunk; a stop returns with
  // no rows.
  while (!reader.done()) {
    reader.Step(steps.records);
    if (!Tell(reading, reader.records_read(), records)) {
      outcome.stopped = true;
      return outcome;
    }
  }
  // A read failure is checked only once the reader is done, so the reading progress keeps being
  // told until then.
  if (reader.failure() != Status::kOk) {
    outcome.status = reader.failure();
    return outcome;
  }
  search::RankingTexts texts = reader.Take();
  if (texts.tags.empty()) {
    outcome.no_tags = true;
    return outcome;
  }
  // Both sizes are taken before texts moves into the ranking.
  const std::size_t joined = texts.joined_tag_lists.size();
  const std::size_t read = reader.records_read();
  search::Ranking ranking(std::move(texts));
  // The counting stage measures against the records actually read rather than the counts taken
  // before reading.
  if (!Tell(counting, 0, read)) {
    outcome.stopped = true;
    return outcome;
  }
  while (!ranking.done()) {
    ranking.Step(steps.work);
    // The share of the text counted, in records; the ordering after it is quick beside the counting.
    const std::size_t done =
        joined > 0 ? static_cast<std::size_t>(static_cast<double>(ranking.bytes_counted()) /
                                              static_cast<double>(joined) * static_cast<double>(read))
                   : read;
    // With 1000 bytes of joined lists, 250 of them counted and 800 records read, done is 250 /
    // 1000 * 800 = 200. When there is no joined text, each report says the counting is complete.
    if (!Tell(counting, done, read)) {
      outcome.stopped = true;
      return outcome;
    }
  }
  outcome.rows = ranking.TakeRows();
  return outcome;
}

}  // namespace vellumark::actions
