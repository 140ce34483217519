// Reading every record of a large file-tag table, the way the program's scans do: the tag search
// (every record's tag list text, the path of each match) and a ranking-style count of every tag
// (every tag list text split and counted in a hash map). Run after store_bench's bulk phase, on the
// table it wrote.
//
//   full_scan_bench [--dir DIR]

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/stopwatch.h"
#include "resident_memory.h"
#include "search/tag_search.h"
#include "store/record_store.h"
#include "store/schemas.h"

namespace vellumark::bench {
namespace {

double Mebibytes(double bytes) { return bytes / (1024.0 * 1024.0); }

int Run(const std::string& directory) {
#ifdef _WIN32
  const std::string path = directory + "\\filetag.edb";
#else
  const std::string path = directory + "/filetag.edb";
#endif
  const ResidentMemory before = ReadResidentMemory();
  store::RecordStore store;
  Stopwatch stopwatch;
  if (store.OpenTable(path) != store::Status::kOk) {
    std::printf("open %s failed: %s\n", path.c_str(), store::StatusName(store.last_status()));
    return 1;
  }
  const std::int32_t count = store.RecordCount();
  std::printf("open + record count                %10.4f s  (%d records)\n", stopwatch.Seconds(), count);

  const std::vector<std::string> wanted = {"工作", "报告"};
  stopwatch.Restart();
  const std::vector<std::string> paths = search::SearchByTags(store, wanted);
  std::printf("full search (two tags)             %10.4f s  (%zu matches)\n", stopwatch.Seconds(), paths.size());

  // A ranking counts how often each tag is used over the whole table.
  stopwatch.Restart();
  std::unordered_map<std::string, std::uint32_t> counts;
  store.Select(store::kFileTagTableName);
  for (bool more = store.GoFirst(); more; more = store.Skip()) {
    std::string_view tags = store.ReadTextView(store::kTagsField);
    for (std::size_t plus = tags.find('+'); plus != std::string_view::npos; plus = tags.find('+')) {
      ++counts[std::string(tags.substr(0, plus))];
      tags.remove_prefix(plus + 1);
    }
  }
  std::uint64_t uses = 0;
  for (const auto& [tag, n] : counts) uses += n;
  std::printf("tag count scan (ranking's reading) %10.4f s  (%zu tags, %llu uses)\n", stopwatch.Seconds(),
              counts.size(), static_cast<unsigned long long>(uses));

  const ResidentMemory after = ReadResidentMemory();
  const double resident = static_cast<double>(after.resident_bytes) - before.resident_bytes;
  std::printf("  resident memory after open and scans: +%.1f MiB = %.1f bytes per record\n", Mebibytes(resident),
              resident / (count > 0 ? count : 1));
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
