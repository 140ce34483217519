// Loading and freeing one DLL with the program's in-memory loader, beside the system's loader on the
// same DLL written to a file: LoadLibraryW of the file already written, and writing the file first as
// a program without an in-memory loader would have to. The rounds alternate between the ways so that
// they share whatever the machine does meanwhile.
//
//   loader_bench.exe [dll-file] [rounds]    (default: loader_test_sample.dll beside this program, 200)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "skin/loader/memory_library.h"

namespace {

using vellumark::bench::Stopwatch;
using vellumark::skin::MemoryLibrary;

// GetModuleFileNameW with a null module gives the running program's own path, so the default DLL
// is looked for beside the executable and not in the current folder.
std::filesystem::path ProgramFolder() {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return std::filesystem::path(program).parent_path();
}

// Truncates any earlier file. The result is the stream's state after the write, so it is false if
// either opening or writing failed.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Seconds summed over the timed rounds only. Report divides them by the round count.
struct Timing {
  double load = 0;
  double free = 0;
};

// Turns summed seconds into a mean in microseconds: 0.02 s over 200 rounds prints 0.02 / 200 * 1e6
// = 100.0 us.
void Report(const char* name, const Timing& timing, int rounds) {
  std::printf("%-44s load %9.1f us   free %9.1f us   (mean of %d)\n", name, timing.load / rounds * 1e6,
              timing.free / rounds * 1e6, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dll =
      argc > 1 ? std::filesystem::path(argv[1]) : ProgramFolder() / "loader_test_sample.dll";
  // atoi gives 0 for text that is not a number, and the check below then refuses the run.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  std::ifstream in(dll, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty() || rounds <= 0) {
    std::fprintf(stderr, "cannot read %s\n", dll.string().c_str());
    return 2;
  }
  // The process id in the name keeps two runs at the same time from writing one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("vellumark_loader_bench_" + std::to_string(GetCurrentProcessId()) + ".dll");
  if (!WriteFile(file, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return 2;
  }
  std::printf("%s: %zu bytes, %d rounds\n", dll.filename().string().c_str(), bytes.size(), rounds);
  // Flushed so the heading shows before a long or failing run.
  std::fflush(stdout);

  Timing ours, system, system_writing;
  const char* failed = nullptr;
  // Keeps only the first failure's label and passes `done` back, so a caller can both record a
  // failure and break on it.
  const auto check = [&failed](bool done, const char* what) {
    if (!done && failed == nullptr) failed = what;
    return done;
  };
  // One untimed round first: the libraries the DLL imports from get loaded once for the process.
  for (int round = -1; round < rounds && failed == nullptr; ++round) {
    const bool timed = round >= 0;
    Stopwatch stopwatch;
    auto library = MemoryLibrary::Load(bytes);
    const double loaded = stopwatch.Seconds();
    // Breaks before Free, since there is no library to free.
    if (!check(library != nullptr, "MemoryLibrary::Load (an import only a resolver supplies?)")) break;
    stopwatch.Restart();
    // A failed Free does not end this round, but the loop's condition stops the next one.
    check(library->Free(), "MemoryLibrary::Free");
    const double freed = stopwatch.Seconds();
    if (timed) {
      ours.load += loaded;
      ours.free += freed;
    }

    stopwatch.Restart();
    HMODULE module = LoadLibraryW(file.c_str());
    const double system_loaded = stopwatch.Seconds();
    if (!check(module != nullptr, "LoadLibraryW")) break;
    stopwatch.Restart();
    check(FreeLibrary(module), "FreeLibrary");
    const double system_freed = stopwatch.Seconds();
    if (timed) {
      system.load += system_loaded;
      system.free += system_freed;
    }

    // A second name, so the write never targets the file already loaded above. Each round writes,
    // loads, frees and deletes it, so this load time includes the write.
    const std::filesystem::path fresh = file.parent_path() / (file.stem().string() + "_w.dll");
    stopwatch.Restart();
    check(WriteFile(fresh, bytes), "writing the file");
    module = LoadLibraryW(fresh.c_str());
    const double written_and_loaded = stopwatch.Seconds();
    if (!check(module != nullptr, "LoadLibraryW of the freshly written file")) break;
    stopwatch.Restart();
    check(FreeLibrary(module), "FreeLibrary");
    check(DeleteFileW(fresh.c_str()), "deleting the file");
    // This "free" figure includes deleting the file.
    const double freed_and_deleted = stopwatch.Seconds();
    if (timed) {
      system_writing.load += written_and_loaded;
      system_writing.free += freed_and_deleted;
    }
  }
  // Reached on success and on every failure inside the loop, so the temporary file does not
  // outlive the run.
  DeleteFileW(file.c_str());
  if (failed != nullptr) {
    std::fprintf(stderr, "failed: %s\n", failed);
    return 1;
  }
  Report("MemoryLibrary::Load / Free (from memory)", ours, rounds);
  Report("LoadLibraryW / FreeLibrary (file written)", system, rounds);
  Report("write file + LoadLibraryW / Free + delete", system_writing, rounds);
  // The ratio of summed times equals the ratio of means: 0.04 s against 0.02 s prints 2.00.
  std::printf("LoadLibraryW load time / MemoryLibrary load time: %.2f (at least 1: ours is no slower)\n",
              system.load / ours.load);
  std::printf("write + LoadLibraryW / MemoryLibrary load time:    %.2f\n", system_writing.load / ours.load);
  return 0;
}
