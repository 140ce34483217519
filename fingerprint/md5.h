#pragma once
// MD5 as defined by RFC 1321, with its context laid out exactly like the system's MD5_CTX so a
// context can be handed to either implementation.

#include <cstddef>
#include <cstdint>

namespace vellumark::fingerprint {

struct Md5Context {
  std::uint32_t bit_count[2];  // message length in bits, low word first
  std::uint32_t state[4];      // the running A, B, C, D
  std::uint8_t buffer[64];     // bytes of a block not yet complete
  std::uint8_t digest[16];     // written by Md5Final
};
// Two counts, four state words, a 64-byte block and a 16-byte digest: 104 bytes, as the system has it.
static_assert(sizeof(Md5Context) == 104, "the context must match the system's layout");

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, std::size_t length);
void Md5Final(Md5Context* context);

}  // namespace vellumark::fingerprint
