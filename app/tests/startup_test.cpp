/*
 * Starts the real main window over a temporary directory through WindowTest and checks what
 * start-up does. On a first run it creates the data folder, both tables and the settings file; it
 * keeps the tables open until Close, writes the summary text and refreshes it on a timer, prompts
 * once for encrypted tables, reports a damaged table, and applies the stored skin choice. Scripted
 * dialogs answer prompts from a queue and record each one asked, so tests queue answers before
 * Start and read dialogs_.asked() afterwards. RecordingSkinEngine takes the place of the skin
 * subsystem and copies the settings file at each Apply, which shows the order of applying and
 * writing.
 */
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/window_fixture.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;

// Builds the whole wide text the summary shows for the given counts, so tests compare it exactly
// instead of picking out numbers.
std::wstring Summary(int tags, int files) {
  return L"数据库信息摘要： 当前数据库中共有标签" + std::to_wstring(tags) + L"个  |  共记录了" +
         std::to_wstring(files) + L"个文件的标签信息。";
}

// The settings file's bytes for a folder, spelled in code page 936 bytes.
std::string FolderSetting(const std::string& folder936) {
  // The whole settings file as written for one folder: section line, key line, each ending in CR
  // LF.
  return "[\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0]"
         "\r\n\xc4\xac\xc8\xcf\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0=" +
         folder936 + "\r\n";
}
// Skin section line and key up to "=" with no value; callers append the value and line end.
const std::string kSkinSection = "[\xc6\xa4\xb7\xf4]\r\n\xc6\xa4\xb7\xf4=";

bool Ticked(HWND check) { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; }

class StartupTest : public WindowTest {};

TEST_F(StartupTest, FirstStartInAnEmptyDirectory) {
  Start();
  EXPECT_TRUE(std::filesystem::is_directory(Dir() / "data"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() / "data" / "taglist.edb"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() / "data" / "filetag.edb"));
  // The first start writes the folder setting alone; no skin key is added.
  EXPECT_EQ(ReadBytes(Ini()), FolderSetting("C:"));
  EXPECT_EQ(program_->summary().Text(), Summary(0, 0));
  EXPECT_TRUE(dialogs_.asked().empty()) << "a first start asks nothing";
  EXPECT_EQ(SendMessageW(Control(树型框_标签管理器), TVM_GETCOUNT, 0, 0), 0);
  // With no skin key, entry 0, the default look, is selected.
  EXPECT_EQ(SendMessageW(Control(组合框_皮肤), CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(Ticked(Control(选择框_加密)));
  EXPECT_EQ(program_->browser().browser().TreeDirectory(), L"C:\\");
  EXPECT_EQ(program_->browser().browser().FileListDirectory(), L"C:\\");
  EXPECT_EQ(program_->database().password(), "");
}

TEST_F(StartupTest, TablesStayOpenUntilTheWindowClosesAndTheLastOpenedIsCurrent) {
  MakeTables(2, 3, "");
  Start();
  EXPECT_TRUE(store_->IsOpen(TagTable()));
  EXPECT_TRUE(store_->IsOpen(FileTable()));
  // The file-tag table is opened last for the summary, so its fields are the current ones.
  EXPECT_EQ(store_->FieldName(1), "hash") << "after the summary the file-tag table is current";
  Close();
  EXPECT_FALSE(store_->IsOpen(TagTable()));
  EXPECT_FALSE(store_->IsOpen(FileTable()));
}

TEST_F(StartupTest, SummaryCountsBothTablesAndTheTimerRefreshesIt) {
  MakeTables(2, 3, "");
  Start();
  EXPECT_EQ(program_->summary().Text(), Summary(2, 3));
  // Rows are added straight through the store, behind the window's back.
  ASSERT_TRUE(store_->Select("filetag"));
  ASSERT_TRUE(store_->Add({std::string(32, 'z'), "C:\\new", "y+"}));
  ASSERT_TRUE(store_->Select("taglist"));
  ASSERT_TRUE(store_->Add({-1, 9, "新"}));
  EXPECT_EQ(program_->summary().Text(), Summary(2, 3)) << "nothing but the timer refreshes the summary";
  // Sending the timer's message stands in for a tick; the counts go from 2 to 3 tags and from 3 to
  // 4 files.
  SendMessageW(window_->window(), WM_TIMER, MainWindow::kSummaryTimer, 0);
  EXPECT_EQ(program_->summary().Text(), Summary(3, 4));
  // KillTimer succeeds only for a timer that exists, so this proves the window set it.
  EXPECT_TRUE(KillTimer(window_->window(), MainWindow::kSummaryTimer))
      << "the summary timer runs from creation";
}

TEST_F(StartupTest, MissingFileTableIsCreatedAloneAndTagsStay) {
  // -1 files means no file-tag table at all; start-up must create that table without touching the
  // tag table.
  MakeTables(4, -1, "");
  Start();
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() / "data" / "filetag.edb"));
  EXPECT_EQ(program_->summary().Text(), Summary(4, 0));
}

struct EncryptedCase {
  const char* name;
  bool file_table_present;
  std::optional<std::string> typed;  // nullopt: the prompt is cancelled
  int tags_shown;
  int files_shown;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const EncryptedCase& c, std::ostream* out) { *out << c.name; }

class EncryptedStartTest : public WindowTest, public ::testing::WithParamInterface<EncryptedCase> {};

TEST_P(EncryptedStartTest, AsksOnceTicksTheBoxAndOpensWhatThePasswordFits) {
  const EncryptedCase& c = GetParam();
  MakeTables(2, c.file_table_present ? 3 : -1, "secret");
  // The prompt comes up during Start, so its answer must be queued first.
  if (c.typed) {
    dialogs_.Queue(*c.typed);
  } else {
    dialogs_.Queue(ScriptedDialogs::Cancel{});
  }
  Start();
  ASSERT_EQ(dialogs_.asked().size(), 1u) << "one prompt and no message: a password problem stays silent";
  const Asked& asked = dialogs_.asked()[0];
  EXPECT_EQ(asked.kind, Asked::Kind::kInput);
  EXPECT_EQ(asked.text, "数据库已被加密，请输入密码！");
  EXPECT_EQ(asked.caption, "输入密码");
  EXPECT_EQ(SendMessageW(Control(树型框_标签管理器), TVM_GETCOUNT, 0, 0), c.tags_shown)
      << "the tree loads with what the typed password opened";
  // The box is ticked whether the password fits, fails or is cancelled.
  EXPECT_TRUE(Ticked(Control(选择框_加密)));
  EXPECT_EQ(program_->summary().Text(), Summary(c.tags_shown, c.files_shown));
  // The typed password is kept as typed, wrong or right; a cancel keeps "".
  EXPECT_EQ(program_->database().password(), c.typed.value_or(""));
  EXPECT_TRUE(std::filesystem::is_regular_file(Dir() / "data" / "filetag.edb"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EncryptedStartTest,
                         ::testing::Values(EncryptedCase{"right_password", true, "secret", 2, 3},
                                           EncryptedCase{"wrong_password", true, "wrong", 0, 0},
                                           EncryptedCase{"cancelled", true, std::nullopt, 0, 0},
                                           // The new file-tag table is not encrypted, so the typed
                                           // password does not fit it.
                                           EncryptedCase{"missing_file_table", false, "secret", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, DamagedTableIsNamedLeftUntouchedAndTheOtherStillWorks) {
  MakeTables(2, 3, "");
  const auto damaged = Dir() / "data" / "taglist.edb";
  std::string bytes = ReadBytes(damaged);
  ASSERT_GT(bytes.size(), 16u);
  // Inverting the first 16 bytes makes the header unreadable.
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<char>(~bytes[i]);  // wreck the header
  WriteBytes(damaged, bytes);
  Start();
  ASSERT_EQ(dialogs_.asked().size(), 1u);
  EXPECT_EQ(dialogs_.asked()[0].kind, Asked::Kind::kMessage);
  EXPECT_EQ(dialogs_.asked()[0].message_kind, MessageKind::kError);
  EXPECT_NE(dialogs_.asked()[0].text.find(TagTable()), std::string::npos) << "the message names the file";
  // The damaged table counts as 0 tags while the file-tag table still counts its 3 records.
  EXPECT_EQ(program_->summary().Text(), Summary(0, 3));
  Close();
  // Even after Close the damaged file keeps its bytes, so nothing repairs or rewrites it.
  EXPECT_EQ(ReadBytes(damaged), bytes);
}

struct SkinCase {
  const char* name;
  std::optional<std::string> stored;  // nullopt: no skin key
  int selected;                       // CB_GETCURSEL, -1 for none
  // 0 means Apply must not be called at all.
  int applied;                        // skin handed to the skin subsystem, 0 for none
};

void PrintTo(const SkinCase& c, std::ostream* out) { *out << c.name; }

// Records what the selector hands to the skin engine, and the settings file at that moment.
class RecordingSkinEngine final : public SkinEngine {
 public:
  explicit RecordingSkinEngine(std::filesystem::path ini) : ini_(std::move(ini)) {}
  void Apply(int skin) override {
    applied.push_back(skin);
    // Copies the settings file at each Apply, to show whether the key was written yet.
    file_when_applied.push_back(ReadBytes(ini_));
  }
  std::vector<int> applied;
  std::vector<std::string> file_when_applied;

 private:
  std::filesystem::path ini_;
};

class SkinStartTest : public WindowTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(SkinStartTest, SetsTheComboAndAppliesOnlyRealSkins) {
  const SkinCase& c = GetParam();
  std::string ini = FolderSetting("C:");
  // nullopt leaves out the skin section entirely.
  if (c.stored) ini += kSkinSection + *c.stored + "\r\n";
  WriteBytes(Ini(), ini);
  RecordingSkinEngine engine(Ini());
  // Set before Start, so start-up applies through the recorder.
  skin_engine_ = &engine;
  Start();
  EXPECT_EQ(SendMessageW(Control(组合框_皮肤), CB_GETCURSEL, 0, 0), c.selected);
  EXPECT_EQ(engine.applied, c.applied == 0 ? std::vector<int>{} : std::vector<int>{c.applied});
  EXPECT_EQ(ReadBytes(Ini()), ini) << "start-up only reads settings that exist";
}

// "blue" reads as 0, the default entry, and applies nothing; "7" and "-2" fall outside the
// entries, so none is selected and nothing is applied.
INSTANTIATE_TEST_SUITE_P(Cases, SkinStartTest,
                         ::testing::Values(SkinCase{"none", std::nullopt, 0, 0},
                                           SkinCase{"default", "0", 0, 0}, SkinCase{"red", "1", 1, 1},
                                           SkinCase{"black", "3", 3, 3}, SkinCase{"seven", "7", -1, 0},
                                           SkinCase{"negative", "-2", -1, 0}, SkinCase{"text", "blue", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, PickingASkinAppliesItThenWritesTheKey) {
  RecordingSkinEngine engine(Ini());
  skin_engine_ = &engine;
  Start();
  HWND combo = Control(组合框_皮肤);
  for (int pick : {2, 0}) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  }
  // Picking the default calls Apply(0), whereas start-up with a stored 0 applies nothing.
  EXPECT_EQ(engine.applied, (std::vector<int>{2, 0}));
  // The key is written after the skin is applied, so each application still sees the old value.
  EXPECT_EQ(engine.file_when_applied,
            (std::vector<std::string>{FolderSetting("C:"), FolderSetting("C:") + kSkinSection + "2\r\n"}));
  EXPECT_EQ(ReadBytes(Ini()), FolderSetting("C:") + kSkinSection + "0\r\n");
}

}  // namespace
}  // namespace vellumark::app::testing_support
