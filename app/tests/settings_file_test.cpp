/*
 * Checks SettingsFile and the settings helpers against real files in a temporary folder made for
 * each test: what a first read creates, what a read must leave alone, how stored skin text becomes
 * a number, and that a write changes only its own key. Ini, Bytes and Put read and write the file
 * raw, so every expectation compares exact bytes, line ends included. FaultyFiles wraps the
 * platform file system and stops a save at one of three points. The save tests then check that the
 * old file survives byte for byte and that nothing is left beside it.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vellumark::app {
namespace {

// Each test gets a folder of its own, removed afterwards.
class SettingsFileTest : public testing::Test {
 protected:
  // The folder name joins the test's name with this fixture's address, so different tests get
  // different folders. remove_all first clears anything left by a run that never reached TearDown.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (std::string("vm_settings_") + info->name() + "_" +
                                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Ini() const { return dir_ / "config.ini"; }
  // Binary mode keeps "\r\n" as two bytes, so line ends are compared exactly as stored.
  std::string Bytes() const {
    std::ifstream in(Ini(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Binary mode writes the bytes as given and replaces whatever the file held.
  void Put(const std::string& bytes) const {
    std::ofstream out(Ini(), std::ios::binary);
    out << bytes;
  }

  std::filesystem::path dir_;
};

// The section and key names in code page 936, spelled as bytes so the check does not depend on
// how the compiler encodes the program's own literals.
const std::string kFolderSection = "\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0";              // 目标文件夹
const std::string kFolderKey = "\xc4\xac\xc8\xcf\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0";  // 默认目标文件夹
const std::string kSkin = "\xc6\xa4\xb7\xf4";                                               // 皮肤

TEST_F(SettingsFileTest, FirstStartCreatesExactlyTheFolderSection) {
  SettingsFile file(Ini());
  EXPECT_EQ(settings::ReadSkin(file), 0);
  EXPECT_FALSE(file.Exists()) << "reading the skin must not create the file";
  // With no file, the read returns lowercase "c:\" but stores "C:", so the second read returns the
  // stored "C:" instead.
  EXPECT_EQ(settings::ReadTargetFolder(file), "c:\\");
  EXPECT_EQ(Bytes(), "[" + kFolderSection + "]\r\n" + kFolderKey + "=C:\r\n");
  EXPECT_EQ(settings::ReadTargetFolder(file), "C:");
}

TEST_F(SettingsFileTest, PresentFileWithoutFolderKeyGivesLowercaseDefault) {
  Put("[" + kSkin + "]\r\n" + kSkin + "=2\r\n");
  SettingsFile file(Ini());
  // A file that exists but lacks the folder key gives "c:" without the backslash, and unlike the
  // first start nothing is written.
  EXPECT_EQ(settings::ReadTargetFolder(file), "c:");
  EXPECT_EQ(Bytes(), "[" + kSkin + "]\r\n" + kSkin + "=2\r\n") << "a read must not write";
}

TEST_F(SettingsFileTest, SkinTextReadsAsAtoi) {
  // Worked cases: " 2" reads as 2 because leading blanks are skipped, "2abc" as 2 because parsing
  // stops at the first non-digit, "abc" as 0, and a value too large for an int as 0.
  struct Case {
    std::string stored;
    int expected;
  } cases[] = {{"", 0},     {"3", 3},   {"7", 7},   {" 2", 2},
               {"2abc", 2}, {"abc", 0}, {"-1", -1}, {"99999999999", 0}};
  SettingsFile file(Ini());
  for (const Case& c : cases) {
    // Every case writes the same key of one file, so each write must replace the value the
    // previous case stored.
    ASSERT_TRUE(file.Write(kSkin, kSkin, c.stored));
    EXPECT_EQ(settings::ReadSkin(file), c.expected) << "stored \"" << c.stored << "\"";
  }
}

TEST_F(SettingsFileTest, WritesOneKeyAndLeavesTheRestByteForByte) {
  const std::string before =
      "; kept\r\n[" + kFolderSection + "]\r\n" + kFolderKey + "=D:\\old\r\nother = x \n";
  Put(before);
  SettingsFile file(Ini());
  // The existing key is rewritten in place; the comment line and the line with spaces and a bare
  // "\n" stay exactly as they were.
  ASSERT_TRUE(settings::WriteTargetFolder(file, "E:\\\xd0\xc2"));  // E:\新
  ASSERT_TRUE(settings::WriteSkin(file, 1));
  // The missing skin section is added at the end with CR LF line ends.
  EXPECT_EQ(Bytes(), "; kept\r\n[" + kFolderSection + "]\r\n" + kFolderKey +
                         "=E:\\\xd0\xc2\r\nother = x \n[" + kSkin + "]\r\n" + kSkin + "=1\r\n");
  EXPECT_EQ(settings::ReadTargetFolder(file), "E:\\\xd0\xc2");
  EXPECT_EQ(settings::ReadSkin(file), 1);
}

TEST_F(SettingsFileTest, RefusedValueLeavesFileUntouched) {
  Put("[a]\r\nk=1\r\n");
  SettingsFile file(Ini());
  // A value holding CR LF would add lines, here a new section, so Write refuses it and returns
  // false.
  EXPECT_FALSE(file.Write("a", "k", "2\r\n[b]"));
  EXPECT_EQ(Bytes(), "[a]\r\nk=1\r\n");
}

TEST_F(SettingsFileTest, UnreadableFileGivesDefaultsAndRefusesWrites) {
  // A folder named like the file makes the file unreadable and unwritable.
  std::filesystem::create_directory(Ini());  // a folder where the file should be
  SettingsFile file(Ini());
  // Read gives back the caller's fallback, and Write fails without removing or replacing the
  // folder.
  EXPECT_EQ(file.Read("a", "k", "fallback"), "fallback");
  EXPECT_FALSE(file.Write("a", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
}

// Where saving the settings stops, as a crash or a full disk would stop it.
enum class Fault { kWrite, kSync, kReplace };

// The platform's own files, with the one fault injected into saving.
class FaultyFiles final : public platform::FileSystem {
 public:
  explicit FaultyFiles(Fault fault) : fault_(fault) {}

  platform::IoStatus Open(std::string_view path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* file) override {
    // Only files opened for writing are wrapped, so reading the old file stays unaffected.
    const platform::IoStatus status = real_.Open(path, mode, file);
    if (status == platform::IoStatus::kOk && mode != platform::OpenMode::kRead) {
      *file = std::make_unique<FaultyFile>(std::move(*file), fault_);
    }
    return status;
  }
  bool Exists(std::string_view path) override { return real_.Exists(path); }
  platform::IoStatus CreateFolder(std::string_view path) override { return real_.CreateFolder(path); }
  platform::IoStatus Remove(std::string_view path) override { return real_.Remove(path); }
  platform::IoStatus Replace(std::string_view from, std::string_view to) override {
    // Fails the final step, where the finished new file would take the old one's place.
    return fault_ == Fault::kReplace ? platform::IoStatus::kError : real_.Replace(from, to);
  }
  std::string FullPath(std::string_view path) override { return real_.FullPath(path); }

 private:
  // Writes only the first half of what it is given when the fault is in writing.
  class FaultyFile final : public platform::File {
   public:
    FaultyFile(std::unique_ptr<platform::File> inner, Fault fault)
        : inner_(std::move(inner)), fault_(fault) {}
    platform::IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
      return inner_->ReadAt(offset, out, read);
    }
    platform::IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      if (fault_ != Fault::kWrite) return inner_->WriteAt(offset, data);
      // Half the data really reaches the file before the error, as with a torn write, so the save
      // must discard a partial new file.
      inner_->WriteAt(offset, data.first(data.size() / 2));
      return platform::IoStatus::kError;
    }
    platform::IoStatus Size(std::uint64_t* size) override { return inner_->Size(size); }
    platform::IoStatus Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
    platform::IoStatus Sync() override {
      return fault_ == Fault::kSync ? platform::IoStatus::kError : inner_->Sync();
    }

   private:
    std::unique_ptr<platform::File> inner_;
    Fault fault_;
  };

  // Everything this class does not break goes to the process's real file system.
  platform::FileSystem& real_ = platform::PlatformFileSystem();
  Fault fault_;
};

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileByteForByte) {
  const std::string old = "[" + kSkin + "]\r\n" + kSkin + "=2\r\n[a]\r\nk=1\r\n";
  for (const Fault fault : {Fault::kWrite, Fault::kSync, Fault::kReplace}) {
    // Prints the fault's number with any failure, so the failing case can be told apart.
    SCOPED_TRACE(static_cast<int>(fault));
    Put(old);
    FaultyFiles files(fault);
    SettingsFile file(Ini(), files);
    EXPECT_FALSE(settings::WriteTargetFolder(file, "D:\\work"));
    EXPECT_EQ(Bytes(), old);
    // The skin key from the old file still reads, so the old file is what stays in use.
    EXPECT_EQ(settings::ReadSkin(file), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.ini.new")) << "the broken new file is removed";
  }
}

TEST_F(SettingsFileTest, ASaveReplacesTheWholeFileAndLeavesNothingBeside) {
  Put("[a]\r\nk=1\r\n");
  SettingsFile file(Ini());
  ASSERT_TRUE(file.Write("a", "k", "22"));
  EXPECT_EQ(Bytes(), "[a]\r\nk=22\r\n");
  // After a save the folder holds only config.ini, so no temporary or backup file remains.
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
            std::vector<std::filesystem::path>{Ini()});
}

}  // namespace
}  // namespace vellumark::app
