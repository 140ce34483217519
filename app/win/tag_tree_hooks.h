#pragma once
// Plugs the tag manager into the main window: the tree loads at start-up, the tag menu's commands and the
// tree's notifications reach its handlers, and anything else goes on to the hooks that were installed before.

#include <memory>

#include "win/main_window.h"
#include "win/tag_tree_panel.h"

namespace vellumark::app {

class TagTreeHooks {
 public:
  // Chains the tag tree's handlers in front of those already in `hooks`. This object must outlive the window
  // the hooks are given to.
  void Install(MainWindow::Hooks& hooks);

  // The tag manager of the running window; nullptr before the window has started.
  TagTreePanel* panel() { return panel_.get(); }

 private:
  std::unique_ptr<TagTreePanel> panel_;
};

}  // namespace vellumark::app
