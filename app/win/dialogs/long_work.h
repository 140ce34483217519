#pragma once
// What a panel needs for work that may take longer than a moment: the progress it reports to, and
// how many worker threads compute the fingerprints of many files.

#include "win/dialogs/progress.h"

namespace vellumark::app {

struct LongWork {
  Progress& progress;
  // 0: one file after the other on the window's thread; otherwise that many workers.
  unsigned fingerprint_workers = 0;
};

}  // namespace vellumark::app
