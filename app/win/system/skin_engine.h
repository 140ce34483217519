#pragma once
// What the skin selector applies a skin through. The program's engine plugs in here; until it does,
// the window keeps the system's look.

namespace vellumark::app {

class SkinEngine {
 public:
  virtual ~SkinEngine() = default;
  // 0 is the default look; 1 to 3 are the skins of the selector's entries.
  virtual void Apply(int skin) = 0;
};

class SystemLook final : public SkinEngine {
 public:
  void Apply(int) override {}
};

}  // namespace vellumark::app
