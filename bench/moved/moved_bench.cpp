// Finding moved files natively: walking a tree of 10,000 files of 1 to 99,999 bytes and 100 large
// files and fingerprinting every file on one worker per core (and one by one), beside
// `find -type f | xargs -P 2 md5sum` over the same tree in the same run.
//
//   moved_bench [files] [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fingerprint/parallel_fingerprints.h"
#include "search/posix_folder_walker.h"

namespace {

using Clock = std::chrono::steady_clock;

void MakeTree(const std::filesystem::path& root, int files) {
  std::mt19937 rng(13);
  std::string bytes(3'000'000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  for (int i = 0; i < files + 100; ++i) {
    const std::filesystem::path folder = root / ("d" + std::to_string(i % 37)) / ("e" + std::to_string(i % 11));
    std::filesystem::create_directories(folder);
    const std::size_t size = i < files ? 1 + rng() % 99999 : 1'000'000 + rng() % 1'900'000;
    std::ofstream(folder / ("f" + std::to_string(i) + ".bin"), std::ios::binary)
        .write(bytes.data() + (rng() % 1000), static_cast<std::streamsize>(size));
  }
}

double FindMoved(const std::string& root, unsigned workers, std::size_t& count) {
  const auto start = Clock::now();
  const vellumark::search::FolderListing listing =
      vellumark::search::PosixFolderWalker().ListFiles(root, [](std::size_t, std::string_view) { return true; });
  const auto run =
      vellumark::fingerprint::ComputeFingerprints(listing.files, workers, [](std::size_t) { return true; });
  count = run.fingerprints.size();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "vm_moved_bench";
  std::filesystem::remove_all(root);
  MakeTree(root, files);
  const std::string command = "cd '" + root.string() + "' && find . -type f | xargs -P 2 md5sum > /dev/null";
  for (int run = 0; run < runs; ++run) {
    std::size_t count = 0;
    const auto anchor_start = Clock::now();
    if (std::system(command.c_str()) != 0) return 1;
    const double anchor = std::chrono::duration<double>(Clock::now() - anchor_start).count();
    const unsigned cores = vellumark::fingerprint::CoreCount();
    const double parallel = FindMoved(root.string(), cores, count);
    const double one_by_one = FindMoved(root.string(), 0, count);
    std::printf("run %d: %zu files; walk+fingerprints on %u workers %.3f s (%.0f files/s), one by one %.3f s "
                "(%.0f files/s); find|xargs -P 2 md5sum %.3f s (%.0f files/s); md5sum time / ours %.2f\n",
                run + 1, count, cores, parallel, count / parallel, one_by_one, count / one_by_one, anchor,
                count / anchor, anchor / parallel);
  }
  std::filesystem::remove_all(root);
  return 0;
}
