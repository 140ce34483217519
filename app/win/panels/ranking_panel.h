#pragma once
// The tag ranking page: the tab control of the tag panel and the ranking list on its second page.
// Each time that page becomes the shown one, every tag of the tag table is ranked afresh by how many
// times the file-tag records use it, and the list shows the tags most used first. The ranking turns
// the event loop while it works, so the window stays responsive however large the tables are, and
// shows its progress; Cancel stops it and leaves the list as it was.

#include <windows.h>

#include "actions/store_table.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/system/event_loop.h"
#include "win/panel.h"
#include "win/dialogs/progress.h"
#include "win/controls/ranking_list.h"
#include "win/tab_pages.h"

namespace vellumark::app {

struct RankingControls {
  HWND tabs;     // 选择夹_标签管理器
  HWND ranking;  // 超级列表框_排行榜
};

class RankingPanel final : public Panel {
 public:
  static constexpr int kRankingPage = 1;

  RankingPanel(RankingControls controls, TabPages& pages, store::RecordStore& store, EventLoop& loop,
               Progress& progress, Dialogs& dialogs)
      : tabs_(controls.tabs),
        list_(controls.ranking),
        pages_(pages),
        tables_(store),
        loop_(loop),
        progress_(progress),
        dialogs_(dialogs) {}

  RankingList& list() { return list_; }

  bool OnNotify(Control control, NMHDR& header, LRESULT& result) override;

  // Ranks the tags and shows them. With no tag records the list keeps the rows it has. Asked for
  // while a ranking runs (from a handler that one of its event-loop turns ran), the running ranking
  // starts over with the tables as they are then, once that turn is over. A ranking that runs out of
  // memory (it holds every tag list text at once) is told in a message and leaves the list as it was.
  void Rank();

 private:
  enum class Outcome { kShown, kNothingToShow, kAskedAgain, kClosing, kCancelled };
  Outcome RankOnce(ProgressRun& run);

  HWND tabs_;
  RankingList list_;
  TabPages& pages_;
  actions::StoreTables tables_;
  EventLoop& loop_;
  Progress& progress_;
  Dialogs& dialogs_;
  bool running_ = false;
  bool asked_again_ = false;
};

}  // namespace vellumark::app
