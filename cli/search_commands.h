#pragma once
// The commands that find things: the paths whose tags match a query, and groups of files with
// identical content together with the tags of that content.

#include "cli/command.h"
#include "cli/environment.h"

namespace vellumark::cli {

int FindFiles(const Command& command, Environment& environment);
int FindDuplicates(const Command& command, Environment& environment);

}  // namespace vellumark::cli
