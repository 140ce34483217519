#pragma once
// A small timing harness for benchmarks that must also run under Wine, where Google Benchmark is
// not packaged: time a piece of work and print one line of figures.

#include <chrono>
#include <cstdio>

namespace vellumark::bench {

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void Restart() { start_ = std::chrono::steady_clock::now(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Prints "name: <count> items in <s> s = <rate> items/s" so runs can be compared side by side.
inline void ReportRate(const char* name, double items, double seconds) {
  std::printf("%-48s %12.0f items %10.4f s %14.0f items/s\n", name, items, seconds,
              seconds > 0 ? items / seconds : 0.0);
  std::fflush(stdout);
}

}  // namespace vellumark::bench
