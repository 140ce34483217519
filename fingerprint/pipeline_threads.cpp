/*
 * Runs a reader task and a digest task on two threads and waits for both. FreshThreads starts two
 * threads on each call, while ResidentThreads posts the tasks to two long-lived WorkerThreads.
 * Each worker takes its task through posted_ and reports its end through done_.
 */
#include "fingerprint/pipeline_threads.h"

#include <system_error>

namespace vellumark::fingerprint {

bool FreshThreads::Run(std::function<void()> reader, std::function<void()> digest) {
  std::thread reader_thread;
  try {
    reader_thread = std::thread(std::move(reader));
  } catch (const std::system_error&) {
    return false;
  }
  try {
    // Copies digest rather than moving it, so the fallback below still has a callable if the
    // thread cannot start.
    std::thread digest_thread(digest);
    digest_thread.join();
  } catch (const std::system_error&) {
    // The reader is already waiting for a partner; the calling thread takes the digest's part.
    digest();
  }
  reader_thread.join();
  return true;
}

WorkerThread::WorkerThread() : thread_([this] { Loop(); }) {}

WorkerThread::~WorkerThread() {
  stopping_ = true;
  posted_.Set();
  thread_.join();
}

void WorkerThread::Post(std::function<void()> task) {
  task_ = std::move(task);
  posted_.Set();
}

void WorkerThread::WaitIdle() { done_.Wait(); }

void WorkerThread::Loop() {
  for (;;) {
    posted_.Wait();
    if (stopping_) return;
    task_();
    task_ = nullptr;
    done_.Set();
  }
}

bool ResidentThreads::Run(std::function<void()> reader, std::function<void()> digest) {
  std::lock_guard guard(one_call_at_a_time_);
  reader_.Post(std::move(reader));
  digest_.Post(std::move(digest));
  digest_.WaitIdle();
  reader_.WaitIdle();
  return true;
}

}  // namespace vellumark::fingerprint
