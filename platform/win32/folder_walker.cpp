/*
 * Lists every file under a folder as code page 936 paths, depth first. ListFiles converts the
 * start path and hands it to a Walk, whose Enter reads one folder, sorts its entries by 936 name,
 * appends its files to the listing, then recurses into its subfolders. Folders are known by volume
 * and file index, so one reached twice through a link or junction is walked once. The step
 * callback, called once per folder with the file count so far, can stop the walk; unreadable
 * folders and names without a 936 form are counted, not listed.
 */
#include "platform/win32/folder_walker.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace vellumark::platform {
namespace {

// Volume and file index: the same folder reached through a link or a junction has the same identity.
using Identity = std::pair<DWORD, std::uint64_t>;

std::optional<Identity> FolderIdentity(const std::wstring& folder) {
  // Opening a folder itself needs the backup-semantics flag; attribute access asks for no rights.
  const HANDLE opened = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  UniqueHandle handle(opened);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

struct Entry {
  std::string name;  // code page 936
  std::wstring wide;
  bool folder = false;
};

class Walk {
 public:
  Walk(FolderListing& listing, const WalkStep& step) : listing_(listing), step_(step) {}

  // False once the step asked to stop.
  bool Enter(const std::string& folder, const std::wstring& wide) {
    const std::optional<Identity> identity = FolderIdentity(wide);
    if (!identity) {
      ++listing_.unreadable;
      return true;
    }
    // An identity already entered is skipped silently, which also keeps a junction pointing back
    // at an ancestor from looping forever.
    if (!entered_.insert(*identity).second) return true;
    if (!step_(listing_.files.size(), folder)) return false;
    std::vector<Entry> entries;
    if (!Read(wide, entries)) {
      ++listing_.unreadable;
      return true;
    }
    // Sorting by the 936 bytes makes the order independent of what FindNextFileW returns; a
    // folder's own files are listed before any of its subfolders' files.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // A root such as "C:\" already ends with a separator, so none is added and no doubled
    // backslash appears.
    const bool ends_with_separator = folder.ends_with('\\') || folder.ends_with('/');
    const std::string prefix = ends_with_separator ? folder : folder + "\\";
    const std::wstring wide_prefix = ends_with_separator ? wide : wide + L"\\";
    for (const Entry& entry : entries) {
      if (!entry.folder) listing_.files.push_back(prefix + entry.name);
    }
    for (const Entry& entry : entries) {
      if (entry.folder && !Enter(prefix + entry.name, wide_prefix + entry.wide)) return false;
    }
    return true;
  }

 private:
  bool Read(const std::wstring& wide, std::vector<Entry>& entries) {
    const bool ends_with_separator = wide.ends_with(L'\\') || wide.ends_with(L'/');
    const std::wstring pattern = wide + (ends_with_separator ? L"*" : L"\\*");
    WIN32_FIND_DATAW found{};
    UniqueFind find(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid()) return false;
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::optional<std::string> narrow = To936(name);
      if (!narrow) {
        ++listing_.unnamable;
        continue;
      }
      entries.push_back(
          {std::move(*narrow), std::wstring(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.get(), &found));
    return true;
  }

  FolderListing& listing_;
  const WalkStep& step_;
  std::set<Identity> entered_;
};

}  // namespace

FolderListing Win32FolderWalker::ListFiles(std::string_view folder, const WalkStep& step) {
  FolderListing listing;
  const std::optional<std::wstring> wide = WideFrom936(folder);
  // An empty start path, or one with no UTF-16 form, counts as one unreadable folder and the walk
  // never starts.
  if (folder.empty() || !wide) {
    ++listing.unreadable;
    return listing;
  }
  Walk walk(listing, step);
  listing.stopped = !walk.Enter(std::string(folder), *wide);
  return listing;
}

}  // namespace vellumark::platform
