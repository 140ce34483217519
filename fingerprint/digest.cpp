/*
 * Wraps the MD5 routines. Start resets the context and clears the text, AddMemory feeds bytes, and
 * Finish closes the context and stores its 32-digit text. TextDigest and BytesDigest each run one
 * fresh Digest over a single string.
 */
#include "fingerprint/digest.h"

namespace vellumark::fingerprint {

void Digest::Start() {
  Md5Init(&context_);
  text_.clear();
}

void Digest::AddMemory(const void* data, std::size_t length) {
  // Zero-length input is skipped, so an empty text adds nothing.
  if (length > 0) Md5Update(&context_, data, length);
}

void Digest::Finish() {
  Md5Final(&context_);
  text_ = DigestText(context_.digest);
}

std::string DigestText(const std::uint8_t (&digest)[16]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // The high four bits give the first digit and the low four bits the second; byte 0x0a becomes
    // "0a".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return text;
}

std::string TextDigest(std::string_view text) {
  Digest digest;
  digest.AddText(text);
  digest.Finish();
  return digest.Text();
}

std::string BytesDigest(std::string_view bytes) {
  Digest digest;
  digest.AddBytes(bytes);
  digest.Finish();
  return digest.Text();
}

}  // namespace vellumark::fingerprint
