// Copying and moving the ticked results in the real window: real files under the test's folder, the
// folder dialog scripted, and what the list, the file-tag table and the user are shown afterwards.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/result_window_fixture.h"
#include "win/dialogs/win32_dialogs.h"

namespace vellumark::app::testing_support {
namespace {

using Kind = Asked::Kind;
using Questions = std::vector<std::pair<Kind, std::string>>;

constexpr char kCopyPrompt[] = "请指定要复制到的目标文件夹：";
constexpr char kMovePrompt[] = "请指定要移动到的目标文件夹：";

class TransferTest : public ResultWindowTest {
 protected:
  // Three files x, y, z in "src" with a record each, listed and ticked, the first item selected.
  void SetUp() override {
    ResultWindowTest::SetUp();
    for (const char* name : {"x.txt", "说明.txt", "z.txt"}) {
      sources_.push_back(PathOf(std::string("src\\") + name));
      MakeFile(sources_.back(), name);
    }
    records_ = {{"hx", sources_[0], "x+"}, {"hy", sources_[1], "y+"}, {"hz", sources_[2], "z+"}};
    AddRecords(records_);
    MakeFolder(Target());
    Fill(sources_, {0, 1, 2}, 0);
  }
  std::string Target() const { return PathOf("dst"); }
  std::string InTarget(const std::string& name) const { return Target() + "\\" + name; }

  std::vector<std::string> sources_;
  std::vector<Row> records_;
};

TEST_F(TransferTest, CopyReplacesSilentlyAndLeavesListAndTableAlone) {
  MakeFile(InTarget("说明.txt"), "there before");
  dialogs_.Queue(Target());
  Choose(kCopyTickedTo);
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kCopyPrompt}, {Kind::kMessage, "复制完毕！"}}));
  EXPECT_EQ(At(InTarget("x.txt")), "x.txt");
  EXPECT_EQ(At(InTarget("说明.txt")), "说明.txt");
  EXPECT_EQ(At(InTarget("z.txt")), "z.txt");
  for (const std::string& source : sources_) EXPECT_NE(At(source), "<missing>");
  EXPECT_EQ(Items(), sources_);
  EXPECT_EQ(Ticked(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Records(), records_);
}

TEST_F(TransferTest, FailedCopiesAreCountedAndNamed) {
  const std::string folder = PathOf("src\\sub");
  MakeFolder(folder);
  std::filesystem::remove(Wide936(sources_[1]));
  Fill({sources_[0], sources_[1], folder, sources_[2]}, {0, 1, 2, 3});
  dialogs_.Queue(Target());
  Choose(kCopyTickedTo);
  EXPECT_EQ(
      AskedSince(),
      (Questions{{Kind::kPickFolder, kCopyPrompt},
                 {Kind::kMessage, "复制完毕，但有 2 个文件未能复制：\r\n" + sources_[1] + "\r\n" + folder}}));
  EXPECT_EQ(At(InTarget("z.txt")), "z.txt") << "a failure does not stop the copy";
}

TEST_F(TransferTest, ManyFailedCopiesAreListedShort) {
  std::vector<std::string> missing;
  for (int i = 0; i < 12; ++i) missing.push_back(PathOf("gone" + std::to_string(i)));
  std::vector<int> all(missing.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  Fill(missing, all);
  dialogs_.Queue(Target());
  Choose(kCopyTickedTo);
  ASSERT_EQ(dialogs_.asked().size(), 2u);
  const std::string& text = dialogs_.asked()[1].text;
  EXPECT_TRUE(text.starts_with("复制完毕，但有 12 个文件未能复制：")) << text;
  EXPECT_NE(text.find(missing[9]), std::string::npos);
  EXPECT_EQ(text.find(missing[10]), std::string::npos);
  EXPECT_TRUE(text.ends_with("……另有 2 个未列出。")) << text;
}

TEST_F(TransferTest, NothingTickedOrDialogCancelledDoesNothing) {
  for (const MenuCommand command : {kCopyTickedTo, kMoveTickedTo}) {
    Fill(sources_, {}, 0);
    Choose(command);
    EXPECT_EQ(AskedSince(), (Questions{{Kind::kMessage, "请至少选择一个文件！"}}))
        << "no dialog without a tick";
    Fill(sources_, {0, 1, 2}, 0);
    dialogs_.Queue(ScriptedDialogs::Cancel{});
    Choose(command);
    ASSERT_EQ(dialogs_.asked().size(), 1u) << "no message after a cancelled dialog";
    EXPECT_EQ(dialogs_.asked()[0].kind, Kind::kPickFolder);
  }
  EXPECT_EQ(Items(), sources_);
  EXPECT_EQ(Records(), records_);
  for (const std::string& source : sources_) EXPECT_NE(At(source), "<missing>");
}

TEST_F(TransferTest, MoveTakesRecordsAndItemsAlongKeepingTicksAndSelection) {
  const std::vector<std::string> moved = {InTarget("x.txt"), InTarget("说明.txt"), InTarget("z.txt")};
  ASSERT_TRUE(store_->Select(store::kTagTableName));  // as the summary timer may leave it
  dialogs_.Queue(Target());
  Choose(kMoveTickedTo);
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kMovePrompt}, {Kind::kMessage, "移动完毕！"}}));
  EXPECT_EQ(Items(), moved);
  EXPECT_EQ(Ticked(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(List().Selected(), 0);
  for (std::size_t i = 0; i < moved.size(); ++i) {
    EXPECT_EQ(At(sources_[i]), "<missing>");
    EXPECT_NE(At(moved[i]), "<missing>");
  }
  const std::vector<Row> expected = {{"hx", moved[0], "x+"}, {"hy", moved[1], "y+"}, {"hz", moved[2], "z+"}};
  EXPECT_EQ(Records(), expected);
  // What the table file holds, read afresh.
  Close();
  store_ = std::make_unique<store::RecordStore>();
  ASSERT_EQ(store_->OpenTable(FileTable()), store::Status::kOk);
  EXPECT_EQ(Records(), expected);
}

TEST_F(TransferTest, MoveEndsAtTheFirstClash) {
  MakeFile(InTarget("说明.txt"), "there before");
  dialogs_.Queue(Target());
  Choose(kMoveTickedTo);
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kMovePrompt}, {Kind::kMessage, "移动文件失败！"}}));
  EXPECT_EQ(Items(), (std::vector<std::string>{InTarget("x.txt"), sources_[1], sources_[2]}));
  EXPECT_EQ(Ticked(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(At(InTarget("x.txt")), "x.txt");
  EXPECT_EQ(At(sources_[1]), "说明.txt");
  EXPECT_EQ(At(InTarget("说明.txt")), "there before");
  EXPECT_EQ(At(sources_[2]), "z.txt");
  EXPECT_EQ(At(InTarget("z.txt")), "<missing>");
  EXPECT_EQ(Records(), (std::vector<Row>{{"hx", InTarget("x.txt"), "x+"}, records_[1], records_[2]}));
}

TEST_F(TransferTest, OnlyTickedItemsMoveNotTheSelectedOne) {
  Fill(sources_, {1}, 0);
  dialogs_.Queue(Target());
  Choose(kMoveTickedTo);
  EXPECT_EQ(Items(), (std::vector<std::string>{sources_[0], InTarget("说明.txt"), sources_[2]}));
  EXPECT_EQ(At(sources_[0]), "x.txt");
  EXPECT_EQ(At(sources_[2]), "z.txt");
  EXPECT_EQ(List().Selected(), 0);
  dialogs_.Queue(Target());
  Fill(sources_, {0}, 1);
  Choose(kCopyTickedTo);
  EXPECT_EQ(At(InTarget("x.txt")), "x.txt");
  EXPECT_EQ(At(InTarget("z.txt")), "<missing>");
}

// A folder moves with its contents within a volume and its record follows; the records of what is
// inside keep their paths. A folder is never copied, and the user is told.
TEST_F(TransferTest, FolderResultMovesButIsNotCopied) {
  const std::string folder = PathOf("src\\sub");
  MakeFile(folder + "\\in.txt", "inside");
  AddRecords({{"kf", folder, "f+"}, {"hi", folder + "\\in.txt", "i+"}});
  Fill({folder}, {0});
  dialogs_.Queue(Target());
  Choose(kCopyTickedTo);
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kCopyPrompt},
                                     {Kind::kMessage, "复制完毕，但有 1 个文件未能复制：\r\n" + folder}}));
  EXPECT_EQ(At(InTarget("sub")), "<missing>");
  dialogs_.Queue(Target());
  Choose(kMoveTickedTo);
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kMovePrompt}, {Kind::kMessage, "移动完毕！"}}));
  EXPECT_EQ(At(InTarget("sub\\in.txt")), "inside");
  EXPECT_EQ(Items(), std::vector<std::string>{InTarget("sub")});
  const std::vector<Row> records = Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3], (Row{"kf", InTarget("sub"), "f+"}));
  EXPECT_EQ(records[4], (Row{"hi", folder + "\\in.txt", "i+"}));
}

TEST_F(TransferTest, MovedFileWithoutRecordStillMovesAndShowsItsNewPath) {
  const std::string loose = PathOf("src\\loose.txt");
  MakeFile(loose, "l");
  Fill({loose}, {0});
  dialogs_.Queue(Target());
  Choose(kMoveTickedTo);
  EXPECT_EQ(Items(), std::vector<std::string>{InTarget("loose.txt")});
  EXPECT_EQ(At(InTarget("loose.txt")), "l");
  EXPECT_EQ(Records(), records_);
}

// The dialog gives a drive root with its backslash; the target path then has two in a row, and that
// text is what the item and the record carry.
TEST_F(TransferTest, DriveRootTargetKeepsTwoBackslashes) {
  const std::string name = "vm_root_" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string source = PathOf("src\\" + name);
  MakeFile(source, "r");
  AddRecords({{"hr", source, "r+"}});
  Fill({source}, {0});
  dialogs_.Queue(std::string("C:\\"));
  Choose(kMoveTickedTo);
  const std::string target = "C:\\\\" + name;
  EXPECT_EQ(AskedSince(), (Questions{{Kind::kPickFolder, kMovePrompt}, {Kind::kMessage, "移动完毕！"}}));
  EXPECT_EQ(Items(), std::vector<std::string>{target});
  EXPECT_EQ(Records().back(), (Row{"hr", target, "r+"}));
  EXPECT_EQ(At("C:\\" + name), "r");
  DeleteFileW(Wide936("C:\\" + name).c_str());
}

struct BrowseWindow {
  DWORD process;
  HWND found = nullptr;
};

BOOL CALLBACK FindBrowseDialog(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<BrowseWindow*>(lparam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (owner == search->process && std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM lparam) {
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  if (std::wstring(name) == L"Edit" && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(lparam) = child;
    return FALSE;
  }
  return TRUE;
}

// The system's folder dialog, as the copy and move use it: it has a box to type a path in, and the
// folder chosen comes back as code page 936 text. (Wine's dialog reads no typed path, so the folder
// is chosen as the dialog's own callers choose one.)
TEST_F(TransferTest, FolderDialogOffersAnEditBoxAndReturnsTheChosenFolder) {
  const std::string chosen = PathOf("目标");
  MakeFolder(chosen);
  const std::wstring wide = Wide936(chosen).wstring();
  std::atomic<bool> had_edit{false};
  std::thread user([&] {
    BrowseWindow search{GetCurrentProcessId()};
    for (int i = 0; i < 1000 && !search.found; ++i) {
      Sleep(10);
      EnumWindows(FindBrowseDialog, reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found) return;
    HWND edit = nullptr;
    EnumChildWindows(search.found, FindEdit, reinterpret_cast<LPARAM>(&edit));
    had_edit = edit != nullptr;
    // The dialog fills its tree after it shows; choose until the edit box names the folder.
    for (int i = 0; i < 400 && edit && WindowText(edit) != L"目标"; ++i) {
      SendMessageW(search.found, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
      Sleep(50);
    }
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  });
  const std::optional<std::string> picked = Win32Dialogs(window_->window()).PickFolder(kMovePrompt);
  user.join();
  EXPECT_TRUE(had_edit);
  EXPECT_EQ(picked, chosen);
}

}  // namespace
}  // namespace vellumark::app::testing_support
