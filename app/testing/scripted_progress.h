#pragma once
// Progress for tests: records what the work reported and presses Cancel after a chosen number of
// steps. Each step can run a hook, so a test can do what the message pump would meanwhile (the
// summary timer selecting another table, say) and press Cancel at a point it chooses.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/dialogs/progress.h"

namespace vellumark::app {

class ScriptedProgress final : public Progress {
 public:
  struct Stage {
    std::string title;
    std::size_t total = 0;
    bool operator==(const Stage&) const = default;
  };

  // Step number `steps` (counted from 1 over the whole work) and every later one answer Cancel.
  void CancelAfter(std::size_t steps) { cancel_after_ = steps; }
  // Run at every step; false presses Cancel.
  std::function<bool()> on_step;

  const std::vector<Stage>& stages() const { return stages_; }
  std::size_t steps() const { return steps_; }
  std::size_t last_done() const { return last_done_; }
  const std::string& last_current() const { return last_current_; }
  int runs() const { return runs_; }
  bool running() const { return running_; }
  void Reset();

  void Begin(std::string_view title, std::size_t total) override;
  bool Step(std::size_t done, std::string_view current) override;
  void End() override;

 private:
  std::optional<std::size_t> cancel_after_;
  std::vector<Stage> stages_;
  std::size_t steps_ = 0;
  std::size_t last_done_ = 0;
  std::string last_current_;
  int runs_ = 0;
  bool running_ = false;
};

}  // namespace vellumark::app
