#pragma once
// Synthetic file-tag records shaped like the ones the program keeps: a 32-digit hexadecimal
// fingerprint, a Windows path with Chinese folder names, and a tag list text such as 工作+报告+.
// Texts are code page 936 bytes, as the program stores them.

#include <cstdint>
#include <string>
#include <vector>

namespace vellumark::bench {

struct FileTagRecord {
  std::string hash;  // 32 lowercase hexadecimal digits
  std::string path;  // 40 to 120 bytes
  std::string tags;  // one to five tags, each followed by '+'
};

// The record with this index; the same index always gives the same record, and different indices
// give different hashes and paths, so a benchmark can regenerate any record it needs to look up.
FileTagRecord MakeFileTagRecord(std::uint32_t index);

std::vector<FileTagRecord> MakeFileTagRecords(std::uint32_t first, std::uint32_t count);

// The records 0 to count - 1 in chunks, for loops too large to hold them all at once.
class FileTagRecordChunks {
 public:
  explicit FileTagRecordChunks(std::uint32_t count) : count_(count) {}
  // The next chunk, empty once all are made; it stays valid until the next call.
  const std::vector<FileTagRecord>& Next();

 private:
  static constexpr std::uint32_t kChunk = 65536;
  std::uint32_t count_;
  std::uint32_t next_ = 0;
  std::vector<FileTagRecord> chunk_;
};

// `count` indices below `limit`, spread at random but the same on every run.
std::vector<std::uint32_t> SampleIndices(std::uint32_t count, std::uint32_t limit, std::uint64_t seed);

// Every tag a synthetic tag list text may hold, in a fixed order: the tag table a ranking counts.
std::vector<std::string> SyntheticTags();

// Bytes of the three texts together: what "stored text bytes" means in the memory figure.
std::uint64_t TextBytes(const FileTagRecord& record);

}  // namespace vellumark::bench
