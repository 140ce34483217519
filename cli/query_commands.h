#pragma once
// The commands that only read the tables: the tags of paths, the tag tree and the ranking.

#include "cli/command.h"
#include "cli/environment.h"

namespace vellumark::cli {

int ShowTags(const Command& command, Environment& environment);
int ShowTree(const Command& command, Environment& environment);
int ShowRanking(const Command& command, Environment& environment);

}  // namespace vellumark::cli
