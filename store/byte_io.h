#pragma once
// Fixed little-endian integers and LEB128 varints, so the file layout is the same on every build.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vellumark::store {

inline void PutU32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU64(std::uint8_t* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t GetU32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
inline std::uint64_t GetU64(const std::uint8_t* in) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  PutU32(b, v);
  out.insert(out.end(), b, b + 4);
}
inline void AppendU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t b[8];
  PutU64(b, v);
  out.insert(out.end(), b, b + 8);
}
inline void AppendBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

inline constexpr std::size_t kMaxVarintBytes = 10;

// Writes `v` as LEB128 into `out` (room for kMaxVarintBytes) and returns the byte count.
inline std::size_t PutVarint(std::uint8_t* out, std::uint64_t v) {
  std::size_t n = 0;
  while (v >= 0x80) {
    out[n++] = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  out[n++] = static_cast<std::uint8_t>(v);
  return n;
}
inline std::size_t VarintSize(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}
inline void AppendVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  std::uint8_t b[kMaxVarintBytes];
  out.insert(out.end(), b, b + PutVarint(b, v));
}

// Decodes a varint already known to be well formed and advances `p` past it.
inline std::uint64_t ReadCheckedVarint(const std::uint8_t*& p) {
  // One byte is the common case: field lengths below 128.
  if (*p < 0x80) return *p++;
  std::uint64_t v = 0;
  unsigned shift = 0;
  while (*p & 0x80) {
    v |= static_cast<std::uint64_t>(*p++ & 0x7f) << shift;
    shift += 7;
  }
  v |= static_cast<std::uint64_t>(*p++) << shift;
  return v;
}

// Reads bytes from a span with bounds checks; any overrun leaves the reader failed for good,
// so a parser can read a whole structure and test ok() once.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t position() const { return pos_; }

  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = GetU32(data_.data() + pos_);
    pos_ += 4;
    return v;
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (!Need(1)) return 0;
      std::uint8_t b = data_[pos_++];
      if (shift == 63 && b > 1) break;  // would overflow 64 bits
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    ok_ = false;
    return 0;
  }
  std::span<const std::uint8_t> Bytes(std::uint64_t size) {
    if (!Need(size)) return {};
    auto out = data_.subspan(pos_, static_cast<std::size_t>(size));
    pos_ += static_cast<std::size_t>(size);
    return out;
  }

 private:
  bool Need(std::uint64_t size) {
    if (!ok_ || size > data_.size() - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace vellumark::store
