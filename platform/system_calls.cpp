/*
 * Fills a buffer by repeated positioned reads, advancing offset and buffer together; a zero-byte
 * read stops at end of file, and a failed read returns nothing.
 */
#include "platform/system_calls.h"

namespace vellumark::platform {

std::optional<std::size_t> ReadFullyAt(SystemCalls& calls, SystemHandle file, std::uint64_t offset,
                                       std::span<std::byte> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::optional<std::size_t> got = calls.ReadAt(file, offset + done, into.subspan(done));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    done += *got;
  }
  return done;
}

}  // namespace vellumark::platform
