/*
 * Builds file-tag records deterministically from an index alone, so every phase and program can
 * regenerate the same record without storing it. The hash comes from a generator seeded by the
 * index. The path and tags are drawn in that order from a second generator, also seeded by the
 * index, so changing the order of the draws changes every record. FileTagRecordChunks hands out
 * records in bounded blocks so bulk phases never hold them all at once, and SampleIndices picks
 * the keys that finds look up.
 */
#include "synthetic_records.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vellumark::bench {
namespace {

// A tiny deterministic generator (splitmix64): records must be reproducible from their index alone.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call moves the state forward by a fixed step and mixes it, so one seed always gives the
  // same sequence.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Returns a value in 0..n-1 by taking the remainder; n must be non-zero.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

// Narrow literals are compiled to code page 936, so these are the bytes the program would store.
constexpr std::array<std::string_view, 8> kRoots = {
    "C:\\Users\\zhangwei\\Documents",
    "D:\\工作资料",
    "C:\\Users\\Public\\Pictures",
    "E:\\备份",
    "D:\\项目",
    "C:\\Users\\li.na\\Desktop",
    "E:\\照片",
    "D:\\Downloads",
};
constexpr std::array<std::string_view, 20> kFolders = {
    "2023年度", "报告",     "合同扫描件", "客户资料", "照片",       "旅行",   "发票",
    "设计稿",   "会议纪要", "archive",    "src",      "old",        "财务",   "个人",
    "下载",     "学习资料", "视频剪辑",   "Q3",       "新建文件夹", "drafts",
};
constexpr std::array<std::string_view, 10> kStems = {
    "季度报告", "会议记录", "合同", "IMG", "发票", "scan", "草稿", "简历", "readme", "数据",
};
constexpr std::array<std::string_view, 8> kExtensions = {".docx", ".xlsx", ".pdf", ".jpg",
                                                         ".png",  ".txt",  ".mp4", ".zip"};
// TagText picks up to five distinct entries from this list, and SyntheticTags returns it whole.
constexpr std::array<std::string_view, 24> kTags = {
    "工作", "报告", "个人", "照片", "家庭", "旅行",  "合同", "财务", "发票", "重要", "待办", "已完成",
    "学习", "音乐", "视频", "设计", "客户", "项目A", "2023", "归档", "草稿", "参考", "会议", "私密",
};

// These bounds are in bytes of the stored encoding, not in characters; PathText aborts when a path
// falls outside them.
constexpr std::size_t kShortestPath = 40;
constexpr std::size_t kLongestPath = 120;

// Writes 32 lowercase hex digits, lowest nibble first: each digit is bits & 15 before bits shifts
// right by 4, across two 64-bit draws.
std::string HashText(std::uint32_t index) {
  // Two rounds of the generator seeded by the index: 128 well-mixed bits, distinct per index in practice.
  Random random(0x5eedf00dULL * (static_cast<std::uint64_t>(index) + 1));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = random.Next();
    for (int i = 0; i < 16; ++i, bits >>= 4) text.push_back(kDigits[bits & 15]);
  }
  return text;
}

// For example, Below(81) returns 0..80, so target is 40..120; folders are added while the path
// plus separator plus file stays shorter than the target. A folder is skipped when it would push
// the path past 120 or repeat the last folder, and with at most 64 tries the path can end short of
// its target.
std::string PathText(std::uint32_t index, Random& random) {
  // The index in the file name keeps every path distinct, as real paths are.
  std::string file = std::string(kStems[random.Below(kStems.size())]) + "_" + std::to_string(index) +
                     std::string(kExtensions[random.Below(kExtensions.size())]);
  std::size_t target = kShortestPath + random.Below(kLongestPath - kShortestPath + 1);
  std::string path(kRoots[random.Below(kRoots.size())]);
  // Add folders until the path reaches its target length, never passing the longest allowed.
  for (int tries = 0; tries < 64 && path.size() + 1 + file.size() < target; ++tries) {
    std::string_view folder = kFolders[random.Below(kFolders.size())];
    if (path.size() + 1 + folder.size() + 1 + file.size() > kLongestPath) continue;
    if (path.ends_with(folder)) continue;  // no "下载\\下载"
    path += '\\';
    path += folder;
  }
  path += '\\';
  path += file;
  // Records are deterministic, so an index whose path breaks the bounds fails the same way on
  // every run.
  if (path.size() < kShortestPath || path.size() > kLongestPath) {
    std::fprintf(stderr, "record %u: path of %zu bytes is outside %zu..%zu\n", index, path.size(),
                 kShortestPath, kLongestPath);
    std::abort();
  }
  return path;
}

// Draws one to five distinct tags, each followed by '+'; two tags give for example "工作+照片+".
// Repeated picks are drawn again, which ends because at most five of the 24 tags are ever used.
std::string TagText(Random& random) {
  std::size_t wanted = 1 + random.Below(5);
  std::array<bool, kTags.size()> used{};
  std::string text;
  while (wanted > 0) {
    std::size_t pick = random.Below(kTags.size());
    if (used[pick]) continue;
    used[pick] = true;
    text += kTags[pick];
    text += '+';
    --wanted;
  }
  return text;
}

}  // namespace

// The hash does not draw from this generator; the path draws first and the tags after it.
FileTagRecord MakeFileTagRecord(std::uint32_t index) {
  Random random(0xa11ce5ULL ^ (static_cast<std::uint64_t>(index) << 20));
  FileTagRecord record;
  record.hash = HashText(index);
  record.path = PathText(index, random);
  record.tags = TagText(random);
  return record;
}

// Returns the records for indices first through first + count - 1, in order.
std::vector<FileTagRecord> MakeFileTagRecords(std::uint32_t first, std::uint32_t count) {
  std::vector<FileTagRecord> records;
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) records.push_back(MakeFileTagRecord(first + i));
  return records;
}

// Indices lie in 0..limit-1 and may repeat; the same seed gives the same sample, so store_bench
// and store_gbench look up the same keys.
std::vector<std::uint32_t> SampleIndices(std::uint32_t count, std::uint32_t limit, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::uint32_t> indices(count);
  for (auto& index : indices) index = static_cast<std::uint32_t>(random.Below(limit));
  return indices;
}

// The size is the smaller of the records left and kChunk; once next_ reaches count_ it is zero and
// the empty chunk ends the callers' loops. Each call replaces chunk_, so the previous chunk's
// contents are gone.
const std::vector<FileTagRecord>& FileTagRecordChunks::Next() {
  const std::uint32_t size = count_ - next_ < kChunk ? count_ - next_ : kChunk;
  chunk_ = MakeFileTagRecords(next_, size);
  next_ += size;
  return chunk_;
}

std::vector<std::string> SyntheticTags() { return std::vector<std::string>(kTags.begin(), kTags.end()); }

// Counts bytes of the stored encoding, not characters.
std::uint64_t TextBytes(const FileTagRecord& record) {
  return record.hash.size() + record.path.size() + record.tags.size();
}

}  // namespace vellumark::bench
