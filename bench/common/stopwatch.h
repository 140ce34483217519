#pragma once
// A small timing harness for benchmarks that must also run under Wine, where Google Benchmark is
// not packaged: time a piece of work and print one line of figures.

#include <time.h>

#include <cstdio>

namespace vellumark::bench {

// A monotonic clock read with clock_gettime (winpthreads provides it for mingw) rather than
// <chrono>: under C++20, <chrono> spells microseconds with a micro sign that code page 936 cannot
// hold, so it does not compile with this project's narrow execution character set.
class Stopwatch {
 public:
  Stopwatch() : start_(Now()) {}
  double Seconds() const { return Now() - start_; }
  void Restart() { start_ = Now(); }

 private:
  static double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  double start_;
};

// Prints "name: <count> items in <s> s = <rate> items/s" so runs can be compared side by side.
inline void ReportRate(const char* name, double items, double seconds) {
  std::printf("%-48s %12.0f items %10.4f s %14.0f items/s\n", name, items, seconds,
              seconds > 0 ? items / seconds : 0.0);
  std::fflush(stdout);
}

}  // namespace vellumark::bench
