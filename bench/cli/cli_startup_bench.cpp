// How long `vellumark-cli.exe tags FILE` takes from start to exit on a large file-tag table: the
// program opens both tables read-only, finds the file's record and prints it, so the open of the
// table dominates. Builds the table in one batch, then times runs of the real program as a child
// process and prints each run and the median.
//   cli_startup_bench.exe [RECORDS] [RUNS]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/program_files.h"
#include "common/stopwatch.h"
#include "fingerprint/fingerprint.h"
#include "platform/win32/wide_text.h"
#include "store/record_store.h"
#include "store/schemas.h"

namespace {

using namespace vellumark;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "cli_startup_bench: %s\n", what);
  std::exit(2);
}

// The build names the program by its path on the building machine; under Wine its root is drive Z:.
std::wstring BuiltProgramPath() {
  std::wstring path;
  for (const char c : std::string(VM_CLI_EXE)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path.starts_with(L"\\") ? L"Z:" + path : path;
}

// One run of the program with its output on a pipe, read to the end; the exit code and the seconds
// from the start to the exit.
double TimedRun(const std::wstring& program, const std::wstring& folder, const std::wstring& file) {
  std::wstring line = L"\"" + program + L"\" tags \"" + file + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) Fail("no pipe");
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  startup.hStdError = out_write;
  PROCESS_INFORMATION process{};
  bench::Stopwatch watch;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &process)) {
    Fail("cannot start vellumark-cli.exe");
  }
  CloseHandle(out_write);
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  WaitForSingleObject(process.hProcess, INFINITE);
  const double seconds = watch.Seconds();
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(out_read);
  // A run that did not find the file measured something else.
  if (exit_code != 0) Fail(("the program failed: " + out).c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (records < 1 || runs < 1) Fail("usage: cli_startup_bench.exe [RECORDS] [RUNS]");

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vm_cli_bench_" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder / "data");
  const std::wstring program = (folder / "vellumark-cli.exe").wstring();
  if (!CopyFileW(BuiltProgramPath().c_str(), program.c_str(), FALSE)) Fail("cannot copy vellumark-cli.exe");
  const std::wstring file = (folder / L"报告.txt").wstring();
  {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, "quarterly figures", 17, &written, nullptr);
    CloseHandle(handle);
  }
  const std::string file_936 = platform::To936(file).value();
  const actions::ProgramFiles paths = actions::ProgramFilesIn(platform::To936(folder.wstring()).value());
  {
    store::RecordStore maker;
    if (maker.CreateTable(paths.tag_table, store::TagTableFields()) != store::Status::kOk ||
        maker.CreateTable(paths.file_table, store::FileTagTableFields()) != store::Status::kOk ||
        maker.OpenTable(paths.file_table) != store::Status::kOk) {
      Fail("cannot create the tables");
    }
    bench::Stopwatch built;
    store::RecordStore::Batch batch(maker);
    char hash[33];
    // The file looked up is the last record, so that no early stop flatters the figure.
    for (int i = 0; i + 1 < records; ++i) {
      std::snprintf(hash, sizeof hash, "%032x", static_cast<unsigned>(i) * 2654435761u);
      const std::string path = "D:\\资料\\" + std::to_string(i / 1000) + "\\" + std::to_string(i) + ".doc";
      if (!maker.Add({std::string(hash), path, std::string("工作+报告+")})) Fail("cannot add a record");
    }
    if (!maker.Add({fingerprint::FileFingerprint(file_936), file_936, std::string("报告+")}))
      Fail("cannot add");
    if (batch.Commit() != store::Status::kOk) Fail("cannot write the file-tag table");
    std::printf("built a %d-record file-tag table of %.1f MB in %.2f s\n", records,
                static_cast<double>(std::filesystem::file_size(paths.file_table)) / 1e6, built.Seconds());
  }

  std::vector<double> times;
  TimedRun(program, folder.wstring(), file);  // the first run warms the file cache; not counted
  for (int run = 0; run < runs; ++run) {
    times.push_back(TimedRun(program, folder.wstring(), file));
    std::printf("run %d: %.3f s\n", run + 1, times.back());
  }
  std::sort(times.begin(), times.end());
  std::printf("vellumark-cli.exe tags FILE, %d records: median %.3f s of %d runs (min %.3f s, max %.3f s)\n",
              records, times[times.size() / 2], runs, times.front(), times.back());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
