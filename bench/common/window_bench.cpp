/*
 * Helpers shared by the benchmarks that drive the real window: they register the common controls,
 * make an empty temporary folder, drain this thread's message queue and end the run on failure.
 * AnsweringDialogs answers every box at once and records each one's text with its entry and exit
 * times, so Between can time the work that runs from one box to the next.
 */
#include "common/window_bench.h"

// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace vellumark::bench {

void InitWindowControls() {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                             ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  if (!InitCommonControlsEx(&init)) Fail("the common controls are missing");
}

std::filesystem::path FreshTempFolder(std::wstring_view name) {
  wchar_t temp[MAX_PATH];
  if (GetTempPathW(MAX_PATH, temp) == 0) Fail("no temporary folder");
  // The process id keeps parallel runs apart; name "vm" in process 4120 gives "vm_4120".
  const std::filesystem::path folder =
      std::filesystem::path(temp) / (std::wstring(name) + L"_" + std::to_wstring(GetCurrentProcessId()));
  std::error_code error;
  // The error code is shared: create_directories clears it on success, so only a failed creation
  // ends the run.
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  if (error) Fail("cannot make the benchmark's folder");
  return folder;
}

void PumpMessages() {
  MSG message;
  // PM_REMOVE takes each waiting message without blocking; the loop returns once the queue is
  // empty.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Fail(std::string_view what) {
  std::fprintf(stderr, "benchmark failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::exit(1);
}

app::Answer AnsweringDialogs::Message(std::string_view text, app::MessageKind) {
  // Each box appends once to entered, left and texts, so index i of each describes the i-th box.
  entered.push_back(Clock::now());
  texts.emplace_back(text);
  left.push_back(Clock::now());
  return app::Answer::kOk;
}

app::InputReply AnsweringDialogs::Input(std::string_view prompt, std::string_view) {
  entered.push_back(Clock::now());
  texts.emplace_back(prompt);
  left.push_back(Clock::now());
  // With no answer set, every input box reports Cancel with empty text.
  if (!input_answer) return {app::InputEnd::kCancel, {}};
  return {app::InputEnd::kOk, *input_answer};
}

void AnsweringDialogs::Clear() {
  entered.clear();
  left.clear();
  texts.clear();
}

double Between(AnsweringDialogs::Clock::time_point from, AnsweringDialogs::Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace vellumark::bench
