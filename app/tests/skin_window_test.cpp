// The skins in the real window with the real engine (the built DLL): what each skin paints, that
// detaching gives back the very pixels of the system's look, the stored choice at start-up, damaged
// images, and the program's dialogs opened while a skin is on.
#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/format/skin_parser.h"
#include "skin/skins/skin_images.h"
#include "tests/library_skin_module.h"
#include "tests/window_capture.h"
#include "tests/window_fixture.h"
#include "win/system/embedded_skin_engine.h"
#include "win/controls/text_codec.h"
#include "win/dialogs/win32_dialogs.h"

namespace vellumark::app::testing_support {
namespace {

using enum Control;
using skin::Colour;

// The settings file's bytes, spelled in code page 936 bytes.
const std::string kFolderSetting =
    "[\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0]\r\n\xc4\xac\xc8\xcf\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0="
    "C:\r\n";
// Section line and key name up to "=" with no value, so callers append the value and its line end.
const std::string kSkinKey = "[\xc6\xa4\xb7\xf4]\r\n\xc6\xa4\xb7\xf4=";

COLORREF SkinColour(int skin, Colour colour) {
  // Expected colours are read from the skin images themselves, so the tests follow the images'
  // data instead of holding colours of their own.
  const skin::ParsedSkin parsed = skin::ParseSkin(skin::SkinImage(skin));
  EXPECT_EQ(parsed.error, skin::SkinError::kNone);
  const skin::Rgb rgb = parsed.skin.colour(colour);
  return RGB(rgb.red, rgb.green, rgb.blue);
}

std::string Hex(COLORREF colour) {
  char text[8];
  // Prints red, green and blue in that order, e.g. RGB(0x12, 0x34, 0x56) gives "123456". A failed
  // check therefore shows readable colours, not COLORREF integers, which keep blue in the high
  // byte.
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

// Which skin image an attach was given, by its place in the program's data.
int ImageNumber(std::span<const std::uint8_t> image) {
  for (int number = 1; number <= skin::kSkinCount; ++number) {
    // Matches by address and size, not by content, so a copy of an image, even an identical one,
    // gives -1.
    if (image.data() == skin::SkinImage(number).data() && image.size() == skin::SkinImage(number).size()) {
      return number;
    }
  }
  return -1;
}

// Passes every call on to the real engine and notes it: "attach N" or "detach".
class RecordingModule final : public SkinModule {
 public:
  explicit RecordingModule(SkinModule& engine) : engine_(engine) {}
  void Attach(std::span<const std::uint8_t> image) override {
    // The note is taken before the engine runs, so the list holds every call in order.
    calls.push_back("attach " + std::to_string(ImageNumber(image)));
    engine_.Attach(image);
  }
  void Detach() override {
    calls.push_back("detach");
    engine_.Detach();
  }
  std::vector<std::string> calls;

 private:
  SkinModule& engine_;
};

class SkinWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The chain is built before any Start: the real library, the recorder over it, and the
    // embedded engine over the recorder. Pointing the fixture's skin_engine_ at that engine makes
    // the window's selector drive the recorder.
    engine_module_ = LibrarySkinModule::Load();
    ASSERT_TRUE(engine_module_) << "the built skin engine DLL was not found";
    recording_ = std::make_unique<RecordingModule>(*engine_module_);
    skins_ = std::make_unique<EmbeddedSkinEngine>(recording_.get());
    skin_engine_ = skins_.get();
  }

  void TearDown() override {
    // The engine lives for the whole process: no test may leave a skin on for the next.
    if (engine_module_) engine_module_->Detach();
    WindowTest::TearDown();
  }

  void StartWithStoredSkin(const std::string& value) {
    // The value is written as raw text, so tests can store numbers out of range or things that are
    // not numbers at all.
    WriteBytes(Ini(), kFolderSetting + kSkinKey + value + "\r\n");
    Start();
  }

  // Picks an entry of the skin selector as the user does.
  void Pick(int entry) {
    HWND combo = Control(组合框_皮肤);
    // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE the window would get from a user's
    // choice is sent by hand.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
  }

  struct Samples {
    COLORREF button, background, tree, status;
  };

  Samples Sample(const Picture& picture) {
    HWND main = window_->window();
    RECT button{};
    // Client rectangles give each control's size, so every sample point lies inside its control
    // whatever the layout.
    GetClientRect(Control(按钮_搜索), &button);
    RECT tree{};
    GetClientRect(Control(树型框_标签管理器), &tree);
    RECT status{};
    GetClientRect(Control(状态条1), &status);
    const std::optional<POINT> uncovered = UncoveredPoint(main);
    EXPECT_TRUE(uncovered) << "some of the window's own background shows";
    // The button is sampled 6 pixels from its left edge at mid-height, clear of its label. With no
    // uncovered point the background is CLR_INVALID, which matches no skin colour, so the check
    // fails instead of reading a wrong pixel.
    return Samples{
        picture.At(InWindow(main, Control(按钮_搜索), POINT{6, button.bottom / 2})),
        uncovered ? picture.At(*uncovered) : CLR_INVALID,
        picture.At(InWindow(main, Control(树型框_标签管理器), POINT{tree.right / 2, tree.bottom / 2})),
        // Right of the summary text, left of the size grip.
        picture.At(InWindow(main, Control(状态条1), POINT{status.right - 60, status.bottom / 2})),
    };
  }

  void ExpectSkinColours(int skin, const Picture& picture) {
    const Samples samples = Sample(picture);
    // Each place has its own colour role: button face, window, field for the tree, and status bar.
    EXPECT_EQ(Hex(samples.button), Hex(SkinColour(skin, Colour::kButton))) << "button, skin " << skin;
    EXPECT_EQ(Hex(samples.background), Hex(SkinColour(skin, Colour::kWindow))) << "background, skin " << skin;
    EXPECT_EQ(Hex(samples.tree), Hex(SkinColour(skin, Colour::kField))) << "tree, skin " << skin;
    EXPECT_EQ(Hex(samples.status), Hex(SkinColour(skin, Colour::kStatus))) << "status bar, skin " << skin;
  }

  std::unique_ptr<LibrarySkinModule> engine_module_;
  std::unique_ptr<RecordingModule> recording_;
  std::unique_ptr<EmbeddedSkinEngine> skins_;
};

TEST_F(SkinWindowTest, EachSkinPaintsTheWindowAndTheDefaultGivesBackTheSystemsPixels) {
  MakeTables(3, 2, "");  // tags in the tree, so its items and lines are compared too
  Start();
  ShowQuietly(window_->window());
  // Taken before any skin, as the reference the default look must match pixel for pixel.
  const Picture before = Capture(window_->window());
  // Ending on the dark skin, whose every colour differs from the system's.
  for (int entry : {2, 1, 3}) {
    Pick(entry);
    const Picture skinned = Capture(window_->window());
    ExpectSkinColours(entry, skinned);
  }
  EXPECT_EQ(recording_->calls, (std::vector<std::string>{"attach 2", "attach 1", "attach 3"}))
      << "one skin replaces another without a detach";
  // Entry 0 is the default look: the engine detaches, and the window must equal the first capture
  // exactly.
  Pick(0);
  const Picture after = Capture(window_->window());
  EXPECT_EQ(DifferingPixels(before, after), 0u) << "the default look is the look before any skin";
  EXPECT_EQ(recording_->calls.back(), "detach");
  // Choosing the default stores 0 rather than removing the key.
  EXPECT_EQ(ReadBytes(Ini()), kFolderSetting + kSkinKey + "0\r\n");
}

TEST_F(SkinWindowTest, ButtonsShowHotPressedAndDisabledInTheSkinsColours) {
  Start();
  HWND main = window_->window();
  ShowQuietly(main);
  Pick(1);
  HWND button = Control(按钮_搜索);
  RECT face{};
  GetClientRect(button, &face);
  const POINT sample = InWindow(main, button, POINT{6, face.bottom / 2});
  // Captures anew on each call, so it always gives the button's present colour.
  const auto face_colour = [&] { return Hex(Capture(main).At(sample)); };
  // The mouse pointer really moves, so the button hears of it as it would from the user.
  const auto face_becomes = [&](Colour colour) {
    // Hot tracking arrives through mouse messages, so this polls up to 100 times, 20 ms apart. It
    // returns the last colour either way, so a failed check shows what was seen.
    for (int wait = 0; wait < 100 && face_colour() != Hex(SkinColour(1, colour)); ++wait) Sleep(20);
    return face_colour();
  };
  EXPECT_EQ(face_colour(), Hex(SkinColour(1, Colour::kButton)));
  RECT place{};
  GetWindowRect(button, &place);
  // GetWindowRect gives screen coordinates, which is what SetCursorPos takes.
  SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  EXPECT_EQ(face_becomes(Colour::kButtonHot), Hex(SkinColour(1, Colour::kButtonHot))) << "the mouse over it";
  // 40 pixels left of and below the button, off its face.
  SetCursorPos(place.left - 40, place.bottom + 40);
  EXPECT_EQ(face_becomes(Colour::kButton), Hex(SkinColour(1, Colour::kButton))) << "the mouse gone again";
  // BM_SETSTATE draws the pushed state without a click, so no command is sent.
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(face_colour(), Hex(SkinColour(1, Colour::kButtonPressed)));
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  EnableWindow(button, FALSE);
  EXPECT_EQ(face_colour(), Hex(SkinColour(1, Colour::kButtonDisabled)));
}

TEST_F(SkinWindowTest, StoredWin7BlueStartsWithItShown) {
  StartWithStoredSkin("2");
  HWND combo = Control(组合框_皮肤);
  // Entry n stands for skin image n, because entry 0 is the default look.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(WindowText(combo), L"win7蓝");
  EXPECT_EQ(recording_->calls, std::vector<std::string>{"attach 2"});
  ShowQuietly(window_->window());
  ExpectSkinColours(2, Capture(window_->window()));
}

class StoredOutsideTest : public SkinWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoredOutsideTest, StartsWithoutSkinAndNoEntryChosen) {
  StartWithStoredSkin(GetParam());
  // A stored number outside the entries selects nothing and attaches nothing, and the window keeps
  // the system's colours.
  EXPECT_EQ(SendMessageW(Control(组合框_皮肤), CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(recording_->calls.empty());
  ShowQuietly(window_->window());
  const Samples samples = Sample(Capture(window_->window()));
  EXPECT_EQ(Hex(samples.background), Hex(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(Hex(samples.tree), Hex(GetSysColor(COLOR_WINDOW)));
}

// Test names may hold only letters, digits and underscores, so "-1" cannot name a case as it is.
INSTANTIATE_TEST_SUITE_P(Values, StoredOutsideTest, ::testing::Values("7", "-1"), [](const auto& info) {
  return std::string(info.param[0] == '-' ? "minus_one" : "seven");
});

TEST_F(SkinWindowTest, DamagedImagesAreRefusedAndTheLookStays) {
  Start();
  ShowQuietly(window_->window());
  const std::span<const std::uint8_t> red = skin::SkinImage(1);
  std::vector<std::uint8_t> flipped(red.begin(), red.end());
  // Flips one bit in the middle byte of a copy of skin 1's image.
  flipped[flipped.size() / 2] ^= 0x20;
  const std::vector<std::uint8_t> truncated(red.begin(), red.end() - 1);
  // A few bytes that are no skin image at all; the list also tries an empty image.
  const std::vector<std::uint8_t> foreign = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0x00, 0x00};
  const std::vector<std::vector<std::uint8_t>> damaged = {flipped, truncated, foreign, {}};
  // Run once with no skin and once with skin 3 on: a refused image must neither put on a skin nor
  // take off the one that is on.
  for (const bool with_skin : {false, true}) {
    if (with_skin) {
      ASSERT_TRUE(engine_module_->TryAttach(skin::SkinImage(3)));
    }
    const Picture before = Capture(window_->window());
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      EXPECT_FALSE(engine_module_->TryAttach(damaged[i])) << "image " << i;
      EXPECT_EQ(DifferingPixels(before, Capture(window_->window())), 0u)
          << "image " << i << ", skin on: " << with_skin;
    }
  }
}

TEST_F(SkinWindowTest, WithoutAnEngineTheChoiceIsStillStored) {
  // An engine without a module still gets the choice stored; it is set in place of the recording
  // engine before Start.
  EmbeddedSkinEngine no_engine(nullptr);
  skin_engine_ = &no_engine;
  Start();
  Pick(3);
  EXPECT_EQ(ReadBytes(Ini()), kFolderSetting + kSkinKey + "3\r\n");
  // The recorder is not behind this engine, so it must hear nothing.
  EXPECT_TRUE(recording_->calls.empty());
}

// Looks at the first dialog box this thread opens, then cancels it.
class DialogInspector {
 public:
  explicit DialogInspector(std::function<void(HWND)> inspect) {
    inspect_ = std::move(inspect);
    // A thread timer with no window: its ticks are dispatched by any message loop on this thread,
    // the dialog's own modal loop included.
    timer_ = SetTimer(nullptr, 0, 50, OnTimer);
  }
  ~DialogInspector() {
    // inspect_ is static, so only one inspector may exist at a time; clearing it stops a later
    // dialog from being inspected by a callback that outlived its test.
    KillTimer(nullptr, timer_);
    inspect_ = nullptr;
  }
  DialogInspector(const DialogInspector&) = delete;
  DialogInspector& operator=(const DialogInspector&) = delete;
  static bool inspected() { return inspected_; }

 private:
  static BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // "#32770" is the system's dialog window class; returning FALSE ends the walk at the first
    // visible one.
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !inspect_) return;
    // The callback is taken out before it runs, so later ticks find nothing and each dialog is
    // inspected at most once.
    auto inspect = std::move(inspect_);
    inspect_ = nullptr;
    inspect(dialog);
    inspected_ = true;
    // Cancelling ends the dialog's modal loop, so the call that opened it returns.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  static inline std::function<void(HWND)> inspect_;
  static inline bool inspected_ = false;
  UINT_PTR timer_ = 0;
};

// The face of the first push button of a dialog, and a point of the dialog's own background.
struct DialogSamples {
  COLORREF background = CLR_INVALID;
  COLORREF button = CLR_INVALID;
};

DialogSamples SampleDialog(HWND dialog) {
  DialogSamples samples;
  const Picture picture = Capture(dialog);
  if (const std::optional<POINT> uncovered = UncoveredPoint(dialog))
    samples.background = picture.At(*uncovered);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    // Check boxes, radio buttons and group boxes share the Button class, so the style's type bits
    // keep only push buttons.
    const LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    if (std::wstring(name) != L"Button" || !IsWindowVisible(child) ||
        (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) {
      continue;
    }
    RECT face{};
    GetClientRect(child, &face);
    // The same point, 6 pixels in at mid-height, as on the main window's button.
    samples.button = picture.At(InWindow(dialog, child, POINT{6, face.bottom / 2}));
    break;
  }
  return samples;
}

TEST_F(SkinWindowTest, DialogsOpenedWithASkinOnTakeItAndAfterTheDefaultTheyDoNot) {
  Start();
  Win32Dialogs dialogs(window_->window());
  Pick(3);
  using Open = std::function<void()>;
  const std::vector<std::pair<const char*, Open>> opens = {
      {"message box", [&] { dialogs.Message("皮肤", MessageKind::kNotice); }},
      {"input box", [&] { dialogs.Input("皮肤", "皮肤"); }},
      {"folder dialog", [&] { dialogs.PickFolder("皮肤"); }},
  };
  for (const auto& [name, open] : opens) {
    DialogSamples samples;
    {
      // The inspector lives only around one open; open() blocks until the inspector cancels the
      // dialog.
      const DialogInspector inspector([&](HWND dialog) { samples = SampleDialog(dialog); });
      open();
    }
    EXPECT_EQ(Hex(samples.background), Hex(SkinColour(3, Colour::kWindow))) << name;
    EXPECT_EQ(Hex(samples.button), Hex(SkinColour(3, Colour::kButton))) << name;
  }
  // After the default look, only the background is compared with the system colour.
  Pick(0);
  DialogSamples plain;
  {
    const DialogInspector inspector([&](HWND dialog) { plain = SampleDialog(dialog); });
    dialogs.Message("皮肤", MessageKind::kNotice);
  }
  EXPECT_EQ(Hex(plain.background), Hex(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
}  // namespace vellumark::app::testing_support
