#include "platform/win32/set_aside.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace vellumark::platform {
namespace {

constexpr wchar_t kAsideMark[] = L".old-";

// Unique within the machine while it runs: the process, the time and a count within the process, so
// two writers of the same folder in different processes never pick one name.
std::wstring FreshAsideName(const std::wstring& to) {
  static std::atomic<unsigned> counter{0};
  wchar_t suffix[64];
  wsprintfW(suffix, L"%lx-%lx-%x", GetCurrentProcessId(), static_cast<unsigned long>(GetTickCount()),
            counter.fetch_add(1));
  return to + kAsideMark + suffix;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<std::wstring> SetAsideFiles(const std::wstring& to) {
  std::vector<std::wstring> files;
  const std::wstring folder = FolderOf(to);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((to + kAsideMark + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back(folder + found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

bool ReplacePastReaders(const std::wstring& from, const std::wstring& to) {
  // Files a crash left aside after the new file was already in place are dead; deleting those still
  // read only marks them to go when their readers close.
  for (const std::wstring& old : SetAsideFiles(to)) DeleteFileW(old.c_str());
  const std::wstring aside = FreshAsideName(to);
  if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    SetLastError(error);
    return false;
  }
  DeleteFileW(aside.c_str());
  return true;
}

bool PutBackSetAside(const std::wstring& to) {
  // Only a file that was never deleted can move: one the replace deleted refuses, as it should.
  for (const std::wstring& old : SetAsideFiles(to)) {
    if (MoveFileExW(old.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  }
  return false;
}

}  // namespace vellumark::platform
