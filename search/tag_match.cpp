#include "search/tag_match.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellumark::search {
namespace {

// The search of one tag in one text has two steps. Candidates are the starts where the tag's first
// and last bytes both stand, which in Chinese texts rules out nearly every false start. A candidate
// whose middle bytes match too is then checked for a character boundary, by walking lead bytes
// forward from the last boundary known: candidates come in increasing order and the walk never goes
// back, so a text is walked at most once however many candidates it holds. A candidate on a second
// byte is false, and the walk then stands on the boundary right after it, where the next candidate
// may begin.

// A tag ready for the search: 0 < size.
struct Needle {
  const unsigned char* bytes;
  std::size_t size;
#if defined(__SSE2__)
  __m128i first;  // the first byte, sixteen times
  __m128i final;  // the last byte, sixteen times
#endif
};

Needle MakeNeedle(std::string_view tag) {
  Needle needle;
  needle.bytes = reinterpret_cast<const unsigned char*>(tag.data());
  needle.size = tag.size();
#if defined(__SSE2__)
  needle.first = _mm_set1_epi8(tag.front());
  needle.final = _mm_set1_epi8(tag.back());
#endif
  return needle;
}

class Verifier {
 public:
  Verifier(const unsigned char* text, const unsigned char* tag, std::size_t tag_size)
      : text_(text), tag_(tag), tag_size_(tag_size) {}
  Verifier(const unsigned char* text, const Needle& tag) : Verifier(text, tag.bytes, tag.size) {}

  // `pos` holds the tag's first and last bytes: true when it holds the rest and begins a character.
  bool IsMatchAt(std::size_t pos) {
    if (tag_size_ > 2 && std::memcmp(text_ + pos + 1, tag_ + 1, tag_size_ - 2) != 0) return false;
    while (boundary_ < pos) boundary_ += (text_[boundary_] & 0x80) != 0 ? 2 : 1;
    return boundary_ == pos;
  }

  // The candidates `base` + each bit number of `candidates`, in increasing order.
  bool AnyMatch(std::size_t base, std::uint64_t candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
      if (IsMatchAt(base + static_cast<std::size_t>(__builtin_ctzll(candidates)))) return true;
    }
    return false;
  }

 private:
  const unsigned char* text_;
  const unsigned char* tag_;
  std::size_t tag_size_;
  std::size_t boundary_ = 0;
};

// Byte by byte: the portable way, and the one for tags longer than a window below.
bool ContainsByBytes(const unsigned char* text, std::size_t size, const Needle& tag) {
  const unsigned char first = tag.bytes[0];
  const std::size_t end = tag.size - 1;
  const unsigned char final = tag.bytes[end];
  Verifier verifier(text, tag);
  for (std::size_t pos = 0; pos + end < size; ++pos) {
    if (text[pos] == first && text[pos + end] == final && verifier.IsMatchAt(pos)) return true;
  }
  return false;
}

#if defined(__SSE2__)
// With SSE2 the candidates among up to 64 bytes come out of a few vector compares as one bit mask,
// with no branch that depends on the bytes: the typical tag list text of 10 to 60 bytes costs a
// fixed handful of instructions and one well-predicted test, where a loop over the bytes or a
// memchr call pays a mispredicted exit each time. Loads never pass the text's end: where the text
// is short, loads that overlap cover it instead.
constexpr std::size_t kWindow = 64;

// Kept out of line: most texts have no candidate, and the search stays small without it. The tag
// comes by value, so that the caller's copy may stay in registers.
[[gnu::noinline]] bool AnyMatch(const unsigned char* text, const unsigned char* tag, std::size_t tag_size,
                                std::uint64_t candidates) {
  return Verifier(text, tag, tag_size).AnyMatch(0, candidates);
}

struct Masks {
  std::uint64_t first = 0;  // bit i: byte i is the tag's first byte
  std::uint64_t final = 0;  // bit i: byte i is the tag's last byte
};

inline std::uint32_t EqualBytes(__m128i bytes, __m128i byte) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)));
}

// The masks of the 64 bytes from `p`.
inline Masks WindowMasks(const unsigned char* p, const Needle& tag) {
  Masks masks;
  for (std::size_t at = 0; at < kWindow; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    masks.first |= static_cast<std::uint64_t>(EqualBytes(bytes, tag.first)) << at;
    masks.final |= static_cast<std::uint64_t>(EqualBytes(bytes, tag.final)) << at;
  }
  return masks;
}

// The masks of a text of fewer than 16 bytes, from two overlapping loads of 8 or 4 bytes; the bits of
// the zero bytes that fill a short load are dropped.
inline Masks ShortMasks(const unsigned char* text, std::size_t size, const Needle& tag) {
  Masks masks;
  __m128i head;
  __m128i tail;
  std::uint32_t keep;
  std::size_t tail_at;
  if (size >= 8) {
    head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8));
    keep = 0xff;
    tail_at = size - 8;
  } else if (size >= 4) {
    std::uint32_t head_bytes = 0;
    std::uint32_t tail_bytes = 0;
    std::memcpy(&head_bytes, text, 4);
    std::memcpy(&tail_bytes, text + size - 4, 4);
    head = _mm_cvtsi32_si128(static_cast<int>(head_bytes));
    tail = _mm_cvtsi32_si128(static_cast<int>(tail_bytes));
    keep = 0xf;
    tail_at = size - 4;
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      masks.first |= static_cast<std::uint64_t>(text[i] == tag.bytes[0]) << i;
      masks.final |= static_cast<std::uint64_t>(text[i] == tag.bytes[tag.size - 1]) << i;
    }
    return masks;
  }
  masks.first = (EqualBytes(head, tag.first) & keep) |
                static_cast<std::uint64_t>(EqualBytes(tail, tag.first) & keep) << tail_at;
  masks.final = (EqualBytes(head, tag.final) & keep) |
                static_cast<std::uint64_t>(EqualBytes(tail, tag.final) & keep) << tail_at;
  return masks;
}

// Starts whose first and last bytes match; a start i of the masks needs i + size - 1 inside them.
inline std::uint64_t Candidates(const Masks& masks, const Needle& tag) {
  return masks.first & (masks.final >> (tag.size - 1));
}

// The candidates of a whole text of 16 to 64 bytes, the common case, kept small: four loads at 0,
// 16, 32 and 48, the last three moved back to end at the text's end where it is shorter.
inline std::uint64_t WindowCandidates(const unsigned char* text, std::size_t size, const Needle& tag) {
  const std::size_t tail = size - 16;
  const std::size_t at1 = tail < 16 ? tail : 16;
  const std::size_t at2 = tail < 32 ? tail : 32;
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at1));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at2));
  const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + tail));
  const std::uint64_t first =
      std::uint64_t{EqualBytes(b0, tag.first)} | std::uint64_t{EqualBytes(b1, tag.first)} << at1 |
      std::uint64_t{EqualBytes(b2, tag.first)} << at2 | std::uint64_t{EqualBytes(b3, tag.first)} << tail;
  const std::uint64_t final =
      std::uint64_t{EqualBytes(b0, tag.final)} | std::uint64_t{EqualBytes(b1, tag.final)} << at1 |
      std::uint64_t{EqualBytes(b2, tag.final)} << at2 | std::uint64_t{EqualBytes(b3, tag.final)} << tail;
  return first & (final >> (tag.size - 1));
}

// Needs 0 < tag size <= min(text size, 64).
inline bool ContainsByMasks(const unsigned char* text, std::size_t size, const Needle& tag) {
  if (size >= 16 && size <= kWindow) {
    const std::uint64_t found = WindowCandidates(text, size, tag);
    return found != 0 && AnyMatch(text, tag.bytes, tag.size, found);
  }
  if (size < 16) {
    const std::uint64_t found = Candidates(ShortMasks(text, size, tag), tag);
    return found != 0 && AnyMatch(text, tag.bytes, tag.size, found);
  }
  // Longer texts in windows of 64 bytes, each holding the starts from `pos` that fit in it; the last
  // window is moved back to end at the text's end.
  const std::size_t last = size - tag.size;
  Verifier verifier(text, tag);
  for (std::size_t pos = 0; pos <= last;) {
    const std::size_t window = pos + kWindow <= size ? pos : size - kWindow;
    const std::uint64_t found = Candidates(WindowMasks(text + window, tag), tag) >> (pos - window);
    if (found != 0 && verifier.AnyMatch(pos, found)) return true;
    pos = window + kWindow - tag.size + 1;
  }
  return false;
}
#endif

// Needs 0 < tag size <= text size. Out of line, so that TagMatcher::Matches stays small.
[[gnu::noinline]] bool Contains(std::string_view text, const Needle& tag) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
  if (tag.size <= kWindow) return ContainsByMasks(bytes, text.size(), tag);
#endif
  return ContainsByBytes(bytes, text.size(), tag);
}

}  // namespace

bool ContainsTag(std::string_view text, std::string_view tag) {
  if (text.empty()) return false;
  if (tag.empty()) return true;
  if (tag.size() > text.size()) return false;
  return Contains(text, MakeNeedle(tag));
}

bool MatchesAllTags(std::string_view tag_list_text, std::span<const std::string> search_tags) {
  if (tag_list_text.empty()) return false;
  for (const std::string& tag : search_tags) {
    if (!ContainsTag(tag_list_text, tag)) return false;
  }
  return true;
}

TagMatcher::TagMatcher(std::span<const std::string> search_tags) {
  tags_.reserve(search_tags.size());
  for (const std::string& tag : search_tags) {
    Tag& prepared = tags_.emplace_back();
    prepared.bytes = tag;
    std::memset(prepared.first, tag.empty() ? 0 : tag.front(), sizeof(prepared.first));
    std::memset(prepared.final, tag.empty() ? 0 : tag.back(), sizeof(prepared.final));
  }
}

namespace {

// A tag of a TagMatcher ready for the search: its bytes, and its first and last bytes sixteen times.
inline Needle Prepare(std::string_view tag, const unsigned char* first, const unsigned char* final) {
  Needle needle;
  needle.bytes = reinterpret_cast<const unsigned char*>(tag.data());
  needle.size = tag.size();
#if defined(__SSE2__)
  needle.first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  needle.final = _mm_loadu_si128(reinterpret_cast<const __m128i*>(final));
#else
  (void)first;
  (void) final;
#endif
  return needle;
}

// Needs a text and a tag that are not empty. The common text of 16 to 64 bytes takes the short way
// here; other sizes call Contains.
inline bool ContainsPrepared(std::string_view text, const Needle& tag) {
  const std::size_t size = text.size();
  if (tag.size > size) return false;
#if defined(__SSE2__)
  if (size - 16 <= kWindow - 16) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::uint64_t found = WindowCandidates(bytes, size, tag);
    return found != 0 && AnyMatch(bytes, tag.bytes, tag.size, found);
  }
#endif
  return Contains(text, tag);
}

}  // namespace

bool TagMatcher::Matches(std::string_view tag_list_text) const {
  if (tag_list_text.empty()) return false;
  for (const Tag& tag : tags_) {
    if (!tag.bytes.empty() && !ContainsPrepared(tag_list_text, Prepare(tag.bytes, tag.first, tag.final))) {
      return false;
    }
  }
  return true;
}

// Tag by tag rather than text by text: the first tag goes over every text, each further tag over
// the texts still in, so that one tag's prepared bytes stay in registers through a whole loop.
void TagMatcher::MatchEach(std::span<const std::string_view> texts, std::size_t stride,
                           std::vector<std::size_t>& hits) const {
  const std::size_t begin = hits.size();
  auto tag = tags_.begin();
  while (tag != tags_.end() && tag->bytes.empty()) ++tag;
  if (tag == tags_.end()) {
    for (std::size_t i = 0, number = 0; i < texts.size(); i += stride, ++number) {
      if (!texts[i].empty()) hits.push_back(number);
    }
    return;
  }
  const Needle first = Prepare(tag->bytes, tag->first, tag->final);
  for (std::size_t i = 0, number = 0; i < texts.size(); i += stride, ++number) {
    if (!texts[i].empty() && ContainsPrepared(texts[i], first)) hits.push_back(number);
  }
  for (++tag; tag != tags_.end(); ++tag) {
    if (tag->bytes.empty()) continue;
    const Needle needle = Prepare(tag->bytes, tag->first, tag->final);
    std::size_t kept = begin;
    for (std::size_t k = begin; k < hits.size(); ++k) {
      if (ContainsPrepared(texts[hits[k] * stride], needle)) hits[kept++] = hits[k];
    }
    hits.resize(kept);
  }
}

}  // namespace vellumark::search
