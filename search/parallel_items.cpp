#include "search/parallel_items.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vellumark::search {
namespace {

constexpr auto kStepInterval = std::chrono::milliseconds(50);

// What the workers and the caller share; every field is read and written under `lock`.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;  // an item is finished, or a worker failed
  std::size_t next = 0;
  std::size_t running = 0;             // workers that have not returned yet
  std::vector<std::size_t> just_done;  // finished since the caller last looked
  std::vector<char> finished;
  bool stop = false;
  bool failed = false;
};

void Work(Shared& shared, const ItemWork& work) noexcept {
  for (;;) {
    std::size_t item = 0;
    {
      std::lock_guard guard(shared.lock);
      if (shared.stop || shared.next == shared.finished.size()) break;
      item = shared.next++;
    }
    try {
      work(item);
    } catch (...) {
      // Out of memory: the item is not done, and the run cannot be whole any more.
      std::lock_guard guard(shared.lock);
      shared.failed = true;
      shared.stop = true;
      break;
    }
    {
      std::lock_guard guard(shared.lock);
      shared.finished[item] = 1;
      shared.just_done.push_back(item);
    }
    shared.changed.notify_one();
  }
  {
    std::lock_guard guard(shared.lock);
    --shared.running;
  }
  shared.changed.notify_one();
}

ItemsRun OneByOne(std::size_t count, const ItemWorkMaker& make_work, const ItemsStep& step) {
  ItemsRun run{std::vector<char>(count, 0), false};
  try {
    const ItemWork work = make_work();
    for (std::size_t item = 0; item < count; ++item) {
      work(item);
      run.finished[item] = 1;
      if (!step(std::span(&item, 1)) && item + 1 < count) {
        run.stopped = true;
        return run;
      }
    }
  } catch (...) {
    run.stopped = true;
  }
  return run;
}

// Stops and joins every worker when the run ends, however it ends.
class Threads {
 public:
  explicit Threads(Shared& shared) : shared_(shared) {}
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  ~Threads() {
    {
      std::lock_guard guard(shared_.lock);
      shared_.stop = true;
    }
    for (std::thread& thread : threads_) thread.join();
  }
  // False when the system gives no further thread.
  bool Add(const ItemWork& work) {
    try {
      {
        std::lock_guard guard(shared_.lock);
        ++shared_.running;
      }
      threads_.emplace_back([this, &work] { Work(shared_, work); });
      return true;
    } catch (const std::exception&) {
      std::lock_guard guard(shared_.lock);
      --shared_.running;
      return false;
    }
  }
  std::size_t count() const { return threads_.size(); }

 private:
  Shared& shared_;
  std::vector<std::thread> threads_;
};

}  // namespace

ItemsRun RunItems(std::size_t count, unsigned workers, const ItemWorkMaker& make_work,
                  const ItemsStep& step) {
  if (workers == 0 || count <= 1) return OneByOne(count, make_work, step);
  std::vector<ItemWork> works;
  try {
    while (works.size() < workers && works.size() < count) works.push_back(make_work());
  } catch (...) {
    return ItemsRun{std::vector<char>(count, 0), true};
  }
  Shared shared;
  shared.finished.assign(count, 0);
  {
    Threads threads(shared);
    for (const ItemWork& work : works) {
      if (!threads.Add(work)) break;
    }
    if (threads.count() == 0) return OneByOne(count, make_work, step);
    std::vector<std::size_t> batch;
    for (bool last = false; !last;) {
      {
        std::unique_lock guard(shared.lock);
        shared.changed.wait_for(guard, kStepInterval,
                                [&] { return !shared.just_done.empty() || shared.running == 0; });
        batch.swap(shared.just_done);
        shared.just_done.clear();
        // The workers return only when every item is taken or the run stops: then this batch
        // holds the last items there will be.
        last = shared.running == 0;
      }
      if (!step(batch) && !last) break;
    }
  }
  // Every worker has been joined: what they finished is the caller's alone now.
  ItemsRun run{std::move(shared.finished), shared.failed};
  for (const char done : run.finished) run.stopped = run.stopped || done == 0;
  return run;
}

}  // namespace vellumark::search
