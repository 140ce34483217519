#pragma once
// The digest of a whole file by two threads: a reader that maps and touches the next view while a
// digest thread feeds the previous one to the digest object. Used for files below 100000 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fingerprint/file_access.h"
#include "fingerprint/pipeline_threads.h"

namespace vellumark::fingerprint {

inline constexpr std::uint32_t kPipelineViewBytes = 204800;

// The digest text of the file's content; the empty text when it cannot be opened or read.
std::string WholeFileDigest(FileAccessLayer& files, std::string_view path, PipelineThreads& threads);

// The pipeline on a handle already open in `files`.
std::string PipelineDigest(FileAccessLayer& files, std::uint32_t handle_id, PipelineThreads& threads);

// Shared blocks alive in the process, so tests can see that none is left behind.
std::size_t SharedBlockLiveCount();

}  // namespace vellumark::fingerprint
