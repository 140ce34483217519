#pragma once
// The console program's exit codes, as grep has them, so scripts can tell a miss from a failure.

namespace vellumark::cli {

inline constexpr int kExitDone = 0;     // the command did what it says
inline constexpr int kExitNothing = 1;  // a query found nothing
inline constexpr int kExitFailed = 2;   // a usage error or a failure, told on standard error

}  // namespace vellumark::cli
