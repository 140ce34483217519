#pragma once
// What the benchmarks that drive the real window under Wine share: the controls set up as the
// program's start does, a fresh folder to hold their tables and files, the message pump between
// steps, and dialogs that answer at once while noting when each box came and went.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/dialogs/dialogs.h"

namespace vellumark::bench {

// Registers the common control classes the main window uses.
void InitWindowControls();

// An empty folder in the temporary folder, named after `name` and this process.
std::filesystem::path FreshTempFolder(std::wstring_view name);

// Runs the messages waiting for this thread.
void PumpMessages();

// Says what went wrong and ends the benchmark.
[[noreturn]] void Fail(std::string_view what);

// Answers OK to every message and `input_answer` to every input box, and notes when each box was
// entered and left, so a benchmark can time the work between two of them.
class AnsweringDialogs final : public app::Dialogs {
 public:
  using Clock = std::chrono::steady_clock;

  app::Answer Message(std::string_view text, app::MessageKind kind) override;
  app::InputReply Input(std::string_view prompt, std::string_view caption) override;
  std::optional<std::string> PickFolder(std::string_view) override { return std::nullopt; }
  void ShellOpen(std::string_view) override {}
  void ShellOpenFolder(std::string_view) override {}
  UINT PopupMenu(HWND, HMENU, POINT) override { return 0; }

  void Clear();

  std::optional<std::string> input_answer;
  std::vector<Clock::time_point> entered, left;
  std::vector<std::string> texts;  // the message or prompt of each box, in order
};

// Seconds from one point of time to a later one.
double Between(AnsweringDialogs::Clock::time_point from, AnsweringDialogs::Clock::time_point to);

}  // namespace vellumark::bench
