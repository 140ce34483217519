// The real vellumark-cli.exe as another program runs it: a child process with its output on pipes,
// Chinese names through its wide arguments, its exit codes, and the tables shared with the window.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "actions/program_files.h"
#include "actions/results.h"
#include "actions/store_table.h"
#include "store/record_store.h"

namespace vellumark::cli {
namespace {

// Converts wide text to bytes in the given code page with two calls: the first, with no buffer,
// returns the byte count, and the second fills a string of exactly that size. The length is passed
// explicitly, so no terminating zero is counted or written, and empty text gives an empty string.
std::string Encode(UINT code_page, const std::wstring& text) {
  const int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}
// The program's output is compared against Utf8, while the tables and the actions library take
// paths and tag names as Cp936 bytes (see ProgramFilesIn and the search near the end).
std::string Utf8(const std::wstring& text) { return Encode(CP_UTF8, text); }
std::string Cp936(const std::wstring& text) { return Encode(936, text); }

// The build names the program by its path on the building machine; under Wine that machine's root
// is drive Z:.
std::wstring BuiltProgramPath() {
  std::wstring path;
  // Each char of the build's path is widened by value and '/' becomes '\\'. For example
  // "/home/b/vellumark-cli.exe" becomes "\\home\\b\\vellumark-cli.exe", which starts with a
  // backslash and so gets "Z:" in front, while "C:/b/x.exe" only has its slashes turned.
  for (const char c : std::string(VM_CLI_EXE)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path.starts_with(L"\\") ? L"Z:" + path : path;
}

std::string FileBytes(const std::wstring& path) {
  // Reads the whole file in binary. A file that cannot be opened leaves the stream failed, so both
  // iterators are at end and the result is an empty string, which the lock test asserts against.
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Finished {
  // Starts at 0xFFFFFFFF so a child that never started, or whose code was never read, matches none
  // of the expected codes 0, 1 and 2.
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Drains one pipe to its end; on a thread of its own, so a child filling the other pipe never
// waits on us.
std::thread Drain(HANDLE pipe, std::string* into) {
  // The thread captures the handle and the target string's address by value and owns the read end.
  // It closes that end once ReadFile fails or returns zero bytes, which happens after every write
  // end has been closed.
  return std::thread([pipe, into] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
    CloseHandle(pipe);
  });
}

// A folder of its own holding a copy of the program, so that the program's data folder is the
// test's and nothing of another run is seen.
class CliExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GetTempPathW returns a path ending in a backslash, so the folder name can be appended
    // directly. The loop tries suffixes 0, 1, 2… until CreateDirectoryW makes a new folder, and
    // the Chinese part puts non-ASCII characters into the program's own path.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    for (unsigned n = 0;; ++n) {
      folder_ = std::wstring(temp) + L"vm_cli_程序_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(n);
      if (CreateDirectoryW(folder_.c_str(), nullptr)) break;
    }
    program_ = folder_ + L"\\vellumark-cli.exe";
    // TRUE makes the copy fail if the target exists. The copy lives in the test's folder, so the
    // program's data folder ends up there too (folder_\\data, as the lock test reads).
    ASSERT_TRUE(CopyFileW(BuiltProgramPath().c_str(), program_.c_str(), TRUE)) << GetLastError();
    ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\照片").c_str(), nullptr));
    seaside_ = folder_ + L"\\照片\\海边.jpg";
    mountain_ = folder_ + L"\\照片\\山.jpg";
    Write(seaside_, "waves");
    Write(mountain_, "rocks");
    // The same table paths the program uses, in Cp936, so the tests' own RecordStore opens the
    // very files the child writes.
    paths_ = actions::ProgramFilesIn(Cp936(folder_));
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when something in the folder cannot be
    // removed.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
  }

  static void Write(const std::wstring& path, std::string_view bytes) {
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
  }

  Finished Run(const std::vector<std::wstring>& arguments) {
    // Each argument is wrapped in double quotes so that paths with spaces stay one argument; none
    // of the tests' arguments hold a quote character.
    std::wstring line = L"\"" + program_ + L"\"";
    for (const std::wstring& argument : arguments) line += L" \"" + argument + L"\"";
    // bInheritHandle is TRUE, so both pipes and the NUL handle are created inheritable by the
    // child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    Finished finished;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0)) {
      ADD_FAILURE() << "no pipes";
      return finished;
    }
    // Only the write ends and NUL should reach the child. Clearing the flag on the read ends keeps
    // them in this process alone.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    // Standard input comes from NUL, so a child that reads it sees end of input at once instead of
    // the test's console.
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets line.data() rather than a const
    // string. TRUE passes the inheritable handles on, and folder_ is the child's working folder.
    const BOOL started = CreateProcessW(program_.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder_.c_str(), &startup, &process);
    // Our copies of the writing ends go, so the pipes end when the child does.
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(nothing);
    // Draining starts even when the start failed. With the write ends already closed, both threads
    // then see end of input, close their handles, and the joins return.
    std::thread out = Drain(out_read, &finished.out);
    std::thread err = Drain(err_read, &finished.err);
    if (started) {
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &finished.exit_code);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    } else {
      ADD_FAILURE() << "could not start the program: " << GetLastError();
    }
    // Joining after the wait means both outputs are complete, and both read handles closed, before
    // the result is returned.
    out.join();
    err.join();
    return finished;
  }

  // program_ is the copied executable; seaside_ and mountain_ are two files under the 照片 folder,
  // and only seaside_ is ever tagged by the first test.
  std::wstring folder_, program_, seaside_, mountain_;
  actions::ProgramFiles paths_;
};

TEST_F(CliExeTest, ChineseNamesGoInAsArgumentsAndComeOutAsUtf8WithGrepsExitCodes) {
  // --create adds both tags to the tree, so the later "tree" and "rank" rows see exactly these two
  // tags.
  const Finished tagged = Run({L"tag", L"--set", L"旅行,海边", L"--create", seaside_});
  ASSERT_EQ(tagged.exit_code, 0u) << tagged.err;
  EXPECT_EQ(tagged.out, Utf8(seaside_ + L"\t旅行+海边+\n"));

  struct Case {
    std::vector<std::wstring> arguments;
    DWORD exit_code;
    std::wstring out;  // all of standard output
  };
  // The exit codes work like grep. "tags" gives 0 if any path has a tag (mountain plus seaside), 1
  // if none does (mountain alone), and 2 for errors. The errors are a missing file, a tag not in
  // the tree without --create, an unknown command and no arguments, and each prints nothing on
  // standard output.
  const std::vector<Case> cases = {
      {{L"tags", seaside_}, 0, seaside_ + L"\t旅行+海边+\n"},
      {{L"tags", mountain_, seaside_}, 0, mountain_ + L"\t\n" + seaside_ + L"\t旅行+海边+\n"},
      {{L"tags", mountain_}, 1, mountain_ + L"\t\n"},
      {{L"tree"}, 0, L"旅行\n海边\n"},
      {{L"rank"}, 0, L"旅行\t1\n海边\t1\n"},
      {{L"tags", folder_ + L"\\照片\\无.jpg"}, 2, L""},
      {{L"tag", L"--set", L"不存在", seaside_}, 2, L""},
      {{L"frobnicate"}, 2, L""},
      {{}, 2, L""},
  };
  for (const Case& c : cases) {
    // Used only to label failure messages; an empty argument list has no first word.
    const std::wstring shown = c.arguments.empty() ? L"(nothing)" : c.arguments[0];
    const Finished run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << Utf8(shown) << ": " << run.err;
    EXPECT_EQ(run.out, Utf8(c.out)) << Utf8(shown);
    // A failure says why on standard error; a success or a find of nothing says nothing there.
    EXPECT_EQ(run.err.empty(), c.exit_code != 2) << Utf8(shown) << ": " << run.err;
  }
}

TEST_F(CliExeTest, WhileTheWindowHoldsTheTablesChangesAreRefusedAndReadsGoOn) {
  // Tagging with --create first makes both table files exist before the window opens them.
  ASSERT_EQ(Run({L"tag", L"--set", L"旅行", L"--create", seaside_}).exit_code, 0u);
  const std::wstring file_table = folder_ + L"\\data\\filetag.edb";
  const std::string before = FileBytes(file_table);
  ASSERT_FALSE(before.empty());

  {
    // This RecordStore plays the window: it opens both tables and holds them until the end of this
    // block.
    store::RecordStore window;
    ASSERT_EQ(window.OpenTable(paths_.tag_table), store::Status::kOk);
    ASSERT_EQ(window.OpenTable(paths_.file_table), store::Status::kOk);
    const std::vector<std::vector<std::wstring>> changes = {
        {L"tag", L"--add", L"旅行", mountain_},
        {L"untag", L"--all", seaside_},
        {L"tag", L"--set", L"新", L"--create", mountain_},
    };
    for (const std::vector<std::wstring>& change : changes) {
      const Finished refused = Run(change);
      EXPECT_EQ(refused.exit_code, 2u) << Utf8(change[0]);
      EXPECT_EQ(refused.out, "");
      ASSERT_FALSE(refused.err.empty());
      // The first newline is the last character, so the refusal is exactly one line.
      EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
      EXPECT_EQ(FileBytes(file_table), before) << Utf8(change[0]);
    }
    // Reading is still allowed while the window holds the tables, and sees the tag written before.
    const Finished read = Run({L"tags", seaside_});
    EXPECT_EQ(read.exit_code, 0u) << read.err;
    EXPECT_EQ(read.out, Utf8(seaside_ + L"\t旅行+\n"));
  }

  // What the command line tagged, the window's search finds.
  ASSERT_EQ(Run({L"tag", L"--add", L"旅行", mountain_}).exit_code, 0u);
  store::RecordStore window;
  ASSERT_EQ(window.OpenTable(paths_.file_table, true), store::Status::kOk);
  actions::StoreTable files(window, "filetag");
  // The tag name is passed in the tables' Cp936 form.
  const std::vector<std::string> travel = {Cp936(L"旅行")};
  const actions::SearchOutcome found = actions::Search(files, travel);
  ASSERT_EQ(found.status, store::Status::kOk);
  // Paths come in table order: seaside was tagged first, mountain later.
  EXPECT_EQ(found.paths, (std::vector<std::string>{Cp936(seaside_), Cp936(mountain_)}));
}

}  // namespace
}  // namespace vellumark::cli
