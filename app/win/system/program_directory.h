#pragma once
// The directory of the running executable, where every file of the program lives.

#include <optional>
#include <string>

namespace vellumark::app {

// Without a trailing backslash; nullopt when the path cannot be held in code page 936.
std::optional<std::string> ProgramDirectory();

}  // namespace vellumark::app
