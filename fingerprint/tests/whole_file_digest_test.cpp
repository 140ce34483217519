// The two-thread whole-file digest: every size around the view boundaries, failures at each view,
// a file locked by another handle, and many runs under random scheduling delays. After every call
// nothing may be left: no handle, view, mapping, event or shared block.

#include "fingerprint/whole_file_digest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fingerprint/auto_reset_event.h"
#include "fingerprint/file_access.h"
#include "fingerprint/pipeline_threads.h"
#include "fingerprint/tests/instrumented_calls.h"
#include "fingerprint/tests/md5_oracle.h"
#include "fingerprint/tests/test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellumark::fingerprint {
namespace {

enum class ThreadKind { kFresh, kResident };

// Counts the calls that got as far as starting threads.
class CountingThreads final : public PipelineThreads {
 public:
  explicit CountingThreads(ThreadKind kind) {
    if (kind == ThreadKind::kFresh) {
      inner_ = std::make_unique<FreshThreads>();
    } else {
      inner_ = std::make_unique<ResidentThreads>();
    }
  }
  bool Run(std::function<void()> reader, std::function<void()> digest) override {
    ++runs;
    return inner_->Run(std::move(reader), std::move(digest));
  }
  std::atomic<int> runs{0};

 private:
  std::unique_ptr<PipelineThreads> inner_;
};

class WholeFileDigestTest : public ::testing::TestWithParam<ThreadKind> {
 protected:
  void ExpectNothingLeft() {
    EXPECT_EQ(files.OpenHandleCount(), 0u);
    EXPECT_EQ(files.LiveViewCount(), 0u);
    EXPECT_EQ(calls.open_files.load(), 0);
    EXPECT_EQ(calls.live_mappings.load(), 0);
    EXPECT_EQ(calls.live_views.load(), 0);
    EXPECT_EQ(AutoResetEvent::LiveCount(), events_before_);
    EXPECT_EQ(SharedBlockLiveCount(), 0u);
  }
  std::string Expected(const std::string& content) {
    auto text = testing::OracleMd5Text(content);
    EXPECT_TRUE(text.has_value());
    return text.value_or("oracle unavailable");
  }

  testing::TempFolder folder;
  testing::InstrumentedCalls calls;
  FileAccessLayer files{calls};
  CountingThreads threads{GetParam()};
  // Resident threads keep events of their own; only the ones made per call must be gone.
  const std::size_t events_before_ = AutoResetEvent::LiveCount();
};

TEST_P(WholeFileDigestTest, EverySizeGivesThePlainMd5OneViewPer204800Bytes) {
  struct Case {
    std::size_t size;
    int views;
  };
  const Case cases[] = {{0, 0},      {1, 1},      {4095, 1},   {4096, 1},   {99999, 1},
                        {100000, 1}, {204800, 1}, {204801, 2}, {409600, 2}, {409601, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    const std::string content = testing::RandomBytes(c.size, static_cast<std::uint32_t>(c.size));
    const std::string path = folder.Write(testing::NumberedName("file", c.size), content);
    const int mapped_before = calls.views_mapped.load();
    EXPECT_EQ(WholeFileDigest(files, path, threads), Expected(content));
    EXPECT_EQ(calls.views_mapped.load() - mapped_before, c.views);
    ExpectNothingLeft();
  }
}

TEST_P(WholeFileDigestTest, MissingFileGivesTheEmptyTextWithoutStartingThreads) {
  EXPECT_EQ(WholeFileDigest(files, folder.PathOf("no such file"), threads), "");
  EXPECT_EQ(threads.runs.load(), 0);
  ExpectNothingLeft();
}

// A view that cannot be mapped, at the first, a middle or the last view, makes the whole result
// empty, never a digest of part of the file.
TEST_P(WholeFileDigestTest, ViewThatCannotBeMappedGivesTheEmptyText) {
  const std::string content = testing::RandomBytes(3 * 204800, 11);
  const std::string path = folder.Write("f", content);
  for (int failing_view = 0; failing_view < 3; ++failing_view) {
    SCOPED_TRACE("view " + std::to_string(failing_view) + " fails");
    calls.maps_before_failure = failing_view;
    EXPECT_EQ(WholeFileDigest(files, path, threads), "");
    ExpectNothingLeft();
  }
  calls.maps_before_failure = INT64_MAX;
  EXPECT_EQ(WholeFileDigest(files, path, threads), Expected(content)) << "the layer recovers";
}

#ifdef _WIN32
TEST_P(WholeFileDigestTest, FileLockedByAnotherHandleGivesTheEmptyText) {
  const std::string content = testing::RandomBytes(5000, 12);
  const std::string path = folder.Write("locked", content);
  HANDLE locker = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WholeFileDigest(files, path, threads), "");
  ExpectNothingLeft();
  CloseHandle(locker);
  EXPECT_EQ(WholeFileDigest(files, path, threads), Expected(content));
}
#endif

// Random sleeps before every map and unmap shift the reader and the digest thread against each
// other; whatever the order, the last view is digested and nothing is left over.
TEST_P(WholeFileDigestTest, SameResultUnderRandomSchedulingDelays) {
  const std::size_t sizes[] = {1, 204800, 204801, 3 * 204800 + 17};
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (std::size_t size : sizes) {
    const std::string content = testing::RandomBytes(size, static_cast<std::uint32_t>(size) + 99);
    paths.push_back(folder.Write(testing::NumberedName("f", size), content));
    expected.push_back(Expected(content));
  }
  calls.max_delay_us = 200;
  for (int round = 0; round < 60; ++round) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ASSERT_EQ(WholeFileDigest(files, paths[i], threads), expected[i]) << "round " << round << " file " << i;
    }
  }
  ExpectNothingLeft();
}

// Several callers at once on one layer: each call has its own block and events, the layer's locks
// keep the handles apart.
TEST_P(WholeFileDigestTest, ConcurrentCallersEachGetTheirOwnDigest) {
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) {
    const std::string content = testing::RandomBytes(50000 + 150000 * i, 1000 + i);
    paths.push_back(folder.Write(testing::NumberedName("c", i), content));
    expected.push_back(Expected(content));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const std::size_t i = static_cast<std::size_t>(t + round) % paths.size();
        if (WholeFileDigest(files, paths[i], threads) != expected[i]) ++wrong;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
  ExpectNothingLeft();
}

// Two threads take turns through a pair of events, each checking the other's last write: a lost
// signal hangs the test, a missing ordering shows under ThreadSanitizer or as a wrong count. Now
// and then the partner sleeps past the spin, so both the spinning and the sleeping wait are used.
TEST(AutoResetEventTest, PingPongLosesNoSignalAndOrdersMemory) {
  AutoResetEvent ping;
  AutoResetEvent pong;
  int turn = 0;
  int mismatches = 0;
  constexpr int kRounds = 2000;
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      ping.Wait();
      if (turn != 2 * i + 1) ++mismatches;
      ++turn;
      if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pong.Set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ++turn;
    ping.Set();
    pong.Wait();
    if (turn != 2 * i + 2) ++mismatches;
  }
  partner.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(turn, 2 * kRounds);
}

INSTANTIATE_TEST_SUITE_P(BothThreadModels, WholeFileDigestTest,
                         ::testing::Values(ThreadKind::kFresh, ThreadKind::kResident), [](const auto& info) {
                           return info.param == ThreadKind::kFresh ? "Fresh" : "Resident";
                         });

}  // namespace
}  // namespace vellumark::fingerprint
