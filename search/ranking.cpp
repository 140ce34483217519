#include "search/ranking.h"

#include <new>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "store/schemas.h"

namespace vellumark::search {
namespace {

constexpr char kSeparator = '+';
constexpr int kTagTextPosition = 3;  // 标签内容, the tag text of a tag record

std::uint32_t HashOf(std::string_view text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // FNV mixes the last bytes of a short text poorly into the low bits, which pick the slot.
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35u;
  hash ^= hash >> 16;
  return hash;
}

// The distinct texts of the tag table, each with its count, found by text through an
// open-addressing hash: a tag occurrence costs one probe sequence however many tags there are.
// A slot holds a text's first eight bytes, its length and its count, so that counting a tag of up
// to eight bytes (four Chinese characters) touches one slot and nothing else: with a hundred
// thousand tags, the memory a lookup touches decides its cost. Longer texts are compared whole.
// The tags are put into the hash in steps too, as there may be a hundred thousand of them. The
// texts are looked at, not copied; they must stay in place while the counter is used.
class Counter {
 public:
  // The work of putting one tag into the hash, in bytes of text counted: a few probes that miss.
  static constexpr std::size_t kIndexWork = 16;

  Counter(std::string_view joined, std::span<const std::string> tags) : joined_(joined), tags_(tags) {
    std::size_t capacity = 16;
    while (capacity < tags.size() * 2) capacity *= 2;  // at most half full, so probe runs stay short
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    row_slots_.reserve(tags.size());
  }

  bool done() const { return row_slots_.size() == tags_.size() && at_ >= joined_.size(); }

  // Puts the next tags into the hash while any are left, else counts the pieces that begin in the
  // next bytes of the joined text: about `work` bytes' worth either way.
  void Step(std::size_t work) {
    if (row_slots_.size() < tags_.size()) {
      const std::size_t left = tags_.size() - row_slots_.size();
      for (std::size_t n = std::min(left, std::max<std::size_t>(work / kIndexWork, 1)); n > 0; --n) {
        row_slots_.push_back(Insert(tags_[row_slots_.size()]));
      }
      return;
    }
    const std::size_t left = joined_.size() - at_;
    const std::size_t stop = work >= left ? joined_.size() : at_ + std::max<std::size_t>(work, 1);
    // Pieces go in batches: the slots of a whole batch are asked for from memory first, so that
    // their fetches overlap instead of each lookup waiting for its own.
    constexpr std::size_t kBatch = 16;
    std::string_view pieces[kBatch];
    Probe probes[kBatch];
    while (at_ < stop) {
      std::size_t n = 0;
      for (; n < kBatch && at_ < stop; ++n) {
        const void* found = std::memchr(joined_.data() + at_, kSeparator, joined_.size() - at_);
        // Without a further "+", the rest of the text is the last piece.
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - joined_.data())
                  : joined_.size();
        pieces[n] = joined_.substr(at_, end - at_);
        probes[n] = ProbeOf(pieces[n]);
        __builtin_prefetch(&slots_[probes[n].hash & mask_]);
        at_ = found ? end + 1 : end;
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (Slot* slot = Find(pieces[i], probes[i])) ++slot->count;
      }
    }
  }

  std::uint64_t CountOfRow(std::size_t row) const { return slots_[row_slots_[row]].count; }
  std::size_t counted() const { return at_; }

 private:
  static constexpr std::uint32_t kFree = UINT32_MAX;
  static constexpr std::size_t kHeadBytes = 8;

  struct Slot {
    std::uint64_t head = 0;  // the text's first bytes, the rest zero
    std::uint64_t count = 0;
    std::uint32_t check = 0;    // the hash's upper bits and the text's length, up to 255
    std::uint32_t key = kFree;  // the text's place in keys_
  };

  struct Probe {
    std::uint32_t hash;
    std::uint32_t check;
    std::uint64_t head;
  };

  static Probe ProbeOf(std::string_view text) {
    const std::uint32_t hash = HashOf(text);
    std::uint64_t head = 0;
    if (!text.empty()) std::memcpy(&head, text.data(), std::min(text.size(), kHeadBytes));
    return Probe{hash,
                 (hash & 0xffffff00u) | static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 255)),
                 head};
  }

  bool Holds(const Slot& slot, const Probe& probe, std::string_view text) const {
    return slot.check == probe.check && slot.head == probe.head &&
           (text.size() <= kHeadBytes || keys_[slot.key] == text);
  }

  Slot* Find(std::string_view text, const Probe& probe) {
    for (std::size_t at = probe.hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.key == kFree) return nullptr;
      if (Holds(slot, probe, text)) return &slot;
    }
  }

  std::size_t Insert(std::string_view text) {
    const Probe probe = ProbeOf(text);
    for (std::size_t at = probe.hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.key == kFree) {
        slot = Slot{probe.head, 0, probe.check, static_cast<std::uint32_t>(keys_.size())};
        keys_.push_back(text);
        return at;
      }
      if (Holds(slot, probe, text)) return at;
    }
  }

  std::string_view joined_;
  std::span<const std::string> tags_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::string_view> keys_;  // each distinct text once
  std::vector<std::size_t> row_slots_;  // the slot of each row's text
  std::size_t at_ = 0;                  // where the next piece begins
};

// The quicksort on an explicit stack of ranges, so its depth costs memory rather than the stack.
// Rows are moved as (count, row number) pairs; the caller puts the rows in that order at the end.
//
// A step whose pivot is the least count of its range finds every row at least the pivot: each
// exchange is of a row with itself, the pivot stays last, and only the rows before it are left to
// sort. Those steps make the procedure quadratic when most counts are equal; here a run of them is
// taken at once by dropping rows with the least count from the end of the range. Every other step
// is done as the procedure does it. Such a step leaves the least count out of the rows before the
// pivot and the pivot's count out of the rows after it, so a range is partitioned at most once
// for each distinct count it holds: the work is bounded by rows times distinct counts.
struct Entry {
  std::uint64_t count;
  std::uint32_t row;  // the row's place in table order
};

class Sorter {
 public:
  explicit Sorter(std::vector<Entry> entries) : entries_(std::move(entries)) {
    if (entries_.size() > 1) ranges_.push_back(Range{0, entries_.size() - 1});
  }

  bool done() const { return ranges_.empty(); }

  // Sorts whole ranges until about `work` rows have been visited.
  void Step(std::size_t work) {
    std::size_t spent = 0;
    while (!ranges_.empty() && spent < std::max<std::size_t>(work, 1)) {
      const Range range = ranges_.back();
      ranges_.pop_back();
      spent += range.hi - range.lo + 1;
      Partition(range.lo, range.hi);
    }
  }

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  struct Range {
    std::size_t lo, hi;  // both included, lo < hi
  };

  void Partition(std::size_t lo, std::size_t hi) {
    std::uint64_t least = entries_[lo].count;
    for (std::size_t i = lo + 1; i <= hi; ++i) least = std::min(least, entries_[i].count);
    while (hi > lo && entries_[hi].count == least) --hi;
    if (hi == lo) return;
    const std::uint64_t pivot = entries_[hi].count;
    std::size_t next = lo;  // the place the next row of at least the pivot goes to
    for (std::size_t j = lo; j <= hi; ++j) {
      if (entries_[j].count >= pivot) {
        std::swap(entries_[next], entries_[j]);
        ++next;
      }
    }
    const std::size_t place = next - 1;  // the pivot, the last row of at least itself, is here
    const Range before{lo, place == lo ? lo : place - 1};
    const Range after{place + 1, hi};
    // The larger range waits below the smaller one, so the stack stays logarithmic in size.
    const bool before_larger = before.hi - before.lo > after.hi - after.lo;
    PushIfLong(before_larger ? before : after);
    PushIfLong(before_larger ? after : before);
  }

  void PushIfLong(Range range) {
    if (range.lo < range.hi) ranges_.push_back(range);
  }

  std::vector<Entry> entries_;
  std::vector<Range> ranges_;
};

std::vector<Entry> CountedEntries(const Counter& counter, std::size_t rows) {
  std::vector<Entry> entries;
  entries.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i)
    entries.push_back(Entry{counter.CountOfRow(i), static_cast<std::uint32_t>(i)});
  return entries;
}

// The rows in the sorted entries' order, each tag text moved out of `tags` (table order).
std::vector<RankingRow> OrderedRows(const std::vector<Entry>& entries, std::vector<std::string>& tags) {
  std::vector<RankingRow> rows;
  rows.reserve(entries.size());
  for (const Entry& entry : entries) rows.push_back(RankingRow{std::move(tags[entry.row]), entry.count});
  return rows;
}

}  // namespace

bool RankingReader::Place() {
  if (!store_.Select(phase_ == Phase::kFiles ? store::kFileTagTableName : store::kTagTableName)) return false;
  if (records_ < 0) {
    store_.GoFirst();
    records_ = store_.RecordCount();
    next_ = 0;
    if (phase_ == Phase::kTags)
      texts_.tags.reserve(static_cast<std::size_t>(std::max<std::int32_t>(records_, 0)));
  } else {
    // Other code may have moved through the table since the last step.
    store_.GoTo(next_);
  }
  return true;
}

void RankingReader::Step(std::size_t records) {
  if (store_.change_count() != changes_seen_) {
    // What was read so far may no longer be in the tables.
    changes_seen_ = store_.change_count();
    phase_ = Phase::kFiles;
    records_ = -1;
    reserved_ = false;
    records_read_ = 0;
    failure_ = store::Status::kOk;
    texts_ = RankingTexts();
  }
  std::size_t budget = std::max<std::size_t>(records, 1);
  while (phase_ != Phase::kDone && budget > 0) {
    if (Place()) {
      for (; next_ < records_ && budget > 0; ++next_, --budget) {
        if (phase_ == Phase::kFiles) {
          texts_.joined_tag_lists += store_.ReadTextView(store::kTagsField);
        } else {
          store::Value value = store_.ReadAt(kTagTextPosition);
          auto* text = std::get_if<std::string>(&value);
          texts_.tags.push_back(text ? std::move(*text) : std::string());
        }
        // Records are read from the table file: a record that could not be read must not count as
        // an empty one.
        if (const store::Status read = store_.last_status(); read != store::Status::kOk) {
          if (read == store::Status::kOutOfMemory) throw std::bad_alloc();
          failure_ = read;
          phase_ = Phase::kDone;
          return;
        }
        store_.Skip();
        ++records_read_;
      }
      if (phase_ == Phase::kFiles && next_ < records_) ReserveForTheRest();
      if (next_ < records_) return;
    }
    phase_ = phase_ == Phase::kFiles ? Phase::kTags : Phase::kDone;
    records_ = -1;
  }
}

void RankingReader::ReserveForTheRest() {
  // Once, from the records read so far: growing by doubling would now and then copy all of a large
  // text at once, which is the longest pause a step could make.
  std::string& joined = texts_.joined_tag_lists;
  if (reserved_ || next_ == 0) return;
  reserved_ = true;
  const double per_record = static_cast<double>(joined.size()) / next_;
  joined.reserve(static_cast<std::size_t>(per_record * records_ * 1.25) + 64);
}

RankingTexts ReadRankingTexts(store::RecordStore& store) {
  RankingReader reader(store);
  while (!reader.done()) reader.Step(SIZE_MAX);
  return reader.Take();
}

std::vector<RankingRow> CountTags(const RankingTexts& texts) {
  Counter counter(texts.joined_tag_lists, texts.tags);
  while (!counter.done()) counter.Step(SIZE_MAX);
  std::vector<RankingRow> rows;
  rows.reserve(texts.tags.size());
  for (std::size_t i = 0; i < texts.tags.size(); ++i)
    rows.push_back(RankingRow{texts.tags[i], counter.CountOfRow(i)});
  return rows;
}

void RankOrder(std::vector<RankingRow>& rows) {
  std::vector<Entry> entries;
  entries.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    entries.push_back(Entry{rows[i].count, static_cast<std::uint32_t>(i)});
  Sorter sorter(std::move(entries));
  while (!sorter.done()) sorter.Step(SIZE_MAX);
  std::vector<RankingRow> ordered;
  ordered.reserve(rows.size());
  for (const Entry& entry : sorter.entries()) ordered.push_back(std::move(rows[entry.row]));
  rows = std::move(ordered);
}

struct Ranking::Work {
  explicit Work(RankingTexts read) : texts(std::move(read)), counter(texts.joined_tag_lists, texts.tags) {}

  RankingTexts texts;
  Counter counter;               // looks at `texts` until everything is counted
  std::optional<Sorter> sorter;  // then orders the rows, whose texts stay in `texts` until taken
};

Ranking::Ranking(RankingTexts texts) : work_(std::make_unique<Work>(std::move(texts))) {}
Ranking::~Ranking() = default;
Ranking::Ranking(Ranking&&) noexcept = default;
Ranking& Ranking::operator=(Ranking&&) noexcept = default;

bool Ranking::done() const { return work_->sorter && work_->sorter->done(); }

void Ranking::Step(std::size_t work) {
  if (!work_->counter.done()) {
    work_->counter.Step(work);
    return;
  }
  if (!work_->sorter) {
    work_->sorter.emplace(CountedEntries(work_->counter, work_->texts.tags.size()));
    work_->texts.joined_tag_lists = std::string();  // counted; its memory is not needed for the order
  }
  work_->sorter->Step(work);
}

std::size_t Ranking::bytes_counted() const { return work_->counter.counted(); }

std::vector<RankingRow> Ranking::TakeRows() {
  return done() ? OrderedRows(work_->sorter->entries(), work_->texts.tags) : std::vector<RankingRow>();
}

}  // namespace vellumark::search
