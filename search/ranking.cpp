#include "search/ranking.h"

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
// The texts are looked at, not copied; they must stay in place while the counter is used.
class Counter {
 public:
  Counter(std::string_view joined, std::span<const std::string> tags) : joined_(joined) {
    std::size_t capacity = 16;
    while (capacity < tags.size() * 2) capacity *= 2;  // at most half full, so probe runs stay short
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    row_slots_.reserve(tags.size());
    for (const std::string& tag : tags) row_slots_.push_back(Insert(tag));
  }

  bool done() const { return at_ >= joined_.size(); }

  // Counts the pieces that begin in the next `work` bytes.
  void Step(std::size_t work) {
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
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::string_view> keys_;  // each distinct text once
  std::vector<std::size_t> row_slots_;  // the slot of each row's text
  std::size_t at_ = 0;                  // where the next piece begins
};

// The quicksort on an explicit stack of ranges, so its depth costs memory rather than the stack.
// Rows are moved as (count, row number) pairs and put in their final order once at the end.
//
// A step whose pivot is the least count of its range finds every row at least the pivot: each
// exchange is of a row with itself, the pivot stays last, and only the rows before it are left to
// sort. Those steps make the procedure quadratic when most counts are equal; here a run of them is
// taken at once by dropping rows with the least count from the end of the range. Every other step
// is done as the procedure does it. Such a step leaves the least count out of the rows before the
// pivot and the pivot's count out of the rows after it, so a range is partitioned at most once
// for each distinct count it holds: the work is bounded by rows times distinct counts.
class Sorter {
 public:
  explicit Sorter(std::vector<RankingRow> rows) : rows_(std::move(rows)) {
    entries_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      entries_.push_back(Entry{rows_[i].count, static_cast<std::uint32_t>(i)});
    }
    if (rows_.size() > 1) ranges_.push_back(Range{0, rows_.size() - 1});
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

  std::vector<RankingRow> TakeRows() {
    std::vector<RankingRow> ordered;
    ordered.reserve(entries_.size());
    for (const Entry& entry : entries_) ordered.push_back(std::move(rows_[entry.row]));
    rows_.clear();
    entries_.clear();
    return ordered;
  }

 private:
  struct Entry {
    std::uint64_t count;
    std::uint32_t row;
  };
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

  std::vector<RankingRow> rows_;
  std::vector<Entry> entries_;
  std::vector<Range> ranges_;
};

std::vector<RankingRow> CountedRows(const Counter& counter, std::vector<std::string> tags) {
  std::vector<RankingRow> rows;
  rows.reserve(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i)
    rows.push_back(RankingRow{std::move(tags[i]), counter.CountOfRow(i)});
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
  } else if (lost_place_) {
    store_.GoFirst();
    for (std::int32_t i = 0; i < next_; ++i) store_.Skip();
  }
  lost_place_ = false;
  return true;
}

void RankingReader::Step(std::size_t records) {
  if (store_.change_count() != changes_seen_) {
    // What was read so far may no longer be in the tables.
    changes_seen_ = store_.change_count();
    phase_ = Phase::kFiles;
    records_ = -1;
    reserved_ = false;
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
        store_.Skip();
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
  counter.Step(texts.joined_tag_lists.size());
  return CountedRows(counter, texts.tags);
}

void RankOrder(std::vector<RankingRow>& rows) {
  Sorter sorter(std::move(rows));
  while (!sorter.done()) sorter.Step(SIZE_MAX);
  rows = sorter.TakeRows();
}

struct Ranking::Work {
  explicit Work(RankingTexts read) : texts(std::move(read)), counter(texts.joined_tag_lists, texts.tags) {}

  RankingTexts texts;
  Counter counter;               // looks at `texts`
  std::optional<Sorter> sorter;  // once everything is counted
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
    work_->sorter.emplace(CountedRows(work_->counter, std::move(work_->texts.tags)));
    work_->texts.joined_tag_lists = std::string();  // counted; its memory is not needed for the order
  }
  work_->sorter->Step(work);
}

std::vector<RankingRow> Ranking::TakeRows() {
  return done() ? work_->sorter->TakeRows() : std::vector<RankingRow>();
}

}  // namespace vellumark::search
