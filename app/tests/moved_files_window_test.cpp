// Finding moved files again from the result list's menu, in the real window with real files:
// files moved and renamed outside the program are found by content and their records and items
// follow; copies, folder records, nothing missing, and a cancel half-way through.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "store/file_tag_records.h"
#include "tests/result_window_fixture.h"

namespace vellumark::app::testing_support {
namespace {

using Kind = Asked::Kind;

constexpr char kPrompt[] = "请指定要在其中查找已移动文件的文件夹（包括其子文件夹）：";

class MovedFilesWindowTest : public ResultWindowTest {
 protected:
  // A file tagged at `old_path`, then moved outside the program to `new_path`.
  void TaggedThenMoved(const std::string& old_path, const std::string& new_path, const std::string& content) {
    MakeFile(new_path, content);
    AddRecords({{fingerprint::FileFingerprint(new_path), old_path, "工作+"}});
  }
  std::string Found() const {
    for (auto it = dialogs_.asked().rbegin(); it != dialogs_.asked().rend(); ++it) {
      if (it->kind == Kind::kMessage) return it->text;
    }
    return {};
  }
};

TEST_F(MovedFilesWindowTest, FilesMovedAndRenamedAreFoundAgainByContent) {
  const std::string large(250000, 'L');
  TaggedThenMoved(PathOf("old\\a.txt"), PathOf("new\\深\\层\\报告.txt"), "content of a");
  TaggedThenMoved(PathOf("old\\b.bin"), PathOf("new\\大文件.bin"), large);
  TaggedThenMoved(PathOf("old\\c.txt"), PathOf("new\\c1.txt"), "content of c");
  MakeFile(PathOf("new\\zz\\c2.txt"), "content of c");  // a copy further down the walk
  AddRecords({{store::FolderKey(PathOf("old\\dir")), PathOf("old\\dir"), "照片+"},
              {std::string(32, 'e'), PathOf("old\\lost.txt"), "报告+"}});
  MakeFile(PathOf("here.txt"), "still here");
  AddRecords({{fingerprint::FileFingerprint(PathOf("here.txt")), PathOf("here.txt"), "工作+"}});
  Fill({PathOf("old\\a.txt"), PathOf("here.txt"), PathOf("old\\b.bin"), PathOf("old\\dir"), PathOf("old\\c.txt"),
        PathOf("old\\lost.txt")},
       {}, 2);
  // The timer selects the other table meanwhile; the search selects its own again.
  progress_.on_step = [this] { return store_->Select(store::kTagTableName); };
  dialogs_.Queue(PathOf("new"));
  Choose(kFindMoved);

  ASSERT_EQ(dialogs_.asked().size(), 2u);
  EXPECT_EQ(dialogs_.asked()[0].kind, Kind::kPickFolder);
  EXPECT_EQ(dialogs_.asked()[0].text, kPrompt);
  const std::string message = Found();
  for (const char* part : {"找回 3 个", "仍未找到 1 个", "lost.txt", "跳过 1 个文件夹记录", "多个副本"}) {
    EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
  }
  EXPECT_EQ(Items(), (std::vector<std::string>{PathOf("new\\深\\层\\报告.txt"), PathOf("here.txt"),
                                               PathOf("new\\大文件.bin"), PathOf("old\\dir"), PathOf("new\\c1.txt"),
                                               PathOf("old\\lost.txt")}));
  const std::vector<Row> records = Records();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0][1], store::Value(PathOf("new\\深\\层\\报告.txt")));
  EXPECT_EQ(records[1][1], store::Value(PathOf("new\\大文件.bin")));
  EXPECT_EQ(records[2][1], store::Value(PathOf("new\\c1.txt"))) << "the copy first in walk order";
  EXPECT_EQ(records[3][1], store::Value(PathOf("old\\dir")));
  EXPECT_EQ(records[4][1], store::Value(PathOf("old\\lost.txt")));
  EXPECT_EQ(records[2][2], store::Value("工作+")) << "tags stay as they were";
  EXPECT_EQ(At(PathOf("new\\zz\\c2.txt")), "content of c") << "files are never touched";
  EXPECT_EQ(List().Selected(), 2) << "the selection stays on its item";
  EXPECT_FALSE(progress_.running());
}

TEST_F(MovedFilesWindowTest, NothingMissingSaysSoAndAsksForNoFolder) {
  MakeFile(PathOf("a.txt"), "a");
  struct Case {
    std::vector<int> ticked;
    const char* message;
  };
  for (const Case& c : {Case{{}, "结果列表中的文件都还在原处，没有需要查找的文件。"},
                        Case{{0}, "勾选的结果都还在原处，没有需要查找的文件。"}}) {
    // An unticked missing result does not count when another is ticked.
    Fill(c.ticked.empty() ? std::vector<std::string>{PathOf("a.txt")}
                          : std::vector<std::string>{PathOf("a.txt"), PathOf("gone.txt")},
         c.ticked);
    Choose(kFindMoved);
    EXPECT_EQ(AskedSince(), (std::vector<std::pair<Kind, std::string>>{{Kind::kMessage, c.message}}));
  }
}

TEST_F(MovedFilesWindowTest, CancelHalfWayKeepsWhatWasFoundAndCommitsIt) {
  fingerprint_workers_ = 0;  // one by one, so the stop falls at a known file
  program_.reset();
  Start();
  std::vector<std::string> old_paths;
  // Built by appending: GCC 12 takes a literal joined to a temporary string for an overlapping copy.
  const auto numbered = [](const char* prefix, int i, const char* suffix) {
    std::string text = prefix;
    text.append(std::to_string(i)).append(suffix);
    return text;
  };
  for (int i = 0; i < 8; ++i) {
    old_paths.push_back(PathOf(numbered("old\\f", i, ".txt")));
    TaggedThenMoved(old_paths.back(), PathOf(numbered("new\\f", i, ".txt")), numbered("content ", i, ""));
  }
  Fill(old_paths);
  progress_.on_step = [this] {
    return !(progress_.stages().back().title == "正在计算文件指纹并比对……" && progress_.last_done() >= 3);
  };
  dialogs_.Queue(PathOf("new"));
  Choose(kFindMoved);
  EXPECT_NE(Found().find("查找已取消：在 8 个文件中查看了 3 个"), std::string::npos) << Found();
  EXPECT_NE(Found().find("找回 3 个"), std::string::npos) << Found();
  std::vector<std::string> expected = old_paths;
  for (int i = 0; i < 3; ++i) expected[static_cast<std::size_t>(i)] = PathOf(numbered("new\\f", i, ".txt"));
  EXPECT_EQ(Items(), expected);
  // Committed: a fresh start reads the same paths.
  Close();
  store_ = std::make_unique<store::RecordStore>(store::StoreOptions{nullptr, 1000});
  Start();
  std::vector<std::string> stored;
  for (const Row& row : Records()) stored.push_back(std::get<std::string>(row[1]));
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace vellumark::app::testing_support
