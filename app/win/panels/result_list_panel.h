#pragma once
// The result list and its menu: the list the search fills, ticked and selected by the user, and the
// actions on it. The selected item is opened or has its folder opened; the ticked items are
// forgotten, copied or moved; results whose files have gone are found again by their content.

#include <windows.h>

#include <string>
#include <vector>

#include "actions/store_table.h"
#include "platform/file_operations.h"
#include "platform/folder_walker.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/dialogs/long_work.h"
#include "win/panel.h"
#include "win/controls/result_list.h"
#include "win/controls/tooltips.h"
#include "win/controls/unique_handle.h"

namespace vellumark::app {

class ResultListPanel final : public Panel {
 public:
  ResultListPanel(HWND list, store::RecordStore& store, Dialogs& dialogs, Tooltips& tooltips,
                  platform::FileOperations& files, platform::FolderWalker& walker, LongWork work);

  ResultList& list() { return list_; }

  // Selecting an item shows its whole path as the list's tip; a double-click opens it.
  bool OnNotify(Control control, NMHDR& header, LRESULT& result) override;
  bool OnMenu(MenuCommand command) override;
  // The menu opens wherever the right button goes down on the list, on an item or not.
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;

  // The selected result with its default action, or a message that it is not there.
  void OpenSelected();
  // The folder the selected result lies in, or the result itself when it is a folder.
  void OpenContainingFolder();
  // Forgets the ticked results: their records leave the table, their items the list.
  void DeleteTicked();
  void CopyTicked();
  void MoveTicked();
  // The ticked results whose paths are gone, or every such result when none is ticked, looked for
  // by content in a folder the user picks; records and items found take the new paths.
  void FindMoved();

 private:
  std::string SelectedText() const;
  std::vector<std::string> TextsOf(const std::vector<int>& indices) const;
  void ShowTip(int index);
  // Removes the items at `indices` (ascending, all ticked); other ticked items stay ticked.
  void RemoveTickedItems(const std::vector<int>& indices);

  ResultList list_;
  actions::StoreTables tables_;
  Dialogs& dialogs_;
  Tooltips& tooltips_;
  platform::FileOperations& files_;
  platform::FolderWalker& walker_;
  LongWork work_;
  UniqueMenu menu_;
};

}  // namespace vellumark::app
