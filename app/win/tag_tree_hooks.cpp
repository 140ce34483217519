/*
 * Wraps the main window's load, menu and notify hooks so the tag tree panel handles its share
 * first. Each wrapper then calls the hook it replaced.
 */
#include "win/tag_tree_hooks.h"

#include <utility>

namespace vellumark::app {

void TagTreeHooks::Install(MainWindow::Hooks& hooks) {
  hooks.load_tag_tree = [this, next = std::move(hooks.load_tag_tree)](MainWindow& window) {
    panel_ = std::make_unique<TagTreePanel>(window.control(Control::树型框_标签管理器), window.store(),
                                            window.dialogs());
    panel_->Load();
    if (next) next(window);
  };
  hooks.menu = [this, next = std::move(hooks.menu)](MainWindow& window, MenuCommand command) {
    // The earlier hook runs for commands the panel does not handle, and for every command before
    // the tree has loaded.
    if (panel_ && panel_->OnMenu(command)) return;
    if (next) next(window, command);
  };
  hooks.notify = [this, next = std::move(hooks.notify)](MainWindow& window, Control control,
                                                        NMHDR& header) -> LRESULT {
    LRESULT result = 0;
    if (panel_ && control == Control::树型框_标签管理器 && panel_->OnNotify(header, result)) return result;
    return next ? next(window, control, header) : 0;
  };
}

}  // namespace vellumark::app
