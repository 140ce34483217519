/*
 * Sends a parsed command to its handler. Help runs before any table is looked at, and the check
 * runs next because it reports unopened tables itself. Every other command first needs both tables
 * opened.
 */
#include "cli/run_command.h"

#include "cli/change_tags.h"
#include "cli/exit_code.h"
#include "cli/help_text.h"
#include "cli/messages.h"
#include "cli/query_commands.h"
#include "cli/search_commands.h"
#include "cli/table_commands.h"

namespace vellumark::cli {

namespace {

// Every command but the check works on both tables; one that did not open is never acted on.
bool BothOpen(Environment& env) {
  // Only the first table that failed to open is reported, the tag table before the file table.
  for (const auto& [path, opened] : {std::pair{&env.paths.tag_table, env.tag_table_opened},
                                     std::pair{&env.paths.file_table, env.file_table_opened}}) {
    if (opened != store::Status::kOk) {
      env.out.Error("cannot open " + *path + ": " + Why(opened));
      return false;
    }
  }
  return true;
}

}  // namespace

int RunCommand(const Command& command, Environment& env) {
  if (command.kind == CommandKind::kHelp) {
    env.out.Text(HelpText(command.help_topic));
    return kExitDone;
  }
  // Placed before BothOpen, so a table that cannot be opened is described by the check instead of
  // stopping it.
  if (command.kind == CommandKind::kCheck) return CheckTables(command, env);
  if (!BothOpen(env)) return kExitFailed;
  switch (command.kind) {
    case CommandKind::kTags:
      return ShowTags(command, env);
    case CommandKind::kTagSet:
    case CommandKind::kTagAdd:
    case CommandKind::kUntagRemove:
    case CommandKind::kUntagAll:
      return ChangeTags(command, env);
    case CommandKind::kTree:
      return ShowTree(command, env);
    case CommandKind::kRank:
      return ShowRanking(command, env);
    case CommandKind::kRepair:
      return RepairMoved(command, env);
    case CommandKind::kExport:
      return ExportTable(command, env);
    case CommandKind::kFiles:
      return FindFiles(command, env);
    case CommandKind::kDupes:
      return FindDuplicates(command, env);
    case CommandKind::kHelp:
    case CommandKind::kCheck:
      break;
  }
  // Reached only for kHelp and kCheck, both of which returned above.
  return kExitFailed;
}

}  // namespace vellumark::cli
