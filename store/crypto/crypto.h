#pragma once
// The crypto seam of the record store: AES-256-GCM, PBKDF2-HMAC-SHA256, random bytes and wiping.
// One implementation uses Windows CNG (bcrypt), the other OpenSSL; both produce identical bytes,
// so a table encrypted by one build opens in the other.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vellumark::crypto {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// Fills `out` from the system's cryptographic random source.
[[nodiscard]] bool RandomBytes(std::span<std::uint8_t> out);

// Derives `out.size()` bytes from `password` (taken as raw bytes) and `salt`; false for zero
// iterations or an empty `out`.
[[nodiscard]] bool Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt,
                                    std::uint32_t iterations, std::span<std::uint8_t> out);

// Encrypts `plain` into `cipher` (same size) and writes the 16-byte tag. `cipher` may alias `plain`.
[[nodiscard]] bool Aes256GcmSeal(std::span<const std::uint8_t, kKeyBytes> key,
                                 std::span<const std::uint8_t, kNonceBytes> nonce,
                                 std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain,
                                 std::span<std::uint8_t> cipher, std::span<std::uint8_t, kTagBytes> tag);

// Decrypts and authenticates; false when the tag does not match, and then `plain` has been zeroed.
[[nodiscard]] bool Aes256GcmOpen(std::span<const std::uint8_t, kKeyBytes> key,
                                 std::span<const std::uint8_t, kNonceBytes> nonce,
                                 std::span<const std::uint8_t> aad, std::span<const std::uint8_t> cipher,
                                 std::span<const std::uint8_t, kTagBytes> tag, std::span<std::uint8_t> plain);

// Overwrites memory in a way the optimiser cannot drop.
void SecureWipe(void* data, std::size_t size);

}  // namespace vellumark::crypto
