// Our MD5 fed in the pieces the input chooses must equal OpenSSL's over the whole input.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fingerprint/digest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the piece size; the rest is the message.
  const std::size_t piece = data[0] + 1u;
  const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);

  vellumark::fingerprint::Digest digest;
  for (std::size_t offset = 0; offset < message.size(); offset += piece)
    digest.AddBytes(message.substr(offset, piece));
  digest.Finish();

  unsigned char expected[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(message.data(), message.size(), expected, &length, EVP_md5(), nullptr) != 1 ||
      length != 16) {
    return 0;
  }
  std::uint8_t expected_bytes[16];
  for (int i = 0; i < 16; ++i) expected_bytes[i] = expected[i];
  if (digest.Text() != vellumark::fingerprint::DigestText(expected_bytes)) std::abort();
  return 0;
}
