#include "fingerprint/fingerprint.h"

#include "fingerprint/digest.h"
#include "fingerprint/whole_file_digest.h"

namespace vellumark::fingerprint {

FingerprintTools& ProgramFingerprintTools() {
  static FileAccessLayer head_tail_files(platform::PlatformSystemCalls());
  static FileAccessLayer whole_file_files(platform::PlatformSystemCalls());
  static ResidentThreads threads;
  static FingerprintTools tools{platform::PlatformSystemCalls(), head_tail_files, whole_file_files, threads};
  return tools;
}

std::string HeadTailDigest(FileAccessLayer& files, std::string_view path) {
  const std::uint32_t id = files.Open(path, kOpenRead, kShareReadWrite);
  if (id == 0) return {};
  // A failed seek or read gives the empty text like every other unreadable file, never the digest
  // of part of the bytes, which would stand for content that was not seen.
  std::string head_and_tail;
  bool complete = files.Seek(id, 0, kFromStart);
  if (complete) {
    auto head = files.Read(id, kHeadTailBytes);
    complete = head.ok;
    head_and_tail += head.bytes;
  }
  complete = complete && files.Seek(id, -std::int64_t{kHeadTailBytes}, kFromEnd);
  if (complete) {
    auto tail = files.Read(id, kHeadTailBytes);
    complete = tail.ok;
    head_and_tail += tail.bytes;
  }
  files.Close(id);
  return complete ? BytesDigest(head_and_tail) : std::string();
}

std::string FileFingerprint(std::string_view path, FingerprintTools& tools) {
  const std::int64_t size = tools.calls.QuerySize(path).value_or(0);
  if (size < kWholeFileLimit) return WholeFileDigest(tools.whole_file_files, path, tools.threads);
  return HeadTailDigest(tools.head_tail_files, path);
}

}  // namespace vellumark::fingerprint
