#pragma once
// The digest object every digest of the program goes through, and the two one-shot digests built on
// it. Digest texts are 32 lowercase hexadecimal digits.

#include <cstddef>
#include <string>
#include <string_view>

#include "fingerprint/md5.h"

namespace vellumark::fingerprint {

// One MD5 computation: started, fed, finished, read. Owned by one thread at a time.
class Digest {
 public:
  Digest() { Start(); }
  Digest(const Digest&) = default;
  Digest& operator=(const Digest&) = default;

  // Back to the initial MD5 state; the text is empty again.
  void Start();
  void AddMemory(const void* data, std::size_t length);
  void AddText(std::string_view text) { AddMemory(text.data(), text.size()); }
  void AddBytes(std::string_view bytes) { AddMemory(bytes.data(), bytes.size()); }
  // Completes the digest and builds its text.
  void Finish();
  // Empty until Finish has run.
  const std::string& Text() const { return text_; }
  const Md5Context& Context() const { return context_; }

 private:
  Md5Context context_;
  std::string text_;
};

// The 16 bytes as 32 lowercase hexadecimal digits, two per byte, a leading zero kept.
std::string DigestText(const std::uint8_t (&digest)[16]);

// Digest text of the text's bytes (no terminating zero); folder keys are made this way.
std::string TextDigest(std::string_view text);
// Digest text of a byte string.
std::string BytesDigest(std::string_view bytes);

}  // namespace vellumark::fingerprint
