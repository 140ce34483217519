#pragma once
// The --help texts: the whole program's, or one command's, each option with an example.

#include <string>
#include <string_view>

namespace vellumark::cli {

// `topic` empty for the whole program; otherwise a command name the parser knows.
std::string HelpText(std::string_view topic);

}  // namespace vellumark::cli
