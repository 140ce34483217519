// The commands against tables in memory and files in a temporary folder: what they print, their
// exit codes, and what the tables hold afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/results.h"
#include "actions/tests/tables_fixture.h"
#include "cli/exit_code.h"
#include "cli/open_cli_tables.h"
#include "cli/parse_arguments.h"
#include "cli/run_command.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/tests/test_files.h"
#include "platform/posix/folder_walker.h"
#include "platform/posix/text_files.h"
#include "store/file_tag_records.h"
#include "store/schemas.h"

namespace vellumark::cli {
namespace {

using actions::testing::TableRows;
using actions::testing::TablesFixture;
using actions::testing::TagRow;
using fingerprint::testing::TempFolder;

// Text and Bytes both append to one string, so a test sees everything printed in order. Each Error
// is kept as a separate entry so tests can count error lines.
class RecordedOutput final : public Output {
 public:
  void Text(std::string_view text) override { out += text; }
  void Bytes(std::string_view bytes) override { out += bytes; }
  void Error(std::string_view line) override { errors.emplace_back(line); }
  std::string out;
  std::vector<std::string> errors;
};

// The files and folders of the temporary folder, as the system shows them.
class DiskFileOperations final : public platform::FileOperations {
 public:
  // Exists and IsFolder look at the real disk, where the temporary folder's files are.
  bool Exists(std::string_view path) override { return std::filesystem::exists(std::filesystem::path(path)); }
  bool IsFolder(std::string_view path) override {
    return std::filesystem::is_directory(std::filesystem::path(path));
  }
  // Copy and move return false without touching the disk, so any command that reaches them fails
  // here instead of changing the temporary folder.
  bool CopyReplacing(std::string_view, std::string_view) override { return false; }
  bool MoveNoReplace(std::string_view, std::string_view) override { return false; }
};

// Runs one command line on the tables of `store` as the program would after opening them with
// `opened`; what it prints goes to `out`.
int RunOn(store::RecordStore& store, const actions::ProgramFiles& paths, const OpenedTables& opened,
          const std::vector<std::string>& line, RecordedOutput& out) {
  // Unlike the fixture's Run, this passes the statuses from OpenTablesFor into the Environment, so
  // RunCommand knows whether the tables opened.
  actions::StoreTables handles(store);
  DiskFileOperations file_ops;
  platform::PosixFolderWalker walker;
  platform::PosixTextFiles text_files;
  Environment env{.tables = handles.tables(),
                  .paths = paths,
                  .file_ops = file_ops,
                  .walker = walker,
                  .text_files = text_files,
                  .out = out,
                  .tag_table_opened = opened.tag_table,
                  .file_table_opened = opened.file_table};
  // std::get throws if the line does not parse, so callers must pass a valid command line.
  return RunCommand(std::get<Command>(ParseArguments(line)), env);
}

// The tree output later shows 海边 indented under 旅行. So the first field names the parent by another
// row's second field, with -1 at the top level.
const TableRows kTree = {.tags = {TagRow(-1, 0, "旅行"), TagRow(0, 1, "海边"), TagRow(-1, 2, "家")}};

class CommandsTest : public ::testing::Test {
 protected:
  // Every test starts from the three-tag tree and no file records.
  void SetUp() override { Fresh(kTree); }

  // New tables holding `rows`, in place of the ones before.
  void Fresh(const TableRows& rows) {
    // The previous fixture, and the tables it held, is destroyed when the new one takes its place.
    fixture_ = std::make_unique<TablesFixture>();
    fixture_->Create(rows);
  }

  // Parses and runs one command line; the output and errors are in out_.
  int Run(const std::vector<std::string>& line) {
    // Cleared first so out_ holds only this command's output and errors.
    out_ = RecordedOutput();
    const ParsedCommand parsed = ParseArguments(line);
    // A line that does not parse fails the test and returns -1 without running anything.
    if (const UsageError* error = std::get_if<UsageError>(&parsed)) {
      ADD_FAILURE() << "usage error: " << error->message;
      return -1;
    }
    // tag_table_opened and file_table_opened are left at their defaults here.
    Environment env{.tables = fixture_->tables(),
                    .paths = fixture_->paths(),
                    .file_ops = file_ops_,
                    .walker = walker_,
                    .text_files = text_files_,
                    .out = out_};
    return RunCommand(std::get<Command>(parsed), env);
  }

  std::unique_ptr<TablesFixture> fixture_;
  TempFolder temp_;
  DiskFileOperations file_ops_;
  platform::PosixFolderWalker walker_;
  platform::PosixTextFiles text_files_;
  RecordedOutput out_;
};

TEST_F(CommandsTest, TaggingChangesTheTagsOfFilesAndFoldersAndTagsShowsThem) {
  const std::string a = temp_.Write("照片/a.jpg", "aaa");
  const std::string b = temp_.Write("照片/b.jpg", "bbb");
  const std::string folder = temp_.PathOf("照片");
  struct Step {
    std::vector<std::string> line;
    int exit;
    std::string out;
  };
  // Each step depends on the ones before. --add appends new tags after the record's existing ones
  // in the order given, and skips a tag already there: a's 旅行+家+ plus 海边,家 gives 旅行+家+海边+. "-r
  // folder" prints the files under the folder, not the folder itself, and -0 ends each entry with
  // a zero byte instead of a newline.
  const std::vector<Step> steps = {
      {{"tags", a, folder}, kExitNothing, a + "\t\n" + folder + "\t\n"},
      {{"tag", "--set", "旅行,家", a, folder}, kExitDone, folder + "\t旅行+家+\n" + a + "\t旅行+家+\n"},
      {{"tags", a, b, folder}, kExitDone, a + "\t旅行+家+\n" + b + "\t\n" + folder + "\t旅行+家+\n"},
      {{"tag", "--add", "海边,家", a, b}, kExitDone, a + "\t旅行+家+海边+\n" + b + "\t海边+家+\n"},
      {{"untag", "--remove", "旅行,家", a, b}, kExitDone, a + "\t海边+\n" + b + "\t海边+\n"},
      {{"tag", "--set", "家", "-r", folder}, kExitDone, a + "\t家+\n" + b + "\t家+\n"},
      {{"-0", "tags", a, folder}, kExitDone, a + "\t家+" + '\0' + folder + "\t旅行+家+" + '\0'},
      {{"untag", "--all", folder, b}, kExitDone, folder + "\t\n" + b + "\t\n"},
      {{"untag", "--remove", "家", a}, kExitDone, a + "\t\n"},
      {{"tags", a, b, folder}, kExitNothing, a + "\t\n" + b + "\t\n" + folder + "\t\n"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Run(step.line), step.exit) << step.line[0] << " " << step.line[1];
    EXPECT_EQ(out_.out, step.out) << step.line[0] << " " << step.line[1];
    // The message, and so front(), is evaluated only when the check fails, that is when errors is
    // not empty.
    EXPECT_TRUE(out_.errors.empty()) << out_.errors.front();
  }
  // Removing a record's last tag forgets the record, so no empty record is left behind.
  EXPECT_EQ(fixture_->tables().files.Count(), 0);
}

TEST_F(CommandsTest, AFileTaggedHereIsFoundByTheWindowsSearch) {
  // The command line and the window's search share the tables.
  const std::string a = temp_.Write("a.txt", "content");
  ASSERT_EQ(Run({"tag", "--set", "海边", a}), kExitDone);
  const actions::SearchOutcome found =
      actions::Search(fixture_->tables().files, std::vector<std::string>{"海边"});
  EXPECT_EQ(found.paths, std::vector<std::string>{a});
}

TEST_F(CommandsTest, AFailingCommandChangesNothingAndSaysWhy) {
  const std::string a = temp_.Write("a.txt", "content");
  const std::string missing = temp_.PathOf("gone.txt");
  struct Case {
    std::vector<std::string> line;
    std::string error;
  };
  // Each line fails before writing. A tag missing from the tree, or one missing path among
  // existing ones, leaves a untagged too.
  const std::vector<Case> cases = {
      {{"tag", "--set", "家,山", a}, "tag not in the tag tree: 山 (--create adds it at the top level)"},
      {{"tag", "--set", "家", a, missing}, "no such file or folder: " + missing},
      {{"untag", "--all", missing}, "no such file or folder: " + missing},
      {{"tags", missing}, "no such file or folder: " + missing},
  };
  // One snapshot taken before any case, so a partial write by any case shows up in a later
  // comparison as well as its own.
  const TableRows before = fixture_->Committed();
  fixture_->Open();
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), kExitFailed) << c.error;
    EXPECT_EQ(out_.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(fixture_->Committed(), before) << c.error;
    fixture_->Open();
  }
}

TEST_F(CommandsTest, CreateAddsMissingTagsAtTheTopLevelAndTaggingIsAllOrNothing) {
  const std::string a = temp_.Write("a.txt", "content");
  ASSERT_EQ(Run({"tag", "--add", "山,家", "--create", a}), kExitDone);
  // --create puts 山 at the top level after the existing tags; 家 was already in the tree and is not
  // added again.
  ASSERT_EQ(Run({"tree"}), kExitDone);
  EXPECT_EQ(out_.out, "旅行\n  海边\n家\n山\n");
  // Runs the same tag command against whatever fixture ExpectAllOrNothing supplies, and turns the
  // exit code into a Status: kOk for kExitDone, kIoError otherwise.
  const auto tag_then_fail = [&](TablesFixture& fixture) {
    Environment env{.tables = fixture.tables(),
                    .paths = fixture.paths(),
                    .file_ops = file_ops_,
                    .walker = walker_,
                    .text_files = text_files_,
                    .out = out_};
    const ParsedCommand parsed = ParseArguments(std::vector<std::string>{"tag", "--add", "家", a});
    return RunCommand(std::get<Command>(parsed), env) == kExitDone ? store::Status::kOk
                                                                   : store::Status::kIoError;
  };
  TableRows after = kTree;
  // The expected rows after a full success are kTree plus one record keyed by a's fingerprint,
  // holding its path and tag.
  after.files.push_back({fingerprint::FileFingerprint(a), a, "家+"});
  EXPECT_GT(actions::testing::ExpectAllOrNothing(kTree, after, tag_then_fail), 0);
}

TEST_F(CommandsTest, TreeAndRankShowTheTablesAndFindNothingWhenEmpty) {
  const std::string a = temp_.Write("a.txt", "1");
  const std::string b = temp_.Write("b.txt", "2");
  ASSERT_EQ(Run({"tag", "--set", "家", a}), kExitDone);
  ASSERT_EQ(Run({"tag", "--set", "家,海边", b}), kExitDone);
  EXPECT_EQ(Run({"rank"}), kExitDone);
  // Rank counts records per tag, most first, and lists tags with no records too: 家 on a and b
  // gives 2, 海边 on b gives 1, 旅行 gives 0.
  EXPECT_EQ(out_.out, "家\t2\n海边\t1\n旅行\t0\n");
  // Empty tables: tree and rank print nothing and report that nothing was found.
  Fresh({});
  EXPECT_EQ(Run({"tree"}), kExitNothing);
  EXPECT_EQ(out_.out, "");
  EXPECT_EQ(Run({"rank"}), kExitNothing);
}

TEST_F(CommandsTest, ExportWritesTheTableLinesToStandardOutput) {
  EXPECT_EQ(Run({"export", "taglist"}), kExitDone);
  // Each tag row is written as parent, id and name, separated by commas and ended with CRLF.
  EXPECT_EQ(out_.out, "-1,0,旅行\r\n0,1,海边\r\n-1,2,家\r\n");
  const std::string file = temp_.PathOf("out.txt");
  // With a file name the export goes to that file, and standard output stays empty.
  EXPECT_EQ(Run({"export", "filetag", file}), kExitDone);
  EXPECT_EQ(out_.out, "");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(file)));
}

TEST_F(CommandsTest, RepairRecordsTheNewPathsOfMovedFiles) {
  const std::string old_path = temp_.PathOf("old/a.txt");
  const std::string moved = temp_.Write("new/deep/a.txt", "moved content");
  // The record is keyed by the moved file's fingerprint but holds a path that does not exist, so
  // repair must find the file by content under "new", even two folders down.
  const std::string key = fingerprint::FileFingerprint(moved);
  Fresh({.tags = kTree.tags, .files = {{key, old_path, "家+"}}});
  EXPECT_EQ(Run({"repair", temp_.PathOf("new")}), kExitDone);
  EXPECT_EQ(out_.out, old_path + "\t" + moved + "\n");
  const actions::SearchOutcome found =
      actions::Search(fixture_->tables().files, std::vector<std::string>{"家"});
  EXPECT_EQ(found.paths, std::vector<std::string>{moved});
  // The record now holds the new path, so a second repair has nothing to change.
  EXPECT_EQ(Run({"repair", temp_.PathOf("new")}), kExitNothing);
}

TEST(CliOpenTablesTest, ReadingCreatesNothingAndChangingRefusesWhileAnotherWriterHoldsTheTables) {
  TablesFixture tables;
  store::RecordStore reader(store::testing::TestOptions(&tables.fs()));
  // false asks for reading. Tables that do not exist come back kNotFound, and no file is created
  // for them.
  OpenedTables opened = OpenTablesFor(false, reader, tables.fs(), tables.paths(), {});
  EXPECT_EQ(opened.tag_table, store::Status::kNotFound);
  EXPECT_EQ(opened.file_table, store::Status::kNotFound);
  EXPECT_FALSE(tables.fs().Exists(tables.paths().tag_table));
  EXPECT_FALSE(tables.fs().Exists(tables.paths().file_table));

  tables.Create(kTree);  // and keeps them open for writing, as the window does
  store::RecordStore second_reader(store::testing::TestOptions(&tables.fs()));
  opened = OpenTablesFor(false, second_reader, tables.fs(), tables.paths(), {});
  EXPECT_EQ(opened.tag_table, store::Status::kOk);
  EXPECT_EQ(opened.file_table, store::Status::kOk);
  store::RecordStore writer(store::testing::TestOptions(&tables.fs()));
  // Opening for writing while the fixture holds the tables gives kLocked. The changing command
  // then fails with one line naming the holder, before anything is done with its path.
  opened = OpenTablesFor(true, writer, tables.fs(), tables.paths(), {});
  EXPECT_EQ(opened.tag_table, store::Status::kLocked);
  RecordedOutput out;
  EXPECT_EQ(RunOn(writer, tables.paths(), opened, {"untag", "--all", "/"}, out), kExitFailed);
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_NE(out.errors[0].find("holds the tables for writing"), std::string::npos) << out.errors[0];
}

TEST(CliCheckTest, ReportsWhichTableAndRecordCannotBeRead) {
  TablesFixture tables;
  tables.Create({.tags = kTree.tags, .files = {{"k1", "C:\\a", "家+"}, {"k2", "C:\\b", "家+"}}});
  // Closing makes the bytes on the fixture's file system final before they are changed below.
  tables.Close();
  // Each check opens a fresh store for reading, so it reads the bytes as they now are.
  const auto check = [&](std::vector<std::string>& errors) {
    store::RecordStore store(store::testing::TestOptions(&tables.fs()));
    const OpenedTables opened = OpenTablesFor(false, store, tables.fs(), tables.paths(), {});
    RecordedOutput out;
    const int exit = RunOn(store, tables.paths(), opened, {"check"}, out);
    errors = out.errors;
    return exit;
  };
  std::vector<std::string> errors;
  EXPECT_EQ(check(errors), kExitDone);
  EXPECT_TRUE(errors.empty());
  // A flipped byte near the end lands in the last record of the file-tag table.
  std::vector<std::uint8_t> bytes = *tables.fs().Contents(tables.paths().file_table);
  // XOR toggles one bit of the sixth byte from the end.
  bytes[bytes.size() - 6] ^= 0x40;
  tables.fs().SetContents(tables.paths().file_table, bytes);
  EXPECT_EQ(check(errors), kExitFailed);
  ASSERT_EQ(errors.size(), 1u);
  // The error names the table and its file before the detail.
  EXPECT_TRUE(errors[0].starts_with("filetag (" + tables.paths().file_table + "): ")) << errors[0];
}

// The paths of the records whose tags match a query, in table order, as a table of queries over one
// set of records; --existing leaves out what is not on disk.
TEST_F(CommandsTest, FilesListsThePathsWhoseTagsMatchTheQuery) {
  const std::string here = temp_.Write("在.txt", "x");
  const std::string gone = temp_.PathOf("不在.txt");
  Fresh({.tags = kTree.tags,
         .files = {{"k1", here, "旅行+海边+"},
                   {"k2", gone, "家+"},
                   {"k3", "C:\\b.doc", "旅行+家+"},
                   // 海 is BA A3 and 旅 C2 C3: "海旅" holds the bytes of Ｂ (A3 C2) only across the two.
                   {"k4", "C:\\c.doc", "海旅+"}}});
  struct Case {
    std::vector<std::string> line;
    int exit;
    std::vector<std::string> paths;
  };
  // A bare word matches part of a tag name, while "=" needs the whole name: "=旅" matches nothing,
  // and "旅" matches 旅行 and 海旅. Separate arguments join into one query ("家", "or", "海边"), and
  // --existing keeps only here, the one path on disk.
  const std::vector<Case> cases = {
      {{"files", "旅行"}, kExitDone, {here, "C:\\b.doc"}},
      {{"files", "旅行 and not 家"}, kExitDone, {here}},
      {{"files", "家", "or", "海边"}, kExitDone, {here, gone, "C:\\b.doc"}},
      {{"files", "=旅"}, kExitNothing, {}},
      {{"files", "旅 and (=家 or 海)"}, kExitDone, {here, "C:\\b.doc", "C:\\c.doc"}},
      {{"files", "Ｂ"}, kExitNothing, {}},
      {{"files", "--existing", "旅行 or 家"}, kExitDone, {here}},
      {{"files", "not 旅行"}, kExitDone, {gone, "C:\\c.doc"}},
  };
  for (const Case& c : cases) {
    std::string expected;
    for (const std::string& path : c.paths) expected += path + "\n";
    EXPECT_EQ(Run(c.line), c.exit) << c.line[1];
    EXPECT_EQ(out_.out, expected) << c.line[1];
    EXPECT_TRUE(out_.errors.empty()) << c.line[1];
  }
  // An unbalanced parenthesis fails the command, and the one error line quotes the query.
  EXPECT_EQ(Run({"files", "旅行 and (家"}), kExitFailed);
  ASSERT_EQ(out_.errors.size(), 1u);
  EXPECT_NE(out_.errors[0].find("旅行 and (家"), std::string::npos) << out_.errors[0];
}

// Groups of identical files under the folders, each path with the tags of its content; --tagged keeps
// the groups whose content carries tags.
TEST_F(CommandsTest, DupesGroupsIdenticalFilesWithTheTagsOfTheirContent) {
  const std::string a1 = temp_.Write("一/a.txt", "同样的内容");
  const std::string a2 = temp_.Write("二/a copy.txt", "同样的内容");
  const std::string b1 = temp_.Write("一/b.txt", "other bytes");
  const std::string b2 = temp_.Write("二/b.txt", "other bytes");
  temp_.Write("二/c.txt", "other byteZ");  // the same size as b, not the same content
  // a2 is tagged, but a1 shows 家+ too, since tags follow the content's fingerprint.
  ASSERT_EQ(Run({"tag", "--set", "家", a2}), kExitDone);
  ASSERT_EQ(Run({"dupes", temp_.PathOf("一"), temp_.PathOf("二")}), kExitDone);
  // Groups are separated by an empty line. c.txt is the same size as b but not the same content,
  // so it joins no group.
  EXPECT_EQ(out_.out, a1 + "\t家+\n" + a2 + "\t家+\n\n" + b1 + "\t\n" + b2 + "\t\n");
  ASSERT_EQ(Run({"dupes", "--tagged", temp_.PathOf("一"), temp_.PathOf("二")}), kExitDone);
  EXPECT_EQ(out_.out, a1 + "\t家+\n" + a2 + "\t家+\n");
  // Inside 二 alone no two files share content, so there is nothing to show.
  ASSERT_EQ(Run({"dupes", temp_.PathOf("二")}), kExitNothing);
  EXPECT_EQ(out_.out, "");
}

}  // namespace
}  // namespace vellumark::cli
