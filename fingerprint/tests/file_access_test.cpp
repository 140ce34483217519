// The file access layer: open and share modes, seeking, the read window, views and the view table,
// the handle registry's pages, dead ids, and use from several threads at once.

#include "fingerprint/file_access.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fingerprint/tests/instrumented_calls.h"
#include "fingerprint/tests/test_files.h"

namespace vellumark::fingerprint {
namespace {

// The page number goes in the high 16 bits and the slot's byte offset within its page in the low
// bits.
constexpr std::uint32_t IdOf(std::uint32_t page, std::uint32_t slot) {
  return page << 16 | (HandleRegistry::kPageHeaderBytes + slot * HandleRegistry::kSlotBytes);
}

class FileAccessTest : public ::testing::Test {
 protected:
  // Every test must leave nothing open behind it.
  void TearDown() override {
    EXPECT_EQ(files.OpenHandleCount(), 0u);
    EXPECT_EQ(files.LiveViewCount(), 0u);
    // The system-call counts catch a file, mapping or view left open underneath even when the
    // layer's own tables are empty.
    EXPECT_EQ(calls.open_files.load(), 0);
    EXPECT_EQ(calls.live_mappings.load(), 0);
    EXPECT_EQ(calls.live_views.load(), 0);
  }
  // Keeps only the bytes, so a failed read shows up as an empty or short string in comparisons.
  std::string ReadAll(std::uint32_t id, std::uint32_t count) { return files.Read(id, count).bytes; }

  testing::TempFolder folder;
  testing::InstrumentedCalls calls;
  // Declared after calls, which it is handed; members are built in declaration order.
  FileAccessLayer files{calls};
};

TEST_F(FileAccessTest, OpenModesFindCreateOrEmptyTheFile) {
  struct Case {
    int open_mode;
    int share_mode;
    bool file_exists;
    bool opens;
    const char* content_after;  // what the file holds once closed; nullptr: it does not exist
  };
  // kOpenCreateNew on an existing file opens it and empties it, while kOpenRead and kOpenReadWrite
  // on a missing file fail and create nothing.
  const Case cases[] = {
      {kOpenRead, kShareReadWrite, true, true, "old"},
      {kOpenRead, kShareNone, false, false, nullptr},
      {kOpenReadWrite, kShareWrite, true, true, "old"},
      {kOpenReadWrite, kShareRead, false, false, nullptr},
      {kOpenCreateNew, kShareReadWrite, true, true, ""},
      {kOpenCreateNew, kShareNone, false, true, ""},
      {kOpenOrCreate, kShareReadWrite, true, true, "old"},
      {kOpenOrCreate, kShareReadWrite, false, true, ""},
      // Unknown modes fail before the system is asked.
      {0, kShareReadWrite, true, false, "old"},
      {2, kShareReadWrite, true, false, "old"},
      {5, kShareReadWrite, true, false, "old"},
      {7, kShareReadWrite, true, false, "old"},
      {kOpenRead, 0, true, false, "old"},
      {kOpenRead, 5, true, false, "old"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.open_mode) + " share " + std::to_string(c.share_mode) +
                 (c.file_exists ? " existing" : " missing"));
    // Each case gets its own file, so a file made or emptied by one case cannot affect the next.
    const std::string name = testing::NumberedName("mode", index++);
    const std::string path = c.file_exists ? folder.Write(name, "old") : folder.PathOf(name);
    const int opens_before = calls.open_files.load();
    const std::uint32_t id = files.Open(path, c.open_mode, c.share_mode);
    EXPECT_EQ(id != 0, c.opens);
    // A refused open must not have reached the system, so the count of open files stays where it
    // was.
    if (!c.opens) {
      EXPECT_EQ(calls.open_files.load(), opens_before);
    }
    // Also called with id 0 when the open failed; TearDown's counts show that nothing was left
    // open.
    files.Close(id);
    // A file that does not exist cannot be opened for reading, which is how the nullptr rows are
    // checked.
    std::ifstream in(path, std::ios::binary);
    if (c.content_after == nullptr) {
      EXPECT_FALSE(in.is_open());
    } else {
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(content, c.content_after);
    }
  }
}

TEST_F(FileAccessTest, SeekClampsToTheFileAndRejectsUnknownOrigins) {
  const std::string content = testing::RandomBytes(1000, 1);
  const std::uint32_t id = files.Open(folder.Write("f", content), kOpenRead);
  ASSERT_NE(id, 0u);
  struct Case {
    std::int64_t start;  // position before the seek
    std::int64_t offset;
    int origin;
    bool ok;
    std::int64_t position;  // position after it
  };
  // Positions clamp into 0..1000: 900 plus 500 from the current position gives 1000, not 1400, and
  // 100 minus 500 gives 0. Origins 0 and 4 are refused and leave the position at 300.
  const Case cases[] = {
      {0, 10, kFromStart, true, 10},      {500, -20, kFromCurrent, true, 480},
      {0, -100, kFromEnd, true, 900},     {0, 5000, kFromStart, true, 1000},
      {0, -5, kFromStart, true, 0},       {900, 500, kFromCurrent, true, 1000},
      {100, -500, kFromCurrent, true, 0}, {0, 100, kFromEnd, true, 1000},
      {0, -5000, kFromEnd, true, 0},      {300, 0, kFromEnd, true, 1000},
      {300, 10, 0, false, 300},           {300, 10, 4, false, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.start) + " offset " + std::to_string(c.offset) + " origin " +
                 std::to_string(c.origin));
    // Each case sets its start from the file's start, so no case inherits the previous case's
    // position.
    ASSERT_TRUE(files.Seek(id, c.start, kFromStart));
    // At 1000 the expected text is empty: substr at the size gives an empty string, and a read at
    // the end gives no bytes.
    EXPECT_EQ(files.Seek(id, c.offset, c.origin), c.ok);
    // The bytes read show where the position is.
    EXPECT_EQ(ReadAll(id, 10), content.substr(static_cast<std::size_t>(c.position), 10));
  }
  files.Close(id);
}

TEST_F(FileAccessTest, TailReadEndsAtTheSizeAndReadingOnGivesNothing) {
  const std::string content = testing::RandomBytes(100000, 2);
  const std::uint32_t id = files.Open(folder.Write("f", content), kOpenRead);
  // 100 back from the end of 100000 bytes is position 99900.
  ASSERT_TRUE(files.Seek(id, -100, kFromEnd));
  const auto tail = files.Read(id, 100);
  EXPECT_TRUE(tail.ok);
  EXPECT_EQ(tail.bytes, content.substr(content.size() - 100));
  EXPECT_TRUE(files.AtEnd(id));
  // A read that starts at the end fails and returns no bytes, unlike the tail read, which got all
  // 100 bytes asked for.
  const auto beyond = files.Read(id, 100);
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.bytes, "");
  files.Close(id);
}

TEST_F(FileAccessTest, ReadWindowServesNearbyReadsAndIsReplacedForFarOnes) {
  const std::string content = testing::RandomBytes(300000, 3);
  const std::int64_t size = static_cast<std::int64_t>(content.size());
  const std::uint32_t id = files.Open(folder.Write("f", content), kOpenRead);
  struct Step {
    std::int64_t position;
    std::uint32_t count;
    int views_mapped_after;  // a new window means one more view
  };
  // The first read at 0 maps bytes up to 81920 + 100. A read of 120 bytes at 81900 ends at 82020,
  // exactly that limit, so it still fits; one at 81901 ends a byte past it.
  const Step steps[] = {
      {0, 100, 1},             // first window: 0 .. 81920 + 100
      {50000, 100, 1},         // inside it
      {81900, 120, 1},         // its very end
      {81901, 120, 2},         // one byte past: replaced
      {size - 100, 100, 3},    // the tail, far away
      {size - 30000, 100, 3},  // half the window lies before the position, so stepping back stays inside
      {0, 100, 4},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("read at " + std::to_string(step.position));
    ASSERT_TRUE(files.Seek(id, step.position, kFromStart));
    EXPECT_EQ(ReadAll(id, step.count), content.substr(static_cast<std::size_t>(step.position), step.count));
    // views_mapped counts every map ever made, live_views only those not yet unmapped.
    EXPECT_EQ(calls.views_mapped.load(), step.views_mapped_after);
    EXPECT_EQ(calls.live_views.load(), 1) << "a replaced window must be unmapped";
  }
  files.Close(id);
}

TEST_F(FileAccessTest, EmptyFileIsAtItsEndAndHasNothingToMapOrRead) {
  const std::uint32_t id = files.Open(folder.Write("empty", ""), kOpenRead);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(files.AtEnd(id));
  // Neither a large count with touching nor 0 (the whole file) maps anything of a file with no
  // bytes, and no mapping object is left behind.
  EXPECT_FALSE(files.MapView(id, 204800, true));
  EXPECT_FALSE(files.MapView(id, 0, false));
  EXPECT_FALSE(files.Read(id, 1).ok);
  EXPECT_EQ(calls.live_mappings.load(), 0);
  files.Close(id);
}

TEST_F(FileAccessTest, MapViewIsShortenedToTheRestAndAdvancesThePosition) {
  const std::string content = testing::RandomBytes(1000, 4);
  const std::uint32_t id = files.Open(folder.Write("f", content), kOpenRead);
  struct Case {
    std::int64_t position;
    std::uint32_t count;
    bool touch;
    std::int64_t view_start;  // where the view's bytes begin in the file
    std::uint32_t length;
  };
  // Lengths are cut to what remains after the position: 204800 at byte 999 of 1000 leaves 1.
  const Case cases[] = {
      {0, 204800, true, 0, 1000},
      {5, 100, false, 5, 100},  // an unaligned start is mapped from the page below
      {999, 204800, true, 999, 1},
      {700, 0, false, 0, 1000},  // 0 asks for the whole file from its start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("map at " + std::to_string(c.position));
    ASSERT_TRUE(files.Seek(id, c.position));
    const auto view = files.MapView(id, c.count, c.touch);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.length, c.length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), view.length),
              content.substr(static_cast<std::size_t>(c.view_start), c.length));
    // The position moves to where the view ends; only views reaching byte 1000 leave the file at
    // its end.
    EXPECT_EQ(files.AtEnd(id), c.view_start + c.length == 1000);
    EXPECT_TRUE(files.ReleaseView(view.data));
    // The first release removed the address from the view table, so the second release is refused.
    EXPECT_FALSE(files.ReleaseView(view.data)) << "a view is released once";
  }
  // The last case mapped through to byte 1000, leaving the position at the end.
  EXPECT_FALSE(files.MapView(id, 10, false)) << "nothing is left after the last view";
  files.Close(id);
}

TEST_F(FileAccessTest, GrowingFileIsFollowed) {
  const std::string path = folder.Write("growing", "abc");
  const std::uint32_t id = files.Open(path, kOpenRead);
  EXPECT_EQ(ReadAll(id, 10), "abc");
  EXPECT_TRUE(files.AtEnd(id));
  {
    // Appending through a separate stream grows the file after it was opened; AtEnd and Read are
    // expected to follow the current size.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "defg";
  }
  EXPECT_FALSE(files.AtEnd(id));
  EXPECT_EQ(ReadAll(id, 10), "defg");
  // 2 back from the new end of 7 bytes is position 5, which reads "fg".
  ASSERT_TRUE(files.Seek(id, -2, kFromEnd));
  EXPECT_EQ(ReadAll(id, 10), "fg");
  files.Close(id);
}

TEST_F(FileAccessTest, ThousandAndFirstHandleLandsInTheSecondPageAndFreedSlotsAreReused) {
  const std::string path = folder.Write("f", "content");
  std::vector<std::uint32_t> ids;
  // Page 0 holds 1000 slots, with ids[999] the last of them, so the 1001st open goes to slot 0 of
  // page 1.
  for (int i = 0; i < 1001; ++i) ids.push_back(files.Open(path, kOpenRead));
  EXPECT_EQ(ids[0], IdOf(0, 0));
  EXPECT_EQ(ids[1], 44u);
  EXPECT_EQ(ids[999], IdOf(0, 999));
  EXPECT_EQ(ids[1000], IdOf(1, 0));
  EXPECT_EQ(files.RegistryPageCount(), 2u);
  EXPECT_EQ(files.OpenHandleCount(), 1001u);
  EXPECT_EQ(ReadAll(ids[1000], 7), "content");

  // Slot 5 is freed while later slots stay taken, so the next open shows that the lowest free slot
  // is reused rather than a slot past the end.
  files.Close(ids[5]);
  const std::uint32_t reopened = files.Open(path, kOpenRead);
  EXPECT_EQ(reopened, ids[5]) << "the first free slot is taken again";
  for (std::uint32_t id : ids) files.Close(id);
}

TEST_F(FileAccessTest, ThousandAndFirstLiveViewGrowsTheViewTable) {
  const std::uint32_t id = files.Open(folder.Write("f", testing::RandomBytes(2000, 5)), kOpenRead);
  std::vector<FileAccessLayer::View> views;
  for (int i = 0; i < 1001; ++i) {
    // Count 0 maps the whole file each time, so all 1001 views of the one handle are live at once.
    views.push_back(files.MapView(id, 0, false));
    ASSERT_TRUE(views.back());
    // Capacity stays at 1000 for the first 1000 views and grows to 2000 with the 1001st.
    EXPECT_EQ(files.ViewTableCapacity(), i < 1000 ? 1000u : 2000u);
  }
  EXPECT_EQ(files.LiveViewCount(), 1001u);
  // Releases the even-indexed views, 501 of the 1001 (0, 2, ..., 1000), which leaves 500.
  for (std::size_t i = 0; i < views.size(); i += 2) EXPECT_TRUE(files.ReleaseView(views[i].data));
  EXPECT_EQ(files.LiveViewCount(), 500u);
  files.Close(id);  // takes the other half with it
  EXPECT_EQ(files.LiveViewCount(), 0u);
  // views[1] was released by Close, not by the caller, so a later release of it fails.
  EXPECT_FALSE(files.ReleaseView(views[1].data));
}

TEST_F(FileAccessTest, DeadOrMalformedIdsFailEveryOperation) {
  const std::string content = testing::RandomBytes(5000, 6);
  const std::uint32_t closed = files.Open(folder.Write("f", content), kOpenRead);
  const auto view = files.MapView(closed, 100, false);
  ASSERT_TRUE(view);
  files.Close(closed);
  EXPECT_EQ(calls.live_views.load(), 0) << "close releases the handle's views";
  EXPECT_FALSE(files.ReleaseView(view.data));

  const std::uint32_t live = files.Open(folder.Write("g", content), kOpenRead);  // reuses the slot
  EXPECT_EQ(live, closed);
  files.Close(live);
  // closed has been reused and closed again, so it is dead; the ids one off a slot offset fall
  // between slots, and IdOf(1, 0) names a page this instance never made.
  const std::uint32_t bad_ids[] = {
      closed, 0, 7, IdOf(0, 0) + 1, IdOf(0, 1) - 1, IdOf(0, 999) + 36, IdOf(1, 0), 0xffffffffu,
  };
  for (std::uint32_t id : bad_ids) {
    SCOPED_TRACE("id " + std::to_string(id));
    EXPECT_FALSE(files.Seek(id, 0, kFromStart));
    EXPECT_FALSE(files.Read(id, 10).ok);
    // AtEnd answers true for an unknown id, so a caller that loops until the end stops at once.
    EXPECT_TRUE(files.AtEnd(id));
    EXPECT_FALSE(files.MapView(id, 10, true));
    files.Close(id);
  }
}

TEST_F(FileAccessTest, InstancesShareNothing) {
  FileAccessLayer other(calls);
  const std::uint32_t id = files.Open(folder.Write("f", "abc"), kOpenRead);
  // An id from one layer means nothing to another layer, even one over the same system calls.
  EXPECT_FALSE(other.Seek(id, 0));
  EXPECT_FALSE(other.Read(id, 1).ok);
  const auto view = files.MapView(id, 0, false);
  EXPECT_FALSE(other.ReleaseView(view.data));
  EXPECT_EQ(other.OpenHandleCount(), 0u);
  files.Close(id);
}

// Several threads open, read, map and close at once; views mapped on one thread are released on
// another, as the whole-file digest does.
TEST_F(FileAccessTest, ConcurrentUseKeepsHandlesApart) {
  const std::string content = testing::RandomBytes(300000, 7);
  const std::string path = folder.Write("f", content);
  const std::uint32_t shared_id = files.Open(path, kOpenRead);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 100; ++round) {
        const std::uint32_t id = files.Open(path, kOpenRead);
        // at stays below 299000, so the 1000-byte read from at lies within the 300000-byte file.
        const std::int64_t at = (t * 7919 + round * 104729) % 299000;
        files.Seek(id, at);
        if (files.Read(id, 1000).bytes != content.substr(static_cast<std::size_t>(at), 1000)) ++failures;
        // All four threads seek and read shared_id at once, so only the length of its read is
        // checked, not which bytes it got.
        files.Seek(shared_id, at);
        if (files.Read(shared_id, 10).bytes.size() != 10) ++failures;
        // The read left id's position at at + 1000, where the view starts, and the 16-byte
        // comparison checks that offset.
        const auto view = files.MapView(id, 4096, true);
        if (!view || std::string(reinterpret_cast<const char*>(view.data), 16) !=
                         content.substr(static_cast<std::size_t>(at) + 1000, 16)) {
          ++failures;
        }
        // The view is released on a thread other than the one that mapped it.
        std::thread releaser([&, data = view.data] {
          if (!files.ReleaseView(data)) ++failures;
        });
        releaser.join();
        files.Close(id);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // failures is atomic because all four threads and their releasers add to it.
  EXPECT_EQ(failures.load(), 0);
  files.Close(shared_id);
}

}  // namespace
}  // namespace vellumark::fingerprint
