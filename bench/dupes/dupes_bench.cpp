// Groups of identical files over a generated tree, beside `fdupes -r` and `jdupes -r` in the same run:
// each timed over the same folder, median of the rounds, with the ratios of their times to ours.
//   dupes_bench [--files N] [--runs R]
// The tree lies in a temporary folder removed at the end. Sizes are spread evenly on a log scale from
// 1 B to 1 MB, as on a real disk where small files are many; a fifth of the files are copies of
// others, put in other folders.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/parallel_fingerprints.h"
#include "platform/posix/folder_walker.h"
#include "search/duplicate_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Texts are put together by appending: GCC 12 at -O3 warns falsely about "x" + std::to_string(...).
std::string Numbered(char letter, std::size_t number, const char* ending = "") {
  std::string text(1, letter);
  text += std::to_string(number);
  text += ending;
  return text;
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// Returns the bytes written.
std::uint64_t MakeTree(const fs::path& root, std::size_t files) {
  std::mt19937_64 rng(20);
  std::string bytes(2'000'000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  const std::size_t originals = files - files / 5;
  std::vector<fs::path> made;
  std::uint64_t written = 0;
  for (std::size_t i = 0; i < files; ++i) {
    const fs::path folder = root / Numbered('d', i % 41) / Numbered('e', i % 13);
    fs::create_directories(folder);
    const fs::path path = folder / Numbered('f', i, ".bin");
    if (i < originals) {
      const auto size =
          static_cast<std::size_t>(std::exp(std::uniform_real_distribution<double>(0, std::log(1e6))(rng)));
      std::ofstream(path, std::ios::binary)
          .write(bytes.data() + rng() % 900'000,
                 static_cast<std::streamsize>(std::max<std::size_t>(size, 1)));
      made.push_back(path);
    } else {
      fs::copy_file(made[rng() % made.size()], path);
    }
    written += fs::file_size(path);
  }
  return written;
}

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 20'000;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::stoul(argv[i + 1]);
    if (flag == "--runs") runs = std::stoi(argv[i + 1]);
  }
  for (const char* tool : {"fdupes", "jdupes"}) {
    if (std::system(Joined({"command -v ", tool, " > /dev/null"}).c_str()) != 0) {
      std::fprintf(stderr, "%s is not installed; scripts/setup.sh installs it\n", tool);
      return 1;
    }
  }
  const fs::path root = fs::temp_directory_path() / Numbered('v', std::random_device()(), "-dupes");
  const std::uint64_t bytes = MakeTree(root, files);
  std::printf("tree: %zu files, %.0f MB, a fifth of them copies\n", files, static_cast<double>(bytes) / 1e6);

  const std::vector<std::string> folders{root.string()};
  vellumark::platform::PosixFolderWalker walker;
  const unsigned workers = vellumark::fingerprint::CoreCount();
  vellumark::search::DuplicateOutcome outcome;
  const auto ours = [&] {
    outcome = vellumark::search::FindDuplicateFiles(
        folders, {walker, vellumark::platform::PlatformSystemCalls(), workers},
        [](std::size_t, std::size_t, std::string_view) { return true; });
  };
  const std::string quoted = Joined({"'", root.string(), "'"});
  const auto fdupes = [&] { std::system(Joined({"fdupes -r -q ", quoted, " > /dev/null"}).c_str()); };
  const auto jdupes = [&] { std::system(Joined({"jdupes -r -q ", quoted, " > /dev/null"}).c_str()); };

  ours();  // every file in the page cache before any timing
  std::vector<double> ours_s, fdupes_s, jdupes_s;
  for (int run = 0; run < runs; ++run) {
    ours_s.push_back(Seconds(ours));
    fdupes_s.push_back(Seconds(fdupes));
    jdupes_s.push_back(Seconds(jdupes));
  }
  std::size_t in_groups = 0;
  for (const auto& group : outcome.groups) in_groups += group.paths.size();
  std::printf("ours: %zu groups holding %zu files, %zu of %zu files read, %d unreadable, %u workers\n",
              outcome.groups.size(), in_groups, outcome.files_read, outcome.files_listed, outcome.unreadable,
              workers);
  const double o = Median(ours_s), f = Median(fdupes_s), j = Median(jdupes_s);
  std::printf("median of %d: ours %.3f s, fdupes -r %.3f s, jdupes -r %.3f s\n", runs, o, f, j);
  std::printf("fdupes / ours = %.2f, jdupes / ours = %.2f\n", f / o, j / o);
  fs::remove_all(root);
  return 0;
}
