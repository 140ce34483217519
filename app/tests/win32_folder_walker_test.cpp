// The Windows folder walk on real folders under Wine: names the program's code page cannot hold
// are skipped and counted, whether file or folder, and a link back into the walk is not followed
// into a folder already walked.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/folder_walker.h"
#include "tests/window_fixture.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {
namespace {

class Win32FolderWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::filesystem::path(temp) / (L"vm_walk_" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string Root936() const { return To936(root_.wstring()).value(); }
  platform::FolderListing Walk() {
    return platform::Win32FolderWalker().ListFiles(Root936(),
                                                   [](std::size_t, std::string_view) { return true; });
  }

  std::filesystem::path root_;
};

// Thai letters have no code page 936 form; Chinese ones do.
TEST_F(Win32FolderWalkerTest, NamesTheCodePageCannotHoldAreSkippedAndCounted) {
  std::filesystem::create_directories(root_ / L"子目录");
  std::filesystem::create_directories(root_ / L"ก目录");
  WriteBytes(root_ / L"甲.txt", "1");
  WriteBytes(root_ / L"ก.txt", "2");
  WriteBytes(root_ / L"子目录" / L"乙.txt", "3");
  WriteBytes(root_ / L"ก目录" / L"丙.txt", "4");
  const platform::FolderListing listing = Walk();
  EXPECT_EQ(listing.files,
            (std::vector<std::string>{Root936() + "\\甲.txt", Root936() + "\\子目录\\乙.txt"}));
  EXPECT_EQ(listing.unnamable, 2) << "the file and the folder, whose file is not reached";
  EXPECT_EQ(listing.unreadable, 0);
}

TEST_F(Win32FolderWalkerTest, ALinkBackIntoTheWalkIsNotFollowedTwice) {
  std::filesystem::create_directories(root_ / L"子目录");
  WriteBytes(root_ / L"子目录" / L"乙.txt", "3");
  const std::wstring link = (root_ / L"子目录" / L"回环").wstring();
  if (!CreateSymbolicLinkW(link.c_str(), root_.wstring().c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system cannot make a link to a folder (error " << GetLastError() << ")";
  }
  const platform::FolderListing listing = Walk();
  EXPECT_EQ(listing.files, std::vector<std::string>{Root936() + "\\子目录\\乙.txt"});
  EXPECT_EQ(listing.unreadable, 0);
}

}  // namespace
}  // namespace vellumark::app::testing_support
