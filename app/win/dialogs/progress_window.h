#pragma once
// The progress window: a bar, the count done of the total, the file in hand and a Cancel button,
// shown over the main window once work has lasted about 300 ms. While the work runs the main
// window is disabled, so it repaints and its timer fires but it takes no other input.

#include <windows.h>

#include <cstdint>
#include <string>

#include "win/dialogs/progress.h"
#include "win/controls/unique_handle.h"

namespace vellumark::app {

class ProgressWindow final : public Progress {
 public:
  static constexpr std::uint64_t kShowAfterMs = 300;

  explicit ProgressWindow(HWND owner) : owner_(owner) {}
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Begin(std::string_view title, std::size_t total) override;
  bool Step(std::size_t done, std::string_view current) override;
  void End() override;

  // The window while it is shown, nullptr before and after, and its controls' ids; for tests.
  HWND window() const { return window_.get(); }
  static constexpr int kCancelId = 2;
  static constexpr int kTitleId = 10;
  static constexpr int kBarId = 11;
  static constexpr int kCountId = 12;
  static constexpr int kFileId = 13;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Show();
  void Refresh();
  // Runs the messages waiting for this thread; a quit is kept for the loop outside the work.
  void Pump();

  HWND owner_;
  UniqueWindow window_;
  bool active_ = false;
  bool owner_was_enabled_ = false;
  // Disabling the main window takes the keyboard focus from it; End gives it back.
  HWND focus_before_ = nullptr;
  bool cancelled_ = false;
  bool quit_seen_ = false;
  WPARAM quit_code_ = 0;
  std::uint64_t started_ = 0;
  std::uint64_t last_pump_ = 0;
  std::string title_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::string current_;
};

}  // namespace vellumark::app
