#pragma once
// The program's one window: its controls, layout, file browser and summary timer, and the start-up
// and shutdown of the tables. Every other event goes to the panel that the control or menu table
// names as its owner; the window knows panels only through that interface.

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "settings/settings_file.h"
#include "store/record_store.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/file_browser.h"
#include "win/panel.h"
#include "win/tab_pages.h"

namespace vellumark::app {

struct WindowEnvironment {
  Dialogs* dialogs = nullptr;
  store::RecordStore* store = nullptr;    // counted by the summary, closed at shutdown
  const SettingsFile* settings = nullptr;  // the target folder
  bool quit_when_closed = true;            // post WM_QUIT when the window is destroyed (off for tests)
};

// What the file browser tells the panel that shows the tags of the selected file and folder.
class BrowserListener {
 public:
  virtual ~BrowserListener() = default;
  virtual void OnFileSelectionChanged() = 0;
  // After the file list and the settings have followed the newly opened folder (code page 936).
  virtual void OnFolderOpened(const std::string& folder) = 0;
};

class MainWindow final : public TabPages {
 public:
  static constexpr UINT_PTR kSummaryTimer = 1;
  static constexpr UINT kSummaryIntervalMs = 10000;
  static constexpr int kDesignWidth = 1218;
  static constexpr int kDesignHeight = 570;

  explicit MainWindow(WindowEnvironment environment);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, centred, with all its controls; false when creation failed.
  bool Create();
  // Hands the events of the controls and menu items that `id` owns to `panel` (nullptr: to nobody).
  void SetPanel(PanelId id, Panel* panel);
  Panel* panel(PanelId id) const;
  void SetBrowserListener(BrowserListener* listener) { browser_listener_ = listener; }
  // Runs the start-up sequence once the panels are in place.
  void Start();

  HWND window() const { return window_; }
  HWND control(Control control) const;
  FileBrowser& browser() { return *browser_; }
  Dialogs& dialogs() { return *environment_.dialogs; }

  // Writes the table summary into the status bar; the timer calls it every ten seconds.
  void RefreshSummary();
  std::wstring StatusText() const;

  // Sets the directory tree's current directory as if the user had opened it: the file list and
  // the settings follow. False (with a message to the user) when it cannot be shown.
  bool OpenFolder(const std::wstring& path);

  // Shows the controls of one page of the tag panel and hides those of the other.
  void ShowTabPage(int page) override;

  static const wchar_t* ClassName() { return L"VellumarkMainWindow"; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                    DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleChild(Control control, HWND child, UINT message, WPARAM wparam, LPARAM lparam);
  // Tells the user about a fault that escaped a handler, so it never unwinds into the system.
  void ReportFault(const char* what) noexcept;

  Panel* OwnerOf(Control control) const;
  void CreateControls();
  void Shutdown();
  void OnSize();
  void OnOwnCommand(Control control, UINT code);
  void OnDriveChanged();
  void OnTreeItemOpened(int index);
  void OnFileDoubleClicked();
  void RestoreSavedFolder();

  WindowEnvironment environment_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  std::array<Panel*, kPanelCount> panels_{};
  BrowserListener* browser_listener_ = nullptr;
  std::unique_ptr<FileBrowser> browser_;
  bool started_ = false;
  SIZE laid_out_for_{};
  bool closed_ = false;
};

}  // namespace vellumark::app
