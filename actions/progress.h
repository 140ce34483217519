#pragma once
// How every action tells its caller how far it has got and lets it stop: told `done` of `total`
// steps (0 while the total is not known yet) with the item in hand, it answers false to stop.
// What was done before a stop stays done, and the action's outcome says it stopped.

#include <cstddef>
#include <functional>
#include <string_view>

namespace vellumark::actions {

using Progress = std::function<bool(std::size_t done, std::size_t total, std::string_view item)>;

// Asks `progress` when there is one; without one the work never stops.
inline bool Tell(const Progress& progress, std::size_t done, std::size_t total, std::string_view item = {}) {
  return !progress || progress(done, total, item);
}

}  // namespace vellumark::actions
