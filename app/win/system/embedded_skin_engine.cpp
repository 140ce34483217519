#include "win/system/embedded_skin_engine.h"

#include "skin/skins/skin_images.h"

namespace vellumark::app {

void EmbeddedSkinEngine::Apply(int skin) {
  if (!module_) return;
  if (skin == 0) {
    module_->Detach();
    return;
  }
  // A new skin replaces the one attached: no detach in between.
  const std::span<const std::uint8_t> image = skin::SkinImage(skin);
  if (!image.empty()) module_->Attach(image);
}

}  // namespace vellumark::app
