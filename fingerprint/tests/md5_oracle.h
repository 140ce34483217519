#pragma once
// An MD5 that is not ours, to check ours against: OpenSSL natively, cryptdll's MD5Init, MD5Update
// and MD5Final under Windows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::fingerprint::testing {

// Lowercase hexadecimal digest of `bytes`, fed in pieces of `chunk` bytes (0: in one piece);
// nothing when the oracle is unavailable.
std::optional<std::string> OracleMd5Text(std::string_view bytes, std::size_t chunk = 0);

}  // namespace vellumark::fingerprint::testing
