#pragma once
// The two ways the CNG build can derive a key by PBKDF2-HMAC-SHA256. Both are kept so the benchmark
// can compare them under Wine and on Windows; Pbkdf2HmacSha256 uses the faster one.

#include <cstdint>
#include <span>
#include <string_view>

namespace vellumark::crypto::cng {

// CNG's own BCryptDeriveKeyPBKDF2.
[[nodiscard]] bool Pbkdf2ByDeriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                     std::uint32_t iterations, std::span<std::uint8_t> out);

// Our loop over one reusable HMAC-SHA256 hash object keyed once with the password.
[[nodiscard]] bool Pbkdf2ByHashLoop(std::string_view password, std::span<const std::uint8_t> salt,
                                    std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace vellumark::crypto::cng
