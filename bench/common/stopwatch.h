#pragma once
// A small timing harness for benchmarks that must also run under Wine, where Google Benchmark is
// not packaged: time a piece of work and print one line of figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// The middle of the figures of several runs (the upper middle of an even count); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace vellumark::bench
