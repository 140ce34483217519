// Finding moved files natively: walking a tree of 10,000 files of 1 to 99,999 bytes and 100 large
// files and fingerprinting every file on one worker per core (and one by one), beside
// `find -type f | xargs -P 2 md5sum` over the same tree in the same run, each run timing the three
// one after the other. The last line gives the medians and their ratio; the goal is at least
// md5sum's files per second.
//
//   moved_bench make DIR [files]   writes the tree
//   moved_bench run DIR [runs]     times it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "fingerprint/parallel_fingerprints.h"
#include "moved/moved_tree.h"
#include "platform/posix/folder_walker.h"

namespace {

using vellumark::bench::Median;

using Clock = std::chrono::steady_clock;

int Usage() {
  std::fprintf(stderr, "usage: moved_bench make DIR [files] | moved_bench run DIR [runs]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const std::filesystem::path root = argv[2];
  if (mode == "make") {
    std::filesystem::remove_all(root);
    vellumark::bench::MakeMovedTree(root, argc > 3 ? std::atoi(argv[3]) : 10000);
    return 0;
  }
  if (mode != "run") return Usage();
  const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
  const std::string command = "cd '" + root.string() + "' && find . -type f | xargs -P 2 md5sum > /dev/null";
  const unsigned cores = vellumark::fingerprint::CoreCount();
  std::vector<double> ours, one_by_one_rates, anchors;
  for (int run = 0; run < runs; ++run) {
    std::size_t count = 0;
    double walk = 0, walk_again = 0;
    const auto anchor_start = Clock::now();
    if (std::system(command.c_str()) != 0) return 1;
    const double anchor = std::chrono::duration<double>(Clock::now() - anchor_start).count();
    vellumark::platform::PosixFolderWalker walker;
    const double parallel = vellumark::bench::FindMoved(walker, root.string(), cores, count, walk);
    const double one_by_one = vellumark::bench::FindMoved(walker, root.string(), 0, count, walk_again);
    ours.push_back(count / parallel);
    one_by_one_rates.push_back(count / one_by_one);
    anchors.push_back(count / anchor);
    std::printf(
        "run %d: %zu files; walk+fingerprints on %u workers %.3f s (%.0f files/s; walk %.3f s), one by "
        "one %.3f s (%.0f files/s; walk %.3f s); find|xargs -P 2 md5sum %.3f s (%.0f files/s)\n",
        run + 1, count, cores, parallel, ours.back(), walk, one_by_one, one_by_one_rates.back(), walk_again,
        anchor, anchors.back());
  }
  const double ratio = Median(ours) / Median(anchors);
  std::printf(
      "median of %d runs: ours %.0f files/s on %u workers, one by one %.0f files/s, "
      "find|xargs -P 2 md5sum %.0f files/s; ours / md5sum = %.2f (goal >= 1: %s)\n",
      runs, Median(ours), cores, Median(one_by_one_rates), Median(anchors), ratio,
      ratio >= 1.0 ? "met" : "not met");
  return 0;
}
