#pragma once
// The ranking list: the rows of the last ranking, shown by a virtual list control that asks for the
// texts of the rows it paints, so that a hundred thousand rows cost one call rather than one
// insertion each. Column 0 is a row's place from 1, column 1 its tag text, column 2 its count.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <string>
#include <vector>

#include "search/ranking.h"

namespace vellumark::app {

class RankingList {
 public:
  // `list` is a report-style list control created with LVS_OWNERDATA and three columns.
  explicit RankingList(HWND list);

  HWND window() const { return list_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  const search::RankingRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

  // Replaces every row; no row is selected afterwards.
  void Show(std::vector<search::RankingRow> rows);

  // The control's questions about its rows; false for any other notification.
  bool OnNotify(const NMHDR& header, LRESULT& result);

 private:
  std::wstring TextOf(int index, int column) const;

  HWND list_;
  std::vector<search::RankingRow> rows_;
};

}  // namespace vellumark::app
