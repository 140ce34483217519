// Tagging several files at once on a large file-tag table: AssignTags, which finds each target's
// record through the hash index, beside the anchor, the same assignment with a scanning find from
// the first record per target. Both run in one process on one table on disk, half of the targets
// with a record and half without, each call one durable batch.
//
//   file_tags_bench [--dir DIR] [--records N] [--rounds R]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "store/file_seam.h"
#include "store/file_tag_records.h"
#include "store/record_store.h"
#include "store/schemas.h"
#include "synthetic_records.h"

namespace vellumark::bench {
namespace {

using store::RecordStore;
using store::Status;
using store::TagTarget;

struct Options {
  std::string directory = ".";
  std::uint32_t records = 100000;
  int rounds = 3;
};

// What the program did before the index: a find by condition from the first record per target.
Status ScanAssign(RecordStore& table, const std::vector<TagTarget>& targets, const std::string& tags) {
  if (!table.Select(store::kFileTagTableName)) return table.last_status();
  RecordStore::Batch batch(table);
  for (const TagTarget& target : targets) {
    table.GoFirst();
    const bool found =
        table.Find([&](const store::RecordView& r) { return r.Text(store::kHashField) == target.key; });
    const bool done =
        found ? table.Write({{store::kTagsField, tags}}) : table.Add({target.key, target.path, tags});
    if (!done) return table.last_status();
  }
  return batch.Commit();
}

// `count` targets, every other one naming a record of the table and the rest new files.
std::vector<TagTarget> Targets(std::uint32_t count, std::uint32_t records, std::uint32_t* next_new,
                               std::uint64_t seed) {
  const std::vector<std::uint32_t> existing = SampleIndices((count + 1) / 2, records, seed);
  std::vector<TagTarget> targets;
  for (std::uint32_t i = 0; i < count; ++i) {
    const FileTagRecord record = MakeFileTagRecord(i % 2 == 0 ? existing[i / 2] : (*next_new)++);
    targets.push_back({record.hash, record.path});
  }
  return targets;
}

// Every target must read back the text, so a wrong answer cannot pass for a fast one.
bool AllTagged(RecordStore& table, const std::vector<TagTarget>& targets, const std::string& tags) {
  for (const TagTarget& target : targets) {
    if (store::FindTagsByKey(table, target.key) != tags) return false;
  }
  return true;
}

int Run(const Options& options) {
  const std::string path = options.directory + "/filetag.edb";
  store::PlatformFileSystem().Remove(path);
  {
    RecordStore table;
    if (table.CreateTable(path, store::FileTagTableFields()) != Status::kOk ||
        table.OpenTable(path) != Status::kOk) {
      std::printf("cannot create %s\n", path.c_str());
      return 1;
    }
    RecordStore::Batch batch(table);
    for (const FileTagRecord& record : MakeFileTagRecords(0, options.records)) {
      table.Add({record.hash, record.path, record.tags});
    }
    if (batch.Commit() != Status::kOk) {
      std::printf("bulk add failed\n");
      return 1;
    }
  }
  RecordStore table;
  if (table.OpenTable(path) != Status::kOk) return 1;
  std::uint32_t next_new = options.records;

  // The first find after an open builds the index; shown on its own, left out of the rates.
  {
    const std::vector<TagTarget> one = Targets(1, options.records, &next_new, 1);
    Stopwatch stopwatch;
    const Status s = store::AssignTags(table, one, "first+");
    std::printf("%u records; first AssignTags after open (builds the index): %.1f ms%s\n", options.records,
                1e3 * stopwatch.Seconds(), s == Status::kOk ? "" : " FAILED");
  }
  std::printf("%8s %18s %18s %12s\n", "targets", "AssignTags ms", "scan anchor ms", "scan/index");
  int failures = 0;
  std::uint64_t seed = 2;
  for (std::uint32_t count : {1u, 10u, 100u, 1000u}) {
    double index_seconds = 0;
    double scan_seconds = 0;
    for (int round = 0; round < options.rounds; ++round) {
      std::string tags = "t";
      tags += std::to_string(count);
      tags += 'r';
      tags += std::to_string(round);
      tags += '+';
      const std::vector<TagTarget> by_index = Targets(count, options.records, &next_new, seed++);
      const std::vector<TagTarget> by_scan = Targets(count, options.records, &next_new, seed++);
      Stopwatch stopwatch;
      Status s = store::AssignTags(table, by_index, tags);
      index_seconds += stopwatch.Seconds();
      if (s != Status::kOk || !AllTagged(table, by_index, tags)) ++failures;
      stopwatch.Restart();
      s = ScanAssign(table, by_scan, tags);
      scan_seconds += stopwatch.Seconds();
      if (s != Status::kOk || !AllTagged(table, by_scan, tags)) ++failures;
    }
    const double index_ms = 1e3 * index_seconds / options.rounds;
    const double scan_ms = 1e3 * scan_seconds / options.rounds;
    std::printf("%8u %18.3f %18.3f %12.1f\n", count, index_ms, scan_ms,
                index_ms > 0 ? scan_ms / index_ms : 0.0);
    std::fflush(stdout);
  }
  table.CloseAll();
  store::PlatformFileSystem().Remove(path);
  if (failures > 0) std::printf("WRONG: %d assignments failed or read back other tags\n", failures);
  return failures > 0 ? 1 : 0;
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  vellumark::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--records N] [--rounds R]\n", argv[0]);
      return 2;
    }
    if (argument == "--dir") {
      options.directory = argv[++i];
    } else if (argument == "--records") {
      options.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--rounds") {
      options.rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--records N] [--rounds R]\n", argv[0]);
      return 2;
    }
  }
  if (options.records == 0 || options.rounds <= 0) return 2;
  return vellumark::bench::Run(options);
}
