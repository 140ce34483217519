#pragma once
// The fingerprint of a file: the digest text of its content when it is below 100000 bytes,
// otherwise of its first and last 100 bytes. Files are found again by it wherever they lie.

#include <cstdint>
#include <string>
#include <string_view>

#include "fingerprint/file_access.h"
#include "fingerprint/pipeline_threads.h"
#include "platform/system_calls.h"

namespace vellumark::fingerprint {

inline constexpr std::int64_t kWholeFileLimit = 100000;
inline constexpr std::uint32_t kHeadTailBytes = 100;

// Everything a fingerprint is computed with: the head-and-tail reads and the whole-file digest
// each have a file access layer of their own.
struct FingerprintTools {
  platform::SystemCalls& calls;
  FileAccessLayer& head_tail_files;
  FileAccessLayer& whole_file_files;
  PipelineThreads& threads;
};

// The program's own tools, made at first use and kept for the whole run.
FingerprintTools& ProgramFingerprintTools();

// `path` is a full path in code page 936. The empty text when the file cannot be read whole.
std::string FileFingerprint(std::string_view path, FingerprintTools& tools);
inline std::string FileFingerprint(std::string_view path) {
  return FileFingerprint(path, ProgramFingerprintTools());
}

// The digest text of the first and last 100 bytes of the file; the empty text when the file cannot
// be opened or read.
std::string HeadTailDigest(FileAccessLayer& files, std::string_view path);

}  // namespace vellumark::fingerprint
