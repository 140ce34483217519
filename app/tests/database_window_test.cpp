// The database group in the real window: clearing and exporting either table, and encrypting both or
// removing their encryption, with every question and message in order, the box's state, the table files
// and the export files afterwards. The summary timer ticks inside every dialog, as it does behind a
// modal box, so a handler that chose its table before asking would work on the file-tag table.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "maintenance/tests/cp936_texts.h"
#include "store/schemas.h"
#include "tests/window_fixture.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;
using Row = std::vector<store::Value>;
using Cancel = ScriptedDialogs::Cancel;

// Questions and messages as the tests expect them: "? " a confirmation, "! " a notice or error,
// "> " an input box with its prompt and caption. Only questions take a queued answer.
constexpr char kConfirmClearTags[] = "? 您确定要清空标签数据库？";
constexpr char kConfirmClearFiles[] = "? 您确定要清空文件标签数据库？";
constexpr char kTagsCleared[] = "! 标签数据库已经清空！";
constexpr char kFilesCleared[] = "! 文件标签数据库已经清空！";
constexpr char kFilesNotCleared[] = "! 文件标签数据库清空失败！";
// Both exports end with this same notice, so a test tells them apart only by the text files they
// leave.
constexpr char kWritten[] = "! 数据库已写出，请查看相应TXT文件。";
constexpr char kCannotOpenText[] = "! TXT文件创建或打开失败！";
constexpr char kEncryptedNoPassword[] = "! 数据库已加密，密码参数不能省略！";
constexpr char kConfirmEncrypt[] = "? 确认要加密数据库吗？";
constexpr char kEnterNewPassword[] = "> 请输入密码，将以此密码加密数据库！ | 输入密码：";
constexpr char kTagsNotEncrypted[] = "! 标签数据库加密失败";
constexpr char kFilesNotEncrypted[] = "! 文件标签数据库加密失败";
constexpr char kEncrypted[] = "! 数据库加密成功！关闭软件后再次打开需要输入密码。";
constexpr char kEncryptionFailed[] = "! 有一个或两个数据库在加密过程中失败！您的数据并不安全";
constexpr char kConfirmRemove[] = "? 您确认取消数据库加密？";
constexpr char kRestartFirst[] = "! 请关闭软件再重新打开，输入正确密码后再取消加密！";
constexpr char kFilesNotDecrypted[] = "! 文件标签数据库取消加密失败";
constexpr char kDecrypted[] = "! 数据库取消加密成功！";
constexpr char kDecryptionFailed[] = "! 有一个或两个数据库在取消加密过程中失败！";
// The start-up prompt's caption differs from the new-password caption by its final colon; the
// comparison is byte for byte, so the two must not be swapped.
constexpr char kStartupPrompt[] = "> 数据库已被加密，请输入密码！ | 输入密码";

// The fixtures keep one exported line to a source line.
// clang-format off
const std::vector<Row> kTagRows = {
    {-1, 0, LUXING},
    {0, 1, GONGZUO},
    {-7, INT32_MIN, "a,b"},
    {1, 2, ""},
};
// Each row is its fields joined by commas and ended with CRLF. "a,b" is written unquoted, so that
// line splits into four pieces, and the empty third field of the last row leaves a trailing comma.
constexpr char kTagExport[] =
    "-1,0," LUXING "\r\n"
    "0,1," GONGZUO "\r\n"
    "-7,-2147483648,a,b\r\n"
    "1,2,\r\n";
const std::vector<Row> kFileRows = {
    {"0123456789abcdef0123456789abcdef", "C:\\" WENJIAN "\\" BAOGAO "," ZHONGGAO ".doc", GONGZUO "+" BAOGAO "+"},
    {"", "D:\\" LUXING, ""},
};
// The empty hash gives a line that starts with a comma, and the comma inside the path is written
// as it is.
constexpr char kFileExport[] =
    "0123456789abcdef0123456789abcdef,C:\\" WENJIAN "\\" BAOGAO "," ZHONGGAO ".doc," GONGZUO "+" BAOGAO "+\r\n"
    ",D:\\" LUXING ",\r\n";
// clang-format on
constexpr char kFileHeader[] = "hash," LUJING "," BIAOQIAN "\r\n";

// Hands every question on to the scripted answers, after letting the summary timer tick as it would
// while a modal box runs its own message loop.
class TimerTickingDialogs final : public Dialogs {
 public:
  // Holds a reference to the fixture's window pointer, so a window created after this wrapper is
  // still seen; while the pointer is null, Tick does nothing.
  TimerTickingDialogs(ScriptedDialogs& answers, MainWindow*& window) : answers_(answers), window_(window) {}
  Answer Message(std::string_view text, MessageKind kind) override {
    Tick();
    return answers_.Message(text, kind);
  }
  InputReply Input(std::string_view prompt, std::string_view caption) override {
    Tick();
    return answers_.Input(prompt, caption);
  }
  // Folder picks, shell opens and pop-up menus pass straight through without a tick; only Message
  // and Input let the timer run first.
  std::optional<std::string> PickFolder(std::string_view title) override {
    return answers_.PickFolder(title);
  }
  void ShellOpen(std::string_view path) override { answers_.ShellOpen(path); }
  void ShellOpenFolder(std::string_view folder) override { answers_.ShellOpenFolder(folder); }
  UINT PopupMenu(HWND owner, HMENU menu, POINT point) override {
    return answers_.PopupMenu(owner, menu, point);
  }

 private:
  void Tick() {
    // SendMessageW runs the window procedure before it returns, so the timer handler has finished
    // before the scripted answer is given.
    if (window_) SendMessageW(window_->window(), WM_TIMER, MainWindow::kSummaryTimer, 0);
  }
  ScriptedDialogs& answers_;
  MainWindow*& window_;
};

class DatabaseWindowTest : public WindowTest {
 protected:
  // The program is given the ticking wrapper, which forwards to dialogs_, so every question still
  // lands in dialogs_'s record and queue.
  void SetUp() override {
    WindowTest::SetUp();
    program_dialogs_ = &ticking_;
  }
  void TearDown() override {
    // A leftover reply means the program asked fewer questions than the test scripted, which a
    // comparison of Asked() alone would not reveal.
    EXPECT_EQ(dialogs_.pending(), 0u) << "an answer was queued for a question that was never asked";
    WindowTest::TearDown();
  }

  // Both tables with the rows above, encrypted with `password` when it is not empty; `with_file_table`
  // false leaves the file-tag table's file out.
  void MakeTablesWithRows(const std::string& password, bool with_file_table = true) {
    // The maker store is local, so it is gone by the time the test calls Start on the same files.
    std::filesystem::create_directories(Dir() / "data");
    store::RecordStore maker(store::StoreOptions{nullptr, 1000});
    const std::array<std::pair<std::string, const std::vector<Row>*>, 2> tables = {
        std::pair{TagTable(), &kTagRows}, std::pair{FileTable(), &kFileRows}};
    for (const auto& [path, rows] : tables) {
      // Leaving out the file-tag table only skips its file; the data folder and the tag table are
      // still made.
      if (path == FileTable() && !with_file_table) continue;
      const bool tags = path == TagTable();
      ASSERT_EQ(maker.CreateTable(path, tags ? store::TagTableFields() : store::FileTagTableFields()),
                store::Status::kOk);
      ASSERT_EQ(maker.OpenTable(path), store::Status::kOk);
      for (const Row& row : *rows) ASSERT_TRUE(maker.Add(row));
      // An empty password leaves a table plain, because SetPassword is called only for a non-empty
      // one.
      if (!password.empty()) {
        ASSERT_EQ(maker.SetPassword(password), store::Status::kOk);
      }
    }
  }

  void Click(enum Control control) {
    // BM_CLICK acts as a user click and sends the control's notification. PumpMessages then runs
    // whatever the handler posted, before the test checks anything.
    SendMessageW(Control(control), BM_CLICK, 0, 0);
    PumpMessages();
  }
  bool Ticked() { return SendMessageW(Control(选择框_加密), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  std::vector<std::string> Asked() {
    std::vector<std::string> texts;
    for (const auto& asked : dialogs_.asked()) {
      // Input questions become "> prompt | caption". Every other kind gets "? " when it is a
      // confirmation and "! " otherwise, so folder picks, shell opens and menus would show as "! "
      // followed by their text.
      if (asked.kind == Asked::Kind::kInput) {
        texts.push_back("> " + asked.text + " | " + asked.caption);
      } else {
        texts.push_back((asked.message_kind == MessageKind::kConfirm ? "? " : "! ") + asked.text);
      }
      // Marking unexpected questions inside the text makes a plain list comparison fail on them.
      if (asked.unexpected) texts.back() += " (unexpected)";
    }
    return texts;
  }

  // A table file's rows read afresh with `password`, nullopt when it does not open with it. Only for a
  // table the running program does not hold open.
  std::optional<std::vector<Row>> RowsUnder(const std::string& path, const std::string& password) {
    store::RecordStore reader(store::StoreOptions{nullptr, 1000});
    // A wrong password and a missing file both give nullopt, so a comparison with a row list fails
    // when the table cannot be opened.
    if (reader.OpenTable(path, true, password) != store::Status::kOk) return std::nullopt;
    std::vector<Row> rows;
    // The loop runs while GoFirst or Skip gives true, so a table with no records gives an empty
    // vector rather than nullopt.
    for (bool more = reader.GoFirst(); more; more = reader.Skip()) {
      // Fields 1 to 3 are read by position, matching the three values of every fixture row.
      rows.push_back({reader.ReadAt(1), reader.ReadAt(2), reader.ReadAt(3)});
    }
    return rows;
  }

  std::filesystem::path TagText() const { return Dir() / "data" / "taglist.txt"; }
  std::filesystem::path FileText() const { return Dir() / "data" / "filetag.txt"; }

  int TreeCount() { return static_cast<int>(SendMessageW(Control(树型框_标签管理器), TVM_GETCOUNT, 0, 0)); }

  TimerTickingDialogs ticking_{dialogs_, window_};
};

// Clearing -----------------------------------------------------------------------------------------

struct ClearCase {
  const char* name;
  enum Control button;
  Answer answer;
  std::vector<std::string> asked;
  bool tags_cleared, files_cleared;
};
// Gives gtest the case name to print instead of the struct's raw bytes.
void PrintTo(const ClearCase& c, std::ostream* out) { *out << c.name; }

class ClearTest : public DatabaseWindowTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, EmptiesOnlyTheConfirmedTableDurablyAndRefreshesNothing) {
  const ClearCase& c = GetParam();
  MakeTablesWithRows("");
  Start();
  // 4 matches the four tag rows, so the later check shows the tree unchanged by the clear.
  ASSERT_EQ(TreeCount(), 4);
  // Only the confirmation takes this reply; the notice that follows is recorded without one.
  dialogs_.Queue(c.answer);
  Click(c.button);
  EXPECT_EQ(Asked(), c.asked);
  EXPECT_EQ(TreeCount(), 4) << "the tag tree keeps its items until the next start";
  // Close comes before the files are read, because RowsUnder is only for tables the program no
  // longer holds open.
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), ""), c.tags_cleared ? std::vector<Row>{} : kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), ""), c.files_cleared ? std::vector<Row>{} : kFileRows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearTest,
    ::testing::Values(
        ClearCase{"TagTable", 按钮_清空标签库, Answer::kOk, {kConfirmClearTags, kTagsCleared}, true, false},
        ClearCase{"TagTableCancelled", 按钮_清空标签库, Answer::kCancel, {kConfirmClearTags}, false, false},
        ClearCase{
            "FileTable", 按钮_清空文件库, Answer::kOk, {kConfirmClearFiles, kFilesCleared}, false, true},
        ClearCase{
            "FileTableCancelled", 按钮_清空文件库, Answer::kCancel, {kConfirmClearFiles}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With the tag table encrypted and the file-tag table's file missing, start-up creates the file-tag
// table unencrypted and cannot open it with the typed password.
TEST_F(DatabaseWindowTest, ClearingATableThatDidNotOpenSaysSoAndClearsNoOtherTable) {
  MakeTablesWithRows(MIMA, false);
  dialogs_.Queue(std::string(MIMA));
  Start();
  // This premise must hold: the clear has to run against a table that did not open.
  ASSERT_FALSE(store_->IsOpen(FileTable()));
  // Drops the start-up prompt from the record, so Asked() holds only the clear's questions.
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);
  Click(按钮_清空文件库);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmClearFiles, kFilesNotCleared}));
  Close();
  // The tag table is read with MIMA and must still have every row after the failed clear of the
  // other table.
  EXPECT_EQ(RowsUnder(TagTable(), MIMA), kTagRows);
}

// Export ------------------------------------------------------------------------------------------

TEST_F(DatabaseWindowTest, ExportsWriteEveryRecordAsTheStoreHoldsItAndReplaceTheFile) {
  MakeTablesWithRows("");
  Start();
  // A 5000-byte file, longer than any export, shows whether the export truncates the file or only
  // overwrites its start.
  WriteBytes(TagText(), std::string(5000, 'x'));
  // A second round shows that exporting over an earlier export gives the same bytes, not an
  // appended copy.
  for (int round = 0; round < 2; ++round) {
    dialogs_.ClearAsked();
    Click(按钮_导出标签库);
    Click(按钮_导出文件库);
    EXPECT_EQ(Asked(), (std::vector<std::string>{kWritten, kWritten}));
    EXPECT_EQ(ReadBytes(TagText()), kTagExport) << "no header while the table is open; round " << round;
    EXPECT_EQ(ReadBytes(FileText()), kFileExport) << "round " << round;
  }
}

TEST_F(DatabaseWindowTest, ExportOfATableThatDidNotOpenHasTheHeaderAndOfAnEncryptedOneIsRefused) {
  MakeTablesWithRows(MIMA, false);
  dialogs_.Queue(std::string(MIMA));
  Start();
  // A stale export is put in place, so the test can see that the refused export still empties it.
  WriteBytes(TagText(), kTagExport);
  dialogs_.ClearAsked();
  // The file-tag table goes first: it did not open at start-up, so its export opens it and writes
  // only the header.
  Click(按钮_导出文件库);
  Click(按钮_导出标签库);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kWritten, kEncryptedNoPassword}));
  EXPECT_EQ(ReadBytes(FileText()), kFileHeader) << "its own open succeeded: the header, and no records";
  EXPECT_TRUE(store_->IsOpen(FileTable())) << "the export's open stays";
  EXPECT_EQ(ReadBytes(TagText()), "") << "the refusal leaves the earlier export emptied";
}

TEST_F(DatabaseWindowTest, TextFileThatCannotBeCreatedIsReported) {
  MakeTablesWithRows("");
  // A folder at the text file's path makes creating the file fail.
  std::filesystem::create_directories(TagText());  // a folder where the file should go
  Start();
  Click(按钮_导出标签库);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kCannotOpenText}));
  // The folder is still there, so the failed export removed nothing.
  EXPECT_TRUE(std::filesystem::is_directory(TagText()));
}

TEST_F(DatabaseWindowTest, ImportButtonsDoNothing) {
  MakeTablesWithRows("");
  Start();
  Click(按钮_导入标签库);
  Click(按钮_导入1);
  EXPECT_TRUE(Asked().empty());
  int files = 0;
  // Counts every entry in data; an import that wrote anything would add a file.
  for (const auto& entry : std::filesystem::directory_iterator(Dir() / "data")) {
    EXPECT_NE(entry.path().extension(), ".txt");
    ++files;
  }
  EXPECT_EQ(files, 2) << "the two tables and nothing else";
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), ""), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), ""), kFileRows);
}

// Encryption ---------------------------------------------------------------------------------------

struct EncryptCase {
  const char* name;
  std::vector<ScriptedDialogs::Reply> replies;
  std::vector<std::string> asked;
  bool ticked;
  std::string tables_open_with;  // both table files afterwards
};
void PrintTo(const EncryptCase& c, std::ostream* out) { *out << c.name; }

class EncryptTest : public DatabaseWindowTest, public ::testing::WithParamInterface<EncryptCase> {};

TEST_P(EncryptTest, TickingTheBoxFromAPlainStart) {
  const EncryptCase& c = GetParam();
  MakeTablesWithRows("");
  Start();
  // The replies are queued before the click, in the order the questions come. Notices that follow
  // take none.
  for (const auto& reply : c.replies) dialogs_.Queue(reply);
  Click(选择框_加密);
  EXPECT_EQ(Asked(), c.asked);
  EXPECT_EQ(Ticked(), c.ticked);
  // An empty tables_open_with means both tables stay plain, so the store must report neither of
  // them as encrypted.
  EXPECT_EQ(store_->IsEncrypted(TagTable()), !c.tables_open_with.empty());
  EXPECT_EQ(store_->IsEncrypted(FileTable()), !c.tables_open_with.empty());
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), c.tables_open_with), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), c.tables_open_with), kFileRows);
}

// Empty text and Cancel both stop after the input box, with no message and the box unticked. The
// "?" case shows that when both tables refuse the password, the box stays ticked even though both
// tables open with no password.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptTest,
    ::testing::Values(
        EncryptCase{"ConfirmationCancelled", {Answer::kCancel}, {kConfirmEncrypt}, false, ""},
        EncryptCase{
            "EmptyPassword", {Answer::kOk, std::string()}, {kConfirmEncrypt, kEnterNewPassword}, false, ""},
        EncryptCase{"InputCancelledWithNoEarlierPassword",
                    {Answer::kOk, Cancel{}},
                    {kConfirmEncrypt, kEnterNewPassword},
                    false,
                    ""},
        EncryptCase{"Encrypted",
                    {Answer::kOk, std::string(MIMA)},
                    {kConfirmEncrypt, kEnterNewPassword, kEncrypted},
                    true,
                    MIMA},
        EncryptCase{
            "QuestionMarkIsRefusedForBothTables",
            {Answer::kOk, std::string("?")},
            {kConfirmEncrypt, kEnterNewPassword, kTagsNotEncrypted, kFilesNotEncrypted, kEncryptionFailed},
            true,
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
  const char* name;
  std::string typed_at_start;
  std::vector<ScriptedDialogs::Reply> replies;
  std::vector<std::string> asked;
  bool ticked;
  std::string tables_open_with;
};
void PrintTo(const RemoveCase& c, std::ostream* out) { *out << c.name; }

class RemoveTest : public DatabaseWindowTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveTest, UntickingTheBoxFromAnEncryptedStart) {
  const RemoveCase& c = GetParam();
  MakeTablesWithRows(MIMA);
  // This reply answers the start-up prompt. With "wrong" the tables do not open, yet the box still
  // starts ticked.
  dialogs_.Queue(c.typed_at_start);
  Start();
  ASSERT_TRUE(Ticked());
  dialogs_.ClearAsked();
  for (const auto& reply : c.replies) dialogs_.Queue(reply);
  Click(选择框_加密);
  EXPECT_EQ(Asked(), c.asked);
  EXPECT_EQ(Ticked(), c.ticked);
  EXPECT_EQ(program_->database().password(), c.typed_at_start) << "removing keeps the password";
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), c.tables_open_with), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), c.tables_open_with), kFileRows);
}

// After a wrong start-up password, removal is refused with a request to restart, and the tables
// keep MIMA.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveTest,
    ::testing::Values(
        RemoveCase{"ConfirmationCancelled", MIMA, {Answer::kCancel}, {kConfirmRemove}, true, MIMA},
        RemoveCase{"Removed", MIMA, {Answer::kOk}, {kConfirmRemove, kDecrypted}, false, ""},
        RemoveCase{"RefusedAfterAWrongPassword",
                   "wrong",
                   {Answer::kOk},
                   {kConfirmRemove, kRestartFirst},
                   true,
                   MIMA}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatabaseWindowTest, CancelInTheInputGoesOnWithThePasswordTypedAtStart) {
  MakeTablesWithRows(MIMA);
  dialogs_.Queue(std::string(MIMA));
  Start();
  dialogs_.ClearAsked();
  // The three replies are: OK to remove, OK to encrypt again, and Cancel in the password box,
  // after which the flow goes on with the password typed at start.
  for (ScriptedDialogs::Reply reply :
       std::vector<ScriptedDialogs::Reply>{Answer::kOk, Answer::kOk, Cancel{}}) {
    dialogs_.Queue(reply);
  }
  Click(选择框_加密);
  // The first click removes the encryption; the second ticks the box again.
  ASSERT_FALSE(store_->IsEncrypted(TagTable()));
  Click(选择框_加密);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmRemove, kDecrypted, kConfirmEncrypt, kEnterNewPassword,
                                               kEncrypted}));
  EXPECT_TRUE(Ticked());
  Close();
  // Both tables open with MIMA again, which shows that Cancel reused the start-up password rather
  // than leaving the tables plain.
  EXPECT_EQ(RowsUnder(TagTable(), MIMA), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), MIMA), kFileRows);
}

// A password was typed but cannot be kept (code page 936 cannot hold it), or the box failed: unlike
// Cancel, the flow does not go on with the password typed at start, says why it stops and unticks.
TEST_F(DatabaseWindowTest, InputThatGivesNoPasswordStopsEvenWithAnEarlierOne) {
  struct Case {
    const char* name;
    ScriptedDialogs::Reply reply;
    const char* told;
  };
  const Case cases[] = {
      {"not in code page 936", ScriptedDialogs::NotIn936{},
       "! 输入的密码含有无法用简体中文编码（代码页 936）保存的字符，数据库没有加密。"},
      {"box failed", ScriptedDialogs::Failed{}, "! 密码输入框出错，数据库没有加密。"},
  };
  MakeTablesWithRows(MIMA);
  dialogs_.Queue(std::string(MIMA));
  Start();
  // This first untick makes both tables plain while the program still holds MIMA from start-up.
  // Each case can then show that NotIn936 and Failed do not fall back on it.
  dialogs_.Queue(Answer::kOk);
  Click(选择框_加密);
  ASSERT_FALSE(store_->IsEncrypted(TagTable()));
  // All cases run in one program. Each leaves the box unticked and both tables plain, the state
  // the next case starts from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.ClearAsked();
    dialogs_.Queue(Answer::kOk);
    dialogs_.Queue(c.reply);
    Click(选择框_加密);
    EXPECT_EQ(Asked(), (std::vector<std::string>{kConfirmEncrypt, kEnterNewPassword, c.told}));
    EXPECT_FALSE(Ticked());
    EXPECT_FALSE(store_->IsEncrypted(TagTable()));
    EXPECT_FALSE(store_->IsEncrypted(FileTable()));
  }
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), ""), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), ""), kFileRows);
}

// Each table's step runs whatever became of the other's.
TEST_F(DatabaseWindowTest, OneTableFailingLeavesTheOtherDoneAndSaysSo) {
  // The file-tag file is missing, so start-up makes it plain. It does not open with MIMA, and
  // every step on it fails.
  MakeTablesWithRows(MIMA, false);
  dialogs_.Queue(std::string(MIMA));
  Start();
  dialogs_.ClearAsked();
  for (ScriptedDialogs::Reply reply :
       std::vector<ScriptedDialogs::Reply>{Answer::kOk, Answer::kOk, std::string("new")}) {
    dialogs_.Queue(reply);
  }
  Click(选择框_加密);
  // Removal succeeds for the tag table and fails for the file-tag table, and the box ends up
  // unticked.
  EXPECT_FALSE(Ticked());
  EXPECT_FALSE(store_->IsEncrypted(TagTable()));
  Click(选择框_加密);
  EXPECT_EQ(Asked(),
            (std::vector<std::string>{kConfirmRemove, kFilesNotDecrypted, kDecryptionFailed, kConfirmEncrypt,
                                      kEnterNewPassword, kFilesNotEncrypted, kEncryptionFailed}));
  // Even though encryption failed for the file-tag table, the box ends up ticked.
  EXPECT_TRUE(Ticked());
  Close();
  // The tag table opens with "new", which shows that its step ran although the file-tag table's
  // removal had failed.
  EXPECT_EQ(RowsUnder(TagTable(), "new"), kTagRows);
  EXPECT_EQ(RowsUnder(FileTable(), ""), std::vector<Row>{})
      << "the file-tag table made at start-up stays plain";
}

TEST_F(DatabaseWindowTest, ExportOfEncryptedTablesIsRefusedAndEmptiesTheFiles) {
  MakeTablesWithRows("");
  Start();
  // Both replies are queued up front. The exports ask nothing, so the replies wait for the
  // encryption's confirmation and password.
  dialogs_.Queue(Answer::kOk);
  dialogs_.Queue(std::string(MIMA));
  Click(按钮_导出标签库);
  Click(按钮_导出文件库);
  // The plain export is in place before encrypting, so its later emptying shows.
  ASSERT_EQ(ReadBytes(TagText()), kTagExport);
  Click(选择框_加密);
  Click(按钮_导出标签库);
  Click(按钮_导出文件库);
  EXPECT_EQ(Asked(), (std::vector<std::string>{kWritten, kWritten, kConfirmEncrypt, kEnterNewPassword,
                                               kEncrypted, kEncryptedNoPassword, kEncryptedNoPassword}));
  // Both refused exports leave their files empty rather than keeping the earlier text.
  EXPECT_EQ(ReadBytes(TagText()), "");
  EXPECT_EQ(ReadBytes(FileText()), "");
}

// Cancel in the middle of a rewrite ---------------------------------------------------------------

// The tag table's rewrite reports at its start and end; the file-tag table's, with 3000 records, also
// after every 1024 of them. So step 4 of the work is the file-tag table at record 1024.
std::vector<Row> ManyFileRows() {
  std::vector<Row> rows;
  // The path ends in the row's number, so all 3000 rows differ; the hash letter repeats every 26
  // rows.
  for (int i = 0; i < 3000; ++i)
    rows.push_back({std::string(32, static_cast<char>('a' + i % 26)), "C:\\" WENJIAN "\\" + std::to_string(i),
                    BAOGAO "+"});
  return rows;
}

struct StopCase {
  const char* name;
  std::string before;  // both tables' password at the start
  std::size_t cancel_at_step;
  std::vector<std::string> asked;
  std::vector<ScriptedProgress::Stage> stages;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class EncryptionStopTest : public DatabaseWindowTest, public ::testing::WithParamInterface<StopCase> {};

// Cancel leaves both tables whole under the password they had, the box as it was, and the tables
// take the change when it is asked for again.
TEST_P(EncryptionStopTest, CancelHalfWayKeepsBothTablesAsTheyWereAndSaysWhereItStopped) {
  const StopCase& c = GetParam();
  std::filesystem::create_directories(Dir() / "data");
  {
    // The block scope ends the maker's life before Start opens the same files.
    store::RecordStore maker(store::StoreOptions{nullptr, 1000});
    for (const auto& [path, rows] :
         {std::pair{TagTable(), kTagRows}, std::pair{FileTable(), ManyFileRows()}}) {
      ASSERT_EQ(
          maker.CreateTable(path, path == TagTable() ? store::TagTableFields() : store::FileTagTableFields()),
          store::Status::kOk);
      ASSERT_EQ(maker.OpenTable(path), store::Status::kOk);
      for (const Row& row : rows) ASSERT_TRUE(maker.Add(row));
      if (!c.before.empty()) {
        ASSERT_EQ(maker.SetPassword(c.before), store::Status::kOk);
      }
    }
  }
  // An empty starting password means this case encrypts. Otherwise it removes the encryption, and
  // the start-up prompt needs that password.
  const bool encrypting = c.before.empty();
  if (!encrypting) dialogs_.Queue(c.before);
  Start();
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);
  if (encrypting) dialogs_.Queue(std::string(MIMA));
  progress_.CancelAfter(c.cancel_at_step);
  // What the message pump of the progress window runs meanwhile.
  progress_.on_step = [this] {
    // The tick runs inside the rewrite, between its steps. Returning true leaves the stopping to
    // CancelAfter alone.
    SendMessageW(window_->window(), WM_TIMER, MainWindow::kSummaryTimer, 0);
    return true;
  };
  Click(选择框_加密);
  EXPECT_EQ(Asked(), c.asked);
  EXPECT_EQ(progress_.stages(), c.stages);
  // The progress is ended even when the work was cancelled.
  EXPECT_FALSE(progress_.running());
  // After Cancel the box shows what the tables still are: ticked only when they stayed encrypted.
  EXPECT_EQ(Ticked(), !encrypting);
  EXPECT_EQ(store_->IsEncrypted(TagTable()), !encrypting);
  EXPECT_EQ(store_->IsEncrypted(FileTable()), !encrypting);

  // Reset clears the cancel point, so the second attempt runs to the end; on_step is kept and goes
  // on ticking the timer.
  progress_.Reset();
  dialogs_.ClearAsked();
  dialogs_.Queue(Answer::kOk);
  if (encrypting) dialogs_.Queue(std::string(MIMA));
  Click(选择框_加密);
  EXPECT_EQ(Asked().back(), encrypting ? kEncrypted : kDecrypted) << "asked again, the change is made";
  Close();
  EXPECT_EQ(RowsUnder(TagTable(), encrypting ? MIMA : ""), kTagRows);
  // ManyFileRows is built again and compared as a vector, so the rows must come back in the order
  // they were added.
  EXPECT_EQ(RowsUnder(FileTable(), encrypting ? MIMA : ""), ManyFileRows());
}

// Steps are counted over the whole work. Step 1 is the tag table's start (0 / 4), step 2 its end,
// step 3 the file-tag table's start, step 4 record 1024 and step 5 record 2048. Cancelling at step
// 1 therefore never begins the file-tag stage, and the outer stage has a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptionStopTest,
    ::testing::Values(
        StopCase{"EncryptingStoppedInTheFileTagTable",
                 "",
                 4,
                 {kConfirmEncrypt, kEnterNewPassword,
                  "! 加密已取消：停在文件标签数据库的第 1024 / 3000 条记录，两个数据库都保持原样。"},
                 {{"正在加密数据库……", 0}, {"正在加密标签数据库……", 4}, {"正在加密文件标签数据库……", 3000}}},
        StopCase{"EncryptingStoppedBeforeAnything",
                 "",
                 1,
                 {kConfirmEncrypt, kEnterNewPassword,
                  "! 加密已取消：停在标签数据库的第 0 / 4 条记录，两个数据库都保持原样。"},
                 {{"正在加密数据库……", 0}, {"正在加密标签数据库……", 4}}},
        StopCase{"RemovingStoppedInTheFileTagTable",
                 MIMA,
                 5,
                 {kConfirmRemove,
                  "! 取消加密已停止：停在文件标签数据库的第 2048 / 3000 条记录，两个数据库都保持原样。"},
                 {{"正在取消数据库加密……", 0},
                  {"正在取消标签数据库的加密……", 4},
                  {"正在取消文件标签数据库的加密……", 3000}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Restarting after encrypting -----------------------------------------------------------------------

struct RestartCase {
  const char* name;
  std::optional<std::string> typed;  // nullopt: the prompt is cancelled
  int tags_shown;
};
void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class RestartTest : public DatabaseWindowTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, TheNextStartAsksAndOnlyTheRightPasswordOpensBothTables) {
  const RestartCase& c = GetParam();
  MakeTablesWithRows("");
  Start();
  dialogs_.Queue(Answer::kOk);
  dialogs_.Queue(std::string(MIMA));
  Click(选择框_加密);
  ASSERT_TRUE(Ticked());
  // Close followed by Start in the same test stands for a restart; the table files stay on disk
  // between them.
  Close();
  dialogs_.ClearAsked();
  if (c.typed) {
    dialogs_.Queue(*c.typed);
  } else {
    // Cancel{} answers the start-up password box.
    dialogs_.Queue(Cancel{});
  }
  Start();
  EXPECT_EQ(Asked(), (std::vector<std::string>{kStartupPrompt}));
  // The box shows ticked from the tables' encrypted state even after a wrong password or a
  // cancelled prompt, while the tree stays empty.
  EXPECT_TRUE(Ticked());
  EXPECT_EQ(TreeCount(), c.tags_shown);
  // Both tables are open only after the right password; otherwise neither is.
  EXPECT_EQ(store_->IsOpen(TagTable()), c.tags_shown > 0);
  EXPECT_EQ(store_->IsOpen(FileTable()), c.tags_shown > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartTest,
                         ::testing::Values(RestartCase{"RightPassword", MIMA, 4},
                                           RestartCase{"WrongPassword", "mima", 0},
                                           RestartCase{"Cancelled", std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The password lives in memory only: nothing the program leaves on disk holds its bytes.
TEST_F(DatabaseWindowTest, ThePasswordIsWrittenToNoFile) {
  // Wrapping MIMA in ASCII text gives a byte run unlikely to appear in a file by chance, so any
  // match below means the password was stored.
  const std::string password = "Vellumark-" MIMA "-7731";
  MakeTablesWithRows("");
  Start();
  // OK to encrypt, the password, then OK to clear the file-tag table; the export asks nothing.
  for (ScriptedDialogs::Reply reply :
       std::vector<ScriptedDialogs::Reply>{Answer::kOk, password, Answer::kOk}) {
    dialogs_.Queue(reply);
  }
  Click(选择框_加密);
  Click(按钮_导出标签库);
  Click(按钮_清空文件库);
  Close();
  // The second start's prompt takes the same password, and the assertion shows that it opened the
  // tag table.
  dialogs_.Queue(password);
  Start();
  ASSERT_TRUE(store_->IsOpen(TagTable()));
  Close();
  int files = 0;
  // Walks every regular file under Dir(): tables, export and settings alike.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(ReadBytes(entry.path()).find(password), std::string::npos) << entry.path();
  }
  EXPECT_GE(files, 4) << "both tables, the export and the settings were looked at";
}

}  // namespace
}  // namespace vellumark::app::testing_support
