#pragma once
// The skin engine: attaching a skin takes on every window of the calling thread (and every window
// created on it afterwards) and repaints them in the skin; detaching gives them back as they were.
//
// Windows are taken on by subclassing. A window procedure of the engine may still be running when a
// skin is replaced or detached (the selector's own notification attaches), so what it uses is
// retired rather than freed, and freed once none of the engine's procedures is running.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "skin/engine/creation_hook.h"
#include "skin/engine/palette.h"
#include "skin/engine/skinned_window.h"

namespace vellumark::skin::engine {

class Engine {
 public:
  static Engine& Instance();

  // False, changing nothing, when the image is not a sound skin or a skin is attached on another
  // thread. A later attach replaces the skin.
  bool Attach(std::span<const std::uint8_t> image) noexcept;
  void Detach() noexcept;

  const Palette* palette() const { return palette_.get(); }
  // The engine's record of a window it has taken on, or nullptr.
  const SkinnedWindow* Find(HWND window) const;

  // Called by the engine's window procedure.
  void Enter() { ++depth_; }
  void Leave();
  // The window is being destroyed.
  void Forget(HWND window) noexcept;
  // A window taken on as it was created has now been created.
  void Created(SkinnedWindow& skinned);
  // A child's item-drawing notification that a parent is answering. Containers pass their
  // children's notifications on to their own parents; the engine answers each one only once.
  void BeginAnswering(LPARAM notification) { answering_.push_back(notification); }
  void EndAnswering() { answering_.pop_back(); }
  bool Answering(LPARAM notification) const;

 private:
  Engine() = default;

  static void OnCreated(HWND window) noexcept;
  void Adopt(HWND window, bool being_created);
  void AdoptThreadWindows();
  void RedrawThreadWindows();
  void Retire(std::unique_ptr<SkinnedWindow> skinned) noexcept;
  void Retire(std::unique_ptr<Palette> palette) noexcept;
  void FreeRetired() noexcept;

  std::unique_ptr<Palette> palette_;
  DWORD thread_ = 0;
  CreationHook hook_;
  std::map<HWND, std::unique_ptr<SkinnedWindow>> windows_;
  std::vector<std::unique_ptr<SkinnedWindow>> retired_windows_;
  std::vector<std::unique_ptr<Palette>> retired_palettes_;
  int depth_ = 0;  // how many of the engine's window procedures are running on this thread
  std::vector<LPARAM> answering_;
};

// BeginAnswering and EndAnswering for the length of a scope.
class Answering {
 public:
  Answering(Engine& engine, LPARAM notification) : engine_(engine) { engine_.BeginAnswering(notification); }
  ~Answering() { engine_.EndAnswering(); }
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;

 private:
  Engine& engine_;
};

// Enter and Leave for the length of a scope.
class Nesting {
 public:
  explicit Nesting(Engine& engine) : engine_(engine) { engine_.Enter(); }
  ~Nesting() { engine_.Leave(); }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  Engine& engine_;
};

}  // namespace vellumark::skin::engine
