// Tests of the platform file seam. The same cases run natively against the POSIX calls and under
// Wine against the Win32 ones, so the record store can rely on one behaviour on both.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace vellumark::platform {

// Lets failures name the status instead of dumping its bytes.
void PrintTo(IoStatus status, std::ostream* out) {
  static const char* const kNames[] = {"kOk", "kNotFound", "kExists", "kLocked", "kError"};
  *out << kNames[static_cast<int>(status)];
}

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A fresh empty directory per test, removed with whatever the test left in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
#ifdef _WIN32
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    static unsigned counter = 0;
    for (;;) {
      path_ = std::string(temp) + "vm_seam_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(counter++);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vm_seam_XXXXXX";
    path_ = mkdtemp(pattern.data());
#endif
  }

  ~ScratchDirectory() {
    for (const std::string& name : Names()) {
      const std::string full = path_ + kSeparator + name;
#ifdef _WIN32
      const std::wstring wide = platform::WideFrom936(full).value_or(L"");
      SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
#else
      if (unlink(full.c_str()) != 0) rmdir(full.c_str());
#endif
    }
#ifdef _WIN32
    RemoveDirectoryA(path_.c_str());
#else
    rmdir(path_.c_str());
#endif
  }

  std::string operator/(std::string_view name) const { return path_ + kSeparator + std::string(name); }
  const std::string& path() const { return path_; }

  // Entry names as the system lists them (on Windows through the wide API, converted to 936).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
#ifdef _WIN32
    for (const std::wstring& wide : WideNames()) {
      // A name 936 cannot hold shows as "?", so a check on it fails instead of matching by chance.
      names.push_back(platform::To936(wide).value_or("?"));
    }
#else
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
#endif
    return names;
  }

#ifdef _WIN32
  std::vector<std::wstring> WideNames() const {
    std::vector<std::wstring> names;
    std::wstring pattern(path_.begin(), path_.end());  // the temporary directory's path is ASCII
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }
#endif

 private:
  std::string path_;
};

FileSystem& Fs() { return PlatformFileSystem(); }

void WriteWhole(const std::string& path, std::string_view text) {
  std::unique_ptr<File> file;
  ASSERT_EQ(Fs().Open(path, OpenMode::kCreateOrTruncate, &file), IoStatus::kOk) << path;
  ASSERT_EQ(file->WriteAt(0, FromText(text)), IoStatus::kOk);
  ASSERT_EQ(file->Sync(), IoStatus::kOk);
}

std::string ReadWhole(const std::string& path) {
  std::unique_ptr<File> file;
  if (Fs().Open(path, OpenMode::kRead, &file) != IoStatus::kOk) return "<unreadable>";
  std::uint64_t size = 0;
  if (file->Size(&size) != IoStatus::kOk) return "<no size>";
  Bytes bytes(static_cast<std::size_t>(size));
  std::size_t read = 0;
  if (file->ReadAt(0, bytes, &read) != IoStatus::kOk || read != bytes.size()) return "<short>";
  return std::string(bytes.begin(), bytes.end());
}

struct OpenCase {
  const char* name;
  bool file_exists;
  OpenMode mode;
  IoStatus expected;
  const char* content_after;  // what the file holds afterwards; null when it must not exist
};

const OpenCase kOpenCases[] = {
    {"ReadMissing", false, OpenMode::kRead, IoStatus::kNotFound, nullptr},
    {"ReadWriteMissing", false, OpenMode::kReadWrite, IoStatus::kNotFound, nullptr},
    {"CreateNewMissing", false, OpenMode::kCreateNew, IoStatus::kOk, ""},
    {"CreateOrTruncateMissing", false, OpenMode::kCreateOrTruncate, IoStatus::kOk, ""},
    {"ReadExisting", true, OpenMode::kRead, IoStatus::kOk, "old content"},
    {"ReadWriteExisting", true, OpenMode::kReadWrite, IoStatus::kOk, "old content"},
    {"CreateNewExisting", true, OpenMode::kCreateNew, IoStatus::kExists, "old content"},
    {"CreateOrTruncateExisting", true, OpenMode::kCreateOrTruncate, IoStatus::kOk, ""},
};

TEST(FileSystemOpen, ModesOnMissingAndExistingFiles) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const std::string path = dir / "table.edb";
    if (c.file_exists) WriteWhole(path, "old content");
    std::unique_ptr<File> file;
    EXPECT_EQ(Fs().Open(path, c.mode, &file), c.expected);
    EXPECT_EQ(file != nullptr, c.expected == IoStatus::kOk);
    file.reset();
    if (c.content_after == nullptr) {
      EXPECT_FALSE(Fs().Exists(path));
    } else {
      EXPECT_EQ(ReadWhole(path), c.content_after);
    }
  }
}

TEST(FileSystemOpen, MissingDirectoryIsNotFound) {
  ScratchDirectory dir;
  const std::string path = dir / "absent" + kSeparator + "table.edb";
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreateNew}) {
    std::unique_ptr<File> file;
    EXPECT_EQ(Fs().Open(path, mode, &file), IoStatus::kNotFound);
  }
}

TEST(FileSystemOpen, PathWithZeroByteIsRefusedNotCut) {
  ScratchDirectory dir;
  const std::string path = dir / std::string("cut\0tail.edb", 12);
  std::unique_ptr<File> file;
  EXPECT_EQ(Fs().Open(path, OpenMode::kCreateNew, &file), IoStatus::kError);
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_EQ(Fs().FullPath(path), "");
}

TEST(FileSystemOpen, DirectoriesAndMissingFilesAreRefusedByKind) {
  ScratchDirectory dir;
  std::unique_ptr<File> file;
  EXPECT_EQ(Fs().Open(dir.path(), OpenMode::kRead, &file), IoStatus::kError);
  EXPECT_EQ(Fs().Open(dir.path(), OpenMode::kReadWrite, &file), IoStatus::kError);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Fs().Remove(dir / "absent.edb"), IoStatus::kNotFound);
  WriteWhole(dir / "present.edb", "x");
  EXPECT_TRUE(Fs().Exists(dir / "present.edb"));
  EXPECT_EQ(Fs().Remove(dir / "present.edb"), IoStatus::kOk);
  EXPECT_FALSE(Fs().Exists(dir / "present.edb"));
}

struct LockCase {
  const char* name;
  OpenMode first;
  OpenMode second;
  IoStatus expected;
};

// The first handle stays open while the second is tried; a refused writer must not have touched the file.
const LockCase kLockCases[] = {
    {"WriterThenWriter", OpenMode::kReadWrite, OpenMode::kReadWrite, IoStatus::kLocked},
    {"WriterThenTruncatingWriter", OpenMode::kReadWrite, OpenMode::kCreateOrTruncate, IoStatus::kLocked},
    {"NewFileThenWriter", OpenMode::kCreateNew, OpenMode::kReadWrite, IoStatus::kLocked},
    {"WriterThenReader", OpenMode::kReadWrite, OpenMode::kRead, IoStatus::kOk},
    {"ReaderThenWriter", OpenMode::kRead, OpenMode::kReadWrite, IoStatus::kOk},
    {"ReaderThenReader", OpenMode::kRead, OpenMode::kRead, IoStatus::kOk},
};

TEST(FileSystemLock, OneWriterManyReaders) {
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const std::string path = dir / "table.edb";
    if (c.first != OpenMode::kCreateNew) WriteWhole(path, "committed");
    std::unique_ptr<File> first, second;
    ASSERT_EQ(Fs().Open(path, c.first, &first), IoStatus::kOk);
    if (c.first == OpenMode::kCreateNew) {
      ASSERT_EQ(first->WriteAt(0, FromText("committed")), IoStatus::kOk);
    }
    EXPECT_EQ(Fs().Open(path, c.second, &second), c.expected);
    first.reset();
    second.reset();
    EXPECT_EQ(ReadWhole(path), "committed");
    // Closing the holder releases the lock.
    std::unique_ptr<File> after;
    EXPECT_EQ(Fs().Open(path, OpenMode::kReadWrite, &after), IoStatus::kOk);
  }
}

TEST(FileSystemLock, ReaderSeesWhatTheWriterWrote) {
  ScratchDirectory dir;
  const std::string path = dir / "table.edb";
  std::unique_ptr<File> writer, reader;
  ASSERT_EQ(Fs().Open(path, OpenMode::kCreateNew, &writer), IoStatus::kOk);
  ASSERT_EQ(Fs().Open(path, OpenMode::kRead, &reader), IoStatus::kOk);
  ASSERT_EQ(writer->WriteAt(0, FromText("fresh")), IoStatus::kOk);
  Bytes out(8);
  std::size_t read = 0;
  ASSERT_EQ(reader->ReadAt(0, out, &read), IoStatus::kOk);
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read)), "fresh");
  EXPECT_NE(reader->WriteAt(0, FromText("x")), IoStatus::kOk) << "a reader's handle must not write";
}

#ifndef _WIN32
// The lock must hold against another process, which is the case that matters for the program.
TEST(FileSystemLock, SecondProcessGetsLocked) {
  ScratchDirectory dir;
  const std::string path = dir / "table.edb";
  std::unique_ptr<File> writer;
  ASSERT_EQ(Fs().Open(path, OpenMode::kCreateNew, &writer), IoStatus::kOk);
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kRead}) {
    std::fflush(nullptr);  // or the child would print the parent's buffered output again
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::unique_ptr<File> file;
      _exit(static_cast<int>(Fs().Open(path, mode, &file)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<IoStatus>(WEXITSTATUS(status)),
              mode == OpenMode::kRead ? IoStatus::kOk : IoStatus::kLocked);
  }
}
#endif

TEST(FileSystemIo, OffsetsGapsAndShortReadAtEnd) {
  ScratchDirectory dir;
  std::unique_ptr<File> file;
  ASSERT_EQ(Fs().Open(dir / "data.bin", OpenMode::kCreateNew, &file), IoStatus::kOk);
  ASSERT_EQ(file->WriteAt(0, FromText("hello")), IoStatus::kOk);
  ASSERT_EQ(file->WriteAt(10, FromText("world")), IoStatus::kOk);  // leaves a gap of zeros
  ASSERT_EQ(file->WriteAt(1, FromText("E")), IoStatus::kOk);       // overwrites in place
  ASSERT_EQ(file->Sync(), IoStatus::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(&size), IoStatus::kOk);
  EXPECT_EQ(size, 15u);

  struct ReadCase {
    std::uint64_t offset;
    std::size_t want;
    std::string expected;
  };
  const ReadCase reads[] = {
      {0, 15, std::string("hEllo\0\0\0\0\0world", 15)},
      {3, 20, std::string("lo\0\0\0\0\0world", 12)},  // short only because the file ends
      {14, 4, "d"},
      {15, 4, ""},
      {1000, 4, ""},
  };
  for (const ReadCase& r : reads) {
    SCOPED_TRACE(r.offset);
    Bytes out(r.want, 0xEE);
    std::size_t read = 99;
    ASSERT_EQ(file->ReadAt(r.offset, out, &read), IoStatus::kOk);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read)), r.expected);
  }
}

TEST(FileSystemIo, LargeWriteReadsBackWhole) {
  ScratchDirectory dir;
  std::unique_ptr<File> file;
  ASSERT_EQ(Fs().Open(dir / "big.bin", OpenMode::kCreateNew, &file), IoStatus::kOk);
  Bytes data(5 * 1024 * 1024 + 3);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  ASSERT_EQ(file->WriteAt(4096, data), IoStatus::kOk);
  Bytes back(data.size());
  std::size_t read = 0;
  ASSERT_EQ(file->ReadAt(4096, back, &read), IoStatus::kOk);
  EXPECT_EQ(read, data.size());
  EXPECT_TRUE(back == data);
}

TEST(FileSystemIo, TruncateShrinksAndGrowsWithZeros) {
  ScratchDirectory dir;
  std::unique_ptr<File> file;
  ASSERT_EQ(Fs().Open(dir / "data.bin", OpenMode::kCreateNew, &file), IoStatus::kOk);
  ASSERT_EQ(file->WriteAt(0, FromText("0123456789")), IoStatus::kOk);
  ASSERT_EQ(file->Truncate(4), IoStatus::kOk);
  ASSERT_EQ(file->Truncate(6), IoStatus::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(&size), IoStatus::kOk);
  EXPECT_EQ(size, 6u);
  Bytes out(10, 0xEE);
  std::size_t read = 0;
  ASSERT_EQ(file->ReadAt(0, out, &read), IoStatus::kOk);
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read)),
            std::string("0123\0\0", 6));
  // A write after truncation lands where it says, not at the old end or the file pointer.
  ASSERT_EQ(file->WriteAt(2, FromText("ab")), IoStatus::kOk);
  file.reset();
  EXPECT_EQ(ReadWhole(dir / "data.bin"), std::string("01ab\0\0", 6));
}

TEST(FileSystemReplace, PutsTheNewFileInPlace) {
  ScratchDirectory dir;
  WriteWhole(dir / "table.edb", "old");
  WriteWhole(dir / "table.tmp", "new");
  EXPECT_EQ(Fs().Replace(dir / "table.tmp", dir / "table.edb"), IoStatus::kOk);
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "new");
  EXPECT_FALSE(Fs().Exists(dir / "table.tmp"));

  // A target that does not exist yet is simply created.
  WriteWhole(dir / "other.tmp", "first");
  EXPECT_EQ(Fs().Replace(dir / "other.tmp", dir / "other.edb"), IoStatus::kOk);
  EXPECT_EQ(ReadWhole(dir / "other.edb"), "first");

  // A missing source changes nothing.
  EXPECT_EQ(Fs().Replace(dir / "absent.tmp", dir / "table.edb"), IoStatus::kNotFound);
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "new");
}

// Another program's hold on a file (an indexer, a virus scanner): on Windows it shares reading and
// writing but not delete, unlike our own readers, so the file cannot move while it lasts.
class ForeignHolder {
 public:
  explicit ForeignHolder(const std::string& path) {
#ifdef _WIN32
    handle_ =
        CreateFileW(WideFrom936(path).value_or(L"").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    Fs().Open(path, OpenMode::kRead, &file_);
#endif
  }
  ~ForeignHolder() { reset(); }
  ForeignHolder(const ForeignHolder&) = delete;
  ForeignHolder& operator=(const ForeignHolder&) = delete;

  bool holds() const {
#ifdef _WIN32
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return file_ != nullptr;
#endif
  }
  void reset() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    file_.reset();
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  std::unique_ptr<File> file_;
#endif
};

TEST(FileSystemReplace, WaitsForAReaderThatLetsGo) {
  ScratchDirectory dir;
  WriteWhole(dir / "table.edb", "old");
  WriteWhole(dir / "table.tmp", "new");
  ForeignHolder holder(dir / "table.edb");
  ASSERT_TRUE(holder.holds());
  // Another program (an indexer, say) lets go of the file after a short while.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    holder.reset();
  });
  const IoStatus replaced = Fs().Replace(dir / "table.tmp", dir / "table.edb");
  release.join();
  EXPECT_EQ(replaced, IoStatus::kOk);
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "new");
}

// The console program reads the tables while the window keeps writing them: the window's compaction
// and password change put a new file in place over the one the reader has open, and must not fail
// for it. The reader goes on reading the file it opened, which stays whole.
TEST(FileSystemReplace, GoesThroughAReaderOfOursThatKeepsTheOldFile) {
  ScratchDirectory dir;
  WriteWhole(dir / "table.edb", "old contents");
  WriteWhole(dir / "table.tmp", "new");
  std::unique_ptr<File> reader;
  ASSERT_EQ(Fs().Open(dir / "table.edb", OpenMode::kRead, &reader), IoStatus::kOk);
  ASSERT_EQ(Fs().Replace(dir / "table.tmp", dir / "table.edb"), IoStatus::kOk);
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "new");

  Bytes old(32);
  std::size_t read = 0;
  ASSERT_EQ(reader->ReadAt(0, old, &read), IoStatus::kOk);
  old.resize(read);
  EXPECT_EQ(old, FromText("old contents"));
  std::uint64_t size = 0;
  ASSERT_EQ(reader->Size(&size), IoStatus::kOk);
  EXPECT_EQ(size, 12u);

  // The new file takes a writer and keeps the writer lock, though a reader holds the file it replaced.
  std::unique_ptr<File> writer;
  ASSERT_EQ(Fs().Open(dir / "table.edb", OpenMode::kReadWrite, &writer), IoStatus::kOk);
  std::unique_ptr<File> second_writer;
  EXPECT_EQ(Fs().Open(dir / "table.edb", OpenMode::kReadWrite, &second_writer), IoStatus::kLocked);
  // Once every handle is closed, the replaced file leaves nothing behind in the folder.
  writer.reset();
  reader.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"table.edb"});
}

#ifdef _WIN32
TEST(FileSystemReplace, GivesUpOnAHolderThatStays) {
  ScratchDirectory dir;
  WriteWhole(dir / "table.edb", "old");
  WriteWhole(dir / "table.tmp", "new");
  ForeignHolder holder(dir / "table.edb");
  ASSERT_TRUE(holder.holds());
  EXPECT_NE(Fs().Replace(dir / "table.tmp", dir / "table.edb"), IoStatus::kOk);
  holder.reset();
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "old");
  EXPECT_EQ(ReadWhole(dir / "table.tmp"), "new");
}
#endif

#ifdef _WIN32
// A crash between moving the old file aside and moving the new one in leaves the name missing. A
// reader then reads the old file where it lies and changes nothing; a writer puts it back.
TEST(FileSystemReplace, AFileLeftAsideByACrashIsReadThenPutBack) {
  ScratchDirectory dir;
  WriteWhole(dir / "table.edb.old-1-2-3", "last commit");
  std::unique_ptr<File> reader;
  ASSERT_EQ(Fs().Open(dir / "table.edb", OpenMode::kRead, &reader), IoStatus::kOk);
  Bytes bytes(32);
  std::size_t read = 0;
  ASSERT_EQ(reader->ReadAt(0, bytes, &read), IoStatus::kOk);
  bytes.resize(read);
  EXPECT_EQ(bytes, FromText("last commit"));
  EXPECT_FALSE(Fs().Exists(dir / "table.edb"));
  reader.reset();

  std::unique_ptr<File> writer;
  ASSERT_EQ(Fs().Open(dir / "table.edb", OpenMode::kReadWrite, &writer), IoStatus::kOk);
  writer.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"table.edb"});
  EXPECT_EQ(ReadWhole(dir / "table.edb"), "last commit");
  // Files set aside from another table are not taken for this one.
  std::unique_ptr<File> other;
  EXPECT_EQ(Fs().Open(dir / "table", OpenMode::kRead, &other), IoStatus::kNotFound);
}
#endif

std::string CurrentDirectory() {
#ifdef _WIN32
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
#else
  char buffer[4096] = {};
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return {};
#endif
  return buffer;
}

TEST(FileSystemFullPath, SpellingsOfOnePathCompareEqual) {
  ScratchDirectory dir;
  ASSERT_TRUE(Fs().FullPath(dir.path()) != "");
  const std::string sub = dir / "sub";
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
#else
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
#endif
  WriteWhole(dir / "table.edb", "x");
  const std::string s(1, kSeparator);
  struct Spelling {
    std::string a, b;
    bool same;
  };
  std::vector<Spelling> spellings = {
      {dir / "table.edb", dir / "." + s + "table.edb", true},
      {dir / "table.edb", sub + s + ".." + s + "table.edb", true},
      {dir / "table.edb", dir / "" + s + "table.edb", true},
      {dir / "new.edb", sub + s + ".." + s + "new.edb", true},  // not created yet
      {dir / "table.edb", dir / "other.edb", false},
      {dir / "table.edb", sub + s + "table.edb", false},
  };
  const std::string cwd = CurrentDirectory();
  if (!cwd.empty()) spellings.push_back({"relative.edb", cwd + s + "relative.edb", true});
#ifdef _WIN32
  std::string upper = dir / "TABLE.EDB", slashes = dir / "table.edb";
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  spellings.push_back({dir / "table.edb", upper, true});
  spellings.push_back({dir / "table.edb", slashes, true});
#else
  ASSERT_EQ(symlink((dir / "table.edb").c_str(), (dir / "link.edb").c_str()), 0);
  spellings.push_back({dir / "table.edb", dir / "link.edb", true});
  spellings.push_back({dir / "table.edb", dir / "TABLE.EDB", false});
#endif
  for (const Spelling& p : spellings) {
    SCOPED_TRACE(p.a + " vs " + p.b);
    const std::string a = Fs().FullPath(p.a), b = Fs().FullPath(p.b);
    ASSERT_NE(a, "");
    ASSERT_NE(b, "");
    EXPECT_EQ(a == b, p.same) << a << " / " << b;
  }
}

#ifdef _WIN32
// 标签.edb in code page 936 bytes, as the program's texts hold it.
constexpr char kChineseName[] = "\xb1\xea\xc7\xa9.edb";

TEST(FileSystemNames, ChineseNameReachesTheSystemAsUtf16) {
  ScratchDirectory dir;
  WriteWhole(dir / kChineseName, "tagged");
  const std::vector<std::wstring> names = dir.WideNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], L"标签.edb");
  EXPECT_TRUE(Fs().Exists(dir / kChineseName));
  EXPECT_EQ(ReadWhole(dir / kChineseName), "tagged");
  EXPECT_EQ(Fs().FullPath(dir / kChineseName), Fs().FullPath(dir / "." + "\\" + kChineseName));
  EXPECT_EQ(Fs().Replace(dir / kChineseName, dir / "\xb1\xea\xc7\xa9.bak"), IoStatus::kOk);
  EXPECT_EQ(dir.WideNames(), std::vector<std::wstring>{L"标签.bak"});
}

TEST(FileSystemFolders, CreatingAFolderTwiceIsNoFailureButAFileInItsPlaceIs) {
  ScratchDirectory dir;
  EXPECT_EQ(Fs().CreateFolder(dir / "data"), IoStatus::kOk);
  EXPECT_TRUE(Fs().Exists(dir / "data"));
  EXPECT_EQ(Fs().CreateFolder(dir / "data"), IoStatus::kOk);
  std::unique_ptr<File> file;
  ASSERT_EQ(Fs().Open(dir / "taken", OpenMode::kCreateNew, &file), IoStatus::kOk);
  file.reset();
  EXPECT_NE(Fs().CreateFolder(dir / "taken"), IoStatus::kOk);
  EXPECT_NE(Fs().CreateFolder(dir / "missing" + kSeparator + "data"), IoStatus::kOk);
}

TEST(FileSystemNames, BytesThatAreNotCodePage936AreRefused) {
  // A lead byte with no trail byte, and a lead byte followed by a byte that cannot trail it.
  const char* const kInvalid[] = {"name\x81",
                                  "a\x81\x7f"
                                  "b.edb",
                                  "\xfe"};
  for (const char* name : kInvalid) {
    SCOPED_TRACE(name);
    ScratchDirectory dir;
    const std::string path = dir / name;
    std::unique_ptr<File> file;
    EXPECT_EQ(Fs().Open(path, OpenMode::kCreateNew, &file), IoStatus::kError);
    EXPECT_EQ(Fs().Open(path, OpenMode::kCreateOrTruncate, &file), IoStatus::kError);
    EXPECT_FALSE(Fs().Exists(path));
    EXPECT_EQ(Fs().FullPath(path), "");
    EXPECT_TRUE(dir.WideNames().empty()) << "nothing may be created under a guessed name";
  }
}
#endif

}  // namespace
}  // namespace vellumark::platform
