#pragma once
// The program's one window: its controls, menus, layout, file browser and timer, and the start-up
// and shutdown of the tables. Handlers of other subsystems plug in through Hooks.

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "settings/settings_file.h"
#include "store/record_store.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/file_browser.h"
#include "win/menus.h"
#include "win/tooltips.h"

namespace vellumark::app {

struct AppEnvironment {
  std::string program_directory;  // code page 936, without a trailing "\"
  Dialogs* dialogs = nullptr;
  store::RecordStore* store = nullptr;
  bool quit_when_closed = true;  // post WM_QUIT when the window is destroyed (off for tests)
};

class MainWindow {
 public:
  // Work that belongs to other subsystems; every hook may be left empty.
  struct Hooks {
    std::function<void(MainWindow&)> load_tag_tree;         // start-up, after the tree was emptied
    std::function<void(MainWindow&, int skin)> apply_skin;  // start-up (1 to 3) and each pick (0 to 3)
    std::function<void(MainWindow&, const std::string& folder)>
        folder_opened;                                                     // after list and settings follow
    std::function<void(MainWindow&, Control control, UINT code)> command;  // any other control's WM_COMMAND
    std::function<LRESULT(MainWindow&, Control control, NMHDR& header)> notify;  // a control's WM_NOTIFY
    std::function<void(MainWindow&, MenuCommand command)> menu;                  // a chosen pop-up menu item
  };

  static constexpr UINT_PTR kSummaryTimer = 1;
  static constexpr UINT kSummaryIntervalMs = 10000;
  static constexpr int kDesignWidth = 1218;
  static constexpr int kDesignHeight = 570;

  MainWindow(AppEnvironment environment, Hooks hooks = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, centred, which runs the start-up sequence; false when creation failed.
  bool Create();
  HWND window() const { return window_; }
  HWND control(Control control) const;

  FileBrowser& browser() { return *browser_; }
  Tooltips& tooltips() { return tooltips_; }
  Dialogs& dialogs() { return *environment_.dialogs; }
  store::RecordStore& store() { return *environment_.store; }
  const SettingsFile& settings() const { return settings_; }
  const std::string& program_directory() const { return environment_.program_directory; }

  // The database password: typed at the start-up prompt, replaced when a new one is set.
  const std::string& password() const { return password_; }
  void set_password(std::string password);

  // Writes the table summary into the status bar; the timer calls it every ten seconds.
  void RefreshSummary();
  std::wstring StatusText() const;

  // Sets the directory tree's current directory as if the user had opened it: the file list and
  // the settings follow. False (with a message to the user) when it cannot be shown.
  bool OpenFolder(const std::wstring& path);

  static const wchar_t* ClassName() { return L"VellumarkMainWindow"; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                    DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleChild(Control control, HWND child, UINT message, WPARAM wparam, LPARAM lparam);

  void CreateControls();
  void RunStartup();
  void Shutdown();
  void OnSize();
  void OnCommand(Control control, UINT code);
  void OnDriveChanged();
  void OnTreeItemOpened(int index);
  void OnFileDoubleClicked();
  void OnSkinChosen();
  void ShowTabPage(int page);
  void OpenTagMenu(POINT client_point);
  void OpenResultMenu(POINT client_point);
  void RestoreSavedFolder();

  AppEnvironment environment_;
  Hooks hooks_;
  SettingsFile settings_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  std::unique_ptr<FileBrowser> browser_;
  Tooltips tooltips_;
  UniqueMenu tag_menu_;
  UniqueMenu result_menu_;
  std::string password_;
  bool started_ = false;
  SIZE laid_out_for_{};
  bool closed_ = false;
};

}  // namespace vellumark::app
