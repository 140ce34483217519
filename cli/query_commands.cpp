/*
 * Read-only commands that print the tags of paths, the tag tree and the tag ranking. Each reads
 * through the tables in the environment and returns 0 when something was shown, 1 when there was
 * nothing to show, and 2 on a failure.
 */
#include "cli/query_commands.h"

#include "actions/results.h"
#include "actions/tag_data.h"
#include "cli/exit_code.h"
#include "cli/messages.h"
#include "cli/output_lines.h"
#include "store/memory_tag_tree.h"

namespace vellumark::cli {

using store::Status;

int ShowTags(const Command& command, Environment& env) {
  bool found = false;
  bool failed = false;
  for (const std::string& path : command.paths) {
    if (!env.file_ops.Exists(path)) {
      env.out.Error("no such file or folder: " + path);
      failed = true;
      continue;
    }
    const actions::TagsLookup lookup = env.file_ops.IsFolder(path)
                                           ? actions::TagsOfFolder(env.tables.files, path)
                                           : actions::TagsOfFile(env.tables.files, path);
    if (lookup.key.empty()) {
      env.out.Error("cannot read " + path + ", so it has no fingerprint");
      failed = true;
      continue;
    }
    if (lookup.status != Status::kOk) {
      env.out.Error("cannot read the tags of " + path + " from " + env.paths.file_table + ": " +
                    Why(lookup.status));
      failed = true;
      continue;
    }
    // A path with no tags still prints "PATH<TAB>" but does not count as found, so a run where no
    // path has tags exits with 1.
    found = found || lookup.tags.has_value();
    WriteLine(env.out, command.output, path + "\t" + lookup.tags.value_or(""));
  }
  // Any failing path makes the exit 2, even when other paths printed their tags; the remaining
  // paths are still shown.
  if (failed) return kExitFailed;
  return found ? kExitDone : kExitNothing;
}

int ShowTree(const Command&, Environment& env) {
  store::MemoryTagTree tree;
  if (const Status loaded = actions::LoadTagTree(env.tables.tags, tree); loaded != Status::kOk) {
    env.out.Error("cannot read the tag tree (" + env.paths.tag_table + "): " + Why(loaded));
    return kExitFailed;
  }
  std::string text;
  for (int item = 0; item < tree.Count(); ++item) {
    // Two spaces per ancestor: an item whose parent has a parent of its own is indented by four
    // spaces.
    for (int up = tree.Parent(item); up != store::kNoItem; up = tree.Parent(up)) text += "  ";
    text += tree.Text(item);
    text += '\n';
  }
  env.out.Text(text);
  return tree.Count() > 0 ? kExitDone : kExitNothing;
}

int ShowRanking(const Command&, Environment& env) {
  const actions::RankOutcome ranking = actions::RankTags(env.tables, {}, {});
  if (ranking.status != Status::kOk) {
    env.out.Error("cannot read the tables for the ranking: " + Why(ranking.status));
    return kExitFailed;
  }
  std::string text;
  for (const search::RankingRow& row : ranking.rows)
    text += row.tag + "\t" + std::to_string(row.count) + "\n";
  env.out.Text(text);
  return ranking.rows.empty() ? kExitNothing : kExitDone;
}

}  // namespace vellumark::cli
