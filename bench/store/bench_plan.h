#pragma once
// The amounts of work both benchmark programs do, so their figures describe the same runs.

#include <cstdint>

namespace vellumark::bench {

inline constexpr std::uint32_t kBulkRecords = 1'000'000;
inline constexpr std::uint32_t kFinds = 10'000;
inline constexpr std::uint32_t kDurableWrites = 200;
// Finds look up records of the bulk append, picked at random with this seed.
inline constexpr std::uint64_t kFindSeed = 20240611;
// Durable writes add records with indices from here on, so they never repeat a bulk record.
inline constexpr std::uint32_t kDurableFirstIndex = 3'000'000'000u;
// The password of the encrypted table; a realistic mix of ASCII and Chinese.
inline constexpr const char* kPassword = "标签库2024!";

}  // namespace vellumark::bench
