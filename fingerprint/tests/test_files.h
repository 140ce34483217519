#pragma once
// Temporary folders and files for the tests, removed when the test ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellumark::fingerprint::testing {

class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  // Writes `bytes` to `name` (sub-folders made as needed) and returns the full path as the program
  // would hand it over: a narrow string.
  std::string Write(std::string_view name, std::string_view bytes) const;
  std::string PathOf(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

// `prefix` followed by the decimal number, for file names in loops.
std::string NumberedName(std::string_view prefix, std::size_t number);

// Reproducible pseudo-random bytes.
std::string RandomBytes(std::size_t count, std::uint32_t seed);

}  // namespace vellumark::fingerprint::testing
