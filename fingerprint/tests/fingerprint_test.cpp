// File fingerprints: whole content below 100000 bytes, first and last 100 bytes from there on, the
// empty text for a file that cannot be read, and independence from names and places; each case
// read through views and the two-thread digest, and again with plain reads as the workers do.

#include "fingerprint/fingerprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fingerprint/auto_reset_event.h"
#include "fingerprint/digest.h"
#include "fingerprint/direct_fingerprint.h"
#include "fingerprint/tests/instrumented_calls.h"
#include "fingerprint/tests/md5_oracle.h"
#include "fingerprint/tests/test_files.h"
#include "fingerprint/whole_file_digest.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellumark::fingerprint {
namespace {

enum class Reading { kViews, kPlainReads };

class FingerprintTest : public ::testing::TestWithParam<Reading> {
 protected:
  void TearDown() override {
    for (const FileAccessLayer* layer : {&head_tail_files, &whole_file_files}) {
      EXPECT_EQ(layer->OpenHandleCount(), 0u);
      EXPECT_EQ(layer->LiveViewCount(), 0u);
    }
    EXPECT_EQ(calls.open_files.load(), 0);
    EXPECT_EQ(calls.live_views.load(), 0);
    EXPECT_EQ(calls.live_mappings.load(), 0);
    EXPECT_EQ(AutoResetEvent::LiveCount(), events_before_);
    EXPECT_EQ(SharedBlockLiveCount(), 0u);
  }
  std::string Fingerprint(const std::string& path) {
    return GetParam() == Reading::kViews ? FileFingerprint(path, tools) : DirectFingerprint(path, calls);
  }
  // The same with the program's own tools and calls.
  std::string ProgramFingerprint(const std::string& path) {
    return GetParam() == Reading::kViews ? FileFingerprint(path)
                                         : DirectFingerprint(path, platform::PlatformSystemCalls());
  }
  static std::string Oracle(const std::string& bytes) {
    return testing::OracleMd5Text(bytes).value_or("none");
  }

  testing::TempFolder folder;
  testing::InstrumentedCalls calls;
  FileAccessLayer head_tail_files{calls};
  FileAccessLayer whole_file_files{calls};
  FreshThreads threads;
  FingerprintTools tools{calls, head_tail_files, whole_file_files, threads};
  // The program's tools are made first: their resident threads keep events for the whole run.
  const std::size_t events_before_ = (ProgramFingerprintTools(), AutoResetEvent::LiveCount());
};

TEST_P(FingerprintTest, WholeContentBelowTheLimitHeadAndTailFromIt) {
  const std::size_t sizes[] = {0, 1, 199, 200, 99999, 100000, 100001, 204800, 204801, 1000000};
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string content = testing::RandomBytes(size, static_cast<std::uint32_t>(size) + 5);
    const std::string path = folder.Write(testing::NumberedName("f", size), content);
    const std::string expected =
        size < 100000 ? Oracle(content) : Oracle(content.substr(0, 100) + content.substr(size - 100));
    EXPECT_EQ(Fingerprint(path), expected);
    EXPECT_EQ(head_tail_files.OpenHandleCount() + whole_file_files.OpenHandleCount(), 0u);
  }
}

TEST_P(FingerprintTest, EmptyFileHasTheDigestOfNothingAndMissingFileTheEmptyText) {
  EXPECT_EQ(Fingerprint(folder.Write("empty", "")), TextDigest(""));
  EXPECT_EQ(TextDigest("").size(), 32u);
  EXPECT_EQ(Fingerprint(folder.PathOf("missing")), "");
  EXPECT_EQ(Fingerprint(folder.PathOf("no folder/missing")), "");
  // A path with a zero byte inside names no file, not the file named by the part before it.
  const std::string existing = folder.Write("exists", "content");
  EXPECT_EQ(Fingerprint(existing + std::string("\0", 1) + "tail"), "");
  EXPECT_EQ(Fingerprint(existing), TextDigest("content"));
}

TEST_P(FingerprintTest, SameContentSameFingerprintWhateverTheNameOrPlace) {
  for (std::size_t size : {std::size_t{5000}, std::size_t{300000}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string content = testing::RandomBytes(size, 42);
    const std::string first = Fingerprint(folder.Write("a/report.doc", content));
    EXPECT_EQ(Fingerprint(folder.Write("b/c/renamed.bin", content)), first);
    EXPECT_EQ(Fingerprint(folder.Write("copy", content)), first);
    std::string changed = content;
    changed[0] = static_cast<char>(changed[0] ^ 1);
    EXPECT_NE(Fingerprint(folder.Write("changed", changed)), first);
  }
}

TEST_P(FingerprintTest, LargeFilesAgreeWhenHeadAndTailAgree) {
  const std::string head = testing::RandomBytes(100, 1);
  const std::string tail = testing::RandomBytes(100, 2);
  const std::string reference =
      Fingerprint(folder.Write("reference", head + testing::RandomBytes(99800, 3) + tail));
  struct Case {
    const char* name;
    std::string content;
    bool same;
  };
  const Case cases[] = {
      {"other middle", head + testing::RandomBytes(99800, 4) + tail, true},
      {"longer", head + testing::RandomBytes(400000, 5) + tail, true},
      {"tail differs", head + testing::RandomBytes(99800, 3) + testing::RandomBytes(100, 6), false},
      {"head differs", testing::RandomBytes(100, 7) + testing::RandomBytes(99800, 3) + tail, false},
      // Below the limit the whole content counts, so the same head and tail are not enough.
      {"small", head + testing::RandomBytes(1000, 3) + tail, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fingerprint(folder.Write(c.name, c.content)) == reference, c.same);
  }
}

// A file whose size is known but whose bytes cannot be read has no fingerprint, whichever path it
// takes; in particular never the digest of nothing, which is the empty file's fingerprint.
TEST_P(FingerprintTest, FileThatCannotBeReadHasTheEmptyText) {
  struct Case {
    const char* name;
    std::size_t size;
    bool refuse_open;
    std::int64_t succeeding_reads;  // views mapped or plain reads made before one fails
  };
  const Case cases[] = {
      {"small, open refused", 5000, true, INT64_MAX}, {"large, open refused", 300000, true, INT64_MAX},
      {"small, read fails", 5000, false, 0},          {"large, head read fails", 300000, false, 0},
      {"large, tail read fails", 300000, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.name, testing::RandomBytes(c.size, 14));
    calls.refuse_opens = c.refuse_open;
    calls.maps_before_failure = c.succeeding_reads;
    calls.reads_before_failure = c.succeeding_reads;
    EXPECT_EQ(Fingerprint(path), "");
    calls.refuse_opens = false;
    calls.maps_before_failure = INT64_MAX;
    calls.reads_before_failure = INT64_MAX;
    EXPECT_EQ(Fingerprint(path).size(), 32u);
  }
}

TEST_P(FingerprintTest, ProgramToolsGiveTheSameFingerprints) {
  const std::string small = testing::RandomBytes(777, 8);
  const std::string large = testing::RandomBytes(150000, 9);
  EXPECT_EQ(ProgramFingerprint(folder.Write("small", small)), Oracle(small));
  EXPECT_EQ(ProgramFingerprint(folder.Write("large", large)), Oracle(large.substr(0, 100) + large.substr(149900)));
  EXPECT_EQ(ProgramFingerprint(folder.PathOf("missing")), "");
}

#ifdef _WIN32
TEST_P(FingerprintTest, FileLockedByAnotherHandleHasTheEmptyText) {
  for (std::size_t size : {std::size_t{5000}, std::size_t{300000}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string content = testing::RandomBytes(size, 10);
    const std::string path = folder.Write(testing::NumberedName("locked", size), content);
    HANDLE locker = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locker, INVALID_HANDLE_VALUE);
    // The size is known from the directory, so a large file takes the head-and-tail path.
    EXPECT_EQ(Fingerprint(path), "");
    CloseHandle(locker);
    EXPECT_NE(Fingerprint(path), "");
  }
}

// Narrow paths are code page 936: a Chinese name written through the wide API is found by its 936
// bytes, which only a conversion from 936 (not from the ANSI code page) gets right.
TEST_P(FingerprintTest, ChineseNameIsFoundByItsCodePage936Bytes) {
  const std::string content = testing::RandomBytes(3000, 13);
  const std::filesystem::path wide =
      std::filesystem::path(folder.PathOf("x")).parent_path() / L"\u62a5\u544a.txt";
  {
    std::ofstream out(wide, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  const std::string narrow = folder.PathOf("") + "\xb1\xa8\xb8\xe6.txt";
  EXPECT_EQ(Fingerprint(narrow), Oracle(content));
}
#endif

INSTANTIATE_TEST_SUITE_P(Readings, FingerprintTest, ::testing::Values(Reading::kViews, Reading::kPlainReads));

}  // namespace
}  // namespace vellumark::fingerprint
