#pragma once
// The command line, already in code page 936, turned into a command or the reason it is none.

#include <span>
#include <string>

#include "cli/command.h"

namespace vellumark::cli {

// `arguments` without the program's own name.
ParsedCommand ParseArguments(std::span<const std::string> arguments);

}  // namespace vellumark::cli
