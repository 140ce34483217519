#include "fingerprint/fingerprint.h"

#include "fingerprint/digest.h"
#include "fingerprint/whole_file_digest.h"

namespace vellumark::fingerprint {

FingerprintTools& ProgramFingerprintTools() {
  static FileAccessLayer head_tail_files(PlatformSystemCalls());
  static FileAccessLayer whole_file_files(PlatformSystemCalls());
  static ResidentThreads threads;
  static FingerprintTools tools{PlatformSystemCalls(), head_tail_files, whole_file_files, threads};
  return tools;
}

std::string HeadTailDigest(FileAccessLayer& files, std::string_view path) {
  std::string head_and_tail;
  const std::uint32_t id = files.Open(path, kOpenRead, kShareReadWrite);
  if (id != 0) {
    // A seek or read that fails adds nothing; the digest covers whatever was read.
    if (files.Seek(id, 0, kFromStart)) head_and_tail += files.Read(id, kHeadTailBytes).bytes;
    if (files.Seek(id, -std::int64_t{kHeadTailBytes}, kFromEnd))
      head_and_tail += files.Read(id, kHeadTailBytes).bytes;
    files.Close(id);
  }
  return BytesDigest(head_and_tail);
}

std::string FileFingerprint(std::string_view path, FingerprintTools& tools) {
  const std::int64_t size = tools.calls.QuerySize(path).value_or(0);
  if (size < kWholeFileLimit) return WholeFileDigest(tools.whole_file_files, path, tools.threads);
  return HeadTailDigest(tools.head_tail_files, path);
}

}  // namespace vellumark::fingerprint
