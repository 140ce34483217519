// Groups of identical files, checked against fdupes run on the same tree: copies small and large,
// large files that share their first and last 100 bytes but not their middle, empty files, hard links,
// files of one size with different bytes, nested folders and a Chinese name.

#include "search/duplicate_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fingerprint/direct_fingerprint.h"
#include "fingerprint/tests/test_files.h"
#include "platform/posix/folder_walker.h"

namespace vellumark::search {
namespace {

using fingerprint::testing::RandomBytes;
using fingerprint::testing::TempFolder;

// A file is known by its device and inode: fdupes, like our walk, names a hard-linked file once, but
// may pick another of its names than the walk's first.
using FileIdentity = std::pair<dev_t, ino_t>;
using GroupSet = std::set<std::set<FileIdentity>>;

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {info.st_dev, info.st_ino};
}

GroupSet AsIdentities(const std::vector<std::vector<std::string>>& groups) {
  GroupSet set;
  for (const auto& group : groups) {
    std::set<FileIdentity> files;
    for (const std::string& path : group) files.insert(IdentityOf(path));
    EXPECT_EQ(files.size(), group.size()) << "a file named twice in one group";
    set.insert(std::move(files));
  }
  return set;
}

std::vector<std::vector<std::string>> PathsOf(const DuplicateOutcome& outcome) {
  std::vector<std::vector<std::string>> groups;
  for (const DuplicateGroup& group : outcome.groups) groups.push_back(group.paths);
  return groups;
}

// `fdupes -r -q` on the folder: one path a line, groups separated by blank lines.
std::vector<std::vector<std::string>> FdupesGroups(const std::string& folder) {
  if (std::system("command -v fdupes > /dev/null") != 0) {
    ADD_FAILURE() << "fdupes is not installed; scripts/setup.sh installs it";
    return {};
  }
  const std::string command = "fdupes -r -q '" + folder + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "could not run " << command;
    return {};
  }
  std::vector<std::vector<std::string>> groups(1);
  char line[4096];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    std::string path(line);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.empty()) {
      if (!groups.back().empty()) groups.emplace_back();
    } else {
      groups.back().push_back(path);
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  if (groups.back().empty()) groups.pop_back();
  return groups;
}

DuplicateOutcome Search(const std::vector<std::string>& folders, const DuplicateProgress& progress,
                        unsigned workers = 2) {
  platform::PosixFolderWalker walker;
  return FindDuplicateFiles(folders, {walker, platform::PlatformSystemCalls(), workers}, progress);
}

bool GoOn(std::size_t, std::size_t, std::string_view) { return true; }

// The tree every test searches; `root` is its top folder.
class DuplicateTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string small = "the same few bytes\n";
    const std::string large = RandomBytes(250'000, 7);
    std::string large_other_middle = large;
    large_other_middle[125'000] ^= 0x5a;  // first and last 100 bytes unchanged
    struct Entry {
      const char* name;
      std::string bytes;
    };
    const std::vector<Entry> entries = {
        {"root/a.txt", small},
        {"root/sub/deep/a-copy.txt", small},
        {"root/中文名.txt", small},
        {"root/big.bin", large},
        {"root/sub/big-copy.bin", large},
        {"root/big-other-middle.bin", large_other_middle},
        {"root/sub/deep/big-other-middle-copy.bin", large_other_middle},
        {"root/same-size-1.txt", "abcd"},
        {"root/same-size-2.txt", "abce"},
        {"root/sub/same-size-3.txt", "abcf"},
        {"root/empty-1", ""},
        {"root/sub/empty-2", ""},
        {"root/sub/deep/empty-3", ""},
        {"root/lonely.txt", "no copy of me anywhere"},
        {"root/sub/unique-size.bin", RandomBytes(3'333, 9)},
    };
    for (const Entry& entry : entries) disk_.Write(entry.name, entry.bytes);
    root_ = disk_.PathOf("root");
    // A second name of a file in a group, and of a file that has no copy: neither is a copy of itself.
    std::filesystem::create_hard_link(root_ + "/a.txt", root_ + "/sub/a-hard-link.txt");
    std::filesystem::create_hard_link(root_ + "/lonely.txt", root_ + "/sub/deep/lonely-hard-link.txt");
  }

  TempFolder disk_;
  std::string root_;
};

TEST_F(DuplicateTree, FindsTheGroupsFdupesFindsInWalkOrder) {
  // The large files with another middle byte would pass for copies on their fingerprint alone.
  platform::SystemCalls& calls = platform::PlatformSystemCalls();
  ASSERT_EQ(fingerprint::DirectFingerprint(root_ + "/big.bin", calls),
            fingerprint::DirectFingerprint(root_ + "/big-other-middle.bin", calls));

  const DuplicateOutcome outcome = Search({root_}, GoOn);
  EXPECT_EQ(outcome.status, DuplicateStatus::kComplete);
  EXPECT_EQ(outcome.unreadable, 0);
  EXPECT_EQ(outcome.unnamable, 0);
  EXPECT_EQ(AsIdentities(PathsOf(outcome)), AsIdentities(FdupesGroups(root_)));
  EXPECT_EQ(outcome.groups.size(), 4u) << "the small copies, two pairs of large ones, the empty files";

  // Walk order: files within a group, and groups by their first file.
  platform::PosixFolderWalker walker;
  const platform::FolderListing listing = walker.ListFiles(root_, [](auto, auto) { return true; });
  EXPECT_EQ(outcome.files_listed, listing.files.size());
  const auto position = [&](const std::string& path) {
    return std::find(listing.files.begin(), listing.files.end(), path) - listing.files.begin();
  };
  for (std::size_t g = 0; g < outcome.groups.size(); ++g) {
    const std::vector<std::string>& paths = outcome.groups[g].paths;
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end(),
                               [&](const auto& a, const auto& b) { return position(a) < position(b); }));
    if (g > 0) {
      EXPECT_LT(position(outcome.groups[g - 1].paths.front()), position(paths.front()));
    }
    for (const std::string& path : paths) {
      EXPECT_EQ(std::filesystem::file_size(path), outcome.groups[g].size) << path;
    }
  }

  // Only the files whose size another file shares are read; empty ones need no read.
  std::map<std::uintmax_t, int> sizes;
  for (const std::string& path : listing.files) ++sizes[std::filesystem::file_size(path)];
  std::size_t shared = 0;
  for (const std::string& path : listing.files) {
    const std::uintmax_t size = std::filesystem::file_size(path);
    if (size > 0 && sizes[size] > 1) ++shared;
  }
  EXPECT_EQ(outcome.files_read, shared);
  EXPECT_LT(outcome.files_read, outcome.files_listed);
}

TEST_F(DuplicateTree, GivesTheSameGroupsWithAnyNumberOfWorkersAndOverlappingFolders) {
  const DuplicateOutcome reference = Search({root_}, GoOn);
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    unsigned workers;
  };
  const std::vector<Case> cases = {
      {"one by one", {root_}, 0},
      {"one worker", {root_}, 1},
      {"four workers", {root_}, 4},
      {"subfolders named before and after their parent",
       {root_ + "/sub/deep", root_ + "/", root_ + "/sub"},
       2},
      {"the folder twice", {root_, root_}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DuplicateOutcome outcome = Search(c.folders, GoOn, c.workers);
    EXPECT_EQ(outcome.status, DuplicateStatus::kComplete);
    EXPECT_EQ(outcome.files_listed, reference.files_listed) << "each file is looked at once";
    EXPECT_EQ(AsIdentities(PathsOf(outcome)), AsIdentities(PathsOf(reference)));
  }
}

TEST_F(DuplicateTree, StoppingAtAnyStepGivesOnlyWholeTrueGroups) {
  std::size_t calls = 0;
  // One file after another, so every run makes the same reports.
  const DuplicateOutcome full = Search(
      {root_},
      [&](std::size_t, std::size_t, std::string_view) {
        ++calls;
        return true;
      },
      0);
  ASSERT_GT(calls, 3u) << "walk, sizes, fingerprints and comparison each report";
  const GroupSet all = AsIdentities(PathsOf(full));
  for (std::size_t stop_at = 1; stop_at <= calls; ++stop_at) {
    SCOPED_TRACE("stopped at report " + std::to_string(stop_at));
    std::size_t seen = 0;
    const DuplicateOutcome outcome = Search(
        {root_}, [&](std::size_t, std::size_t, std::string_view) { return ++seen < stop_at; }, 0);
    EXPECT_EQ(outcome.status, DuplicateStatus::kStopped);
    EXPECT_EQ(seen, stop_at) << "no report after the one that stopped";
    for (const auto& group : AsIdentities(PathsOf(outcome))) EXPECT_TRUE(all.contains(group));
  }
}

TEST(DuplicateFilesTest, FilesOfOneSizeTooManyToHoldTogetherAreComparedBlockByBlock) {
  // Twelve files of 1 MB are more than are read whole side by side: they are sorted by their ends,
  // then compared block by block, so files that differ only in the middle or only near an end part.
  const std::string base = RandomBytes(1 << 20, 11);
  const auto changed_at = [&](std::size_t offset) {
    std::string bytes = base;
    bytes[offset] ^= 0x21;
    return bytes;
  };
  struct Copies {
    std::string bytes;
    int count;
  };
  const std::vector<Copies> contents = {
      {base, 4},
      {changed_at(600'000), 3},        // ends as the base's, a block in the middle not
      {changed_at(10), 2},             // first block differs
      {changed_at((1 << 20) - 5), 2},  // last block differs
      {changed_at(300'000), 1},        // alike at the ends, copy of nothing
  };
  TempFolder disk;
  for (std::size_t c = 0; c < contents.size(); ++c) {
    for (int i = 0; i < contents[c].count; ++i) {
      disk.Write("root/f" + std::to_string(c) + "-" + std::to_string(i), contents[c].bytes);
    }
  }
  const std::string root = disk.PathOf("root");
  for (const unsigned workers : {0u, 2u}) {
    SCOPED_TRACE(workers);
    const DuplicateOutcome outcome = Search({root}, GoOn, workers);
    EXPECT_EQ(outcome.status, DuplicateStatus::kComplete);
    EXPECT_EQ(outcome.unreadable, 0);
    EXPECT_EQ(outcome.groups.size(), 4u);
    EXPECT_EQ(AsIdentities(PathsOf(outcome)), AsIdentities(FdupesGroups(root)));
  }
}

TEST(DuplicateFilesTest, WalksFoldersInTheOrderNamedAndCountsAMissingOneAsUnreadable) {
  TempFolder disk;
  disk.Write("b-folder/one", "x");
  disk.Write("a-folder/two", "x");
  disk.Write("a-folder/three", "x");
  const DuplicateOutcome outcome =
      Search({disk.PathOf("missing"), disk.PathOf("b-folder"), disk.PathOf("a-folder")}, GoOn);
  EXPECT_EQ(outcome.status, DuplicateStatus::kComplete);
  EXPECT_EQ(outcome.unreadable, 1);
  ASSERT_EQ(outcome.groups.size(), 1u);
  EXPECT_EQ(outcome.groups[0].paths,
            (std::vector<std::string>{disk.PathOf("b-folder/one"), disk.PathOf("a-folder/three"),
                                      disk.PathOf("a-folder/two")}));
}

}  // namespace
}  // namespace vellumark::search
