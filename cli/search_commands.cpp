/*
 * Query and duplicate commands. FindFiles parses the query, then scans the file table for path and
 * tags and prints each matching path as soon as it is seen. FindDuplicates groups files of
 * identical content under the given folders and prints each group with the tags looked up for its
 * first path.
 */
#include "cli/search_commands.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "actions/tag_data.h"
#include "cli/exit_code.h"
#include "cli/messages.h"
#include "cli/output_lines.h"
#include "search/duplicate_files.h"
#include "search/tag_query.h"
#include "store/schemas.h"

namespace vellumark::cli {

using store::Status;

int FindFiles(const Command& command, Environment& env) {
  const search::TagQueryParse parsed = search::ParseTagQuery(command.query);
  if (!parsed.query) {
    env.out.Error("query \"" + command.query + "\": " + parsed.error.message);
    return kExitFailed;
  }
  // The scan hands over views that last only for one record, so matching paths are written at once.
  bool found = false;
  // The callback's texts[0] and texts[1] follow this order: the path, then the tags.
  const std::string_view fields[] = {store::kPathField, store::kTagsField};
  std::string line;
  env.tables.files.Scan(fields, [&](std::span<const std::string_view> texts) {
    if (!parsed.query->Matches(texts[1])) return;
    line.assign(texts[0]);
    // --existing filters after the match, so the disk is only asked about paths whose tags
    // matched.
    if (command.existing && !env.file_ops.Exists(line)) return;
    found = true;
    WriteLine(env.out, command.output, line);
  });
  // A failed scan gives exit 2 even when some paths were already written.
  if (const Status status = env.tables.files.last_status(); status != Status::kOk) {
    env.out.Error("cannot read " + env.paths.file_table + ": " + Why(status));
    return kExitFailed;
  }
  return found ? kExitDone : kExitNothing;
}

int FindDuplicates(const Command& command, Environment& env) {
  platform::SystemCalls& calls = env.calls ? *env.calls : platform::PlatformSystemCalls();
  const search::DuplicateOutcome outcome =
      search::FindDuplicateFiles(command.paths, {env.walker, calls, std::max(1u, env.fingerprint_workers)},
                                 [](std::size_t, std::size_t, std::string_view) { return true; });
  // Unreadable and unnamable entries are reported as counts but do not change the exit code.
  if (outcome.unreadable > 0) {
    env.out.Error(std::to_string(outcome.unreadable) +
                  " files or folders could not be read and were left out");
  }
  if (outcome.unnamable > 0) {
    env.out.Error(std::to_string(outcome.unnamable) +
                  " names hold characters code page 936 cannot, and were left out");
  }
  bool found = false;
  for (const search::DuplicateGroup& group : outcome.groups) {
    // Every file of a group has the same content, so the same fingerprint and the same tags.
    const actions::TagsLookup lookup = actions::TagsOfFile(env.tables.files, group.paths.front());
    if (lookup.status != Status::kOk) {
      env.out.Error("cannot read the tags of " + group.paths.front() + ": " + Why(lookup.status));
      return kExitFailed;
    }
    if (command.tagged && !lookup.tags) continue;
    // The empty line goes before every printed group but the first, so groups skipped under
    // --tagged leave no double blank lines.
    if (found) WriteLine(env.out, command.output, "");
    found = true;
    for (const std::string& path : group.paths) {
      WriteLine(env.out, command.output, path + "\t" + lookup.tags.value_or(""));
    }
  }
  return found ? kExitDone : kExitNothing;
}

}  // namespace vellumark::cli
