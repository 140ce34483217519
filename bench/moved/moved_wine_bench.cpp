// Finding moved files under Wine, on the program's own path: the Windows folder walk and the
// fingerprints on one worker per core (and one by one), over the tree the native benchmark made.
// md5sum cannot run here, so bench/moved/run.sh times `find | xargs -P 2 md5sum` over the same tree
// just before and hands its seconds in; the line ends with the ratio of files per second.
//
//   moved_wine_bench.exe DIR MD5SUM_SECONDS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fingerprint/parallel_fingerprints.h"
#include "moved/moved_tree.h"
#include "platform/win32/folder_walker.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: moved_wine_bench DIR MD5SUM_SECONDS\n");
    return 2;
  }
  // The folder is a code page 936 text, as the program hands it to the walk; the script passes an
  // ASCII path.
  const std::string root = argv[1];
  const double anchor = std::atof(argv[2]);
  const unsigned cores = vellumark::fingerprint::CoreCount();
  std::size_t count = 0;
  double walk = 0, walk_again = 0;
  vellumark::platform::Win32FolderWalker walker;
  const double parallel = vellumark::bench::FindMoved(walker, root, cores, count, walk);
  const double one_by_one = vellumark::bench::FindMoved(walker, root, 0, count, walk_again);
  if (count == 0 || anchor <= 0) return 1;
  std::printf(
      "Wine: %zu files; walk+fingerprints on %u workers %.3f s (%.0f files/s; walk %.3f s), one by one "
      "%.3f s (%.0f files/s; walk %.3f s); find|xargs -P 2 md5sum %.3f s (%.0f files/s); ours / md5sum = "
      "%.2f\n",
      count, cores, parallel, count / parallel, walk, one_by_one, count / one_by_one, walk_again, anchor,
      count / anchor, anchor / parallel);
  return 0;
}
