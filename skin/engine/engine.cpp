/*
 * A single engine instance owns the active Palette and a map from each subclassed window to its
 * SkinnedWindow record, all tied to the one thread that attached. The first Attach installs the
 * creation hook and adopts the thread's existing windows and their descendants. A later Attach
 * only swaps the palette and reapplies control colours. Windows created afterwards are adopted
 * through OnCreated, and their colours wait until Created. Replaced, forgotten or detached records
 * and palettes go to retired lists, which are freed only when depth_, raised by Enter and lowered
 * by Leave, is back at zero.
 */
#include "skin/engine/engine.h"

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <algorithm>

#include "skin/engine/window_procedure.h"
#include "skin/format/skin_parser.h"

namespace vellumark::skin::engine {
namespace {

// Returning TRUE keeps the enumeration going through every window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindowsOf(DWORD thread) {
  std::vector<HWND> windows;
  EnumThreadWindows(thread, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

Engine& Engine::Instance() {
  // Never destroyed: it lives as long as the process, and nothing of it may run while a library
  // detaches at exit, when windows may still be subclassed.
  static Engine* const engine = new Engine();
  return *engine;
}

bool Engine::Attach(std::span<const std::uint8_t> image) noexcept {
  try {
    // Another thread cannot attach while a skin is active; the attaching thread may attach again
    // to replace the skin.
    if (palette_ && thread_ != GetCurrentThreadId()) return false;
    const ParsedSkin parsed = ParseSkin(image);
    if (parsed.error != SkinError::kNone) return false;
    auto palette = std::make_unique<Palette>(parsed.skin);
    // This is read before the move below, which leaves palette_ null.
    const bool replacing = palette_ != nullptr;
    Retire(std::move(palette_));
    palette_ = std::move(palette);
    if (replacing) {
      for (auto& [window, skinned] : windows_) {
        // Windows still pending are skipped, because Created applies whichever palette is current
        // when they finish being created.
        if (KeepsOwnColours(skinned->kind) && !skinned->colours_pending) {
          ApplyControlColours(window, skinned->kind, *palette_, skinned->saved);
        }
      }
    } else {
      // thread_ is set before AdoptThreadWindows, which enumerates the windows of thread_.
      thread_ = GetCurrentThreadId();
      hook_.Install(&Engine::OnCreated);
      AdoptThreadWindows();
    }
    RedrawThreadWindows();
    return true;
  } catch (...) {
    return false;
  }
}

void Engine::Detach() noexcept {
  try {
    // Without a skin, or when called from another thread, Detach changes nothing.
    if (!palette_ || thread_ != GetCurrentThreadId()) return;
    hook_.Remove();
    for (auto& [window, skinned] : windows_) {
      RemoveWindowSubclass(window, SkinWindowProc, kSubclassId);
      if (IsWindow(window)) RestoreControlColours(window, skinned->kind, skinned->saved);
      // Records are retired rather than freed, because Detach may be running inside one of the
      // engine's own procedures for one of these windows.
      Retire(std::move(skinned));
    }
    // Every entry now holds an empty pointer, so the map is cleared.
    windows_.clear();
    Retire(std::move(palette_));
    RedrawThreadWindows();
  } catch (...) {
    // Nothing may leave the engine; what could not be given back stays as it is.
  }
}

const SkinnedWindow* Engine::Find(HWND window) const {
  const auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second.get();
}

bool Engine::Answering(LPARAM notification) const {
  return std::find(answering_.begin(), answering_.end(), notification) != answering_.end();
}

void Engine::Leave() {
  // Only the outermost Leave frees what was retired while procedures were nested.
  if (--depth_ == 0) FreeRetired();
}

void Engine::Forget(HWND window) noexcept {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return;
  // The record is moved out before erase so that erasing the map entry does not destroy it.
  std::unique_ptr<SkinnedWindow> skinned = std::move(found->second);
  windows_.erase(found);
  Retire(std::move(skinned));
}

void Engine::Created(SkinnedWindow& skinned) {
  // Clearing the flag first makes a second call do nothing. After Detach, with no palette, nothing
  // is applied.
  if (!skinned.colours_pending || !palette_) return;
  skinned.colours_pending = false;
  ApplyControlColours(skinned.window, skinned.kind, *palette_, skinned.saved);
}

void Engine::OnCreated(HWND window) noexcept {
  try {
    // The hook's callback is a plain function pointer with no context, so it reaches the engine
    // through Instance.
    Instance().Adopt(window, true);
  } catch (...) {
    // The window keeps the system's look.
  }
}

void Engine::Adopt(HWND window, bool being_created) {
  // A window that is already adopted is not subclassed twice.
  if (!palette_ || windows_.contains(window)) return;
  const WindowKind kind = KindOf(window);
  if (kind == WindowKind::kIgnored) return;
  auto skinned = std::make_unique<SkinnedWindow>();
  skinned->window = window;
  skinned->kind = kind;
  skinned->active = GetActiveWindow() == window;
  // The subclass carries a raw pointer to the record, so the record must outlive the subclass,
  // which is why records are retired rather than freed. If subclassing fails, the record is freed
  // here and the window keeps its own look.
  if (!SetWindowSubclass(window, SkinWindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(skinned.get())))
    return;
  // The map takes over the same allocation, so the pointer handed to the subclass stays valid.
  SkinnedWindow& kept = *windows_.emplace(window, std::move(skinned)).first->second;
  if (!KeepsOwnColours(kind)) return;
  if (being_created) {
    kept.colours_pending = true;  // the control cannot take colours before it exists
  } else {
    ApplyControlColours(window, kind, *palette_, kept.saved);
  }
}

void Engine::AdoptThreadWindows() {
  for (HWND top : TopLevelWindowsOf(thread_)) {
    Adopt(top, false);
    std::vector<HWND> descendants;
    // EnumChildWindows lists descendants at every depth. They are collected first so that no
    // window is subclassed while the enumeration is still running.
    EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&descendants));
    for (HWND child : descendants) Adopt(child, false);
  }
}

void Engine::RedrawThreadWindows() {
  for (HWND top : TopLevelWindowsOf(thread_)) {
    // Hidden windows are skipped here; they paint in the skin when they are shown.
    if (!IsWindowVisible(top)) continue;
    RedrawWindow(top, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void Engine::Retire(std::unique_ptr<SkinnedWindow> skinned) noexcept {
  if (!skinned) return;
  skinned->retired = true;
  try {
    retired_windows_.push_back(std::move(skinned));
  } catch (...) {
    // Without room to keep it, it is left allocated: a procedure may still be using it.
    static_cast<void>(skinned.release());
  }
  // Outside any engine procedure, the record is freed at once.
  if (depth_ == 0) FreeRetired();
}

void Engine::Retire(std::unique_ptr<Palette> palette) noexcept {
  if (!palette) return;
  try {
    retired_palettes_.push_back(std::move(palette));
  } catch (...) {
    static_cast<void>(palette.release());
  }
  if (depth_ == 0) FreeRetired();
}

void Engine::FreeRetired() noexcept {
  retired_windows_.clear();
  retired_palettes_.clear();
}

}  // namespace vellumark::skin::engine
