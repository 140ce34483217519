/*
 * Records each stage the work begins and counts steps over all stages together, checking each step
 * against the cancel point. Reset clears the record and the cancel point, but not on_step or
 * running.
 */
#include "testing/scripted_progress.h"

namespace vellumark::app {

void ScriptedProgress::Reset() {
  cancel_after_.reset();
  stages_.clear();
  steps_ = 0;
  last_done_ = 0;
  last_current_.clear();
  runs_ = 0;
}

void ScriptedProgress::Begin(std::string_view title, std::size_t total) {
  // A Begin that comes while already running opens another stage of the same run, so runs() counts
  // only the Begins that follow an End.
  if (!running_) ++runs_;
  running_ = true;
  stages_.push_back({std::string(title), total});
}

bool ScriptedProgress::Step(std::size_t done, std::string_view current) {
  ++steps_;
  last_done_ = done;
  last_current_ = current;
  const bool go_on = on_step ? on_step() : true;
  // The hook runs at every step, even once the cancel point is reached. With CancelAfter(4), steps
  // 1 to 3 go on and step 4 answers false.
  return go_on && !(cancel_after_ && steps_ >= *cancel_after_);
}

void ScriptedProgress::End() { running_ = false; }

}  // namespace vellumark::app
