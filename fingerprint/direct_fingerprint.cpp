#include "fingerprint/direct_fingerprint.h"

#include <array>
#include <cstddef>

#include "fingerprint/digest.h"
#include "fingerprint/fingerprint.h"

namespace vellumark::fingerprint {

std::string DirectFingerprint(std::string_view path, platform::SystemCalls& calls) {
  const platform::UniqueFile file(
      &calls, calls.OpenFile(path, platform::OpenRequest{
                                       platform::FileAccess::kRead, platform::FileCreation::kExistingOnly,
                                       platform::FileSharing::kReadWrite, platform::kSequentialScanFlag}));
  if (!file) return {};
  // A size the system cannot tell counts as 0, so the file is read whole, as FileFingerprint does.
  const std::int64_t size = calls.FileSize(file.Get()).value_or(0);
  if (size < kWholeFileLimit) {
    std::array<std::byte, 16384> buffer;
    Digest digest;
    std::uint64_t offset = 0;
    for (;;) {
      const std::optional<std::size_t> got = calls.ReadAt(file.Get(), offset, buffer);
      if (!got) return {};
      if (*got == 0) break;
      digest.AddMemory(buffer.data(), *got);
      offset += *got;
    }
    digest.Finish();
    return digest.Text();
  }
  // A failed read gives the empty text, never the digest of part of the head and tail.
  std::array<std::byte, 2 * kHeadTailBytes> head_and_tail;
  const auto head =
      platform::ReadFullyAt(calls, file.Get(), 0, std::span(head_and_tail).first(kHeadTailBytes));
  if (!head) return {};
  const auto tail =
      platform::ReadFullyAt(calls, file.Get(), static_cast<std::uint64_t>(size - kHeadTailBytes),
                            std::span(head_and_tail).subspan(*head, kHeadTailBytes));
  if (!tail) return {};
  return BytesDigest(std::string_view(reinterpret_cast<const char*>(head_and_tail.data()), *head + *tail));
}

}  // namespace vellumark::fingerprint
