/*
 * Reads and writes tags through the handles: record counts for the summary, the tag tree in the
 * tag table, and tag lists in the file-tag table keyed by a file's content fingerprint or by a
 * folder key. TagFiles drops unnamable paths, fingerprints the rest in order, drops empty keys and
 * assigns one tag list text to all remaining targets in a single call; TagFolder does the same for
 * one folder key.
 */
#include "actions/tag_data.h"

#include <algorithm>

#include "fingerprint/fingerprint.h"
#include "fingerprint/parallel_fingerprints.h"
#include "search/result_paths.h"
#include "search/tag_list_text.h"
#include "store/tag_tree_table.h"

namespace vellumark::actions {

using store::Status;

SummaryCounts CountRecords(Tables tables) {
  SummaryCounts counts;
  counts.tags = tables.tags.Count();
  counts.files = tables.files.Count();
  return counts;
}

Status LoadTagTree(TableHandle& tags, store::TagTree& tree) {
  // The open check comes first so that a closed tag table never fills the tree; saving passes
  // straight to the core.
  if (!tags.IsOpen()) return Status::kNotFound;
  return store::LoadTagTree(tags.Selected(), tree);
}

Status SaveTagTree(TableHandle& tags, const store::TagTree& tree) {
  return store::SaveTagTree(tags.Selected(), tree);
}

Status SaveTagTreeWithLabel(TableHandle& tags, const store::TagTree& tree, int item, std::string_view text) {
  return store::SaveTagTreeWithLabel(tags.Selected(), tree, item, text);
}

namespace {

TagsLookup LookUp(TableHandle& files, std::string key) {
  TagsLookup lookup;
  lookup.key = std::move(key);
  // An empty key is never looked up: tags stays unset and the status keeps its default.
  if (lookup.key.empty()) return lookup;
  store::RecordStore& store = files.Selected();
  lookup.tags = store::FindTagsByKey(store, lookup.key);
  // A miss leaves the store's own status alone; only a failed read is worth telling.
  const Status status = store.last_status();
  // Only these three statuses mark a failed read; any other status, kNotFound among them, leaves
  // the found tags as they are.
  if (status == Status::kOutOfMemory || status == Status::kIoError || status == Status::kDamaged) {
    lookup.status = status;
    lookup.tags.reset();
  }
  return lookup;
}

}  // namespace

TagsLookup TagsOfFile(TableHandle& files, std::string_view path) {
  return LookUp(files, fingerprint::FileFingerprint(path));
}

TagsLookup TagsOfFolder(TableHandle& files, std::string_view folder) {
  return LookUp(files, store::FolderKey(folder));
}

TagFilesOutcome TagFiles(TableHandle& files, std::span<const FileToTag> chosen,
                         std::span<const std::string> tags, const TagFilesOptions& options,
                         const Progress& progress) {
  TagFilesOutcome outcome;
  if (tags.empty()) {
    outcome.status = Status::kInvalidArgument;
    return outcome;
  }
  outcome.tag_list_text = search::BuildTagListText(tags);
  std::vector<std::string> paths;
  // Keeping each kept path's index in `chosen` lets skips found after fingerprinting still name
  // the item's input place.
  std::vector<std::size_t> places;  // where each path stands in `chosen`
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (!chosen[i].nameable) {
      outcome.skipped.push_back({i, chosen[i].path, SkipReason::kUnnamable});
      continue;
    }
    paths.push_back(chosen[i].path);
    places.push_back(i);
  }
  // Counts only the nameable paths, the ones handed to fingerprinting.
  outcome.to_fingerprint = paths.size();
  // The fingerprints come back in file order, so the records change as one file after the other
  // would change them, however many workers computed them.
  const fingerprint::FingerprintRun run =
      fingerprint::ComputeFingerprints(paths, options.fingerprint_workers, [&](std::size_t done) {
        const std::string_view name = paths.empty()
                                          ? std::string_view()
                                          : search::FileNamePart(paths[std::min(done, paths.size() - 1)]);
        return Tell(progress, done, paths.size(), name);
      });
  outcome.stopped = run.stopped;
  // After a stop, the fingerprints cover only the leading files that were done, and only those can
  // become targets.
  outcome.fingerprinted = run.fingerprints.size();
  std::vector<store::TagTarget> targets;
  for (std::size_t i = 0; i < run.fingerprints.size(); ++i) {
    // These end up holding the last fingerprinted file, whether it was readable or not.
    outcome.last_path = paths[i];
    outcome.last_key = run.fingerprints[i];
    // Every unreadable file has the same empty key; tagging it would tag all of them at once.
    if (run.fingerprints[i].empty()) {
      outcome.skipped.push_back({places[i], paths[i], SkipReason::kUnreadable});
      continue;
    }
    targets.push_back({run.fingerprints[i], paths[i]});
  }
  // With no target, the status keeps its default and nothing is written.
  if (targets.empty()) return outcome;
  outcome.status = store::AssignTags(files.Selected(), targets, outcome.tag_list_text);
  // tagged is filled only when the assignment succeeded.
  if (outcome.status == Status::kOk) outcome.tagged = std::move(targets);
  return outcome;
}

TagFolderOutcome TagFolder(TableHandle& files, std::string_view folder, std::span<const std::string> tags) {
  TagFolderOutcome outcome;
  if (tags.empty()) {
    outcome.status = Status::kInvalidArgument;
    return outcome;
  }
  outcome.tag_list_text = search::BuildTagListText(tags);
  outcome.key = store::FolderKey(folder);
  const store::TagTarget target{outcome.key, std::string(folder)};
  outcome.status = store::AssignTags(files.Selected(), {&target, 1}, outcome.tag_list_text);
  return outcome;
}

}  // namespace vellumark::actions
