#pragma once
// The skin engine as the program calls it: attach a skin image, detach. The program carries the
// engine in its own data and maps it into memory before its window exists; tests may load a built
// engine another way and hand it in through the same interface.

#include <cstdint>
#include <memory>
#include <span>

namespace vellumark::app {

class SkinModule {
 public:
  virtual ~SkinModule() = default;
  // The image stays valid for the whole run: the engine may keep reading it.
  virtual void Attach(std::span<const std::uint8_t> image) = 0;
  virtual void Detach() = 0;
};

// Loads the engine the program runs with, once, at start; nullptr when it cannot be loaded. The
// engine is never unloaded: it goes away with the process.
std::unique_ptr<SkinModule> LoadSkinModule();

}  // namespace vellumark::app
