// The whole tag ranking in the real window under Wine: a click on the ranking's tab with large tables,
// timed from the click until the list shows every tag, with the longest stretch of work between two
// turns of the event loop (counted from the click and up to the end as well). Beside it, in the same
// run, the two parts alone on the same store: reading the texts, and counting and ordering them.
//
//   ranking_window_bench [tags] [records] [runs]
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/stopwatch.h"
#include "common/window_bench.h"
#include "ranking/ranking_data.h"
#include "search/ranking.h"
#include "store/record_store.h"
#include "win/system/event_loop.h"
#include "win/program.h"
#include "win/controls/text_codec.h"

namespace {

using namespace vellumark;
using Clock = std::chrono::steady_clock;

// The system's event loop, noting when each turn began and ended.
class TimedEventLoop final : public app::EventLoop {
 public:
  struct Span {
    Clock::time_point begin, end;
  };
  bool Turn() override {
    const Clock::time_point begin = Clock::now();
    const bool alive = system_.Turn();
    turns.push_back(Span{begin, Clock::now()});
    return alive;
  }
  std::vector<Span> turns;

 private:
  app::SystemEventLoop system_;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void ClickTab(HWND tabs, int page) {
  RECT tab{};
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(&tab));
  const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tabs, WM_LBUTTONUP, 0, at);
}

}  // namespace

int main(int argc, char** argv) {
  const int tags = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const bool verbose = argc > 4;
  bench::InitWindowControls();
  const std::filesystem::path dir = bench::FreshTempFolder(L"vm_ranking_bench");
  std::filesystem::create_directories(dir / "data");
  const std::string dir936 = app::To936(dir.wstring()).value();
  bench::Stopwatch setup;
  const bench::RankingTables tables = bench::MakeRankingTables(tags, records);
  {
    store::RecordStore maker(store::StoreOptions{nullptr, 1000});
    if (!bench::WriteRankingTables(maker, dir936 + "\\data", tables)) bench::Fail("cannot write the tables");
  }
  std::printf("set-up: %d tags, %d records in %.1f s\n", tags, records, setup.Seconds());

  bench::AnsweringDialogs dialogs;
  TimedEventLoop loop;
  store::RecordStore store;
  app::ProgramEnvironment environment{dir936, &dialogs, &store, nullptr, false};
  environment.event_loop = &loop;
  app::Program program(environment);
  if (!program.Start()) bench::Fail("no window");
  HWND tabs = program.window().control(app::Control::选择夹_标签管理器);
  bench::PumpMessages();

  search::RankingTexts texts;
  for (int run = 0; run < runs; ++run) {
    ClickTab(tabs, 0);
    bench::PumpMessages();
    loop.turns.clear();
    const Clock::time_point clicked = Clock::now();
    ClickTab(tabs, 1);
    const Clock::time_point shown = Clock::now();
    bench::PumpMessages();
    if (!dialogs.texts.empty()) bench::Fail("the ranking asked something");
    const app::RankingList& list = program.ranking().list();
    if (list.Count() != tags) bench::Fail("the list does not show every tag");
    // The longest stretch of work between two turns, from the click to the list shown; the time the
    // turns themselves take is the window's, not the ranking's.
    Clock::duration longest{};
    Clock::time_point previous = clicked;
    std::string gaps;
    for (const TimedEventLoop::Span& turn : loop.turns) {
      longest = std::max(longest, turn.begin - previous);
      if (verbose) {
        char gap[32];
        std::snprintf(gap, sizeof gap, " %.1f+%.1f", Milliseconds(turn.begin - previous),
                      Milliseconds(turn.end - turn.begin));
        gaps += gap;
      }
      previous = turn.end;
    }
    longest = std::max(longest, shown - previous);
    if (verbose) std::printf("work+turn ms:%s, then %.1f\n", gaps.c_str(), Milliseconds(shown - previous));
    std::printf(
        "rank %d tags over %d records, run %d: %.3f s from click to list, %zu turns, longest gap %.1f ms; "
        "counts %llu first, %llu last\n",
        tags, records, run + 1, std::chrono::duration<double>(shown - clicked).count(), loop.turns.size(),
        Milliseconds(longest), static_cast<unsigned long long>(list.Row(0).count),
        static_cast<unsigned long long>(list.Row(list.Count() - 1).count));
  }

  // The parts alone, on the program's own store, as the window did them without its turns.
  const std::vector<search::RankingRow> shown_rows = [&] {
    std::vector<search::RankingRow> rows;
    const app::RankingList& list = program.ranking().list();
    for (int i = 0; i < list.Count(); ++i) rows.push_back(list.Row(i));
    return rows;
  }();
  for (int run = 0; run < runs; ++run) {
    bench::Stopwatch watch;
    texts = search::ReadRankingTexts(store);
    const double read = watch.Seconds();
    watch.Restart();
    std::vector<search::RankingRow> rows = search::CountTags(texts);
    search::RankOrder(rows);
    const double core = watch.Seconds();
    if (rows != shown_rows) bench::Fail("the window showed another ranking than the core computes");
    std::printf("apart, run %d: reading the texts %.3f s, counting and ordering %.3f s\n", run + 1, read,
                core);
  }
  std::fflush(stdout);
  return 0;
}
