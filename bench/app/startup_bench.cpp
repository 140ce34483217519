// Time from process start to the main window shown, for the real program in a program directory
// with empty tables and with a file-tag table of 1,000,000 records. Prints one line per case.
//
//   app_startup_bench [records] [runs]
//
// The program is copied beside the tables, since it keeps its files beside its executable.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "store/record_store.h"

namespace {

using vellumark::store::FieldDef;
using vellumark::store::FieldType;
using vellumark::store::RecordStore;
using vellumark::store::Status;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring Directory(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring OwnDirectory() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Directory(path);
}

// The temporary folder's name as the program's texts hold it; a name 936 cannot hold gives "", so the
// store refuses it instead of timing some other folder.
std::string Narrow(const std::wstring& wide) { return vellumark::platform::To936(wide).value_or(""); }

// A fresh program directory holding a copy of the program, and a file-tag table of `records`.
std::wstring PrepareFolder(const std::wstring& name, int records) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
  DeleteFileW((folder + L"\\data\\filetag.edb").c_str());
  DeleteFileW((folder + L"\\data\\taglist.edb").c_str());
  DeleteFileW((folder + L"\\config.ini").c_str());
  if (!CopyFileW((OwnDirectory() + L"\\vellumark.exe").c_str(), (folder + L"\\vellumark.exe").c_str(),
                 FALSE)) {
    std::fprintf(stderr, "cannot copy vellumark.exe beside the tables\n");
    std::exit(1);
  }
  if (records > 0) {
    RecordStore store;
    const std::string path = Narrow(folder) + "\\data\\filetag.edb";
    const std::array<FieldDef, 3> fields = {FieldDef{"hash", FieldType::kText, 32},
                                            FieldDef{"路径", FieldType::kText, 200},
                                            FieldDef{"标签", FieldType::kText, 512}};
    if (store.CreateTable(path, fields) != Status::kOk || store.OpenTable(path) != Status::kOk) {
      std::fprintf(stderr, "cannot create the file-tag table\n");
      std::exit(1);
    }
    const double started = Now();
    RecordStore::Batch batch(store);
    char hash[33];
    for (int i = 0; i < records; ++i) {
      std::snprintf(hash, sizeof hash, "%032x", static_cast<unsigned>(i) * 2654435761u);
      if (!store.Add({std::string(hash), "D:\\资料\\项目\\文档" + std::to_string(i) + ".docx",
                      std::string("工作+报告+")})) {
        std::fprintf(stderr, "cannot add record %d\n", i);
        std::exit(1);
      }
    }
    if (batch.Commit() != Status::kOk || store.RecordCount() != records) {
      std::fprintf(stderr, "cannot write the file-tag table\n");
      std::exit(1);
    }
    std::printf("built a %d-record file-tag table in %.2f s\n", records, Now() - started);
  }
  return folder;
}

struct Found {
  DWORD process;
  HWND window = nullptr;
};

BOOL CALLBACK FindShown(HWND window, LPARAM lparam) {
  auto* found = reinterpret_cast<Found*>(lparam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == found->process && IsWindowVisible(window) && std::wstring(name) == L"VellumarkMainWindow") {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// Seconds from CreateProcess to the main window being visible; closes the program afterwards.
double TimeOneStart(const std::wstring& folder) {
  std::wstring command = L"\"" + folder + L"\\vellumark.exe\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const double started = Now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start the program\n");
    std::exit(1);
  }
  Found found{process.dwProcessId};
  double shown = -1;
  while (Now() - started < 60) {
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&found));
    if (found.window) {
      shown = Now() - started;
      break;
    }
    Sleep(1);
  }
  if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (shown < 0) {
    std::fprintf(stderr, "the window did not show within 60 s\n");
    std::exit(1);
  }
  return shown;
}

void Measure(const char* label, const std::wstring& folder, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(TimeOneStart(folder));
  std::sort(times.begin(), times.end());
  std::printf("%-40s runs %d  min %.3f s  median %.3f s  max %.3f s\n", label, runs, times.front(),
              times[times.size() / 2], times.back());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::wstring empty = PrepareFolder(L"vm_startup_empty", 0);
  // The first start creates the tables and settings; measure the starts after it.
  TimeOneStart(empty);
  Measure("start to window shown, empty tables", empty, runs);
  const std::wstring large = PrepareFolder(L"vm_startup_large", records);
  TimeOneStart(large);
  Measure(("start to window shown, " + std::to_string(records) + " file-tag records").c_str(), large, runs);
  return 0;
}
