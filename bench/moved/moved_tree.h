#pragma once
// The folder tree both moved-file benchmarks walk: `files` files of 1 to 99,999 bytes and 100 files
// of 1 to 2.9 MB, spread over 37 x 11 nested folders, with contents that differ from file to file;
// and the timed search over it, on whichever walk the platform has.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fingerprint/parallel_fingerprints.h"
#include "platform/folder_walker.h"

namespace vellumark::bench {

inline void MakeMovedTree(const std::filesystem::path& root, int files) {
  std::mt19937 rng(13);
  std::string bytes(3'000'000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  // Names are put together by appending: GCC 12 at -O3 warns falsely about "d" + std::to_string(...).
  const auto name = [](char letter, int number, const char* ending) {
    std::string text(1, letter);
    text += std::to_string(number);
    text += ending;
    return text;
  };
  for (int i = 0; i < files + 100; ++i) {
    const std::filesystem::path folder = root / name('d', i % 37, "") / name('e', i % 11, "");
    std::filesystem::create_directories(folder);
    const std::size_t size = i < files ? 1 + rng() % 99999 : 1'000'000 + rng() % 1'900'000;
    std::ofstream(folder / name('f', i, ".bin"), std::ios::binary)
        .write(bytes.data() + (rng() % 1000), static_cast<std::streamsize>(size));
  }
}

// Walks `root` and fingerprints every file found on `workers` workers (0: one by one), as finding
// moved files does. Returns the whole search's seconds; `walk` receives the walk's share of them.
inline double FindMoved(platform::FolderWalker& walker, const std::string& root, unsigned workers,
                        std::size_t& count, double& walk) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const platform::FolderListing listing =
      walker.ListFiles(root, [](std::size_t, std::string_view) { return true; });
  walk = std::chrono::duration<double>(Clock::now() - start).count();
  const auto run = fingerprint::ComputeFingerprints(listing.files, workers, [](std::size_t) { return true; });
  count = run.fingerprints.size();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace vellumark::bench
