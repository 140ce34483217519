#include "win/panels/tagging_panel.h"

#include <algorithm>
#include <optional>

#include "win/controls/text_codec.h"

namespace vellumark::app {
namespace {

using enum Control;

constexpr char kSelectFileFirst[] = "请先在文件框中选中一个文件";
constexpr char kSelectFolderFirst[] = "请先在目录框中选中一个文件夹";
constexpr char kTickOnTree[] = "请至少勾选一个标签";
constexpr char kTickOnRanking[] = "请勾选至少一个标签！";
constexpr char kConfirmFiles[] = "您确定要将勾选的标签赋予当前选中文件？";
constexpr char kConfirmFolder[] = "您确定要将勾选的标签赋予当前选中文件夹？";
constexpr char kTagsAdded[] = "标签添加完毕";
constexpr char kTagging[] = "正在计算文件指纹并添加标签……";
constexpr char kFileTip[] = "将当前勾选的标签赋予左侧文件框中被选择文件，如有原有标签将被覆盖";

// Messages name at most this many files; the rest are counted.
constexpr std::size_t kNamesShown = 10;

void Show(HWND box, const std::string& text) { SetWindowTextW(box, Wide(text).c_str()); }

// "name1\r\nname2 ... and N more" for a message.
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += "\r\n" + names[i];
  if (names.size() > kNamesShown) text += "\r\n……另有 " + std::to_string(names.size() - kNamesShown) + " 个";
  return text;
}

std::string Unreadable(const std::string& path) {
  return "无法读取这个文件，没有给它添加标签：\r\n" + path;
}

std::string NotIn936(const std::string& shown) {
  return "文件名含有无法用简体中文编码（代码页 936）表示的字符，没有给它添加标签：\r\n" + shown;
}

std::string SaveFailed(store::Status status) {
  // The one failure the user can act on (close other programs, split the selection) gets words of its own.
  if (status == store::Status::kOutOfMemory) return "内存不足，标签没有保存，数据库保持原样（out of memory）。";
  return std::string("标签没有保存，数据库保持原样（") + store::StatusName(status) + "）。";
}

// A look-up that failed leaves the box empty like a file without tags, so it is told.
std::string ReadFailed(store::Status status) {
  if (status == store::Status::kOutOfMemory) return "内存不足，无法读出这一项的标签（out of memory）。";
  return std::string("无法读出这一项的标签（") + store::StatusName(status) + "）。";
}

}  // namespace

bool TaggingPanel::OnCommand(Control control, UINT code) {
  if (code != BN_CLICKED) return false;
  if (control == 按钮_添加文件标签) {
    AssignToSelectedFiles();
    return true;
  }
  if (control == 按钮_添加目录标签) {
    AssignToFolder();
    return true;
  }
  return false;
}

bool TaggingPanel::OnControlMessage(Control control, const ControlMessage& message, LRESULT&) {
  if (message.message == WM_MOUSEMOVE && control == 按钮_添加文件标签) tooltips_.Attach(message.control, kFileTip);
  return false;  // the button still sees the mouse
}

std::optional<std::string> TaggingPanel::PathOf(const std::wstring& name) const {
  // The list's own folder: after a drive change the tree shows another one until a folder is opened.
  return To936(browser_.FileListDirectory() + L"\\" + name);
}

void TaggingPanel::OnFileSelectionChanged() {
  Show(controls_.file_tags, "");
  const std::vector<std::wstring> names = browser_.SelectedFileNames();
  // Several names joined name no file, so they have no key and show no tags.
  current_file_path_ = To936(browser_.FileListDirectory() + L"\\" + browser_.FileSelectionText()).value_or("");
  current_key_.clear();
  if (names.size() != 1) return;
  auto path = PathOf(names[0]);
  if (!path) return;
  ShowTags(actions::TagsOfFile(tables_.tables().files, *path), controls_.file_tags);
}

void TaggingPanel::OnFolderOpened(const std::string& folder) {
  Show(controls_.folder_tags, "");
  ShowTags(actions::TagsOfFolder(tables_.tables().files, folder), controls_.folder_tags);
}

void TaggingPanel::ShowTags(const actions::TagsLookup& lookup, HWND box) {
  current_key_ = lookup.key;
  // An unreadable file has no key and so no tags; nothing was looked up.
  if (current_key_.empty()) return;
  if (lookup.status != store::Status::kOk) {
    // One click on a file may tell the list's selection changed more than once; one message will do.
    if (failure_told_for_ != current_key_) dialogs_.Message(ReadFailed(lookup.status), MessageKind::kError);
    failure_told_for_ = current_key_;
    return;
  }
  failure_told_for_.clear();
  if (lookup.tags) Show(box, *lookup.tags);
}

std::vector<std::string> TaggingPanel::TagsOrComplain() {
  const int tab = tags_.CurrentTab();
  std::vector<std::string> tags = tags_.Tags();
  if (tags.empty()) dialogs_.Message(tab == 0 ? kTickOnTree : kTickOnRanking, MessageKind::kNotice);
  return tags;
}

void TaggingPanel::AssignToSelectedFiles() {
  if (browser_.SelectedFileNames().empty()) {
    dialogs_.Message(kSelectFileFirst, MessageKind::kNotice);
    return;
  }
  const std::vector<std::string> tags = TagsOrComplain();
  if (tags.empty()) return;
  if (dialogs_.Message(kConfirmFiles, MessageKind::kConfirm) != Answer::kOk) return;

  // The selection as it stands after the question; a name the code page cannot hold is shown as
  // well as it can be.
  const std::vector<std::wstring> names = browser_.SelectedFileNames();
  std::vector<actions::FileToTag> chosen;
  chosen.reserve(names.size());
  for (const std::wstring& name : names) {
    auto path = PathOf(name);
    chosen.push_back(path ? actions::FileToTag{std::move(*path)}
                          : actions::FileToTag{ShownIn936(name), false});
  }
  const std::size_t nameable = static_cast<std::size_t>(std::count_if(
      chosen.begin(), chosen.end(), [](const actions::FileToTag& file) { return file.nameable; }));
  actions::TagFilesOutcome outcome;
  {
    ProgressRun progress(work_.progress, kTagging, nameable);
    outcome = actions::TagFiles(
        tables_.tables().files, chosen, tags, {.fingerprint_workers = work_.fingerprint_workers},
        [&](std::size_t done, std::size_t, std::string_view name) { return progress.Step(done, name); });
  }
  if (outcome.fingerprinted > 0) {
    current_file_path_ = outcome.last_path;
    current_key_ = outcome.last_key;
  }
  if (names.size() == 1 && outcome.skipped.size() == 1) {
    // One file alone is named in a message of its own.
    const bool unnamable = outcome.skipped[0].reason == actions::SkipReason::kUnnamable;
    dialogs_.Message(unnamable ? NotIn936(ShownIn936(browser_.FileListDirectory() + L"\\" + names[0]))
                               : Unreadable(outcome.skipped[0].item),
                     MessageKind::kError);
    return;
  }
  std::vector<std::string> skipped;
  for (const actions::Skipped& each : outcome.skipped) skipped.push_back(each.item);
  const std::string stopped = outcome.stopped ? "已取消：已给 " + std::to_string(outcome.fingerprinted) +
                                                    " 个文件（共 " + std::to_string(outcome.to_fingerprint) +
                                                    " 个）处理完毕，其余文件的标签没有改变。"
                                              : std::string();
  if (outcome.status == store::Status::kOk && outcome.tagged.empty()) {
    dialogs_.Message(
        outcome.stopped ? stopped : "选中的文件都无法读取或命名，没有添加任何标签：" + NameList(skipped),
        outcome.stopped ? MessageKind::kNotice : MessageKind::kError);
    return;
  }
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(SaveFailed(outcome.status), MessageKind::kError);
    return;
  }
  Show(controls_.file_tags, outcome.tag_list_text);
  std::string done = outcome.stopped ? stopped : std::string(kTagsAdded);
  if (!skipped.empty()) {
    done += "\r\n\r\n以下 " + std::to_string(skipped.size()) + " 个文件无法读取或命名，没有添加标签：" +
            NameList(skipped);
  }
  dialogs_.Message(done, skipped.empty() ? MessageKind::kNotice : MessageKind::kError);
}

void TaggingPanel::AssignToFolder() {
  if (browser_.TreeDirectory().empty()) {
    dialogs_.Message(kSelectFolderFirst, MessageKind::kNotice);
    return;
  }
  const std::vector<std::string> tags = TagsOrComplain();
  if (tags.empty()) return;
  if (dialogs_.Message(kConfirmFolder, MessageKind::kConfirm) != Answer::kOk) return;

  auto folder = To936(browser_.TreeDirectory());
  if (!folder) {
    dialogs_.Message("文件夹的路径含有无法用简体中文编码（代码页 936）表示的字符，没有给它添加标签：\r\n" +
                         ShownIn936(browser_.TreeDirectory()),
                     MessageKind::kError);
    return;
  }
  const actions::TagFolderOutcome outcome = actions::TagFolder(tables_.tables().files, *folder, tags);
  current_key_ = outcome.key;
  if (outcome.status != store::Status::kOk) {
    dialogs_.Message(SaveFailed(outcome.status), MessageKind::kError);
    return;
  }
  Show(controls_.folder_tags, outcome.tag_list_text);
  dialogs_.Message(kTagsAdded, MessageKind::kNotice);
}

}  // namespace vellumark::app
