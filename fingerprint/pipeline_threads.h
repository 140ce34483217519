#pragma once
// How the reader and digest tasks of one whole-file digest get their threads: two new threads per
// call, or two threads kept alive between calls (a thread start costs about a millisecond under
// Wine, which would dominate the digest of a small file).

#include <functional>
#include <mutex>
#include <thread>

#include "fingerprint/auto_reset_event.h"

namespace vellumark::fingerprint {

class PipelineThreads {
 public:
  virtual ~PipelineThreads() = default;
  // Runs both tasks on threads of their own and returns once both have ended. False when the
  // reader task could not be started; neither task has run then.
  virtual bool Run(std::function<void()> reader, std::function<void()> digest) = 0;
};

class FreshThreads final : public PipelineThreads {
 public:
  bool Run(std::function<void()> reader, std::function<void()> digest) override;
};

// One thread that runs posted tasks one after the other until it is destroyed. One task at a time:
// each Post is followed by its WaitIdle before the next.
class WorkerThread {
 public:
  WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();
  void Post(std::function<void()> task);
  // Returns once the posted task has ended; called once for every Post.
  void WaitIdle();

 private:
  void Loop();

  // The task is written before `posted_` is set and read after it is taken; the events order it.
  AutoResetEvent posted_;
  AutoResetEvent done_;
  std::function<void()> task_;
  bool stopping_ = false;
  std::thread thread_;  // last, so it starts after the members it uses exist
};

class ResidentThreads final : public PipelineThreads {
 public:
  bool Run(std::function<void()> reader, std::function<void()> digest) override;

 private:
  std::mutex one_call_at_a_time_;
  WorkerThread reader_;
  WorkerThread digest_;
};

}  // namespace vellumark::fingerprint
