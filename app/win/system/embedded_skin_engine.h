#pragma once
// The skin selector's engine: entry 0 detaches the skin, entries 1 to 3 attach the program's skin
// images through the loaded skin engine. Without an engine it does nothing, and the selector still
// stores each choice.

#include "win/system/skin_engine.h"
#include "win/system/skin_module.h"

namespace vellumark::app {

class EmbeddedSkinEngine final : public SkinEngine {
 public:
  // `module` may be nullptr: the engine could not be loaded.
  explicit EmbeddedSkinEngine(SkinModule* module) : module_(module) {}

  void Apply(int skin) override;

 private:
  SkinModule* module_;
};

}  // namespace vellumark::app
