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
  Verifier(const unsigned char* text, const Needle& tag) : text_(text), tag_(tag) {}

  // `pos` holds the tag's first and last bytes: true when it holds the rest and begins a character.
  bool IsMatchAt(std::size_t pos) {
    if (tag_.size > 2 && std::memcmp(text_ + pos + 1, tag_.bytes + 1, tag_.size - 2) != 0) return false;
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
  const Needle& tag_;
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

struct Masks {
  std::uint64_t first = 0;  // bit i: byte i is the tag's first byte
  std::uint64_t final = 0;  // bit i: byte i is the tag's last byte
};

inline std::uint32_t EqualBytes(__m128i bytes, __m128i byte) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)));
}

// The masks of `n` bytes from `p`, 16 <= n <= 64: four 16-byte loads, the later ones moved back to
// end at the last byte where n is short. Overlapping loads set the same bits twice.
inline Masks WindowMasks(const unsigned char* p, std::size_t n, const Needle& tag) {
  Masks masks;
  for (std::size_t k = 0; k < kWindow; k += 16) {
    const std::size_t at = k + 16 <= n ? k : n - 16;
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
  masks.first = (EqualBytes(head, tag.first) & keep) | static_cast<std::uint64_t>(EqualBytes(tail, tag.first) & keep)
                                                           << tail_at;
  masks.final = (EqualBytes(head, tag.final) & keep) | static_cast<std::uint64_t>(EqualBytes(tail, tag.final) & keep)
                                                           << tail_at;
  return masks;
}

// Starts whose first and last bytes match; a start i of the masks needs i + size - 1 inside them.
inline std::uint64_t Candidates(const Masks& masks, const Needle& tag) {
  return masks.first & (masks.final >> (tag.size - 1));
}

// Needs 0 < tag size <= min(text size, 64).
inline bool ContainsByMasks(const unsigned char* text, std::size_t size, const Needle& tag) {
  if (size >= 16 && size <= kWindow) {
    const std::uint64_t found = Candidates(WindowMasks(text, size, tag), tag);
    return found != 0 && Verifier(text, tag).AnyMatch(0, found);
  }
  if (size < 16) {
    const std::uint64_t found = Candidates(ShortMasks(text, size, tag), tag);
    return found != 0 && Verifier(text, tag).AnyMatch(0, found);
  }
  // Longer texts in windows of 64 bytes, each holding the starts from `pos` that fit in it; the last
  // window is moved back to end at the text's end.
  Verifier verifier(text, tag);
  const std::size_t last = size - tag.size;
  for (std::size_t pos = 0; pos <= last;) {
    const std::size_t window = pos + kWindow <= size ? pos : size - kWindow;
    const std::uint64_t found = Candidates(WindowMasks(text + window, kWindow, tag), tag) >> (pos - window);
    if (found != 0 && verifier.AnyMatch(pos, found)) return true;
    pos = window + kWindow - tag.size + 1;
  }
  return false;
}
#endif

// Needs 0 < tag size <= text size.
inline bool Contains(std::string_view text, const Needle& tag) {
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

bool TagMatcher::Matches(std::string_view tag_list_text) const {
  if (tag_list_text.empty()) return false;
  for (const Tag& tag : tags_) {
    if (tag.bytes.empty()) continue;
    if (tag.bytes.size() > tag_list_text.size()) return false;
    Needle needle;
    needle.bytes = reinterpret_cast<const unsigned char*>(tag.bytes.data());
    needle.size = tag.bytes.size();
#if defined(__SSE2__)
    needle.first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tag.first));
    needle.final = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tag.final));
#endif
    if (!Contains(tag_list_text, needle)) return false;
  }
  return true;
}

}  // namespace vellumark::search
