/*
 * Gives each test its own scratch space: TempFolder makes a uniquely named folder under the system
 * temp directory and removes it with all its contents on destruction, while Write and PathOf build
 * paths inside it. NumberedName and RandomBytes produce loop file names and seed-determined
 * content, so expected results can be recomputed.
 */
#include "fingerprint/tests/test_files.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vellumark::fingerprint::testing {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  std::random_device entropy;
  // A random value plus a process-wide counter keeps folders apart across processes and between
  // folders in one process.
  root_ = std::filesystem::temp_directory_path() /
          ("vm_fingerprint_" + std::to_string(entropy()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(root_);
}

TempFolder::~TempFolder() {
  // Errors are swallowed, so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::PathOf(std::string_view name) const { return (root_ / std::string(name)).string(); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
  const auto path = root_ / std::string(name);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a short write both throw.
  if (!out) throw std::runtime_error("cannot write test file " + path.string());
  return path.string();
}

std::string NumberedName(std::string_view prefix, std::size_t number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  // Keeps only the low 8 bits of each 32-bit output; the same seed and count always give the same
  // bytes.
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

}  // namespace vellumark::fingerprint::testing
