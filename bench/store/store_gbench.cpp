// Finds and durable single-record writes under Google Benchmark (native build only), on the tables
// that `store_bench bulk` left in the data directory.
//
//   store_gbench [--dir=DIR] [--records=N] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_plan.h"
#include "engine.h"
#include "synthetic_records.h"

namespace vellumark::bench {
namespace {

// Takes this program's own flags out of argv, leaving the rest to Google Benchmark.
void TakeOwnFlags(int* argc, char** argv, std::string* directory, std::uint32_t* records) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      *directory = argv[i] + 6;
    } else if (std::strncmp(argv[i], "--records=", 10) == 0) {
      *records = static_cast<std::uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
}

void Find(benchmark::State& state, Engine* engine, const std::vector<FileTagRecord>* wanted, bool by_hash) {
  std::string tags;
  std::size_t next = 0;
  std::int64_t wrong = 0;
  // Outside the timed loop: the first find after an open may build an index that later finds reuse
  // (ours does); store_bench reports that first find on its own.
  if (!(by_hash ? engine->FindByHash(wanted->back().hash, &tags)
                : engine->FindByPath(wanted->back().path, &tags))) {
    ++wrong;
  }
  for (auto _ : state) {
    const FileTagRecord& record = (*wanted)[next];
    next = (next + 1) % wanted->size();
    const bool found =
        by_hash ? engine->FindByHash(record.hash, &tags) : engine->FindByPath(record.path, &tags);
    if (!found || tags != record.tags) ++wrong;
  }
  state.SetItemsProcessed(state.iterations());
  if (wrong > 0) state.SkipWithError("a find missed or read another record's tags");
}

void DurableAdd(benchmark::State& state, Engine* engine) {
  std::uint32_t index = kDurableFirstIndex + kDurableWrites;  // past the ones store_bench writes
  for (auto _ : state) {
    state.PauseTiming();
    const FileTagRecord record = MakeFileTagRecord(index++);
    state.ResumeTiming();
    if (!engine->DurableAdd(record)) {
      state.SkipWithError(engine->LastError().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace
}  // namespace vellumark::bench

int main(int argc, char** argv) {
  using namespace vellumark::bench;
  std::string directory = ".";
  std::uint32_t records = kBulkRecords;
  TakeOwnFlags(&argc, argv, &directory, &records);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::vector<FileTagRecord> wanted;
  for (std::uint32_t index : SampleIndices(kFinds, records, kFindSeed))
    wanted.push_back(MakeFileTagRecord(index));

  auto engines = MakeEngines(directory);
  for (const auto& engine : engines) {
    if (!engine->Indexed()) continue;
    if (engine->OpenAndCount() < records) {
      std::fprintf(stderr, "%s: no table of %u records in %s (%s); run store_bench bulk first\n",
                   engine->Name(), records, directory.c_str(), engine->LastError().c_str());
      return 1;
    }
    const std::string name = engine->Name();
    benchmark::RegisterBenchmark(("find_by_hash/" + name).c_str(), Find, engine.get(), &wanted, true)
        ->Iterations(kFinds);
    benchmark::RegisterBenchmark(("find_by_path/" + name).c_str(), Find, engine.get(), &wanted, false)
        ->Iterations(kFinds);
    // A durable write waits for the disk, so wall-clock time is the figure, not CPU time.
    benchmark::RegisterBenchmark(("durable_add/" + name).c_str(), DurableAdd, engine.get())
        ->Iterations(kDurableWrites)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
