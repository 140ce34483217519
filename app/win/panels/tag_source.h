#pragma once
// Where the tags to assign or to search for come from: the ticked tags of the tag tree while the tag
// panel shows its first page, otherwise the rows selected in the ranking list.

#include <windows.h>

#include <string>
#include <vector>

#include "win/panels/tag_tree_panel.h"

namespace vellumark::app {

class TagSource {
 public:
  TagSource(HWND tabs, const TagTreePanel& tree, HWND ranking) : tabs_(tabs), tree_(tree), ranking_(ranking) {}

  // The tag panel's current page: 0 for the tag tree, 1 for the ranking.
  int CurrentTab() const;
  // The tags of the current page, in tree order or in the order the ranking list reports its selection.
  std::vector<std::string> Tags() const;

 private:
  std::vector<std::string> RankingSelection() const;

  HWND tabs_;
  const TagTreePanel& tree_;
  HWND ranking_;
};

}  // namespace vellumark::app
