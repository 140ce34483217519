// The POSIX text files behind the native exports: created or emptied, written whole, and refused
// where the system refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/text_files.h"

namespace vellumark::platform {
namespace {

// Binary mode returns the bytes as stored, so the "\r\n" endings compare exactly.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PosixTextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps separate test processes out of each other's folder; remove_all clears
    // anything left under the same name.
    dir_ = std::filesystem::temp_directory_path() / ("vm_text_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  PosixTextFiles files_;
};

TEST_F(PosixTextFilesTest, CreatesThenEmptiesAndWritesFromTheStart) {
  const std::filesystem::path path = dir_ / "taglist.txt";
  // The first text is 100002 bytes and the second only 8, so the second open must empty the file,
  // or bytes 8 onward of the first would follow the second write.
  for (const std::string& text : {std::string(100000, 'a') + "\r\n", std::string("1,2,\xB9\xA4\r\n")}) {
    auto file = files_.OpenForWriting(path.string());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->SeekToStart());
    ASSERT_TRUE(file->Write(text));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(ReadFile(path), text) << "an earlier, longer content must not show through";
  }
}

TEST_F(PosixTextFilesTest, RefusedPathsOpenNothing) {
  EXPECT_EQ(files_.OpenForWriting((dir_ / "missing" / "x.txt").string()), nullptr);
  EXPECT_EQ(files_.OpenForWriting(dir_.string()), nullptr) << "a directory";
  EXPECT_EQ(files_.OpenForWriting(""), nullptr);
  // After "a" comes a zero byte; a call that took the C string would see only ".../a" and create
  // that file, which the check below rules out.
  const std::string with_zero = (dir_ / "a").string() + std::string(1, '\0') + "b";
  EXPECT_EQ(files_.OpenForWriting(with_zero), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a")) << "a zero byte must not cut the name short";
}

}  // namespace
}  // namespace vellumark::platform
