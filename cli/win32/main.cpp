// The console program's entry point: UTF-16 arguments become code page 936 texts, the tables beside
// the program open for what the command needs, and the portable command runs. Nothing throws out
// of here: a failure is a one-line message and exit code 2.

#include <windows.h>

#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/store_table.h"
#include "cli/exit_code.h"
#include "cli/messages.h"
#include "cli/open_cli_tables.h"
#include "cli/parse_arguments.h"
#include "cli/run_command.h"
#include "cli/win32/console_output.h"
#include "cli/win32/password_input.h"
#include "platform/file_system.h"
#include "platform/win32/file_operations.h"
#include "platform/win32/folder_walker.h"
#include "platform/win32/text_files.h"
#include "platform/win32/wide_text.h"

namespace {

using namespace vellumark;

// The folder of the running program, in code page 936, without a trailing "\".
std::optional<std::string> ProgramFolder() {
  // The buffer starts at MAX_PATH characters and doubles whenever GetModuleFileNameW fills all of
  // it, since a result equal to the buffer size means the path was cut (260, then 520, and so on).
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) >=
         buffer.size()) {
    buffer.resize(buffer.size() * 2);
  }
  // A length of 0 means the call failed.
  if (length == 0) return std::nullopt;
  buffer.resize(length);
  // Erases from the last backslash onward, for example "C:\x\vm.exe" becomes "C:\x"; with no
  // backslash the whole text is erased.
  buffer.erase(buffer.find_last_of(L'\\') == std::wstring::npos ? 0 : buffer.find_last_of(L'\\'));
  return platform::To936(buffer);
}

int Run(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 because argv[0] is the program itself.
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> argument = platform::To936(argv[i]);
    if (!argument) {
      // The refused argument is shown as typed, since code page 936 is what it cannot become.
      cli::ConsoleOutput(false).Error("argument " + std::to_string(i) +
                                      " holds characters code page 936 cannot");
      std::wstring message = L"vellumark-cli: refused argument: " + std::wstring(argv[i]) + L"\n";
      DWORD written = 0;
      HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
      // WriteConsoleW fails when standard error is not a console; the same message then goes out
      // as UTF-8 through WriteFile.
      if (!WriteConsoleW(error, message.data(), static_cast<DWORD>(message.size()), &written, nullptr)) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()),
                                             nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), utf8.data(), size,
                            nullptr, nullptr);
        WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
      }
      return cli::kExitFailed;
    }
    arguments.push_back(std::move(*argument));
  }
  const cli::ParsedCommand parsed = cli::ParseArguments(arguments);
  // ParseArguments yields either a Command or a UsageError; the error's message is shown and
  // nothing else runs.
  if (const cli::UsageError* error = std::get_if<cli::UsageError>(&parsed)) {
    cli::ConsoleOutput(false).Error(error->message);
    return cli::kExitFailed;
  }
  const cli::Command& command = std::get<cli::Command>(parsed);
  // From here on, output follows the command's --cp936 choice.
  cli::ConsoleOutput out(command.output.cp936);
  const std::optional<std::string> folder = ProgramFolder();
  if (!folder) {
    out.Error("the program's own folder has characters code page 936 cannot hold");
    return cli::kExitFailed;
  }
  const actions::ProgramFiles paths = actions::ProgramFilesIn(*folder);
  platform::Win32FileOperations file_ops;
  platform::Win32FolderWalker walker;
  platform::Win32TextFiles text_files;
  store::RecordStore store;
  actions::StoreTables handles(store);
  cli::Environment env{.tables = handles.tables(),
                       .paths = paths,
                       .file_ops = file_ops,
                       .walker = walker,
                       .text_files = text_files,
                       .out = out};
  // hardware_concurrency may return 0, so at least one fingerprint worker is used.
  env.fingerprint_workers = std::max(1u, std::thread::hardware_concurrency());
  // Help runs without opening any tables or asking for a password.
  if (command.kind != cli::CommandKind::kHelp) {
    bool password_failed = false;
    // The lambda records its own failure, because OpenTablesFor's result alone does not say
    // whether a password read failed. The flag is checked once OpenTablesFor returns.
    const actions::AskPassword ask = [&]() -> std::optional<std::string> {
      std::optional<std::string> password = command.password_file.empty()
                                                ? cli::PasswordFromConsole()
                                                : cli::PasswordFromFile(command.password_file);
      password_failed = !password;
      return password;
    };
    const cli::OpenedTables opened = cli::OpenTablesFor(cli::ChangesTables(command.kind), store,
                                                        platform::PlatformFileSystem(), paths, ask);
    if (password_failed) {
      out.Error(command.password_file.empty()
                    ? "the tables are encrypted and no password could be read from the console"
                    : "cannot read the password from " + command.password_file);
      return cli::kExitFailed;
    }
    // A locked table stops only commands that change tables; other commands go on, and the locked
    // status is passed on in env.
    if (cli::ChangesTables(command.kind) &&
        (opened.tag_table == store::Status::kLocked || opened.file_table == store::Status::kLocked)) {
      out.Error(
          "the tables are open for writing in another program (is Vellumark running?); nothing was changed");
      return cli::kExitFailed;
    }
    env.tag_table_opened = opened.tag_table;
    env.file_table_opened = opened.file_table;
    env.password = opened.password;
  }
  // RunCommand's result becomes the process exit code.
  return cli::RunCommand(command, env);
}

}  // namespace

// wmain receives the arguments as UTF-16. Any exception from Run becomes a one-line message and
// kExitFailed.
int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::ConsoleOutput(false).Error("out of memory");
  } catch (...) {
    cli::ConsoleOutput(false).Error("unexpected failure");
  }
  return cli::kExitFailed;
}
