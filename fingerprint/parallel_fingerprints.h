#pragma once
// Fingerprints of many files at once, on as many worker threads as the machine has cores. Each
// worker reads its files with plain reads on its own thread; the workers live for the whole job,
// because a thread start costs about a millisecond under Wine. The caller sees the fingerprints in
// file order, so what it does with them comes out exactly as if they had been computed one by one.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vellumark::fingerprint {

// One worker per core the system reports, at least one.
unsigned CoreCount();

// Told on the calling thread, about every 50 ms and whenever more files are done, how many leading
// files have their fingerprint. It answers false to stop: no further file is started, files in
// hand are finished and dropped unless they extend the leading run. Workers start no file more than
// a few per worker past the count last told, so a stop comes close to where the caller saw the work.
using FingerprintStep = std::function<bool(std::size_t done)>;

struct FingerprintRun {
  // The fingerprints of the leading files, in file order; all of them unless `stopped`.
  std::vector<std::string> fingerprints;
  bool stopped = false;  // the step asked to stop, or a worker could not go on
};

// `workers` 0: one file after the other on the calling thread, with the program's own tools.
// Otherwise up to that many workers (never more than files), every one joined before this returns.
FingerprintRun ComputeFingerprints(std::span<const std::string> paths, unsigned workers,
                                   const FingerprintStep& step);

}  // namespace vellumark::fingerprint
