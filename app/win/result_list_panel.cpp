/*
 * Handles the result list's notifications, its right-click menu and the commands on ticked items.
 * A double-click opens the selected path, and a newly selected item gets its full path as a
 * tooltip. The menu commands copy, move or delete the ticked items, or open the selected item's
 * folder. Each command first checks that something is ticked, then asks for confirmation or a
 * target folder through Dialogs. It runs the work through the search helpers against the file
 * operations and the record store, and only after that updates the list to match.
 */
#include "win/result_list_panel.h"

#include <windowsx.h>

#include <optional>

#include "search/copy_move.h"
#include "search/result_actions.h"
#include "search/result_paths.h"

namespace vellumark::app {
namespace {

constexpr char kNoSuchFile[] = "该文件不存在！";
constexpr char kTickFirst[] = "请至少勾选一个文件！";
constexpr char kConfirmDelete[] = "您确定要删除当前勾选文件？";
constexpr char kDeleteFailed[] = "无法从文件标签库中删除记录，库和列表都保持原样。";
constexpr char kSelectFirst[] = "请至少选择一个文件！";
constexpr char kCopyPrompt[] = "请指定要复制到的目标文件夹：";
constexpr char kMovePrompt[] = "请指定要移动到的目标文件夹：";
constexpr char kMoveFailed[] = "移动文件失败！";
constexpr char kMoveDone[] = "移动完毕！";
constexpr char kRecordFailedMovedBack[] = "文件的记录无法更新，文件已移回原处，移动就此中止：\r\n";
constexpr char kRecordFailedStays[] = "文件已移动，但它的记录无法更新，仍指向原来的位置：\r\n";

}  // namespace

ResultListPanel::ResultListPanel(HWND list, store::RecordStore& store, Dialogs& dialogs, Tooltips& tooltips,
                                 search::FileOperations& files)
    : list_(list),
      store_(store),
      dialogs_(dialogs),
      tooltips_(tooltips),
      files_(files),
      menu_(CreateMenu(Menu::kResult)) {}

bool ResultListPanel::OnNotify(Control, NMHDR& header, LRESULT& result) {
  // The list sees each notification first, and only what it leaves unhandled is matched here.
  if (list_.OnNotify(header, result)) return true;
  switch (header.code) {
    case NM_DBLCLK:
      OpenSelected();
      result = 0;
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only a change into the selected state counts. A repeated notification for an item that is
      // already selected, or a change of tick, shows no tooltip.
      const bool now_selected = (change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
                                !(change.uOldState & LVIS_SELECTED);
      if (now_selected) ShowTip(change.iItem);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

bool ResultListPanel::OnMenu(MenuCommand command) {
  switch (command) {
    case kCopyTickedTo:
      CopyTicked();
      return true;
    case kMoveTickedTo:
      MoveTicked();
      return true;
    case kDeleteTicked:
      DeleteTicked();
      return true;
    case kOpenContainingFolder:
      OpenContainingFolder();
      return true;
    default:
      return false;
  }
}

bool ResultListPanel::OnControlMessage(Control, const ControlMessage& message, LRESULT& result) {
  if (message.message != WM_RBUTTONDOWN) return false;
  // The message coordinates are relative to the list's client area, but the menu needs screen
  // coordinates.
  POINT screen{GET_X_LPARAM(message.lparam), GET_Y_LPARAM(message.lparam)};
  ClientToScreen(message.control, &screen);
  const UINT command = dialogs_.PopupMenu(GetAncestor(message.control, GA_ROOT), menu_.get(), screen);
  // A zero command is treated as no choice.
  if (command != 0) OnMenu(static_cast<MenuCommand>(command));
  result = 0;
  return true;
}

std::string ResultListPanel::SelectedText() const {
  const int selected = list_.Selected();
  // An index outside the list, such as -1 for no selection, gives an empty string.
  return selected >= 0 && selected < list_.Count() ? list_.Text(selected) : std::string();
}

std::vector<std::string> ResultListPanel::TextsOf(const std::vector<int>& indices) const {
  std::vector<std::string> texts;
  texts.reserve(indices.size());
  for (const int index : indices) texts.push_back(list_.Text(index));
  return texts;
}

void ResultListPanel::ShowTip(int index) {
  if (index >= 0 && index < list_.Count()) tooltips_.Attach(list_.window(), list_.Text(index));
}

void ResultListPanel::OpenSelected() {
  // With nothing selected the path is empty, which names nothing.
  const std::string path = SelectedText();
  if (files_.Exists(path)) {
    dialogs_.ShellOpen(path);
  } else {
    dialogs_.Message(kNoSuchFile, MessageKind::kError);
  }
}

void ResultListPanel::OpenContainingFolder() {
  const std::string path = SelectedText();
  // A folder opens itself; any other path opens the folder that contains it.
  const std::string target = files_.IsFolder(path) ? path : std::string(search::ContainingFolder(path));
  // Nothing selected, or a path without a folder: the shell is not asked to open nothing.
  if (target.empty()) return;
  dialogs_.ShellOpenFolder(target);
}

void ResultListPanel::DeleteTicked() {
  const std::vector<std::string> paths = TextsOf(list_.TickedIndices());
  if (paths.empty()) {
    dialogs_.Message(kTickFirst, MessageKind::kNotice);
    return;
  }
  if (dialogs_.Message(kConfirmDelete, MessageKind::kConfirm) != Answer::kOk) return;
  // Selects the file-tag table itself: the summary timer may have selected another during the box.
  const search::DeleteOutcome outcome = search::DeleteRecordsByPath(store_, paths);
  // On failure the list keeps its rows, so it never drops rows whose records still exist in the
  // store.
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(kDeleteFailed, MessageKind::kError);
    return;
  }
  list_.RemoveTicked();
}

void ResultListPanel::CopyTicked() {
  // This is checked before the folder dialog, so the user is never asked for a target when nothing
  // is ticked. The ticks are read again after the dialog.
  if (list_.TickedIndices().empty()) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  const std::optional<std::string> folder = dialogs_.PickFolder(kCopyPrompt);
  // A cancelled dialog or an empty choice ends the command without a message.
  if (!folder || folder->empty()) return;
  const std::vector<std::string> failed = search::CopyInto(files_, TextsOf(list_.TickedIndices()), *folder);
  dialogs_.Message(search::CopyReport(failed), failed.empty() ? MessageKind::kNotice : MessageKind::kError);
}

void ResultListPanel::MoveTicked() {
  if (list_.TickedIndices().empty()) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  const std::optional<std::string> folder = dialogs_.PickFolder(kMovePrompt);
  if (!folder || folder->empty()) return;
  const std::vector<int> ticked = list_.TickedIndices();
  const std::vector<std::string> sources = TextsOf(ticked);
  // Selects the file-tag table itself, after the folder dialog.
  search::MoveOutcome outcome = search::MoveInto(files_, store_, sources, *folder);
  // Each moved item keeps its place, its tick and the selection; only its text changes.
  const int selected = list_.Selected();
  // The loop relies on moved[i] being the new path of ticked[i]. Rows beyond moved.size() keep
  // their old text.
  for (std::size_t i = 0; i < outcome.moved.size(); ++i) {
    list_.SetText(ticked[i], std::move(outcome.moved[i]));
    // The selected item's tooltip is refreshed to show its new path.
    if (ticked[i] == selected) ShowTip(selected);
  }
  switch (outcome.stop) {
    case search::MoveStop::kNone:
      dialogs_.Message(kMoveDone, MessageKind::kNotice);
      return;
    case search::MoveStop::kMoveFailed:
      dialogs_.Message(kMoveFailed, MessageKind::kError);
      return;
    case search::MoveStop::kRecordFailed: {
      // Take three ticked items where the second item's record fails. If the move was rolled back,
      // moved has one entry, so index 1 names the second item at its old path. If the file stayed
      // moved, moved has two entries, so index 1 still names the second item, now showing its new
      // path.
      const std::size_t stopped = outcome.rolled_back ? outcome.moved.size() : outcome.moved.size() - 1;
      const std::string& where = list_.Text(ticked[stopped]);
      dialogs_.Message((outcome.rolled_back ? kRecordFailedMovedBack : kRecordFailedStays) + where,
                       MessageKind::kError);
      return;
    }
  }
}

}  // namespace vellumark::app
