// Cutting result paths: the file-name part, the containing folder and the target path, on code page
// 936 text whose double-byte characters may end in the backslash's byte.

#include "search/result_paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vellumark::search {
namespace {

// 乗 is 0x81 0x5C in code page 936: its second byte is the backslash's.
#define TRAIL_5C "\x81\x5c"

struct PathCase {
  const char* name;
  const char* path;
  const char* file_name;
  const char* containing_folder;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class ResultPathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ResultPathsTest, CutsAtTheLastBackslashCharacter) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FileNamePart(c.path), c.file_name);
  EXPECT_EQ(ContainingFolder(c.path), c.containing_folder);
  EXPECT_EQ(TargetPath("D:\\b", c.path), std::string("D:\\b\\") + c.file_name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ResultPathsTest,
    ::testing::Values(PathCase{"File", "C:\\data\\report.doc", "report.doc", "C:\\data\\"},
                      PathCase{"FileAtRoot", "C:\\x.txt", "x.txt", "C:\\"},
                      PathCase{"EndsWithBackslash", "C:\\data\\", "", "C:\\data\\"},
                      PathCase{"NoBackslash", "report.doc", "report.doc", ""}, PathCase{"Empty", "", "", ""},
                      PathCase{"ChineseNames", "D:\\资料\\说明.txt", "说明.txt", "D:\\资料\\"},
                      PathCase{"TrailByteInFolder", "C:\\" TRAIL_5C "\\a.txt", "a.txt", "C:\\" TRAIL_5C "\\"},
                      PathCase{"TrailByteEndsName", "C:\\docs\\" TRAIL_5C, TRAIL_5C, "C:\\docs\\"},
                      PathCase{"TrailByteOnly", TRAIL_5C "a", TRAIL_5C "a", ""},
                      PathCase{"LoneLeadByteAtEnd", "C:\\a\x81", "a\x81", "C:\\"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(TargetPathTest, JoinsWithOneBackslashAndNormalisesNothing) {
  EXPECT_EQ(TargetPath("D:\\", "C:\\a\\x.txt"), "D:\\\\x.txt") << "a drive root gives two in a row";
  EXPECT_EQ(TargetPath("D:\\b", "C:\\a\\"), "D:\\b\\") << "an empty file-name part";
  EXPECT_EQ(TargetPath("D:/b/", "C:\\a/x.txt"), "D:/b/\\a/x.txt") << "slashes are no separators here";
}

}  // namespace
}  // namespace vellumark::search
