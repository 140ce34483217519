#pragma once
// Independent items of work shared out to worker threads that live for the whole run, while the
// calling thread hears which items are finished and may stop the run. The duplicate search hands it
// one item per size of file, so every core reads and compares files at once.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace vellumark::search {

// Does one item; called on one worker thread only, so it may keep buffers of its own.
using ItemWork = std::function<void(std::size_t item)>;
// Made once per worker on the calling thread, before any thread starts.
using ItemWorkMaker = std::function<ItemWork()>;
// Told on the calling thread the items finished since it was last told, about every 50 ms; false
// stops the run, and it is then never told again.
using ItemsStep = std::function<bool(std::span<const std::size_t> finished)>;

struct ItemsRun {
  std::vector<char> finished;  // per item: whether it was done whole
  bool stopped = false;        // the step asked to stop, or a worker could not go on
};

// `workers` 0: one item after the other on the calling thread. Otherwise up to that many threads
// (never more than items), every one joined before this returns; items in hand when the run stops
// are finished and marked so.
ItemsRun RunItems(std::size_t count, unsigned workers, const ItemWorkMaker& make_work, const ItemsStep& step);

}  // namespace vellumark::search
