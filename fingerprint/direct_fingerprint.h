#pragma once
// The file fingerprint again, read with plain reads on the calling thread: no views and no reader
// and digest threads. Workers that each take whole files use it, because under Wine every mapping
// call and every event hand-off between threads is a round trip through the one server process,
// which several workers would only queue on. It gives the same text as FileFingerprint.

#include <string>
#include <string_view>

#include "platform/system_calls.h"

namespace vellumark::fingerprint {

// `path` is a full path in code page 936. The empty text when the file cannot be read.
std::string DirectFingerprint(std::string_view path, platform::SystemCalls& calls);

}  // namespace vellumark::fingerprint
