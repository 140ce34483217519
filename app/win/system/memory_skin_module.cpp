// The program's engine: the DLL image in the program's constant data, mapped by the in-memory
// library loader and called by address. An export that is missing is never called.
#include <array>
#include <utility>

#include "skin/engine/engine_image.h"
#include "skin/loader/call_by_address.h"
#include "skin/loader/memory_library.h"
#include "win/system/skin_module.h"

namespace vellumark::app {
namespace {

class MemorySkinModule final : public SkinModule {
 public:
  explicit MemorySkinModule(std::unique_ptr<skin::MemoryLibrary> library)
      : library_(std::move(library)),
        attach_(library_->FindExport("SkinAttach")),
        detach_(library_->FindExport("SkinDetach")) {
    library_->KeepForRun();
  }

  void Attach(std::span<const std::uint8_t> image) override {
    // The image address, its length, no password and three zero adjustments.
    if (attach_) {
      skin::CallByAddress(attach_,
                          {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image.data())),
                           static_cast<std::uint32_t>(image.size())});
    }
  }

  void Detach() override {
    if (detach_) skin::CallByAddress(detach_, {});
  }

 private:
  std::unique_ptr<skin::MemoryLibrary> library_;
  std::uintptr_t attach_;
  std::uintptr_t detach_;
};

}  // namespace

std::unique_ptr<SkinModule> LoadSkinModule() {
  auto library = skin::MemoryLibrary::Load(skin::EngineImage());
  if (!library) return nullptr;
  return std::make_unique<MemorySkinModule>(std::move(library));
}

}  // namespace vellumark::app
