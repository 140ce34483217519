/*
 * Handles the result list's notifications, its right-click menu and the commands on that menu.
 * Single-item actions work on the selected item, and bulk actions work on the ticked items. A bulk
 * action turns the indices into path texts with TextsOf, then runs an actions:: function inside a
 * ProgressRun whose Step result lets the user cancel. The list is then updated by index from the
 * outcome. The ticked indices are read before the work, and each outcome entry maps back to them
 * by position, so the list is changed only after the progress window has closed.
 */
#include "win/panels/result_list_panel.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "actions/results.h"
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
constexpr char kDeleting[] = "正在删除勾选结果的记录……";
constexpr char kMoving[] = "正在移动勾选文件……";
constexpr char kChecking[] = "正在检查结果的路径……";
constexpr char kListing[] = "正在列出所选文件夹中的文件……";
constexpr char kMatching[] = "正在计算文件指纹并比对……";
constexpr char kFindPrompt[] = "请指定要在其中查找已移动文件的文件夹（包括其子文件夹）：";
constexpr char kNoneMissingTicked[] = "勾选的结果都还在原处，没有需要查找的文件。";
constexpr char kNoneMissing[] = "结果列表中的文件都还在原处，没有需要查找的文件。";
constexpr char kCheckStopped[] = "查找已取消，没有更改任何记录。";
constexpr char kFoundNotSaved[] = "找到的新位置无法写入文件标签库，记录和列表都保持原样。";

// For done 3 and total 10, the message carries both counts after the action's name.
std::string Stopped(const char* what, std::size_t done, std::size_t total) {
  return std::string(what) + "已取消：已完成 " + std::to_string(done) + " 个，共 " + std::to_string(total) +
         " 个；已完成的部分已保存。";
}

}  // namespace

ResultListPanel::ResultListPanel(HWND list, store::RecordStore& store, Dialogs& dialogs, Tooltips& tooltips,
                                 platform::FileOperations& files, platform::FolderWalker& walker,
                                 LongWork work)
    : list_(list),
      tables_(store),
      dialogs_(dialogs),
      tooltips_(tooltips),
      files_(files),
      walker_(walker),
      work_(work),
      menu_(CreateMenu(Menu::kResult)) {}

bool ResultListPanel::OnNotify(Control, NMHDR& header, LRESULT& result) {
  // The list's own handler gets the first chance; only the codes it leaves unclaimed are handled
  // below.
  if (list_.OnNotify(header, result)) return true;
  switch (header.code) {
    case NM_DBLCLK:
      OpenSelected();
      result = 0;
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only a change into the selected state raises a tip, so state changes that keep the
      // selection as it was, such as a tick, leave the tip alone.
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
    case kFindMoved:
      FindMoved();
      return true;
    default:
      return false;
  }
}

bool ResultListPanel::OnControlMessage(Control, const ControlMessage& message, LRESULT& result) {
  if (message.message != WM_RBUTTONDOWN) return false;
  // The message gives client coordinates, but the popup needs screen coordinates.
  POINT screen{GET_X_LPARAM(message.lparam), GET_Y_LPARAM(message.lparam)};
  ClientToScreen(message.control, &screen);
  const UINT command = dialogs_.PopupMenu(GetAncestor(message.control, GA_ROOT), menu_.get(), screen);
  // A zero command dispatches nothing; any other id goes through the same path as the menu bar.
  if (command != 0) OnMenu(static_cast<MenuCommand>(command));
  result = 0;
  return true;
}

std::string ResultListPanel::SelectedText() const {
  const int selected = list_.Selected();
  // Any out-of-range selection, including none, gives an empty path.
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
  const std::vector<int> ticked = list_.TickedIndices();
  actions::DeleteResultsOutcome outcome;
  {
    // The block closes the progress window before any message below is shown.
    ProgressRun run(work_.progress, kDeleting, paths.size());
    outcome = actions::DeleteResults(
        tables_.tables().files, paths,
        [&](std::size_t done, std::size_t, std::string_view name) { return run.Step(done, name); });
  }
  // On a store failure the list is left untouched, even for the records already handled.
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(kDeleteFailed, MessageKind::kError);
    return;
  }
  if (!outcome.stopped) {
    list_.RemoveTicked();
    return;
  }
  // Cancelled part-way: only the first `handled` ticked items were deleted; with ticked {2,5,9}
  // and handled 2, items 2 and 5 go and 9 stays ticked.
  RemoveTickedItems({ticked.begin(), ticked.begin() + static_cast<std::ptrdiff_t>(outcome.handled)});
  dialogs_.Message(Stopped("删除", outcome.handled, paths.size()), MessageKind::kNotice);
}

void ResultListPanel::RemoveTickedItems(const std::vector<int>& indices) {
  // The list removes ticked items in one pass; the others that are ticked step aside meanwhile.
  std::vector<int> keep;
  for (const int index : list_.TickedIndices()) {
    // binary_search and lower_bound below need `indices` sorted ascending.
    if (!std::binary_search(indices.begin(), indices.end(), index)) keep.push_back(index);
  }
  for (const int index : keep) list_.SetTicked(index, false);
  list_.RemoveTicked();
  for (const int index : keep) {
    const auto removed_before = std::lower_bound(indices.begin(), indices.end(), index) - indices.begin();
    // Each kept item moves up by the number of removed indices before it; for kept 9 with removed
    // {2,5} it is ticked again at 7.
    list_.SetTicked(index - static_cast<int>(removed_before), true);
  }
}

void ResultListPanel::CopyTicked() {
  if (list_.TickedIndices().empty()) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  const std::optional<std::string> folder = dialogs_.PickFolder(kCopyPrompt);
  if (!folder || folder->empty()) return;
  const std::vector<std::string> sources = TextsOf(list_.TickedIndices());
  // Copying changes no records and shows no progress; the skipped items form the report, which is
  // shown as an error if any failed.
  const actions::CopyResultsOutcome outcome = actions::CopyResults(files_, sources, *folder);
  std::vector<std::string> failed;
  for (const actions::Skipped& each : outcome.skipped) failed.push_back(each.item);
  dialogs_.Message(search::CopyReport(failed), failed.empty() ? MessageKind::kNotice : MessageKind::kError);
}

void ResultListPanel::MoveTicked() {
  if (list_.TickedIndices().empty()) {
    dialogs_.Message(kSelectFirst, MessageKind::kNotice);
    return;
  }
  const std::optional<std::string> folder = dialogs_.PickFolder(kMovePrompt);
  if (!folder || folder->empty()) return;
  // Moves run in tick order, so outcome.moved[i] belongs to ticked[i], and only the first
  // moved.size() items changed.
  const std::vector<int> ticked = list_.TickedIndices();
  const std::vector<std::string> sources = TextsOf(ticked);
  search::MoveOutcome outcome;
  {
    ProgressRun run(work_.progress, kMoving, sources.size());
    outcome = actions::MoveResults(
        tables_.tables().files, files_, sources, *folder,
        [&](std::size_t moved, std::size_t, std::string_view name) { return run.Step(moved, name); });
  }
  // Each moved item keeps its place, its tick and the selection; only its text changes.
  const int selected = list_.Selected();
  for (std::size_t i = 0; i < outcome.moved.size(); ++i) {
    list_.SetText(ticked[i], std::move(outcome.moved[i]));
    if (ticked[i] == selected) ShowTip(selected);
  }
  switch (outcome.stop) {
    case search::MoveStop::kNone:
      dialogs_.Message(kMoveDone, MessageKind::kNotice);
      return;
    case search::MoveStop::kMoveFailed:
      dialogs_.Message(kMoveFailed, MessageKind::kError);
      return;
    case search::MoveStop::kStopped:
      dialogs_.Message(Stopped("移动", outcome.moved.size(), sources.size()), MessageKind::kNotice);
      return;
    case search::MoveStop::kRecordFailed: {
      // When rolled back, the failing item is not among those moved, so it sits at moved.size();
      // otherwise it was moved and is the last entry. With 3 moved, that gives ticked[3] or
      // ticked[2].
      const std::size_t stopped = outcome.rolled_back ? outcome.moved.size() : outcome.moved.size() - 1;
      // This is read after the loop above, so it is the text the list now holds for that item.
      const std::string& where = list_.Text(ticked[stopped]);
      dialogs_.Message((outcome.rolled_back ? kRecordFailedMovedBack : kRecordFailedStays) + where,
                       MessageKind::kError);
      return;
    }
  }
}

void ResultListPanel::FindMoved() {
  std::vector<int> candidates = list_.TickedIndices();
  const bool ticked = !candidates.empty();
  if (!ticked) {
    // With nothing ticked, every item in the list is a candidate.
    candidates.resize(static_cast<std::size_t>(list_.Count()));
    for (int i = 0; i < list_.Count(); ++i) candidates[static_cast<std::size_t>(i)] = i;
  }
  actions::MissingOutcome gone;
  {
    ProgressRun run(work_.progress, kChecking, candidates.size());
    gone = actions::FindMissing(
        files_, TextsOf(candidates),
        [&](std::size_t done, std::size_t, std::string_view name) { return run.Step(done, name); });
  }
  if (gone.stopped) {
    dialogs_.Message(kCheckStopped, MessageKind::kNotice);
    return;
  }
  std::vector<int> items;
  // gone.missing holds positions in `candidates`, which are turned back into list indices here.
  for (const std::size_t place : gone.missing) items.push_back(candidates[place]);
  if (items.empty()) {
    dialogs_.Message(ticked ? kNoneMissingTicked : kNoneMissing, MessageKind::kNotice);
    return;
  }
  const std::optional<std::string> folder = dialogs_.PickFolder(kFindPrompt);
  if (!folder || folder->empty()) return;

  actions::FindMovedOutcome outcome;
  {
    // One window for both stages: the walk, whose total is not known, then the fingerprints.
    ProgressRun run(work_.progress, kListing, 0);
    bool matching = false;
    outcome = actions::FindMovedFiles(
        tables_.tables().files, walker_, TextsOf(items), *folder,
        {.fingerprint_workers = work_.fingerprint_workers},
        [&](std::size_t listed, std::size_t, std::string_view at) { return run.Step(listed, at); },
        [&](std::size_t done, std::size_t total, std::string_view name) {
          // The stage switches on the first fingerprint callback only, when its total becomes
          // known.
          if (!matching) run.Stage(kMatching, total);
          matching = true;
          return run.Step(done, name);
        });
  }
  // If the new paths could not be saved, no item is changed, so the list still matches the table.
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(kFoundNotSaved, MessageKind::kError);
    return;
  }
  const int selected = list_.Selected();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // found[i] is empty for a missing item that the walk did not find; that item keeps its old
    // path.
    if (!outcome.found[i]) continue;
    list_.SetText(items[i], *outcome.found[i]);
    if (items[i] == selected) ShowTip(selected);
  }
  dialogs_.Message(search::MovedReportText(outcome.report), MessageKind::kNotice);
}

}  // namespace vellumark::app
