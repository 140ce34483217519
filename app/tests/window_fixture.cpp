/*
 * Shared helpers and the WindowTest fixture for window tests. SetUp registers the common control
 * classes once per process, makes a new temporary folder named after the process, the tick count
 * and the test, and creates the record store. Start builds a Program over that folder, the store
 * and the fixture's dialogs, and ByName finds controls by their designed names through the control
 * table. MakeTables writes tag and file tables into the folder's data directory using a separate
 * store. TearDown drops the program before the store and then deletes the folder.
 */
#include "tests/window_fixture.h"

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <array>
#include <fstream>
#include <iterator>

#include "win/control_table.h"
#include "win/controls/text_codec.h"

namespace vellumark::app::testing_support {

void PumpMessages() {
  MSG message;
  // Drains whatever is queued for this thread across all its windows and returns once the queue is
  // empty; it does not wait for later messages.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::wstring WindowText(HWND window) {
  // Makes room for the text plus its terminating null, then trims the string to the count
  // GetWindowTextW actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ListBoxItem(HWND list, int index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return L"<none>";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

int ListBoxFind(HWND list, const std::wstring& text) {
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The first match wins, so duplicates after it are never reported.
    if (ListBoxItem(list, i) == text) return i;
  }
  return -1;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as "<missing>", so tests can compare it directly with the
  // bytes they expect.
  if (!in) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // trunc throws away any earlier content, so the file holds exactly these bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WindowTest::SetUp() {
  // The lambda runs once per process; later tests reuse its result.
  static const bool controls_ready = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                               ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES |
                                               ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  ASSERT_TRUE(controls_ready);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and tick count keep apart the folders of parallel or repeated runs.
  std::wstring name =
      L"vm_app_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
  // Appends the test name with every non-alphanumeric character made an underscore, so "A-b"
  // becomes "A_b".
  for (const char* c = info->name(); *c; ++c)
    name += static_cast<wchar_t>(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  dir_ = std::filesystem::path(temp) / name;
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  // Few key-derivation rounds keep encrypted start-ups quick; the count is kept per file.
  store_ = std::make_unique<store::RecordStore>(store::StoreOptions{nullptr, 1000});
}

void WindowTest::TearDown() {
  // The window belongs to the program, so its pointer is cleared first, and the program goes
  // before the store it was given.
  window_ = nullptr;
  program_.reset();
  store_.reset();
  PumpMessages();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// The fixture's folder in code page 936, which is the form Program is given.
std::string WindowTest::Dir936() const { return To936(dir_.wstring()).value(); }

void WindowTest::Start() {
  // A test may point program_dialogs_ at its own Dialogs; otherwise the fixture's dialogs_ answer.
  Dialogs* dialogs = program_dialogs_ ? program_dialogs_ : &dialogs_;
  ProgramEnvironment environment{Dir936(), dialogs, store_.get(), skin_engine_, false};
  environment.progress = &progress_;
  environment.fingerprint_workers = fingerprint_workers_;
  program_ = std::make_unique<Program>(std::move(environment));
  // A failed ASSERT returns only from Start, which leaves window_ unset for the caller.
  ASSERT_TRUE(program_->Start());
  window_ = &program_->window();
  // Left unshown: without a window manager Wine waits two seconds for each shown window to be
  // withdrawn, and nothing tested here depends on the window being on screen.
  PumpMessages();
}

void WindowTest::Close() {
  // SendMessageW runs the close handling right away; pumping afterwards lets any posted follow-ups
  // run before the program is freed.
  SendMessageW(window_->window(), WM_CLOSE, 0, 0);
  PumpMessages();
  window_ = nullptr;
  program_.reset();
}

HWND WindowTest::ByName(const wchar_t* name) const {
  for (const ControlEntry& entry : ControlTable()) {
    // Searches the control table for an exact name and returns nullptr for an unknown one, which
    // tests check with ASSERT_NE.
    if (std::wstring_view(entry.name) == name) return window_->control(entry.control);
  }
  return nullptr;
}

void WindowTest::MakeTables(int tags, int files, const std::string& password) {
  std::filesystem::create_directories(dir_ / "data");
  // A separate store writes the tables and closes them at the end, leaving only the files behind.
  store::RecordStore maker(store::StoreOptions{nullptr, 1000});
  // A negative count skips that table entirely, while zero creates it with no rows.
  if (tags >= 0) {
    const std::array<store::FieldDef, 3> fields = {store::FieldDef{"父ID", store::FieldType::kInteger, 20},
                                                   store::FieldDef{"本ID", store::FieldType::kInteger, 20},
                                                   store::FieldDef{"标签内容", store::FieldType::kText, 20}};
    ASSERT_EQ(maker.CreateTable(TagTable(), fields), store::Status::kOk);
    ASSERT_EQ(maker.OpenTable(TagTable()), store::Status::kOk);
    // Each tag row has parent -1, its own id i, and text 标签 followed by i.
    for (int i = 0; i < tags; ++i) ASSERT_TRUE(maker.Add({-1, i, std::string("标签") + std::to_string(i)}));
    if (!password.empty()) {
      ASSERT_EQ(maker.SetPassword(password), store::Status::kOk);
    }
  }
  if (files >= 0) {
    const std::array<store::FieldDef, 3> fields = {store::FieldDef{"hash", store::FieldType::kText, 32},
                                                   store::FieldDef{"路径", store::FieldType::kText, 200},
                                                   store::FieldDef{"标签", store::FieldType::kText, 512}};
    ASSERT_EQ(maker.CreateTable(FileTable(), fields), store::Status::kOk);
    ASSERT_EQ(maker.OpenTable(FileTable()), store::Status::kOk);
    for (int i = 0; i < files; ++i) {
      // Each hash is 32 copies of one letter cycling from a to z, so files 0 and 26 share a hash.
      ASSERT_TRUE(
          maker.Add({std::string(32, static_cast<char>('a' + i % 26)), "C:\\f" + std::to_string(i), "x+"}));
    }
    // The password is set on the table that is open at that moment, so each table gets it
    // separately.
    if (!password.empty()) {
      ASSERT_EQ(maker.SetPassword(password), store::Status::kOk);
    }
  }
  maker.CloseAll();
}

void WindowTest::DoubleClickListItem(HWND list, int index) {
  RECT item{};
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)),
            LB_ERR);
  // Aims at the middle of the item's rectangle, in the list's client coordinates.
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // Sends the down, up, double-click, up sequence of a real double-click straight to the list, so
  // no pointer position or focus is needed.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  PumpMessages();
}

}  // namespace vellumark::app::testing_support
