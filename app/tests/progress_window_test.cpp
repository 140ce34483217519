// The real progress window under Wine: once up, it shows the title, the count done of the total and
// the file in hand; a click on its Cancel button, met by the message pump of a later step, stops the
// work; the owner takes no input while the work runs and has it back, with its focus, at the end.
// Nothing here is timed: the test steps until the window has come, however long that takes.

#include "win/dialogs/progress_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/window_fixture.h"

namespace vellumark::app::testing_support {
namespace {

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit_, nullptr);
  }
  void TearDown() override {
    if (owner_) DestroyWindow(owner_);
  }

  // Steps with the same count and name until the window has come; false if it never does.
  bool StepUntilShown(ProgressWindow& progress, std::size_t done, const char* current) {
    for (int tries = 0; tries < 2000 && !progress.window(); ++tries) {
      if (!progress.Step(done, current)) return false;
      Sleep(5);
    }
    return progress.window() != nullptr;
  }
  std::wstring Item(ProgressWindow& progress, int id) {
    return WindowText(GetDlgItem(progress.window(), id));
  }

  HWND owner_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(ProgressWindowTest, ShowsCountAndFileAndItsCancelButtonStopsTheWork) {
  SetFocus(edit_);
  ASSERT_EQ(GetFocus(), edit_);
  ProgressWindow progress(owner_);
  progress.Begin("正在测试……", 10);
  EXPECT_FALSE(IsWindowEnabled(owner_)) << "no input while the work runs";
  ASSERT_TRUE(StepUntilShown(progress, 3, "文件甲.txt"));
  EXPECT_EQ(Item(progress, ProgressWindow::kTitleId), L"正在测试……");
  EXPECT_EQ(Item(progress, ProgressWindow::kCountId), L"已完成 3 / 10");
  EXPECT_EQ(Item(progress, ProgressWindow::kFileId), L"文件甲.txt");

  // The next stage of the same work, in the same window.
  progress.Begin("第二步", 5);
  bool going = true;
  for (int tries = 0; tries < 200 && Item(progress, ProgressWindow::kCountId) != L"已完成 4 / 5"; ++tries) {
    going = progress.Step(4, "文件乙.txt");
    Sleep(5);
  }
  ASSERT_TRUE(going);
  EXPECT_EQ(Item(progress, ProgressWindow::kTitleId), L"第二步");
  EXPECT_EQ(Item(progress, ProgressWindow::kFileId), L"文件乙.txt");

  // The click waits in the queue, as a user's would, until a step lets the messages run.
  const HWND cancel = GetDlgItem(progress.window(), ProgressWindow::kCancelId);
  PostMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  for (int tries = 0; tries < 200 && going; ++tries) {
    going = progress.Step(4, "文件乙.txt");
    Sleep(5);
  }
  EXPECT_FALSE(going) << "Cancel was heard";
  EXPECT_FALSE(progress.Step(5, "文件丙.txt")) << "and stays heard until the end";
  progress.End();
  EXPECT_EQ(progress.window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(GetFocus(), edit_) << "the focus comes back";
}

// A quit met by the pump of a step belongs to the main loop: it is posted again once the work ends.
TEST_F(ProgressWindowTest, AQuitMetDuringTheWorkIsPostedAgainAtItsEnd) {
  ProgressWindow progress(owner_);
  progress.Begin("正在测试……", 2);
  PostQuitMessage(7);
  ASSERT_TRUE(StepUntilShown(progress, 1, "a"));
  for (int tries = 0; tries < 20; ++tries) {
    ASSERT_TRUE(progress.Step(1, "a"));
    Sleep(5);
  }
  MSG message{};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "held during the work";
  progress.End();
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

// Escape stops the work too; the window never takes the activation from its owner, since a window
// the desktop manages would keep the work waiting for it when it goes.
TEST_F(ProgressWindowTest, EscapeStopsTheWorkAndTheOwnerKeepsTheActivation) {
  ShowWindow(owner_, SW_SHOW);
  SetActiveWindow(owner_);
  ProgressWindow progress(owner_);
  progress.Begin("正在测试……", 2);
  ASSERT_TRUE(StepUntilShown(progress, 1, "a"));
  EXPECT_EQ(GetActiveWindow(), owner_);
  EXPECT_EQ(GetWindowLongW(progress.window(), GWL_STYLE) & WS_CAPTION, WS_DLGFRAME);
  PostMessageW(owner_, WM_KEYDOWN, VK_ESCAPE, 0);
  bool going = true;
  for (int tries = 0; tries < 200 && going; ++tries) {
    going = progress.Step(1, "a");
    Sleep(5);
  }
  EXPECT_FALSE(going) << "Escape was heard";
  progress.End();
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
}  // namespace vellumark::app::testing_support
