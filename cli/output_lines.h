#pragma once
// One line of a command's results: the text, then a newline, or NUL under -0 so that paths holding
// any character survive a pipe into xargs -0.

#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/output.h"

namespace vellumark::cli {

inline void WriteLine(Output& out, const OutputOptions& options, std::string_view text) {
  std::string line(text);
  line.push_back(options.nul_ends ? '\0' : '\n');
  out.Text(line);
}

}  // namespace vellumark::cli
