// Reading every record of a large file-tag table the way the program does: the tag search (every
// record's 标签 read once in table order through the store's scan, the 路径 of each match copied)
// and the tag ranking (every 标签 text read and joined, the synthetic tags counted in it and put
// in ranking order). Run after store_bench's bulk phase, on the table it wrote. Wall and processor
// seconds of each, and the process's resident memory per record at the end.
//
//   full_scan_bench [--dir DIR]

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/stopwatch.h"
#include "resident_memory.h"
#include "search/ranking.h"
#include "search/tag_search.h"
#include "store/record_store.h"
#include "synthetic_records.h"

namespace vellumark::bench {
namespace {

double Mebibytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Processor seconds (user and system) of this process: on a shared machine, less disturbed than
// wall time.
double ProcessorSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) *
           1e-7;
  };
  return seconds(kernel) + seconds(user);
#else
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

class Phase {
 public:
  explicit Phase(const char* name) : name_(name), processor_(ProcessorSeconds()) {}
  void End(const std::string& detail) {
    std::printf("%-34s %9.3f s wall %9.3f s processor  %s\n", name_, stopwatch_.Seconds(),
                ProcessorSeconds() - processor_, detail.c_str());
    std::fflush(stdout);
  }

 private:
  const char* name_;
  Stopwatch stopwatch_;
  double processor_;
};

int Run(const std::string& directory) {
#ifdef _WIN32
  const std::string path = directory + "\\filetag.edb";
#else
  const std::string path = directory + "/filetag.edb";
#endif
  const ResidentMemory before = ReadResidentMemory();
  store::RecordStore store;
  Phase open("open + record count");
  if (store.OpenTable(path) != store::Status::kOk) {
    std::printf("open %s failed: %s\n", path.c_str(), store::StatusName(store.last_status()));
    return 1;
  }
  const std::int32_t count = store.RecordCount();
  open.End(std::to_string(count) + " records");

  const std::vector<std::string> wanted = {"工作", "报告"};
  for (int round = 0; round < 2; ++round) {
    Phase search(round == 0 ? "full search (two tags)" : "full search again");
    std::vector<std::string> paths;
    const store::Status status = search::SearchByTags(store, wanted, &paths);
    search.End(std::to_string(paths.size()) + " matches, " + store::StatusName(status));
  }

  // The bench table has no tag table: the ranking counts the tags the records were made from.
  Phase read("ranking: read the tag lists");
  search::RankingTexts texts = search::ReadRankingTexts(store);
  texts.tags = SyntheticTags();
  read.End(std::to_string(texts.joined_tag_lists.size() >> 20) + " MiB of tag lists");
  Phase rank("ranking: count and order");
  std::vector<search::RankingRow> rows = search::CountTags(texts);
  search::RankOrder(rows);
  std::uint64_t uses = 0;
  for (const search::RankingRow& row : rows) uses += row.count;
  rank.End(std::to_string(rows.size()) + " tags, " + std::to_string(uses) + " uses, first " +
           (rows.empty() ? std::string() : rows.front().tag));
  const std::size_t joined = texts.joined_tag_lists.capacity();
  texts = {};

  const ResidentMemory after = ReadResidentMemory();
  const double resident = static_cast<double>(after.resident_bytes) - before.resident_bytes;
  std::printf(
      "  resident memory after open, searches and ranking (its %.1f MiB of texts freed): +%.1f MiB = %.1f "
      "bytes per record; the store's own structures: %.1f bytes per record\n",
      Mebibytes(static_cast<double>(joined)), Mebibytes(resident), resident / (count > 0 ? count : 1),
      static_cast<double>(store.MemoryBytes()) / (count > 0 ? count : 1));
  return 0;
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  std::string directory = ".";
  if (argc == 3 && std::strcmp(argv[1], "--dir") == 0) {
    directory = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--dir DIR]\n", argv[0]);
    return 2;
  }
  return vellumark::bench::Run(directory);
}
