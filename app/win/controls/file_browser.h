#pragma once
// The file-browser pane: a drive selector, a directory tree (a list of the folders from the drive
// down to the current directory, then the subfolders of the current directory) and a file list
// with multiple selection. Paths are wide here; the window converts at its edges.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumark::app {

// "c:" and "c:\\x\\" become "C:\" and "C:\x"; nullopt for a path that is not absolute.
std::optional<std::wstring> NormalizeDirectory(std::wstring_view path);

// `directory` + "\" + `name` without doubling the separator after a drive root.
std::wstring JoinPath(const std::wstring& directory, const std::wstring& name);

class FileBrowser {
 public:
  FileBrowser(HWND drives, HWND tree, HWND files) : drives_(drives), tree_(tree), files_(files) {}

  // Lists the system's drives and selects the drive of the process's working directory.
  void FillDrives();
  // The drive letter path ("D:\") of the selector's current entry; empty when none is selected.
  std::wstring SelectedDrive() const;
  // Selects the drive that `path` lies on, when it is in the list.
  void SelectDriveOf(const std::wstring& path);

  // Shows `path` as the tree's current directory; false (and no change) when it is not a folder.
  bool SetTreeDirectory(std::wstring_view path);
  const std::wstring& TreeDirectory() const { return tree_directory_; }
  // The folder a tree item stands for; nullopt for an index out of range.
  std::optional<std::wstring> TreeItemPath(int index) const;
  int TreeItemLevel(int index) const;

  // Lists the files of `path`; false (and no change) when it is not a folder.
  bool SetFileListDirectory(std::wstring_view path);
  const std::wstring& FileListDirectory() const { return file_directory_; }
  // The selected file names joined by ";".
  std::wstring FileSelectionText() const;
  // The selected file names one by one, in list order (a name may itself hold a ";").
  std::vector<std::wstring> SelectedFileNames() const;
  std::optional<std::wstring> FileNameAt(int index) const;

  // Draws one tree entry, indented by its level.
  void DrawTreeItem(const DRAWITEMSTRUCT& item) const;

 private:
  struct TreeEntry {
    std::wstring name;
    int level;
  };

  HWND drives_;
  HWND tree_;
  HWND files_;
  std::wstring tree_directory_;
  std::wstring file_directory_;
  std::vector<TreeEntry> entries_;
  std::size_t ancestor_count_ = 0;  // entries_[0, ancestor_count_) lead down to the current directory
};

}  // namespace vellumark::app
