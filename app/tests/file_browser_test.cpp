/*
 * Checks the folder browser: first the pure path helpers NormalizeDirectory and JoinPath, then the
 * drive box, folder list and file list of the main window on a WindowTest fixture. MakeFolders
 * builds a small tree under the test directory and writes a settings file naming one folder, which
 * Start then opens. Later tests compare that file with saved_ to show which actions save the
 * folder and which leave it alone. A folder whose name has characters outside code page 936 is
 * refused, since the folder is stored and reported in that code page.
 */
#include "win/controls/file_browser.h"

#include <optional>
#include <string>

#include "tests/window_fixture.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;

// Each folder gets one form. The drive letter is upper case, forward slashes and doubled
// separators are folded, '..' is resolved, and a trailing separator is dropped except on a drive
// root. Relative and drive-relative paths give nullopt.
TEST(NormalizeDirectoryTest, GivesOneSpellingPerFolder) {
  struct Case {
    const wchar_t* given;
    std::optional<std::wstring> expected;
  } cases[] = {
      {L"c:", L"C:\\"},
      {L"c:\\", L"C:\\"},
      {L"C:\\\\", L"C:\\"},
      {L"d:\\a\\b\\", L"D:\\a\\b"},
      {L"d:/a//b", L"D:\\a\\b"},
      {L"d:\\a\\..\\b", L"D:\\b"},
      {L"relative", std::nullopt},
      {L"", std::nullopt},
      {L"c:relative", std::nullopt},
  };
  // Streaming the input names the failing case.
  for (const Case& c : cases) EXPECT_EQ(NormalizeDirectory(c.given), c.expected) << c.given;
}

// A base that already ends in a separator, as a drive root does, gets no second one.
TEST(JoinPathTest, NeverDoublesTheSeparator) {
  EXPECT_EQ(JoinPath(L"C:\\", L"a.txt"), L"C:\\a.txt");
  EXPECT_EQ(JoinPath(L"C:\\dir", L"a.txt"), L"C:\\dir\\a.txt");
}

class FileBrowserTest : public WindowTest {
 protected:
  // dir/资料/子目录 and dir/资料/{说明.txt, b.txt, hidden 隐藏.txt}, with the settings pointing at dir/资料.
  void MakeFolders() {
    std::filesystem::create_directories(Dir() / L"资料" / L"子目录");
    WriteBytes(Dir() / L"资料" / L"说明.txt", "x");
    WriteBytes(Dir() / L"资料" / L"b.txt", "y");
    WriteBytes(Dir() / L"资料" / L"隐藏.txt", "h");
    SetFileAttributesW((Dir() / L"资料" / L"隐藏.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    WriteBytes(Dir() / L"资料" / L"子目录" / L"c.txt", "z");
    // Kept as written so that tests can check the settings file is left unchanged byte for byte.
    saved_ =
        "[\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0]"
        "\r\n\xc4\xac\xc8\xcf\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0=" +
        Dir936() + "\\" + To936(L"资料").value() + "\r\n";
    WriteBytes(Ini(), saved_);
  }
  // The wide form the browser reports for the saved folder. Its first three characters are the
  // drive root, such as C:\.
  std::wstring Folder() const { return Dir().wstring() + L"\\资料"; }

  std::string saved_;
};

TEST_F(FileBrowserTest, SavedFolderIsShownInTreeAndFileList) {
  MakeFolders();
  Start();
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), Folder());
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), Folder());
  HWND tree = Control(目录框);
  const int sub = ListBoxFind(tree, L"子目录");
  ASSERT_GE(sub, 0);
  EXPECT_EQ(program_->browser().browser().TreeItemLevel(sub), program_->browser().browser().TreeItemLevel(sub - 1) + 1)
      << "subfolders sit one level below the current directory";
  EXPECT_EQ(ListBoxItem(tree, 0), Folder().substr(0, 3)) << "the tree starts at the drive";
  HWND files = Control(文件框);
  // Three: the two plain files and the hidden one. c.txt lies in the subfolder and is not listed.
  EXPECT_EQ(SendMessageW(files, LB_GETCOUNT, 0, 0), 3);
  EXPECT_GE(ListBoxFind(files, L"说明.txt"), 0);
  EXPECT_GE(ListBoxFind(files, L"隐藏.txt"), 0) << "the list shows every file, hidden ones too";
  EXPECT_EQ(ListBoxFind(files, L"子目录"), -1) << "folders are not files";
}

TEST_F(FileBrowserTest, FolderOpenedInOneRunIsShownAtTheNext) {
  MakeFolders();
  // Set as listener after Start, so it records only folders opened by the double-click, in their
  // code page 936 form.
  struct Recorder final : BrowserListener {
    void OnFileSelectionChanged() override {}
    void OnFolderOpened(const std::string& folder) override { opened.push_back(folder); }
    std::vector<std::string> opened;
  } recorder;
  Start();
  program_->browser().SetListener(&recorder);
  HWND tree = Control(目录框);
  DoubleClickListItem(tree, ListBoxFind(tree, L"子目录"));
  const std::wstring sub = Folder() + L"\\子目录";
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), sub);
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), sub);
  EXPECT_EQ(recorder.opened, (std::vector<std::string>{To936(sub).value()}));
  // The second Start reads the settings that the first run wrote when the subfolder was opened.
  Close();
  Start();
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), sub);
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), sub);
  EXPECT_GE(ListBoxFind(Control(文件框), L"c.txt"), 0);
}

TEST_F(FileBrowserTest, EnterOpensTheSelectedFolderAndAncestorsLeadBackUp) {
  MakeFolders();
  Start();
  HWND tree = Control(目录框);
  // Enter on the selected entry opens it as a double-click does.
  SendMessageW(tree, LB_SETCURSEL, static_cast<WPARAM>(ListBoxFind(tree, L"子目录")), 0);
  SendMessageW(tree, WM_KEYDOWN, VK_RETURN, 0);
  PumpMessages();
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), Folder() + L"\\子目录");
  // The drive entry at the top leads back to the root.
  DoubleClickListItem(tree, 0);
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), Folder().substr(0, 3));
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), Folder().substr(0, 3));
}

TEST_F(FileBrowserTest, DriveChangeMovesOnlyTheTree) {
  MakeFolders();
  Start();
  HWND drives = Control(驱动器框);
  const int count = static_cast<int>(SendMessageW(drives, CB_GETCOUNT, 0, 0));
  ASSERT_GE(count, 2) << "Wine gives at least C: and Z:";
  std::wstring other;
  // Selects the first drive whose letter differs from the folder's. The stored form ends in a
  // separator, matching how the browser reports a drive root.
  for (int i = 0; i < count && other.empty(); ++i) {
    wchar_t text[8] = {};
    SendMessageW(drives, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (text[0] != Folder()[0]) {
      SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      other = std::wstring(text) + L"\\";
    }
  }
  // Setting the selection sends no notification, so the change is delivered by hand as the parent
  // would receive it.
  SendMessageW(GetParent(drives), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(drives));
  PumpMessages();
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), other);
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), Folder());
  EXPECT_GE(ListBoxFind(Control(文件框), L"说明.txt"), 0);
  // The file is unchanged because a drive change does not save the folder.
  EXPECT_EQ(ReadBytes(Ini()), saved_);
}

TEST_F(FileBrowserTest, DoubleClickOpensTheClickedFileOfTheListedFolder) {
  MakeFolders();
  Start();
  HWND drives = Control(驱动器框);
  // Move the tree elsewhere first: the file must still be found where the list shows it.
  SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(SendMessageW(drives, CB_GETCOUNT, 0, 0) - 1), 0);
  SendMessageW(GetParent(drives), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drives), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(drives));
  HWND files = Control(文件框);
  DoubleClickListItem(files, ListBoxFind(files, L"说明.txt"));
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].kind, Asked::Kind::kShellOpen);
  // The path handed to the shell is the listed folder plus the clicked name, in code page 936.
  EXPECT_EQ(dialogs_.asked()[0].text, To936(Folder() + L"\\说明.txt").value());
}

TEST_F(FileBrowserTest, SelectionTextJoinsTheSelectedNames) {
  MakeFolders();
  Start();
  HWND files = Control(文件框);
  // With nothing selected, the text is empty.
  EXPECT_EQ(program_->browser().browser().FileSelectionText(), L"");
  SendMessageW(files, LB_SETSEL, TRUE, ListBoxFind(files, L"b.txt"));
  EXPECT_EQ(program_->browser().browser().FileSelectionText(), L"b.txt");
  SendMessageW(files, LB_SETSEL, TRUE, ListBoxFind(files, L"说明.txt"));
  // Names are joined with ';', with no separator at the end.
  EXPECT_EQ(program_->browser().browser().FileSelectionText(), L"b.txt;说明.txt");
}

TEST_F(FileBrowserTest, FolderThatCodePage936CannotNameIsRefused) {
  MakeFolders();
  std::filesystem::create_directories(Dir() / L"资料" / L"\U0001F600");
  Start();
  HWND tree = Control(目录框);
  const int index = ListBoxFind(tree, L"\U0001F600");
  ASSERT_GE(index, 0);
  DoubleClickListItem(tree, index);
  // The tree stays where it was, one error message is shown, and the settings file keeps its old
  // value.
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), Folder());
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].message_kind, MessageKind::kError);
  EXPECT_EQ(ReadBytes(Ini()), saved_);
}

TEST_F(FileBrowserTest, SavedFolderThatIsGoneFallsBackToItsDrive) {
  MakeFolders();
  std::filesystem::remove_all(Dir() / L"资料");
  Start();
  // With the saved folder removed, both views open the root of its drive.
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), Folder().substr(0, 3));
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), Folder().substr(0, 3));
}

}  // namespace
}  // namespace vellumark::app::testing_support
