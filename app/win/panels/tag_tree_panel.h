#pragma once
// The tag manager's handlers: the commands of the tag menu, the end of an in-place label edit and the keys
// that start an edit or a delete. The tree on screen is the working copy of the tags; the tag table follows
// it at every rename and delete.

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/menu_table.h"
#include "win/panel.h"
#include "win/controls/tag_tree_view.h"
#include "win/controls/unique_handle.h"

namespace vellumark::app {

class TagTreePanel final : public Panel {
 public:
  TagTreePanel(HWND tree, store::RecordStore& store, Dialogs& dialogs);

  TagTreeView& view() { return view_; }
  // The ticked tags in item-number order, for tagging files and for searching.
  std::vector<std::string> CheckedTags() const;

  // Empties the tree and fills it from the tag table; a table that cannot be read whole is told once
  // and is not saved over from then on.
  void Load();

  void OnStartup(StartupStep step) override;
  bool OnMenu(MenuCommand command) override;
  bool OnNotify(Control control, NMHDR& header, LRESULT& result) override;
  // A right click opens the tag menu after selecting the tag under the mouse.
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;

 private:
  void OpenMenu(POINT client_point);
  void AddTopLevel();
  void AddSibling();
  void AddChild();
  void DeleteSelected();
  void RemoveAllTags();
  // Returns whether the control may take the edited text.
  bool EndLabelEdit(const NMTVDISPINFOW& info);

  TagTreeView view_;
  // An edit ends once for the handler, however often the control reports its end.
  bool editing_ = false;
  bool last_verdict_ = false;
  // The tag table could not be read whole at the load: no save may write over it for the rest of
  // the run.
  bool table_unreadable_ = false;
  store::RecordStore& store_;
  Dialogs& dialogs_;
  UniqueMenu menu_;
};

}  // namespace vellumark::app
