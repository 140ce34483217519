#include "win/panels/ranking_panel.h"

#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "actions/results.h"

namespace vellumark::app {
namespace {

using Clock = std::chrono::steady_clock;

// Work between two turns of the event loop: well inside the 50 ms after which a window starts to
// feel stuck, so that a step which runs long, or a thread that the system sets aside for a while,
// still ends in time. A turn with nothing to do costs a few microseconds.
constexpr auto kWorkBetweenTurns = std::chrono::milliseconds(10);
// Steps small enough (well below a millisecond) for the clock to be looked at often.
constexpr std::size_t kRecordsPerStep = 4096;
constexpr std::size_t kWorkPerStep = 64 * 1024;
constexpr char kRankingOutOfMemory[] =
    "内存不足，排行榜没有完成，请减少同时运行的程序后再试（out of memory）。";

// Turns the event loop when enough work has been done since the last turn.
class Turns {
 public:
  Turns(EventLoop& loop, HWND list) : loop_(loop), list_(list), last_(Clock::now()) {}

  bool Due() const { return Clock::now() - last_ >= kWorkBetweenTurns; }
  // False once the program is closing: the window may be gone when the turn returns.
  bool Turn() {
    const bool alive = loop_.Turn() && IsWindow(list_);
    last_ = Clock::now();
    return alive;
  }

 private:
  EventLoop& loop_;
  HWND list_;
  Clock::time_point last_;
};

}  // namespace

bool RankingPanel::OnNotify(Control control, NMHDR& header, LRESULT& result) {
  if (control == Control::超级列表框_排行榜) return list_.OnNotify(header, result);
  if (control != Control::选择夹_标签管理器 || header.code != TCN_SELCHANGE) return false;
  const int page = static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
  pages_.ShowTabPage(page);
  if (page == kRankingPage) Rank();
  result = 0;
  return true;
}

void RankingPanel::Rank() {
  if (running_) {
    // Rankings never nest: the running one sees this when the turn that ran the asking handler is
    // over, and starts over, so the list ends up showing the tables as they were when last asked.
    asked_again_ = true;
    return;
  }
  running_ = true;
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  Outcome outcome;
  try {
    {
      ProgressRun run(progress_, "正在统计标签排行……", 0);
      do {
        asked_again_ = false;
        outcome = RankOnce(run);
      } while (outcome == Outcome::kAskedAgain);
    }
    // Told once the progress has gone, so the message is the only window in front.
    if (outcome == Outcome::kCancelled)
      dialogs_.Message("标签排行已取消，排行榜仍是上次的结果。", MessageKind::kNotice);
  } catch (const std::bad_alloc&) {
    // Everything the ranking held is gone with the unwinding, so there is room for the message.
    dialogs_.Message(kRankingOutOfMemory, MessageKind::kError);
  }
}

RankingPanel::Outcome RankingPanel::RankOnce(ProgressRun& run) {
  Turns turns(loop_, list_.window());
  const auto turn = [&]() -> std::optional<Outcome> {
    if (!turns.Turn()) return Outcome::kClosing;
    if (asked_again_) return Outcome::kAskedAgain;
    return std::nullopt;
  };
  // Progress is told after every step, so Cancel is heard within a step; its window lets messages
  // run too, which may have asked for another ranking or closed the window meanwhile.
  const auto step = [&](std::size_t done) -> std::optional<Outcome> {
    if (!run.Step(done)) return Outcome::kCancelled;
    if (!IsWindow(list_.window())) return Outcome::kClosing;
    if (asked_again_) return Outcome::kAskedAgain;
    return std::nullopt;
  };
  std::optional<Outcome> stop;
  // After a step, the event loop turns once enough work has been done since the last turn.
  const auto go_on = [&](std::size_t done) {
    if ((stop = step(done))) return false;
    if (turns.Due() && (stop = turn())) return false;
    return true;
  };
  // Both stages count in records of the two tables, so the bar means the same thing throughout.
  bool reading_staged = false;
  const actions::Progress reading = [&](std::size_t done, std::size_t total, std::string_view) {
    if (!reading_staged) run.Stage("正在读取标签记录……", total);
    reading_staged = true;
    return go_on(done);
  };
  // From the counting on the ranking works on its own copy of the texts: whatever the handlers run
  // by a turn do to the tables cannot disturb it. One turn comes before the counting however small
  // the tables are, so that what is waiting when a ranking starts is handled in its middle.
  bool counting_staged = false;
  const actions::Progress counting = [&](std::size_t done, std::size_t total, std::string_view) {
    if (counting_staged) return go_on(done);
    counting_staged = true;
    if ((stop = turn())) return false;
    run.Stage("正在统计标签使用次数……", total);
    return true;
  };
  actions::RankOutcome outcome = actions::RankTags(tables_.tables(), reading, counting,
                                                   {.records = kRecordsPerStep, .work = kWorkPerStep});
  if (stop) return *stop;
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(
        std::string("数据库读取失败，排行榜没有完成（") + store::StatusName(outcome.status) + "）。",
        MessageKind::kError);
    return Outcome::kNothingToShow;
  }
  if (outcome.no_tags) return Outcome::kNothingToShow;
  list_.Show(std::move(outcome.rows));
  return Outcome::kShown;
}

}  // namespace vellumark::app
