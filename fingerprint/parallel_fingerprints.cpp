#include "fingerprint/parallel_fingerprints.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "fingerprint/direct_fingerprint.h"
#include "fingerprint/fingerprint.h"

namespace vellumark::fingerprint {
namespace {

constexpr auto kStepInterval = std::chrono::milliseconds(50);
// How many files each worker may start past the count last told to the step.
constexpr std::size_t kFilesAheadPerWorker = 4;

// What the workers and the caller share; every field is read and written under `lock`.
struct Job {
  explicit Job(std::span<const std::string> job_paths)
      : paths(job_paths), results(job_paths.size()), ready(job_paths.size(), 0) {}

  std::span<const std::string> paths;
  std::mutex lock;
  std::condition_variable changed;   // a file is ready, or the job failed: for the caller
  std::condition_variable room;      // `allowed` grew, or the job stops: for the workers
  std::size_t allowed = 0;           // files with an index below it may be started
  std::vector<std::string> results;
  std::vector<char> ready;
  std::size_t next = 0;
  bool stop = false;
  bool failed = false;
};

// A worker takes whole files and reads each with plain reads on its own thread: a worker per core
// is the parallelism, so a reader and a digest thread per worker would only add hand-offs.
void Work(Job& job) noexcept {
  try {
    platform::SystemCalls& calls = platform::PlatformSystemCalls();
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock guard(job.lock);
        job.room.wait(guard, [&] { return job.stop || job.next < job.allowed || job.next == job.paths.size(); });
        if (job.stop || job.next == job.paths.size()) return;
        index = job.next++;
      }
      std::string fingerprint = DirectFingerprint(job.paths[index], calls);
      {
        std::lock_guard guard(job.lock);
        job.results[index] = std::move(fingerprint);
        job.ready[index] = 1;
      }
      job.changed.notify_one();
    }
  } catch (...) {
    // Out of memory or threads: the file in hand never gets ready, so the run ends there.
    {
      std::lock_guard guard(job.lock);
      job.failed = true;
      job.stop = true;
    }
    job.changed.notify_one();
    job.room.notify_all();
  }
}

// Joins every worker when the run ends, however it ends.
class Workers {
 public:
  explicit Workers(Job& job) : job_(job) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    {
      std::lock_guard guard(job_.lock);
      job_.stop = true;
    }
    job_.room.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  // False when the system gives no further thread.
  bool Add() {
    try {
      threads_.emplace_back([this] { Work(job_); });
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  std::size_t count() const { return threads_.size(); }

 private:
  Job& job_;
  std::vector<std::thread> threads_;
};

FingerprintRun OneByOne(std::span<const std::string> paths, const FingerprintStep& step) {
  FingerprintRun run;
  run.fingerprints.reserve(paths.size());
  for (const std::string& path : paths) {
    if (!step(run.fingerprints.size())) {
      run.stopped = true;
      return run;
    }
    run.fingerprints.push_back(FileFingerprint(path));
  }
  step(run.fingerprints.size());
  return run;
}

}  // namespace

unsigned CoreCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

FingerprintRun ComputeFingerprints(std::span<const std::string> paths, unsigned workers,
                                   const FingerprintStep& step) {
  if (workers == 0 || paths.empty()) return OneByOne(paths, step);
  Job job(paths);
  const std::size_t ahead = kFilesAheadPerWorker * workers;
  job.allowed = ahead;
  FingerprintRun run;
  std::size_t done = 0;
  {
    Workers pool(job);
    while (pool.count() < workers && pool.count() < paths.size() && pool.Add()) {
    }
    if (pool.count() == 0) return OneByOne(paths, step);
    bool go_on = true;
    while (go_on) {
      std::size_t now_done = done;
      bool failed = false;
      {
        std::unique_lock guard(job.lock);
        job.changed.wait_for(guard, kStepInterval, [&] { return job.failed || job.ready[done] != 0; });
        while (now_done < paths.size() && job.ready[now_done] != 0) ++now_done;
        failed = job.failed;
      }
      done = now_done;
      if (done == paths.size()) break;
      if (failed) {
        run.stopped = true;
        break;
      }
      go_on = step(done);
      if (!go_on) {
        run.stopped = true;
      } else {
        {
          std::lock_guard guard(job.lock);
          job.allowed = done + ahead;
        }
        job.room.notify_all();
      }
    }
  }
  // Every worker has been joined: the results are the caller's alone now, and files finished after
  // the stop still count when they extend the leading run.
  while (done < paths.size() && job.ready[done] != 0) ++done;
  run.stopped = done < paths.size();
  run.fingerprints.assign(std::make_move_iterator(job.results.begin()),
                          std::make_move_iterator(job.results.begin() + static_cast<std::ptrdiff_t>(done)));
  if (done == paths.size()) step(done);
  return run;
}

}  // namespace vellumark::fingerprint
