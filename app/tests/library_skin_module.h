#pragma once
// For tests, benchmarks and the preview program only: the skin engine DLL as built, loaded from the
// build folder with LoadLibrary. The program itself carries the engine in its own data and never
// loads a library from a file.

#include <windows.h>

#include <memory>

#include "skin/engine/skin_engine_api.h"
#include "win/system/skin_module.h"

namespace vellumark::app::testing_support {

class LibrarySkinModule final : public SkinModule {
 public:
  // nullptr when the built DLL or one of its exports is not found.
  static std::unique_ptr<LibrarySkinModule> Load();

  void Attach(std::span<const std::uint8_t> image) override { TryAttach(image); }
  void Detach() override { detach_(); }
  // What SkinAttach answered, which the program never looks at.
  bool TryAttach(std::span<const std::uint8_t> image) {
    return attach_(image.data(), static_cast<DWORD>(image.size()), nullptr, 0, 0, 0) != FALSE;
  }

 private:
  LibrarySkinModule(SkinAttachRoutine attach, SkinDetachRoutine detach) : attach_(attach), detach_(detach) {}

  SkinAttachRoutine attach_;
  SkinDetachRoutine detach_;
};

}  // namespace vellumark::app::testing_support
