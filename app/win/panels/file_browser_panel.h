#pragma once
// The file-browser pane as a panel: the drive selector, the directory tree and the file list. It
// opens folders (the file list and the saved target folder follow them), restores the saved folder
// at start-up, and tells its listener when the file selection changes or a folder is opened.

#include <windows.h>

#include <memory>
#include <string>

#include "settings/settings_file.h"
#include "win/dialogs/dialogs.h"
#include "win/controls/file_browser.h"
#include "win/panel.h"

namespace vellumark::app {

// What the file browser tells the panel that shows the tags of the selected file and folder.
class BrowserListener {
 public:
  virtual ~BrowserListener() = default;
  virtual void OnFileSelectionChanged() = 0;
  // After the file list and the settings have followed the newly opened folder (code page 936).
  virtual void OnFolderOpened(const std::string& folder) = 0;
};

struct FileBrowserControls {
  HWND drives;  // 驱动器框
  HWND tree;    // 目录框
  HWND files;   // 文件框
};

class FileBrowserPanel final : public Panel {
 public:
  // Lists the system's drives at once, so the selector is filled before the start-up sequence.
  FileBrowserPanel(FileBrowserControls controls, const SettingsFile& settings, Dialogs& dialogs);

  void SetListener(BrowserListener* listener) { listener_ = listener; }
  FileBrowser& browser() { return browser_; }

  // Sets the directory tree's current directory as if the user had opened it: the file list and
  // the settings follow. False (with a message to the user) when it cannot be shown.
  bool OpenFolder(const std::wstring& path);

  void OnStartup(StartupStep step) override;
  bool OnCommand(Control control, UINT code) override;
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;
  bool OnDrawItem(Control control, const DRAWITEMSTRUCT& item) override;

 private:
  void RestoreSavedFolder();
  void OnDriveChanged();
  void OnTreeItemOpened(int index);
  void OnFileDoubleClicked();

  FileBrowserControls controls_;
  const SettingsFile& settings_;
  Dialogs& dialogs_;
  FileBrowser browser_;
  BrowserListener* listener_ = nullptr;
};

}  // namespace vellumark::app
