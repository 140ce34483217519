// The tag manager in the real window: loading at start-up, the tag menu's commands, in-place renames, the
// keys, and what the tag table holds after each, also across a restart.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/memory_tag_tree.h"
#include "store/schemas.h"
#include "store/tag_tree_table.h"
#include "store/tests/tag_tree_shape.h"
#include "tests/window_fixture.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;
using store::kNoItem;
using store::Value;
using store::testing::Shape;
using Row = std::vector<Value>;

// 工作(0) holding 报告(1), which holds 月报(2), then 会议(3); and 家庭(4) holding 照片(5).
constexpr char kSampleShape[] = "工作/-1 报告/0 月报/1 会议/0 家庭/-1 照片/4";

store::MemoryTagTree SampleTree() {
  store::MemoryTagTree tree;
  const int work = tree.AddLast(kNoItem, "工作");
  tree.AddLast(tree.AddLast(work, "报告"), "月报");
  tree.AddLast(work, "会议");
  tree.AddLast(tree.AddLast(kNoItem, "家庭"), "照片");
  return tree;
}

// The records a save of `tree` writes.
std::vector<Row> RowsOf(const store::TagTree& tree) {
  std::vector<Row> rows;
  for (int i = 0; i < tree.Count(); ++i) rows.push_back({tree.Parent(i), i, tree.Text(i)});
  return rows;
}

// The system's files, except that the tag table opened for writing answers only its first
// `reads_allowed` reads: a disk that fails once the table is open, so the tag tree's load cannot
// read its records.
class TagTableReadsFail final : public platform::FileSystem {
 public:
  explicit TagTableReadsFail(long reads_allowed) : reads_allowed_(reads_allowed) {}
  long reads_seen() const { return reads_seen_; }

  platform::IoStatus Open(std::string_view path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file) override {
    const platform::IoStatus status = system_.Open(path, mode, file);
    if (status == platform::IoStatus::kOk && mode == platform::OpenMode::kReadWrite &&
        path.ends_with("taglist.edb")) {
      *file = std::make_unique<CountedFile>(std::move(*file), *this);
    }
    return status;
  }
  bool Exists(std::string_view path) override { return system_.Exists(path); }
  platform::IoStatus CreateFolder(std::string_view path) override { return system_.CreateFolder(path); }
  platform::IoStatus Remove(std::string_view path) override { return system_.Remove(path); }
  platform::IoStatus Replace(std::string_view from, std::string_view to) override {
    return system_.Replace(from, to);
  }
  std::string FullPath(std::string_view path) override { return system_.FullPath(path); }

 private:
  class CountedFile final : public platform::File {
   public:
    CountedFile(std::unique_ptr<platform::File> file, TagTableReadsFail& owner)
        : file_(std::move(file)), owner_(owner) {}
    platform::IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
      if (++owner_.reads_seen_ > owner_.reads_allowed_) return platform::IoStatus::kError;
      return file_->ReadAt(offset, out, read);
    }
    platform::IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      return file_->WriteAt(offset, data);
    }
    platform::IoStatus Size(std::uint64_t* size) override { return file_->Size(size); }
    platform::IoStatus Truncate(std::uint64_t size) override { return file_->Truncate(size); }
    platform::IoStatus Sync() override { return file_->Sync(); }

   private:
    std::unique_ptr<platform::File> file_;
    TagTableReadsFail& owner_;
  };

  platform::FileSystem& system_ = platform::PlatformFileSystem();
  long reads_allowed_;
  long reads_seen_ = 0;
};

class TagTreeWindowTest : public WindowTest {
 protected:
  // Writes `tree` into a new tag table beside a file-tag table of two records, then starts.
  void StartWith(const store::MemoryTagTree& tree) {
    MakeTables(0, 2, "");
    {
      store::RecordStore maker;
      ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
      ASSERT_EQ(store::SaveTagTree(maker, tree), store::Status::kOk);
    }
    StartTree();
    files_ = Rows(store::kFileTagTableName);
  }
  void StartTree() { Start(); }
  void Restart() {
    Close();
    store_ = std::make_unique<store::RecordStore>(store::StoreOptions{nullptr, 1000});
    StartTree();
  }

  TagTreeView& View() { return program_->tag_tree().view(); }
  HWND Tree() { return Control(树型框_标签管理器); }

  std::vector<Row> Rows(const char* table) {
    std::vector<Row> rows;
    if (!store_->Select(table)) return rows;
    for (bool more = store_->GoFirst(); more; more = store_->Skip()) {
      rows.push_back({store_->Read(store::kParentIdField), store_->Read(store::kOwnIdField),
                      store_->Read(store::kTagTextField)});
      if (std::string_view(table) == store::kFileTagTableName) {
        rows.back() = {store_->Read(store::kHashField), store_->Read(store::kPathField),
                       store_->Read(store::kTagsField)};
      }
    }
    return rows;
  }
  std::vector<Row> TagRows() { return Rows(store::kTagTableName); }

  void Select(int item) {
    SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(View().Handle(item)));
  }
  void Choose(MenuCommand command) {
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    PumpMessages();
  }
  RECT ItemRect(int item) {
    RECT rect{};
    HTREEITEM handle = View().Handle(item);
    std::memcpy(&rect, &handle,
                sizeof handle);  // TVM_GETITEMRECT takes the item in the rectangle
    EXPECT_TRUE(SendMessageW(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
    return rect;
  }
  // Edits an item's label in the control as the user would; nullopt cancels the edit.
  void EditLabel(int item, const std::optional<std::wstring>& text) {
    HWND edit = reinterpret_cast<HWND>(
        SendMessageW(Tree(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(View().Handle(item))));
    ASSERT_NE(edit, nullptr);
    if (text) SetWindowTextW(edit, text->c_str());
    SendMessageW(Tree(), TVM_ENDEDITLABELNOW, text ? FALSE : TRUE, 0);
    PumpMessages();
  }
  std::vector<std::string> MessagesAsked() {
    std::vector<std::string> texts;
    for (const Asked& asked : dialogs_.asked()) texts.push_back(asked.text);
    return texts;
  }

  std::vector<Row> files_;
};

TEST_F(TagTreeWindowTest, ThreeLevelTreeLoadsAndSavesToTheSameTreeExpandedAndUnticked) {
  StartWith(SampleTree());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first start" : "after a save and a restart");
    ASSERT_EQ(Shape(View()), kSampleShape);
    for (int item : {0, 1, 4}) EXPECT_TRUE(View().Expanded(item)) << "item " << item;
    for (int item = 0; item < View().Count(); ++item) EXPECT_FALSE(View().Checked(item)) << "item " << item;
    // Ticks live only in the control; a cancelled edit saves the whole tree.
    View().SetChecked(2, true);
    EditLabel(0, std::nullopt);
    EXPECT_EQ(TagRows(), RowsOf(SampleTree()));
    Restart();
  }
  EXPECT_TRUE(dialogs_.asked().empty());
}

// The control's numbering, kept up to date through adds and deletes, must agree with the plain in-memory tree
// given the same edits, and with a fresh walk of the control.
TEST_F(TagTreeWindowTest, NumbersAgreeWithTheInMemoryTreeThroughRandomEdits) {
  StartWith(store::MemoryTagTree());
  store::MemoryTagTree model;
  std::mt19937 rng(7);
  for (int step = 0; step < 400; ++step) {
    const int count = model.Count();
    const unsigned pick = rng() % 100;
    if (pick < 70 || count == 0) {
      const int parent = count == 0 || pick % 5 == 0 ? kNoItem : static_cast<int>(rng() % count);
      std::string label(1, 't');
      label += std::to_string(step);
      ASSERT_EQ(View().AddLast(parent, label), model.AddLast(parent, label));
    } else if (pick < 99) {
      const int item = static_cast<int>(rng() % count);
      View().Delete(item);
      model.Delete(item);
    } else {
      View().RemoveAll();
      model.RemoveAll();
    }
    ASSERT_EQ(Shape(View()), Shape(model)) << "step " << step;
    TagTreeView fresh(Tree());
    ASSERT_EQ(Shape(fresh), Shape(model)) << "step " << step;
  }
}

struct CommandCase {
  const char* name;
  int selected;  // before the command; kNoItem for none
  MenuCommand command;
  std::optional<Answer> answer;  // to the confirmation, when one is expected
  const char* message;           // the text asked, or nullptr
  const char* shape;             // the tree afterwards
  bool saves;                    // the table then holds the new tree; otherwise the loaded one
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

const char kSelectFirst[] = "请先选中一个标签";
const char kConfirmDelete[] = "确定要删除此标签？其下级标签将一并被删除！";
const char kConfirmRemoveAll[] = "确定要删除所有标签？这一操作无法撤销！";

const CommandCase kCommandCases[] = {
    {"TopLevel", 1, kAddTopLevelTag, std::nullopt, nullptr,
     "工作/-1 报告/0 月报/1 会议/0 家庭/-1 照片/4 新标签/-1", false},
    {"SiblingOfTopLevel", 0, kAddSiblingTag, std::nullopt, nullptr,
     "工作/-1 报告/0 月报/1 会议/0 家庭/-1 照片/4 新标签/-1", false},
    {"SiblingOfNested", 1, kAddSiblingTag, std::nullopt, nullptr,
     "工作/-1 报告/0 月报/1 会议/0 新标签/0 家庭/-1 照片/5", false},
    {"ChildAfterExistingChildren", 1, kAddChildTag, std::nullopt, nullptr,
     "工作/-1 报告/0 月报/1 新标签/1 会议/0 家庭/-1 照片/5", false},
    {"ChildOfLeaf", 5, kAddChildTag, std::nullopt, nullptr,
     "工作/-1 报告/0 月报/1 会议/0 家庭/-1 照片/4 新标签/5", false},
    {"SiblingWithoutSelection", kNoItem, kAddSiblingTag, std::nullopt, kSelectFirst, kSampleShape, false},
    {"ChildWithoutSelection", kNoItem, kAddChildTag, std::nullopt, kSelectFirst, kSampleShape, false},
    {"DeleteMiddle", 1, kDeleteTag, Answer::kOk, kConfirmDelete, "工作/-1 会议/0 家庭/-1 照片/2", true},
    {"DeleteCancelled", 1, kDeleteTag, Answer::kCancel, kConfirmDelete, kSampleShape, false},
    {"DeleteWithoutSelection", kNoItem, kDeleteTag, Answer::kOk, kConfirmDelete, kSampleShape, true},
    {"RemoveAll", 3, kClearAllTags, Answer::kOk, kConfirmRemoveAll, "", false},
    {"RemoveAllCancelled", 3, kClearAllTags, Answer::kCancel, kConfirmRemoveAll, kSampleShape, false},
};

class TagTreeCommandTest : public TagTreeWindowTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(TagTreeCommandTest, ChangesTheTreeAndTheTableAsTheCommandSays) {
  const CommandCase& c = GetParam();
  StartWith(SampleTree());
  Select(c.selected);
  ASSERT_EQ(View().Selected(), c.selected);
  if (c.answer) dialogs_.Queue(*c.answer);
  Choose(c.command);

  EXPECT_EQ(MessagesAsked(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  EXPECT_EQ(dialogs_.pending(), 0u);
  EXPECT_EQ(Shape(View()), c.shape);
  if (c.command == kAddChildTag && c.selected != kNoItem) {
    EXPECT_TRUE(View().Expanded(c.selected));
  }
  EXPECT_EQ(TagRows(), c.saves ? RowsOf(View()) : RowsOf(SampleTree()));
  EXPECT_EQ(Rows(store::kFileTagTableName),
            files_);  // files keep the tag texts they were given

  // A restart shows what the table holds: the new tree after a save, the old one otherwise.
  Restart();
  EXPECT_EQ(Shape(View()), c.saves ? c.shape : kSampleShape);
}

INSTANTIATE_TEST_SUITE_P(Commands, TagTreeCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RenameCase {
  const char* name;
  int item;
  std::optional<std::wstring> typed;  // nullopt: the edit is cancelled
  const char* label;                  // the item's label afterwards
  bool saves;
  bool refused;  // the user is told the text cannot be kept
};

void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.name; }

class TagTreeRenameTest : public TagTreeWindowTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(TagTreeRenameTest, WritesTheWholeTreeAndTheEditedLabel) {
  const RenameCase& c = GetParam();
  StartWith(SampleTree());
  Select(0);
  Choose(kAddTopLevelTag);  // not saved yet: the rename's save must pick it up
  Select(c.item);
  EditLabel(c.item, c.typed);

  EXPECT_EQ(View().Text(c.item), c.label);
  ASSERT_EQ(dialogs_.asked().size(), c.refused ? 1u : 0u);
  if (c.refused) {
    EXPECT_EQ(dialogs_.asked()[0].message_kind, MessageKind::kError);
  }
  EXPECT_EQ(TagRows(), c.saves ? RowsOf(View()) : RowsOf(SampleTree()));
  if (c.saves) {
    ASSERT_TRUE(store_->Select(store::kTagTableName));
    ASSERT_TRUE(store_->GoFirst());
    ASSERT_TRUE(store_->FindEqual(store::kOwnIdField, std::int32_t{c.item}));
    EXPECT_EQ(store_->ReadText(store::kTagTextField), c.label);
  }
  EXPECT_EQ(Rows(store::kFileTagTableName), files_);
  Restart();
  EXPECT_EQ(View().Text(c.item), c.saves ? c.label : SampleTree().Text(c.item));
}

INSTANTIATE_TEST_SUITE_P(Renames, TagTreeRenameTest,
                         ::testing::Values(RenameCase{"Renamed", 3, L"周报", "周报", true, false},
                                           RenameCase{"Emptied", 5, L"", "", true, false},
                                           RenameCase{"Cancelled", 1, std::nullopt, "报告", true, false},
                                           RenameCase{"NotInCodePage936", 1, L"报告\U0001F600", "报告", false,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagTreeWindowTest, RightClickOnAnUnselectedTagThenDeleteDeletesThatTag) {
  StartWith(SampleTree());
  Select(0);
  const RECT rect = ItemRect(4);
  dialogs_.Queue(static_cast<UINT>(kDeleteTag));
  dialogs_.Queue(Answer::kOk);
  SendMessageW(Tree(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(rect.left + 2, (rect.top + rect.bottom) / 2));
  SendMessageW(Tree(), WM_RBUTTONUP, 0, MAKELPARAM(rect.left + 2, (rect.top + rect.bottom) / 2));
  PumpMessages();
  EXPECT_EQ(dialogs_.pending(), 0u);
  EXPECT_EQ(Shape(View()), "工作/-1 报告/0 月报/1 会议/0");
  EXPECT_EQ(TagRows(), RowsOf(View()));
}

TEST_F(TagTreeWindowTest, TicksClickedInTheTreeFormTheCheckedTagsAndClearTogether) {
  StartWith(SampleTree());
  for (int item : {5, 0, 2}) {
    const RECT rect = ItemRect(item);
    // The check box sits just left of the label.
    const LPARAM at = MAKELPARAM(rect.left - 8, (rect.top + rect.bottom) / 2);
    PostMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(Tree(), WM_LBUTTONUP, 0, at);
    PumpMessages();
  }
  EXPECT_EQ(program_->tag_tree().CheckedTags(), (std::vector<std::string>{"工作", "月报", "照片"}));
  Choose(kClearAllTicks);
  EXPECT_TRUE(program_->tag_tree().CheckedTags().empty());
  EXPECT_TRUE(dialogs_.asked().empty());
}

TEST_F(TagTreeWindowTest, ClickOnTheSelectedTagStartsAnEdit) {
  StartWith(SampleTree());
  Select(3);
  SetFocus(Tree());
  const RECT rect = ItemRect(3);
  const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  PostMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(Tree(), WM_LBUTTONUP, 0, at);
  // The control waits out the double-click time before it opens the edit box.
  const DWORD until = GetTickCount() + GetDoubleClickTime() + 3000;
  HWND edit = nullptr;
  while (edit == nullptr && GetTickCount() < until) {
    PumpMessages();
    Sleep(10);
    edit = reinterpret_cast<HWND>(SendMessageW(Tree(), TVM_GETEDITCONTROL, 0, 0));
  }
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"例会");
  SendMessageW(Tree(), TVM_ENDEDITLABELNOW, FALSE, 0);
  PumpMessages();
  EXPECT_EQ(View().Text(3), "例会");
  EXPECT_EQ(TagRows(), RowsOf(View()));
}

TEST_F(TagTreeWindowTest, F2EditsTheSelectedTag) {
  StartWith(SampleTree());
  Select(3);
  SendMessageW(Tree(), WM_KEYDOWN, VK_F2, 0);
  PumpMessages();
  HWND edit = reinterpret_cast<HWND>(SendMessageW(Tree(), TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"周会");
  SendMessageW(Tree(), TVM_ENDEDITLABELNOW, FALSE, 0);
  PumpMessages();
  EXPECT_EQ(View().Text(3), "周会");
  EXPECT_EQ(TagRows(), RowsOf(View()));
}

TEST_F(TagTreeWindowTest, DeleteKeyAsksLikeTheMenu) {
  StartWith(SampleTree());
  for (Answer answer : {Answer::kCancel, Answer::kOk}) {
    dialogs_.ClearAsked();
    Select(4);
    dialogs_.Queue(answer);
    SendMessageW(Tree(), WM_KEYDOWN, VK_DELETE, 0);
    PumpMessages();
    EXPECT_EQ(MessagesAsked(), std::vector<std::string>{kConfirmDelete});
    EXPECT_EQ(Shape(View()), answer == Answer::kOk ? "工作/-1 报告/0 月报/1 会议/0" : kSampleShape);
  }
  EXPECT_EQ(TagRows(), RowsOf(View()));
}

// A rename whose save fails (here for want of the memory the look-up of the renamed record needs)
// leaves the table as it was; the control shows the old label again and the user is told.
TEST_F(TagTreeWindowTest, ARenameWhoseSaveFailsShowsTheOldLabelAndSaysSo) {
  MakeTables(0, 2, "");
  {
    store::RecordStore maker;
    ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
    ASSERT_EQ(store::SaveTagTree(maker, SampleTree()), store::Status::kOk);
  }
  const std::string table_before = ReadBytes(Dir() / "data" / "taglist.edb");
  store::StoreOptions limited{nullptr, 1000};
  limited.memory_limit_bytes = 6 * 8 * 2;  // the places of the six records, and no room for an index
  store_ = std::make_unique<store::RecordStore>(limited);
  StartTree();
  ASSERT_EQ(Shape(View()), kSampleShape);

  EditLabel(1, L"周报");
  EXPECT_EQ(View().Text(1), "报告");
  EXPECT_EQ(MessagesAsked(), std::vector<std::string>{"标签改名未能保存，标签保持原样未作改动。"});
  EXPECT_EQ(TagRows(), RowsOf(SampleTree()));
  EXPECT_TRUE(ReadBytes(Dir() / "data" / "taglist.edb") == table_before);
}

// A tag table whose records cannot be read after the open is told once; the tree keeps what it
// could read, and neither a delete nor a rename writes that partial tree over the table.
TEST_F(TagTreeWindowTest, ATableThatCannotBeReadWholeIsToldAndNeverSavedOver) {
  MakeTables(0, 2, "");
  {
    store::RecordStore maker;
    ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
    ASSERT_EQ(store::SaveTagTree(maker, SampleTree()), store::Status::kOk);
  }
  // As many reads as the open alone makes, counted on the same file.
  long open_reads = 0;
  {
    TagTableReadsFail counting(1L << 30);
    store::RecordStore opener(store::StoreOptions{&counting, 1000});
    ASSERT_EQ(opener.OpenTable(TagTable()), store::Status::kOk);
    open_reads = counting.reads_seen();
  }
  const std::string table_before = ReadBytes(Dir() / "data" / "taglist.edb");
  TagTableReadsFail failing(open_reads);
  store_ = std::make_unique<store::RecordStore>(store::StoreOptions{&failing, 1000});
  StartTree();
  ASSERT_GT(failing.reads_seen(), open_reads) << "the load read the table after its open";
  EXPECT_LT(View().Count(), SampleTree().Count());
  ASSERT_EQ(MessagesAsked().size(), 1u);
  EXPECT_NE(MessagesAsked()[0].find("无法读取的记录"), std::string::npos) << MessagesAsked()[0];

  dialogs_.ClearAsked();
  View().AddLast(kNoItem, "新标签");
  View().AddLast(kNoItem, "新标签");
  Select(View().Count() - 1);
  dialogs_.Queue(Answer::kOk);
  Choose(kDeleteTag);
  EXPECT_EQ(MessagesAsked().back(), "标签树未保存：标签数据库无法完整读取。");
  dialogs_.ClearAsked();
  EditLabel(View().Count() - 1, L"周报");
  EXPECT_EQ(MessagesAsked(), std::vector<std::string>{"标签树未保存：标签数据库无法完整读取。"});
  Close();
  EXPECT_TRUE(ReadBytes(Dir() / "data" / "taglist.edb") == table_before);
}

}  // namespace
}  // namespace vellumark::app::testing_support
