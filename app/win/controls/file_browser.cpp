/*
 * Fills the three list controls of the file-browser pane from the file system and maps their items
 * back to paths. NormalizeDirectory turns an accepted drive path into one canonical form that both
 * Set…Directory methods store; ListNames gathers and sorts names that FillListBox puts into a list
 * box. SetTreeDirectory builds entries_ and ancestor_count_, which TreeItemPath, TreeItemLevel and
 * DrawTreeItem read, so those yield nothing before a successful call. The file list keeps no names
 * of its own: selections are read back from the list box.
 */
#include "win/controls/file_browser.h"

#include <algorithm>
#include <cwctype>

#include "win/controls/unique_handle.h"

namespace vellumark::app {
namespace {

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names in `directory` of folders (`folders` true) or of files, all of them, hidden ones too,
// sorted without regard to case.
std::vector<std::wstring> ListNames(const std::wstring& directory, bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  // FindExInfoBasic skips short names; the directory limit is only a hint to the file system, so
  // each entry's attribute is checked again below.
  UniqueFind find(FindFirstFileExW(JoinPath(directory, L"*").c_str(), FindExInfoBasic, &found,
                                   folders ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH));
  // A missing or unreadable directory gives an empty list rather than an error.
  if (!find.valid()) return names;
  do {
    const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_folder != folders) continue;
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
  return names;
}

void FillListBox(HWND list, const std::vector<std::wstring>& texts) {
  // Redraw is held off while the list is rebuilt and the list repainted once; LB_ADDSTRING appends
  // because these lists carry no LBS_SORT, so the order from ListNames stands.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& text : texts)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

std::wstring ListBoxText(HWND list, int index) {
  // An index out of range gives LB_ERR and an empty string; the buffer holds one extra character
  // for the terminator, then is cut back.
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::optional<std::wstring> NormalizeDirectory(std::wstring_view path) {
  std::wstring text(path);
  std::replace(text.begin(), text.end(), L'/', L'\\');
  // Only drive paths pass: UNC and relative paths fail here, and "c:x", relative to that drive's
  // working folder, fails at the separator check below.
  if (text.size() < 2 || text[1] != L':' || !std::iswalpha(text[0])) return std::nullopt;
  if (text.size() == 2) text += L'\\';  // "c:" names the drive's root here, not its working folder
  if (text[2] != L'\\') return std::nullopt;
  wchar_t full[MAX_PATH * 2];
  // GetFullPathNameW resolves "." and ".."; 0 is a failure, and a result not below the
  // 520-character buffer is the size it would need, both treated as no path.
  const DWORD length = GetFullPathNameW(text.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
  if (length == 0 || length >= std::size(full)) return std::nullopt;
  std::wstring result(full, length);
  // Collapse doubled separators, then drop a trailing one except after the drive.
  std::wstring collapsed;
  // Example: "d:/x//y/" becomes "d:\x\\y\" after the replace; if it reaches here so, it collapses
  // to "d:\x\y\", loses the trailing separator and returns "D:\x\y". A root "d:\" has 3 characters
  // and keeps its separator.
  for (wchar_t c : result) {
    if (c == L'\\' && !collapsed.empty() && collapsed.back() == L'\\') continue;
    collapsed += c;
  }
  while (collapsed.size() > 3 && collapsed.back() == L'\\') collapsed.pop_back();
  // Every path here has at least "X:\", so index 0 exists; only the drive letter is upper-cased,
  // the rest keeps its case.
  collapsed[0] = static_cast<wchar_t>(std::towupper(collapsed[0]));
  return collapsed;
}

std::wstring JoinPath(const std::wstring& directory, const std::wstring& name) {
  // "C:\" and "a" give "C:\a"; "C:\a" and "b" give "C:\a\b"; an empty directory gives "\name".
  if (!directory.empty() && directory.back() == L'\\') return directory + name;
  return directory + L'\\' + name;
}

void FileBrowser::FillDrives() {
  wchar_t buffer[512] = {};
  // The buffer receives "C:\", "D:\" and so on, each null-terminated, with an extra null after the
  // last; 0 or a size not below 512 leaves the selector empty.
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer)), buffer);
  SendMessageW(drives_, CB_RESETCONTENT, 0, 0);
  if (length == 0 || length >= std::size(buffer)) return;
  for (const wchar_t* drive = buffer; *drive; drive += lstrlenW(drive) + 1) {
    std::wstring text(drive, 2);  // "C:" of "C:\"
    text[0] = static_cast<wchar_t>(std::towupper(text[0]));
    SendMessageW(drives_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  wchar_t working[MAX_PATH] = {};
  GetCurrentDirectoryW(static_cast<DWORD>(std::size(working)), working);
  SelectDriveOf(working);
  // A working directory on no listed drive, such as a UNC path, leaves no selection, so the first
  // drive is taken.
  if (SendMessageW(drives_, CB_GETCURSEL, 0, 0) == CB_ERR) SendMessageW(drives_, CB_SETCURSEL, 0, 0);
}

std::wstring FileBrowser::SelectedDrive() const {
  const LRESULT index = SendMessageW(drives_, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  wchar_t text[16] = {};
  if (SendMessageW(drives_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) >=
      static_cast<LRESULT>(std::size(text))) {
    return {};
  }
  SendMessageW(drives_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return std::wstring(text) + L"\\";
}

void FileBrowser::SelectDriveOf(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':') return;
  const std::wstring drive{static_cast<wchar_t>(std::towupper(path[0])), L':'};
  const LRESULT index = SendMessageW(drives_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(drive.c_str()));
  if (index != CB_ERR) SendMessageW(drives_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool FileBrowser::SetTreeDirectory(std::wstring_view path) {
  auto normal = NormalizeDirectory(path);
  if (!normal || !IsDirectory(*normal)) return false;
  std::vector<TreeEntry> entries;
  // "C:\a\b" leads down through "C:\", "a" and "b".
  std::size_t start = 0;
  int level = 0;
  // Trace for "C:\a\b": the first pass forces end to 3 and takes "C:\" at level 0, then start
  // jumps to 3; next "a" at level 1, start 5; then find fails, end becomes the size and "b" is
  // level 2. Three ancestors result, and subfolders come at level 3. For "C:\" the loop ends after
  // one pass.
  while (start < normal->size()) {
    std::size_t end = normal->find(L'\\', start);
    if (level == 0) end = 3;  // the root keeps its separator
    if (end == std::wstring::npos) end = normal->size();
    entries.push_back({normal->substr(start, end - start), level++});
    start = level == 1 ? 3 : end + 1;
  }
  const std::size_t ancestors = entries.size();
  for (std::wstring& name : ListNames(*normal, true)) entries.push_back({std::move(name), level});

  std::vector<std::wstring> texts;
  for (const TreeEntry& entry : entries) texts.push_back(entry.name);
  FillListBox(tree_, texts);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SendMessageW(tree_, LB_SETITEMDATA, i, static_cast<LPARAM>(entries[i].level));
  }
  // The current directory is the last ancestor, so it becomes the selection.
  SendMessageW(tree_, LB_SETCURSEL, ancestors - 1, 0);
  entries_ = std::move(entries);
  ancestor_count_ = ancestors;
  tree_directory_ = *normal;
  return true;
}

std::optional<std::wstring> FileBrowser::TreeItemPath(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return std::nullopt;
  const auto item = static_cast<std::size_t>(index);
  // Subfolders hang off the current directory; an ancestor is rebuilt by joining entries from the
  // root, so for "C:\a\b" index 1 gives "C:\a" and a subfolder "c" at index 3 gives "C:\a\b\c".
  if (item >= ancestor_count_) return JoinPath(tree_directory_, entries_[item].name);
  std::wstring path = entries_[0].name;
  for (std::size_t i = 1; i <= item; ++i) path = JoinPath(path, entries_[i].name);
  return path;
}

int FileBrowser::TreeItemLevel(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return -1;
  return entries_[static_cast<std::size_t>(index)].level;
}

bool FileBrowser::SetFileListDirectory(std::wstring_view path) {
  auto normal = NormalizeDirectory(path);
  if (!normal || !IsDirectory(*normal)) return false;
  FillListBox(files_, ListNames(*normal, false));
  file_directory_ = *normal;
  return true;
}

std::vector<std::wstring> FileBrowser::SelectedFileNames() const {
  // A single-selection list answers LB_ERR, below 0, so it reports no names.
  const LRESULT count = SendMessageW(files_, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return {};
  std::vector<int> selected(static_cast<std::size_t>(count));
  const LRESULT got = SendMessageW(files_, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                   reinterpret_cast<LPARAM>(selected.data()));
  selected.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::vector<std::wstring> names;
  names.reserve(selected.size());
  for (int index : selected) names.push_back(ListBoxText(files_, index));
  return names;
}

std::wstring FileBrowser::FileSelectionText() const {
  std::wstring text;
  for (const std::wstring& name : SelectedFileNames()) {
    if (!text.empty()) text += L';';
    text += name;
  }
  return text;
}

std::optional<std::wstring> FileBrowser::FileNameAt(int index) const {
  const LRESULT count = SendMessageW(files_, LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) return std::nullopt;
  return ListBoxText(files_, index);
}

void FileBrowser::DrawTreeItem(const DRAWITEMSTRUCT& item) const {
  // An itemID of -1 comes with an empty list when only focus is drawn; nothing is painted then.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;
  // An item that is not selected takes the colours the list's WM_CTLCOLORLISTBOX answer put into the
  // DC (the system's window colours unless a skin answers), so a skin colours this list as it
  // colours the others.
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc);
  const COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(dc);
  {
    const UniqueBrush fill(CreateSolidBrush(back));
    FillRect(dc, &item.rcItem, fill.get());
  }
  const int level = TreeItemLevel(static_cast<int>(item.itemID));
  const int height = item.rcItem.bottom - item.rcItem.top;
  // The folder icon is 12 by 9 pixels, indented 10 per level: on a 16-pixel item at left 0, top 0
  // and level 2 it spans 22 to 34 across and 4 to 13 down.
  RECT icon = {item.rcItem.left + 2 + level * 10, item.rcItem.top + height / 2 - 4, 0, 0};
  icon.right = icon.left + 12;
  icon.bottom = icon.top + 9;
  // A small folder: the open ones lead to the current directory.
  const bool open = static_cast<std::size_t>(item.itemID) < ancestor_count_;
  const UniqueBrush folder(CreateSolidBrush(open ? RGB(240, 200, 90) : RGB(220, 170, 60)));
  FillRect(dc, &icon, folder.get());
  FrameRect(dc, &icon, GetSysColorBrush(COLOR_GRAYTEXT));
  RECT text = item.rcItem;
  text.left = icon.right + 4;
  // The next item reads its colours from the DC, so they are given back as they were.
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previous = SetTextColor(dc, fore);
  const std::wstring name = ListBoxText(tree_, static_cast<int>(item.itemID));
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, previous);
  SetBkMode(dc, mode);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

}  // namespace vellumark::app
