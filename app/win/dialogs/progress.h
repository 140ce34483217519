#pragma once
// Long work tells the user how far it has got and lets them stop it. Panels receive this interface
// from the composition root: the program shows a progress window over the main window, tests a
// scripted twin that can press Cancel after a number of steps. Texts are code page 936.
//
// A handler wraps its loop in a ProgressRun and calls Step at every file boundary:
//
//   ProgressRun run(progress, "正在……", total);
//   for (std::size_t i = 0; i < total; ++i) {
//     if (!run.Step(i, name_of(i))) break;  // Cancel: what is done stays done
//     ...one file...
//   }
//
// Step lets the window's messages run (the main window repaints, the summary timer fires and
// selects `filetag`); the actions reach their tables through handles that select their own table
// before every call, so what the timer leaves current does not matter to them.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark::app {

class Progress {
 public:
  virtual ~Progress() = default;
  // Work of `total` steps begins (0 while the total is not known yet). The main window takes no
  // input from now until End; the window with the bar appears only if the work lasts about 300 ms.
  // Called again before End, it starts the next stage in the same window.
  virtual void Begin(std::string_view title, std::size_t total) = 0;
  // `done` steps of the total are done and `current` (a file name) is in hand. False once the user
  // has pressed Cancel, and from then on until End.
  virtual bool Step(std::size_t done, std::string_view current) = 0;
  // The work is over: the window goes and the main window takes input again.
  virtual void End() = 0;
};

// One piece of long work from Begin to End, ended however the handler leaves.
class ProgressRun {
 public:
  ProgressRun(Progress& progress, std::string_view title, std::size_t total) : progress_(progress) {
    progress_.Begin(title, total);
  }
  ~ProgressRun() { progress_.End(); }
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;

  bool Step(std::size_t done, std::string_view current = {}) {
    if (cancelled_) return false;
    cancelled_ = !progress_.Step(done, current);
    return !cancelled_;
  }
  // The next stage of the same work, with its own total.
  void Stage(std::string_view title, std::size_t total) { progress_.Begin(title, total); }
  bool cancelled() const { return cancelled_; }

 private:
  Progress& progress_;
  bool cancelled_ = false;
};

}  // namespace vellumark::app
