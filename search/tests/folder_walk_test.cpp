// The folder walk on POSIX: every file under the folder in walk order, links followed but loops
// and second links to one file not walked twice, and a stop between folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fingerprint/tests/test_files.h"
#include "platform/posix/folder_walker.h"

namespace vellumark::search {
namespace {

using fingerprint::testing::TempFolder;

std::vector<std::string> Relative(const platform::FolderListing& listing, const std::string& root) {
  std::vector<std::string> names;
  for (const std::string& path : listing.files) names.push_back(path.substr(root.size() + 1));
  return names;
}

TEST(PosixFolderWalkerTest, ListsAFoldersFilesBeforeItsSubfoldersAndFollowsLinksOnce) {
  TempFolder disk;
  for (const char* name : {"root/b.txt", "root/a.txt", "root/sub/z.txt", "root/sub/deeper/y.txt", "root/a-dir/x.txt",
                           "outside/o.txt"}) {
    disk.Write(name, name);
  }
  const std::string root = disk.PathOf("root");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(root, root + "/sub/loop");               // back to the start
  fs::create_directory_symlink(disk.PathOf("outside"), root + "/link"); // out of the tree: followed
  fs::create_symlink(root + "/a.txt", root + "/sub/a-again.txt");       // the same file again
  fs::create_symlink(root + "/nowhere", root + "/dangling");

  std::vector<std::string> entered;
  const platform::FolderListing listing =
      platform::PosixFolderWalker().ListFiles(root, [&](std::size_t, std::string_view folder) {
        entered.emplace_back(folder);
        return true;
      });
  EXPECT_EQ(Relative(listing, root), (std::vector<std::string>{"a.txt", "b.txt", "a-dir/x.txt", "link/o.txt",
                                                               "sub/z.txt", "sub/deeper/y.txt"}));
  EXPECT_EQ(entered.size(), 5u) << "root, a-dir, link, sub, deeper; the loop is not entered";
  EXPECT_FALSE(listing.stopped);
  EXPECT_EQ(listing.unreadable, 0);

  const platform::FolderListing stopped = platform::PosixFolderWalker().ListFiles(
      root, [](std::size_t files, std::string_view) { return files == 0; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(Relative(stopped, root), (std::vector<std::string>{"a.txt", "b.txt"}));

  const platform::FolderListing nothing =
      platform::PosixFolderWalker().ListFiles(disk.PathOf("none"), [](auto, auto) { return true; });
  EXPECT_TRUE(nothing.files.empty());
  EXPECT_EQ(nothing.unreadable, 1) << "a chosen folder that is not there is told";
}

}  // namespace
}  // namespace vellumark::search
