/*
 * Connects the drive selector, directory tree and file list controls to one FileBrowser, which the
 * constructor fills with drives at once. At the kRestoreFolder start-up step the saved folder, or
 * a fallback, goes into the tree and the file list follows it. Control notifications lead to three
 * handlers: changing drive, opening a tree item (by double-click or Enter), and opening a file.
 * OpenFolder is the path that moves the tree, then the file list, then the saved folder, then
 * tells the listener. Paths cross into code page 936 for settings and messages, and folders that
 * cannot be encoded are refused.
 */
#include "win/panels/file_browser_panel.h"

#include "win/controls/text_codec.h"

namespace vellumark::app {

using enum Control;

FileBrowserPanel::FileBrowserPanel(FileBrowserControls controls, const SettingsFile& settings,
                                   Dialogs& dialogs)
    : controls_(controls),
      settings_(settings),
      dialogs_(dialogs),
      browser_(controls.drives, controls.tree, controls.files) {
  browser_.FillDrives();
}

void FileBrowserPanel::OnStartup(StartupStep step) {
  if (step != StartupStep::kRestoreFolder) return;
  RestoreSavedFolder();
  // RestoreSavedFolder moves only the tree, so the file list is pointed here at whichever of the
  // three candidates the tree accepted; no settings are written and no listener is told.
  browser_.SetFileListDirectory(browser_.TreeDirectory());
}

void FileBrowserPanel::RestoreSavedFolder() {
  const std::string saved = settings::ReadTargetFolder(settings_);
  // A saved "D:\Music" becomes L"D:\Music\"; if the tree refuses it, the fallback below tries
  // L"D:", and a string that does not convert goes straight to C:\.
  auto wide = WideFrom936(saved + "\\");
  if (wide && browser_.SetTreeDirectory(*wide)) return;
  // A folder that has gone since (or a drive that is not ready) falls back to its drive, then to C:.
  if (wide && wide->size() >= 2 && browser_.SetTreeDirectory(wide->substr(0, 2))) return;
  // The result is not checked; this is the last fallback.
  browser_.SetTreeDirectory(L"C:\\");
}

bool FileBrowserPanel::OnCommand(Control control, UINT code) {
  switch (control) {
    case 驱动器框:
      if (code == CBN_SELCHANGE) OnDriveChanged();
      // Each of the three controls' notifications is claimed here, even codes that are not acted
      // on.
      return true;
    case 目录框:
      if (code == LBN_DBLCLK)
        OnTreeItemOpened(static_cast<int>(SendMessageW(controls_.tree, LB_GETCURSEL, 0, 0)));
      return true;
    case 文件框:
      if (code == LBN_DBLCLK) {
        OnFileDoubleClicked();
      } else if (code == LBN_SELCHANGE && listener_) {
        listener_->OnFileSelectionChanged();
      }
      return true;
    default:
      return false;
  }
}

bool FileBrowserPanel::OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) {
  // Only Enter in the tree is taken, so that it opens the selected item just as a double-click
  // does.
  if (control != 目录框 || message.message != WM_KEYDOWN || message.wparam != VK_RETURN) return false;
  OnTreeItemOpened(static_cast<int>(SendMessageW(controls_.tree, LB_GETCURSEL, 0, 0)));
  result = 0;
  return true;
}

bool FileBrowserPanel::OnDrawItem(Control control, const DRAWITEMSTRUCT& item) {
  if (control != 目录框) return false;
  browser_.DrawTreeItem(item);
  return true;
}

void FileBrowserPanel::OnDriveChanged() {
  const std::wstring drive = browser_.SelectedDrive();
  // Only the tree moves to the new drive; the file list keeps its folder until a folder is opened.
  if (drive.empty() || browser_.SetTreeDirectory(drive)) return;
  dialogs_.Message("无法打开驱动器 " + To936(drive).value_or("") + "，它可能尚未就绪。", MessageKind::kError);
  // On failure the selector goes back to the drive the tree still shows.
  browser_.SelectDriveOf(browser_.TreeDirectory());
}

void FileBrowserPanel::OnTreeItemOpened(int index) {
  if (auto path = browser_.TreeItemPath(index)) OpenFolder(*path);
}

bool FileBrowserPanel::OpenFolder(const std::wstring& path) {
  // Checked before anything changes, because the folder is stored and reported as a code page 936
  // string.
  if (!To936(path)) {
    dialogs_.Message("文件夹的路径含有无法用简体中文编码（代码页 936）表示的字符，无法使用该文件夹。",
                     MessageKind::kError);
    return false;
  }
  if (!browser_.SetTreeDirectory(path)) {
    dialogs_.Message("无法打开文件夹：" + To936(path).value_or(""), MessageKind::kError);
    return false;
  }
  // Read back from the tree rather than taken from `path`, so the settings and the listener get
  // the directory the tree actually shows.
  const std::string current = To936(browser_.TreeDirectory()).value_or("");
  browser_.SetFileListDirectory(browser_.TreeDirectory());
  settings::WriteTargetFolder(settings_, current);
  if (listener_) listener_->OnFolderOpened(current);
  return true;
}

void FileBrowserPanel::OnFileDoubleClicked() {
  // The item under the double-click, in the folder the list shows: with several files selected the
  // joined selection text is no file name, and the tree may show another folder since a drive change.
  const int caret = static_cast<int>(SendMessageW(controls_.files, LB_GETCARETINDEX, 0, 0));
  auto name = browser_.FileNameAt(caret);
  if (!name) return;
  auto path = To936(JoinPath(browser_.FileListDirectory(), *name));
  if (!path) {
    dialogs_.Message("文件的路径含有无法用简体中文编码（代码页 936）表示的字符，无法打开。",
                     MessageKind::kError);
    return;
  }
  dialogs_.ShellOpen(*path);
}

}  // namespace vellumark::app
