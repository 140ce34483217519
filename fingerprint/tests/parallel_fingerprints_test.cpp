// Fingerprints of many files on worker threads: the same texts in the same order as one by one,
// for every worker count, and a stop that keeps the leading run and leaves nothing running.

#include "fingerprint/parallel_fingerprints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fingerprint/auto_reset_event.h"
#include "fingerprint/fingerprint.h"
#include "fingerprint/tests/test_files.h"
#include "fingerprint/whole_file_digest.h"

namespace vellumark::fingerprint {
namespace {

using testing::NumberedName;
using testing::RandomBytes;
using testing::TempFolder;

class ParallelFingerprintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both sides of the size limit, an empty file, a long one, duplicates and a missing path.
    const std::size_t sizes[] = {0, 1, 4096, 99999, 100000, 300001, 777};
    for (std::size_t i = 0; i < 60; ++i) {
      const std::size_t size = sizes[i % std::size(sizes)];
      paths_.push_back(folder_.Write(NumberedName("f", i), RandomBytes(size, static_cast<std::uint32_t>(i % 20))));
    }
    paths_.insert(paths_.begin() + 7, folder_.PathOf("nothing-here"));
    for (const std::string& path : paths_) one_by_one_.push_back(FileFingerprint(path));
    // The program's own tools now exist and keep their events for the whole run.
    events_before_ = AutoResetEvent::LiveCount();
  }
  void TearDown() override {
    EXPECT_EQ(SharedBlockLiveCount(), 0u);
    EXPECT_EQ(AutoResetEvent::LiveCount(), events_before_) << "every worker's events are gone with it";
  }

  TempFolder folder_;
  std::vector<std::string> paths_;
  std::vector<std::string> one_by_one_;
  std::size_t events_before_ = 0;
};

TEST_F(ParallelFingerprintsTest, EveryWorkerCountGivesTheOneByOneTextsInFileOrder) {
  for (const unsigned workers : {0u, 1u, 2u, 3u, 8u, CoreCount()}) {
    std::size_t last_done = 0;
    bool went_back = false;
    const FingerprintRun run = ComputeFingerprints(paths_, workers, [&](std::size_t done) {
      went_back = went_back || done < last_done;
      last_done = done;
      return true;
    });
    EXPECT_FALSE(run.stopped) << workers;
    EXPECT_EQ(run.fingerprints, one_by_one_) << workers << " workers";
    EXPECT_FALSE(went_back) << "the count of done files never falls";
    EXPECT_EQ(last_done, paths_.size()) << "the last step reports every file done";
  }
}

TEST_F(ParallelFingerprintsTest, AStopKeepsTheLeadingRunAndStartsNoFurtherFile) {
  // One by one, the step comes before every file, so the stop lands exactly.
  const FingerprintRun alone = ComputeFingerprints(paths_, 0, [](std::size_t done) { return done < 20; });
  EXPECT_TRUE(alone.stopped);
  EXPECT_EQ(alone.fingerprints, std::vector<std::string>(one_by_one_.begin(), one_by_one_.begin() + 20));
  // Workers start no more than four files each past the count the step was last told, so the stop
  // lands within that many files; whatever they finished is the leading run in file order.
  for (const unsigned workers : {2u, 4u}) {
    SCOPED_TRACE(workers);
    const FingerprintRun at_once = ComputeFingerprints(paths_, workers, [](std::size_t) { return false; });
    EXPECT_TRUE(at_once.stopped);
    EXPECT_LE(at_once.fingerprints.size(), 4u * workers);
    EXPECT_TRUE(std::equal(at_once.fingerprints.begin(), at_once.fingerprints.end(), one_by_one_.begin()));
    const FingerprintRun later = ComputeFingerprints(paths_, workers, [](std::size_t done) { return done < 20; });
    EXPECT_TRUE(later.stopped);
    EXPECT_GE(later.fingerprints.size(), 20u);
    EXPECT_LT(later.fingerprints.size(), 20u + 4u * workers);
    EXPECT_TRUE(std::equal(later.fingerprints.begin(), later.fingerprints.end(), one_by_one_.begin()));
  }
}

TEST_F(ParallelFingerprintsTest, NoFilesAskNothingOfTheWorkers) {
  const FingerprintRun run = ComputeFingerprints({}, 4, [](std::size_t) { return true; });
  EXPECT_TRUE(run.fingerprints.empty());
  EXPECT_FALSE(run.stopped);
}

}  // namespace
}  // namespace vellumark::fingerprint
