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
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WorkerThread::Post(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    task_ = std::move(task);
    busy_ = true;
  }
  changed_.notify_all();
}

void WorkerThread::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void WorkerThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    auto task = std::move(task_);
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    changed_.notify_all();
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
