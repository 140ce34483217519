// Prints the time of one PBKDF2-HMAC-SHA256 derivation at the store's iteration count. Opening the
// two tables derives twice at start-up, so this figure, doubled, is the password's share of start-up.
// On Windows it times both CNG ways of deriving, which is how the seam's choice was made.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "common/stopwatch.h"
#include "store/crypto/crypto.h"
#ifdef _WIN32
#include "store/crypto/cng_pbkdf2.h"
#endif

namespace {

using Derive = bool (*)(std::string_view, std::span<const std::uint8_t>, std::uint32_t,
                        std::span<std::uint8_t>);

bool TimeOne(const char* name, Derive derive, std::uint32_t iterations) {
  const std::uint8_t salt[16] = {0x3c, 0x91, 0x5e, 0x02, 0xa7, 0x44, 0xd8, 0x1b,
                                 0x6f, 0xe0, 0x73, 0x29, 0xc5, 0x8a, 0x17, 0xb4};
  std::uint8_t key[32] = {};
  vellumark::bench::Stopwatch stopwatch;
  const bool ok = derive("correct horse battery", std::span<const std::uint8_t>(salt), iterations,
                         std::span<std::uint8_t>(key));
  const double seconds = stopwatch.Seconds();
  std::printf("%-40s %8u iterations %9.3f s%s\n", name, iterations, seconds, ok ? "" : "  FAILED");
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t iterations =
      argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 600000;
  bool ok = TimeOne("Pbkdf2HmacSha256 (the seam's choice)", &vellumark::crypto::Pbkdf2HmacSha256, iterations);
#ifdef _WIN32
  ok = TimeOne("CNG BCryptDeriveKeyPBKDF2", &vellumark::crypto::cng::Pbkdf2ByDeriveKey, iterations) && ok;
  ok = TimeOne("CNG reusable HMAC hash loop", &vellumark::crypto::cng::Pbkdf2ByHashLoop, iterations) && ok;
#endif
  return ok ? 0 : 1;
}
