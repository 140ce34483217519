#pragma once
// The program's skin images, built by the compiler from their designs and kept in its constant
// data, back to back in the order of the skin selector's entries.

#include <cstdint>
#include <span>

namespace vellumark::skin {

inline constexpr int kSkinCount = 3;

// The image of skin `number` (1 "中国红", 2 "win7蓝", 3 "时尚黑"); empty for any other number.
std::span<const std::uint8_t> SkinImage(int number);

}  // namespace vellumark::skin
