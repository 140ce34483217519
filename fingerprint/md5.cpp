#include "fingerprint/md5.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vellumark::fingerprint {
namespace {

// The additive constants are floor(2^32 * |sin(i + 1)|). They are computed at compile time so the
// rounds see them as immediates; long double keeps the series far more precise than the floor needs.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

constexpr long double ConstexprSine(long double x) {
  const long double two_pi = 2 * kPi;
  while (x > kPi) x -= two_pi;
  long double term = x;
  long double sum = x;
  for (int n = 1; n < 30; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr std::array<std::uint32_t, 64> MakeSineTable() {
  std::array<std::uint32_t, 64> table{};
  for (int i = 0; i < 64; ++i) {
    long double s = ConstexprSine(static_cast<long double>(i + 1));
    if (s < 0) s = -s;
    table[i] = static_cast<std::uint32_t>(s * 4294967296.0L);
  }
  return table;
}

constexpr std::array<std::uint32_t, 64> kSine = MakeSineTable();

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Which message word step i consumes.
constexpr int WordIndex(int i) {
  switch (i / 16) {
    case 0:
      return i;
    case 1:
      return (5 * i + 1) % 16;
    case 2:
      return (3 * i + 5) % 16;
    default:
      return (7 * i) % 16;
  }
}

template <int i>
[[gnu::always_inline]] inline void Step(std::uint32_t (&v)[4], const std::uint32_t (&x)[16]) {
  // The four registers rotate roles every step: a is the one the step overwrites.
  constexpr int a = (4 - i % 4) % 4;
  constexpr int b = (a + 1) % 4;
  constexpr int c = (a + 2) % 4;
  constexpr int d = (a + 3) % 4;
  std::uint32_t f;
  if constexpr (i < 16) {
    f = (v[b] & v[c]) | (~v[b] & v[d]);
  } else if constexpr (i < 32) {
    f = (v[b] & v[d]) | (v[c] & ~v[d]);
  } else if constexpr (i < 48) {
    f = v[b] ^ v[c] ^ v[d];
  } else {
    f = v[c] ^ (v[b] | ~v[d]);
  }
  v[a] = v[b] + RotateLeft(v[a] + f + x[WordIndex(i)] + kSine[i], kShift[i / 16][i % 4]);
}

template <int... i>
[[gnu::always_inline]] inline void AllSteps(std::uint32_t (&v)[4], const std::uint32_t (&x)[16],
                                            std::integer_sequence<int, i...>) {
  (Step<i>(v, x), ...);
}

void Transform(std::uint32_t (&state)[4], const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int j = 0; j < 16; ++j) {
    const std::uint8_t* p = block + 4 * j;
    x[j] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
  }
  std::uint32_t v[4] = {state[0], state[1], state[2], state[3]};
  AllSteps(v, x, std::make_integer_sequence<int, 64>{});
  for (int j = 0; j < 4; ++j) state[j] += v[j];
}

void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace

void Md5Init(Md5Context* context) {
  std::memset(context, 0, sizeof(*context));
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
}

void Md5Update(Md5Context* context, const void* data, std::size_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  std::size_t filled = (context->bit_count[0] >> 3) & 63;
  // The bit count is a 64-bit number kept as two words; carry by hand.
  const std::uint64_t bits = (std::uint64_t{context->bit_count[1]} << 32 | context->bit_count[0]) +
                             (static_cast<std::uint64_t>(length) << 3);
  context->bit_count[0] = static_cast<std::uint32_t>(bits);
  context->bit_count[1] = static_cast<std::uint32_t>(bits >> 32);

  if (filled > 0) {
    const std::size_t take = std::min(length, 64 - filled);
    std::memcpy(context->buffer + filled, input, take);
    filled += take;
    input += take;
    length -= take;
    if (filled < 64) return;
    Transform(context->state, context->buffer);
  }
  for (; length >= 64; input += 64, length -= 64) Transform(context->state, input);
  if (length > 0) std::memcpy(context->buffer, input, length);
}

void Md5Final(Md5Context* context) {
  std::uint8_t length_bytes[8];
  StoreLittleEndian(context->bit_count[0], length_bytes);
  StoreLittleEndian(context->bit_count[1], length_bytes + 4);
  // Pad with a one bit and zeros up to 56 bytes into a block, then append the length in bits.
  const std::size_t filled = (context->bit_count[0] >> 3) & 63;
  const std::size_t pad = filled < 56 ? 56 - filled : 120 - filled;
  static constexpr std::uint8_t kPadding[64] = {0x80};
  Md5Update(context, kPadding, pad);
  Md5Update(context, length_bytes, 8);
  for (int j = 0; j < 4; ++j) StoreLittleEndian(context->state[j], context->digest + 4 * j);
}

}  // namespace vellumark::fingerprint
