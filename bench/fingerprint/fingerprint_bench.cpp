// Fingerprint throughput in files per second over a corpus of 10,000 files from 1 to 99,999 bytes
// and 100 files of several megabytes, with new threads per whole-file digest and with resident
// ones. Given md5sum's times over the same folders, it prints the ratios too.
//
//   fingerprint_bench make DIR                 writes the corpus into DIR/small and DIR/large
//   fingerprint_bench run DIR [SMALL LARGE]    times fingerprints; SMALL and LARGE are md5sum's seconds

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "fingerprint/digest.h"
#include "fingerprint/file_access.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/pipeline_threads.h"
#include "fingerprint/whole_file_digest.h"
#include "platform/system_calls.h"

namespace fp = vellumark::fingerprint;
namespace platform = vellumark::platform;
namespace fs = std::filesystem;

namespace {

constexpr int kSmallFiles = 10000;
constexpr int kLargeFiles = 100;

bool WriteFile(const fs::path& path, std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int MakeCorpus(const fs::path& root) {
  std::mt19937 random(5);
  fs::create_directories(root / "small");
  fs::create_directories(root / "large");
  // Sizes spread evenly over 1 .. 99,999 bytes, in shuffled order on disk.
  std::vector<int> order(kSmallFiles);
  for (int i = 0; i < kSmallFiles; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (int i = 0; i < kSmallFiles; ++i) {
    const std::size_t size = 1 + static_cast<std::size_t>(i) * 99998 / (kSmallFiles - 1);
    char name[32];
    std::snprintf(name, sizeof(name), "s%05d.bin", order[i]);
    if (!WriteFile(root / "small" / name, size, random)) return 1;
  }
  // 2 to 6 megabytes each.
  for (int i = 0; i < kLargeFiles; ++i) {
    const std::size_t size = (2u << 20) + static_cast<std::size_t>(i) * ((4u << 20) / kLargeFiles);
    char name[32];
    std::snprintf(name, sizeof(name), "l%03d.bin", i);
    if (!WriteFile(root / "large" / name, size, random)) return 1;
  }
  return 0;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The system calls of one whole-file digest without the digest and the threads: open, size, mapping,
// one view touched page by page, unmap, close. Adds the file's size to `bytes`.
bool MapTouchAndRelease(platform::SystemCalls& calls, const std::string& path, std::uint64_t* bytes) {
  platform::UniqueFile file(
      &calls, calls.OpenFile(path, {platform::FileAccess::kRead, platform::FileCreation::kExistingOnly,
                                    platform::FileSharing::kReadWrite, platform::kSequentialScanFlag}));
  if (!file) return false;
  const auto size = calls.FileSize(file.Get());
  if (!size || *size <= 0) return false;
  platform::UniqueMapping mapping(&calls, calls.CreateMapping(file.Get(), /*writable=*/false));
  if (!mapping) return false;
  const auto length = static_cast<std::size_t>(*size);
  platform::UniqueView view(&calls, calls.MapView(mapping.Get(), false, 0, length, /*prefault=*/true),
                            length);
  if (!view) return false;
  for (std::size_t offset = 0; offset < length; offset += fp::FileAccessLayer::kTouchStride) {
    static_cast<void>(*static_cast<const volatile std::byte*>(view.Base() + offset));
  }
  *bytes += length;
  return true;
}

// Fingerprints every file once and returns the seconds taken; counts empty results as failures.
double TimeFingerprints(const std::vector<std::string>& paths, fp::FingerprintTools& tools, int* failures) {
  vellumark::bench::Stopwatch watch;
  for (const auto& path : paths) {
    if (fp::FileFingerprint(path, tools).size() != 32) ++*failures;
  }
  return watch.Seconds();
}

void Report(const char* label, std::size_t files, double seconds, double md5sum_seconds) {
  vellumark::bench::ReportRate(label, static_cast<double>(files), seconds);
  if (md5sum_seconds > 0 && seconds > 0) {
    // The same files per second ratio whatever the sample: md5sum's time is scaled to it.
    std::printf("%-48s %.2fx md5sum's files per second\n", "", md5sum_seconds / seconds);
  }
}

int Run(const fs::path& root, double md5sum_small, double md5sum_large) {
  const auto small = FilesIn(root / "small");
  const auto large = FilesIn(root / "large");
  // New threads per file cost about a millisecond each under Wine, so that mode takes a sample.
  std::vector<std::string> small_sample;
  for (std::size_t i = 0; i < small.size(); i += 5) small_sample.push_back(small[i]);
  std::printf("corpus: %zu small files, %zu large files\n", small.size(), large.size());
  if (md5sum_small > 0 && md5sum_large > 0) {
    vellumark::bench::ReportRate("md5sum small (measured by the caller)", static_cast<double>(small.size()),
                                 md5sum_small);
    vellumark::bench::ReportRate("md5sum large (measured by the caller)", static_cast<double>(large.size()),
                                 md5sum_large);
    vellumark::bench::ReportRate("md5sum all", static_cast<double>(small.size() + large.size()),
                                 md5sum_small + md5sum_large);
  }

  platform::SystemCalls& calls = platform::PlatformSystemCalls();
  int failures = 0;
  for (const bool resident : {true, false}) {
    fp::FileAccessLayer head_tail(calls);
    fp::FileAccessLayer whole_file(calls);
    std::unique_ptr<fp::PipelineThreads> threads;
    if (resident) {
      threads = std::make_unique<fp::ResidentThreads>();
    } else {
      threads = std::make_unique<fp::FreshThreads>();
    }
    fp::FingerprintTools tools{calls, head_tail, whole_file, *threads};
    const std::string mode = resident ? "resident threads" : "new threads per file";
    const auto& small_set = resident ? small : small_sample;
    const double small_seconds = TimeFingerprints(small_set, tools, &failures);
    const double large_seconds = TimeFingerprints(large, tools, &failures);
    // Per-file rates compare across sample sizes; the whole corpus is the sum of both parts.
    const double small_per_file = small_seconds / static_cast<double>(small_set.size());
    const double all_seconds = small_per_file * static_cast<double>(small.size()) + large_seconds;
    Report(("fingerprint small, " + mode + (resident ? "" : " (every 5th)")).c_str(), small_set.size(),
           small_seconds,
           md5sum_small * static_cast<double>(small_set.size()) / static_cast<double>(small.size()));
    Report(("fingerprint large, " + mode).c_str(), large.size(), large_seconds, md5sum_large);
    Report(("fingerprint all, " + mode).c_str(), small.size() + large.size(), all_seconds,
           md5sum_small + md5sum_large);
  }

  // Where the time of a small file goes: the size query alone, the system calls of the whole-file
  // path alone (no digest, no threads), MD5 over bytes already in memory, the whole-file digest alone.
  {
    fp::FileAccessLayer whole_file(calls);
    fp::ResidentThreads threads;
    vellumark::bench::Stopwatch watch;
    for (const auto& path : small) {
      if (!calls.QuerySize(path)) ++failures;
    }
    vellumark::bench::ReportRate("  part: size query alone, small", static_cast<double>(small.size()),
                                 watch.Seconds());
    std::uint64_t bytes = 0;
    watch.Restart();
    for (const auto& path : small) {
      if (!MapTouchAndRelease(calls, path, &bytes)) ++failures;
    }
    vellumark::bench::ReportRate("  part: open, map, touch, unmap, close, small",
                                 static_cast<double>(small.size()), watch.Seconds());
    // As many digests as there are small files, each of a file of their mean size, from memory.
    const std::string mean_file(small.empty() ? 0 : static_cast<std::size_t>(bytes / small.size()), 'x');
    watch.Restart();
    for (std::size_t i = 0; i < small.size(); ++i) {
      fp::Digest digest;
      digest.AddMemory(mean_file.data(), mean_file.size());
      digest.Finish();
      if (digest.Text().size() != 32) ++failures;
    }
    vellumark::bench::ReportRate("  part: MD5 of a mean-sized file in memory",
                                 static_cast<double>(small.size()), watch.Seconds());
    watch.Restart();
    for (const auto& path : small) {
      if (fp::WholeFileDigest(whole_file, path, threads).size() != 32) ++failures;
    }
    vellumark::bench::ReportRate("  part: whole-file digest alone, small", static_cast<double>(small.size()),
                                 watch.Seconds());
  }
  std::printf("files without a fingerprint: %d\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "make") return MakeCorpus(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "run") {
    const double md5sum_small = argc >= 5 ? std::atof(argv[3]) : 0;
    const double md5sum_large = argc >= 5 ? std::atof(argv[4]) : 0;
    return Run(argv[2], md5sum_small, md5sum_large);
  }
  std::fprintf(stderr, "usage: %s make DIR | run DIR [MD5SUM_SMALL_S MD5SUM_LARGE_S]\n", argv[0]);
  return 2;
}
