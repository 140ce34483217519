#pragma once
// The tag ranking: every tag of the tag table with the number of times the file-tag records use it,
// most used first.
//
// A ranking reads everything it needs from both tables first (ReadRankingTexts, or RankingReader in
// steps) and from then on works on those texts alone, so the window may run other handlers between
// its steps without disturbing it. Counting and ordering are done in steps (Ranking) for that
// reason; CountTags and RankOrder do each part at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/record_store.h"

namespace vellumark::search {

// What a ranking reads from the tables before it counts.
struct RankingTexts {
  // The 标签 texts of all file-tag records in table order, joined with nothing between them: a
  // text that lacks its final "+" runs into the first tag of the next record.
  std::string joined_tag_lists;
  // The 标签内容 of every tag record, in table order, the same text twice when two records hold it.
  std::vector<std::string> tags;
};

// Selects `filetag`, goes to its first record, reads the record count once and joins that many
// 标签 texts; then selects `taglist` and reads the field at position 3 of each of its records. A
// table that cannot be selected reads as empty. Leaves `taglist` current when it could be selected.
RankingTexts ReadRankingTexts(store::RecordStore& store);

// The same reading done in steps, so that the caller may let other code run in between. That code
// may select tables and move through them; if it changes the store (its change count moves), the
// reading starts over, so the texts always come from the tables as they stood at one moment.
class RankingReader {
 public:
  explicit RankingReader(store::RecordStore& store) : store_(store), changes_seen_(store.change_count()) {}

  bool done() const { return phase_ == Phase::kDone; }
  // kOk, or why a record could not be read (an unreadable table file): the reading then ended there
  // and its texts are incomplete. Running out of memory while reading throws std::bad_alloc, as the
  // reading's own growth would.
  store::Status failure() const { return failure_; }
  // Reads up to `records` more records (at least one while any is left), going on where the last
  // step ended, whatever table was selected and whatever record current since.
  void Step(std::size_t records);
  // The texts read, once done() is true.
  RankingTexts Take() { return std::move(texts_); }
  // Records read so far from both tables, for a progress bar; back to 0 when the reading starts over.
  std::size_t records_read() const { return records_read_; }

 private:
  enum class Phase { kFiles, kTags, kDone };
  // Selects the phase's table and makes current the record where the reading goes on; false when
  // the table cannot be selected.
  bool Place();
  void ReserveForTheRest();

  store::RecordStore& store_;
  std::uint64_t changes_seen_;
  Phase phase_ = Phase::kFiles;
  std::int32_t records_ = -1;  // the record count of the phase's table, read once; -1 before that
  std::int32_t next_ = 0;      // the number of records of the phase's table read so far
  bool reserved_ = false;
  std::size_t records_read_ = 0;
  store::Status failure_ = store::Status::kOk;
  RankingTexts texts_;
};

struct RankingRow {
  std::string tag;
  std::uint64_t count = 0;
  bool operator==(const RankingRow&) const = default;
};

// The tag occurrences are the pieces of the joined text between "+" signs: a final "+" ends the
// last piece, two "+" in a row give an empty piece, and a text without a final "+" still ends one.
// A row counts the pieces equal to its tag byte for byte, so a tag is never counted inside a longer
// one and a tag holding "+" counts 0. Rows come back in tag table order.
std::vector<RankingRow> CountTags(const RankingTexts& texts);

// Orders the rows by count, highest first, exactly as this quicksort would: sort rows lo..hi (all
// rows at first) unless lo >= hi; take the count of row hi as the pivot; walk j from lo to hi,
// moving every row whose count is at least the pivot to the next place from lo on by an exchange;
// then sort the rows before the pivot's new place and those after it. Equal counts therefore come
// out in the order this procedure leaves them in, not in table order in general.
void RankOrder(std::vector<RankingRow>& rows);

// A whole ranking (CountTags, then RankOrder) done in steps of bounded work, so that the caller can
// do something else in between. The ranking owns the texts it works on.
class Ranking {
 public:
  explicit Ranking(RankingTexts texts);
  ~Ranking();
  Ranking(Ranking&&) noexcept;
  Ranking& operator=(Ranking&&) noexcept;

  bool done() const;
  // Does about `work` units of the rest: a byte of joined text counted, a row visited while
  // ordering, or a sixteenth of a tag put into the counter's hash. Each step does at least one unit.
  void Step(std::size_t work);
  // The ordered rows once done() is true.
  std::vector<RankingRow> TakeRows();
  // Bytes of the joined text counted so far, for a progress bar: the counting is most of the work.
  // All of them once the counting is over and the ordering has begun.
  std::size_t bytes_counted() const;

 private:
  struct Work;
  std::unique_ptr<Work> work_;  // on the heap, so the texts stay put while the counter looks at them
};

}  // namespace vellumark::search
