// The record store benchmark with our own stopwatch, for both builds: bulk append, open, resident
// memory, finds and durable writes, our store and SQLite (where the build has it) side by side.
//
//   store_bench [--dir DIR] [--records N] [--engine NAME]... [bulk] [open] [find] [write]
//
// With no phase named, runs all four in that order. Memory figures are cleanest when `open` runs in a
// process of its own (run.sh does that), since the bulk phase leaves freed heap behind.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench_plan.h"
#include "common/stopwatch.h"
#include "engine.h"
#include "synthetic_records.h"
#include "resident_memory.h"

namespace vellumark::bench {
namespace {

struct Options {
  std::string directory = ".";
  std::uint32_t records = kBulkRecords;
  std::set<std::string> engines;  // empty: all
  std::vector<std::string> phases;
};

bool Wanted(const Options& options, const Engine& engine) {
  return options.engines.empty() || options.engines.count(engine.Name()) > 0;
}

void PrintFailure(const char* what, const Engine& engine) {
  std::printf("%-28s %-16s FAILED: %s\n", what, engine.Name(), engine.LastError().c_str());
  std::fflush(stdout);
}

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void RunBulk(const Options& options, const std::vector<std::unique_ptr<Engine>>& engines) {
  std::uint64_t text_bytes = 0;
  FileTagRecordChunks chunks(options.records);
  for (const std::vector<FileTagRecord>* chunk = &chunks.Next(); !chunk->empty(); chunk = &chunks.Next()) {
    for (const auto& record : *chunk) text_bytes += TextBytes(record);
  }
  std::printf("bulk append: %u records in one batch, %.1f stored text bytes per record\n", options.records,
              static_cast<double>(text_bytes) / options.records);
  for (const auto& engine : engines) {
    if (!Wanted(options, *engine)) continue;
    double seconds = 0;
    if (!engine->BulkAppend(options.records, &seconds)) {
      PrintFailure("bulk append", *engine);
      continue;
    }
    ReportRate((std::string("bulk append ") + engine->Name()).c_str(), options.records, seconds);
    std::printf("  file %.1f MiB, %.1f bytes per record\n", Megabytes(engine->FileBytes()),
                static_cast<double>(engine->FileBytes()) / options.records);
  }
}

void PrintMemory(const char* when, const ResidentMemory& before, const ResidentMemory& after,
                 std::int64_t count) {
  const double mebibyte = 1024.0 * 1024.0;
  const double resident = static_cast<double>(after.resident_bytes) - before.resident_bytes;
  std::printf("  resident memory %s: +%.1f MiB = %.1f bytes per record", when, resident / mebibyte,
              resident / count);
  if (after.private_bytes > 0) {
    const double unshared = static_cast<double>(after.private_bytes) - before.private_bytes;
    std::printf(" (private +%.1f MiB = %.1f)", unshared / mebibyte, unshared / count);
  }
  std::printf("\n");
}

void RunOpen(const Options& options, const std::vector<std::unique_ptr<Engine>>& engines) {
  const FileTagRecord probe = MakeFileTagRecord(options.records / 2);
  for (const auto& engine : engines) {
    if (!Wanted(options, *engine) || !engine->Indexed()) continue;
    const ResidentMemory before = ReadResidentMemory();
    Stopwatch stopwatch;
    const std::int64_t count = engine->OpenAndCount();
    const double seconds = stopwatch.Seconds();
    const ResidentMemory opened = ReadResidentMemory();
    if (count <= 0) {
      PrintFailure("open", *engine);
      continue;
    }
    std::printf("open + record count %-16s %10.4f s  (%lld records)\n", engine->Name(), seconds,
                static_cast<long long>(count));
    PrintMemory("after open", before, opened, count);
    // One find on each indexed field: whatever an engine builds on first use is then in memory too,
    // which is what a running program holds.
    std::string tags;
    stopwatch.Restart();
    const bool by_hash = engine->FindByHash(probe.hash, &tags) && tags == probe.tags;
    const double hash_seconds = stopwatch.Seconds();
    stopwatch.Restart();
    const bool by_path = engine->FindByPath(probe.path, &tags) && tags == probe.tags;
    const double path_seconds = stopwatch.Seconds();
    const ResidentMemory found = ReadResidentMemory();
    std::printf("  first find by hash %.1f ms%s, first find by path %.1f ms%s\n", 1e3 * hash_seconds,
                by_hash ? "" : " (WRONG)", 1e3 * path_seconds, by_path ? "" : " (WRONG)");
    PrintMemory("after open and first finds", before, found, count);
    std::fflush(stdout);
    engine->Close();
  }
  // Regenerated one at a time after the measurement, so the records never sit in this process's memory
  // while it is being measured.
  std::uint64_t text_bytes = 0;
  for (std::uint32_t i = 0; i < options.records; ++i) text_bytes += TextBytes(MakeFileTagRecord(i));
  std::printf("stored text bytes per record: %.1f (the memory goal is at most twice this: %.1f)\n",
              static_cast<double>(text_bytes) / options.records, 2.0 * text_bytes / options.records);
}

// Finds every key and checks that the tags read back are the record's, so a wrong answer cannot pass
// for a fast one.
void TimeFinds(const char* name, Engine& engine, const std::vector<FileTagRecord>& wanted, bool by_hash) {
  std::string tags;
  std::uint32_t misses = 0;
  // The first find after an open may build what later finds reuse (our store builds an index on
  // first use); it is shown on its own line and the rate covers the finds after it.
  Stopwatch first;
  const bool first_found =
      by_hash ? engine.FindByHash(wanted[0].hash, &tags) : engine.FindByPath(wanted[0].path, &tags);
  const double first_seconds = first.Seconds();
  if (!first_found || tags != wanted[0].tags) ++misses;
  Stopwatch stopwatch;
  for (const FileTagRecord& record : wanted) {
    const bool found =
        by_hash ? engine.FindByHash(record.hash, &tags) : engine.FindByPath(record.path, &tags);
    if (!found || tags != record.tags) ++misses;
  }
  const double seconds = stopwatch.Seconds();
  std::printf("%s%-16s first find after open %.3f ms\n", name, engine.Name(), 1e3 * first_seconds);
  ReportRate((std::string(name) + engine.Name()).c_str(), static_cast<double>(wanted.size()), seconds);
  if (misses > 0) std::printf("  WRONG: %u of %zu finds missed or read other tags\n", misses, wanted.size());
}

void RunFind(const Options& options, const std::vector<std::unique_ptr<Engine>>& engines) {
  std::vector<FileTagRecord> wanted;
  for (std::uint32_t index : SampleIndices(kFinds, options.records, kFindSeed)) {
    wanted.push_back(MakeFileTagRecord(index));
  }
  for (const auto& engine : engines) {
    if (!Wanted(options, *engine) || !engine->Indexed()) continue;
    if (engine->OpenAndCount() < 0) {
      PrintFailure("find", *engine);
      continue;
    }
    TimeFinds("find by hash ", *engine, wanted, true);
    TimeFinds("find by path ", *engine, wanted, false);
    engine->Close();
  }
}

void RunWrite(const Options& options, const std::vector<std::unique_ptr<Engine>>& engines) {
  for (const auto& engine : engines) {
    if (!Wanted(options, *engine) || !engine->Indexed()) continue;
    if (engine->OpenAndCount() < 0) {
      PrintFailure("durable write", *engine);
      continue;
    }
    std::vector<double> latencies;
    for (std::uint32_t i = 0; i < kDurableWrites; ++i) {
      const FileTagRecord record = MakeFileTagRecord(kDurableFirstIndex + i);
      Stopwatch stopwatch;
      if (!engine->DurableAdd(record)) break;
      latencies.push_back(stopwatch.Seconds());
    }
    engine->Close();
    if (latencies.size() < kDurableWrites) {
      PrintFailure("durable write", *engine);
      continue;
    }
    double total = 0;
    for (double latency : latencies) total += latency;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
      return latencies[static_cast<std::size_t>(share * (latencies.size() - 1))];
    };
    std::printf("durable write %-16s %u writes: mean %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                engine->Name(), kDurableWrites, 1e3 * total / latencies.size(), 1e3 * at(0.5), 1e3 * at(0.99),
                1e3 * latencies.back());
    std::fflush(stdout);
  }
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--dir" && has_value) {
      options->directory = argv[++i];
    } else if (argument == "--records" && has_value) {
      options->records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--engine" && has_value) {
      options->engines.insert(argv[++i]);
    } else if (argument == "bulk" || argument == "open" || argument == "find" || argument == "write") {
      options->phases.push_back(argument);
    } else {
      return false;
    }
  }
  if (options->phases.empty()) options->phases = {"bulk", "open", "find", "write"};
  return options->records > 0;
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  using namespace vellumark::bench;
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: %s [--dir DIR] [--records N] [--engine NAME]... [bulk] [open] [find] [write]\n",
                 argv[0]);
    return 2;
  }
  const auto engines = MakeEngines(options.directory);
  if (engines.empty()) {
    std::printf("no engine in this build\n");
    return 0;
  }
  for (const std::string& phase : options.phases) {
    if (phase == "bulk") RunBulk(options, engines);
    if (phase == "open") RunOpen(options, engines);
    if (phase == "find") RunFind(options, engines);
    if (phase == "write") RunWrite(options, engines);
  }
  return 0;
}
