#pragma once
// The program's one window, a frame: it creates the controls from their table, lays them out, runs
// the start-up steps and the ten-second timer, and hands every event to the panel that the control
// or menu table names as its owner. It knows panels only through that interface.

#include <windows.h>

#include <array>
#include <functional>

#include "win/control_table.h"
#include "win/dialogs/dialogs.h"
#include "win/panel.h"
#include "win/tab_pages.h"

namespace vellumark::app {

struct WindowEnvironment {
  Dialogs* dialogs = nullptr;        // tells the user about a fault that escaped a handler
  std::function<void()> on_close;    // runs once when the window closes: the tables are closed there
  bool quit_when_closed = true;      // post WM_QUIT when the window is destroyed (off for tests)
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
  // Runs the start-up steps once the panels are in place.
  void Start();

  HWND window() const { return window_; }
  HWND control(Control control) const;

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

  WindowEnvironment environment_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  std::array<Panel*, kPanelCount> panels_{};
  bool started_ = false;
  SIZE laid_out_for_{};
  bool closed_ = false;
};

}  // namespace vellumark::app
