// A library built the ordinary way, with the toolchain's C and C++ run-times linked in: its start-up
// goes through the run-time's thread-local-storage callbacks and entry point, it has a static object
// with a constructor and a destructor and a thread_local counter, it throws and catches exceptions and
// calls into user32 and gdi32 as a skin engine would. The loader tests load it to show that such a
// library works from memory; the loader benchmark loads it as a library of realistic size.

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class WordCounts {
 public:
  WordCounts() : constructed_(true) {}
  ~WordCounts() { constructed_ = false; }
  bool Constructed() const { return constructed_; }

  // Counts the words of `text` (runs of letters, lower-cased) and returns how many differ.
  std::size_t Take(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char c : text) {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else if (!words.back().empty()) {
        words.emplace_back();
      }
    }
    for (const std::string& word : words) {
      if (!word.empty()) ++counts_[word];
    }
    return counts_.size();
  }
  int Count(const std::string& word) const {
    const auto found = counts_.find(word);
    return found == counts_.end() ? 0 : found->second;
  }
  void Clear() { counts_.clear(); }

 private:
  std::map<std::string, int> counts_;
  bool constructed_;
};

WordCounts counts;
thread_local int calls_on_this_thread = 0;

}  // namespace

extern "C" {

// Shaped like the engine's attach: text and length, a password, three integers; stdcall.
__declspec(dllexport) std::uint32_t WINAPI
    SampleAttach(const char* text, std::uint32_t length, const char* password, int first, int second,
                 int third) {
  if (text == nullptr || password != nullptr) return 0;
  return static_cast<std::uint32_t>(counts.Take(std::string(text, length)) + first + second + third);
}

__declspec(dllexport) void WINAPI SampleDetach() { counts.Clear(); }

__declspec(dllexport) int SampleCount(const char* word) { return counts.Count(word); }

__declspec(dllexport) int SampleConstructed() { return counts.Constructed() ? 1 : 0; }

// Throws `value` as text and returns what was caught, plus one.
__declspec(dllexport) int SampleThrowAndCatch(int value) {
  try {
    throw std::runtime_error(std::to_string(value));
  } catch (const std::exception& caught) {
    return std::stoi(caught.what()) + 1;
  }
}

__declspec(dllexport) int SampleCallsOnThisThread() { return ++calls_on_this_thread; }

// Paints a brush of the window colour into nothing and gives the colour back.
__declspec(dllexport) std::uint32_t SampleWindowColour() {
  const COLORREF colour = GetSysColor(COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(colour);
  LOGBRUSH described = {};
  GetObjectW(brush, sizeof described, &described);
  DeleteObject(brush);
  return described.lbColor;
}

}  // extern "C"
