#pragma once
// Runs one parsed command against open tables and returns its exit code (cli/exit_code.h).

#include "cli/command.h"
#include "cli/environment.h"

namespace vellumark::cli {

int RunCommand(const Command& command, Environment& environment);

}  // namespace vellumark::cli
