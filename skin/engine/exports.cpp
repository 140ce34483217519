// The engine's exports. No exception leaves them: the engine answers every fault with a result.
#include "skin/engine/engine.h"
#include "skin/engine/skin_engine_api.h"

extern "C" {

__declspec(dllexport) BOOL WINAPI
    SkinAttach(const std::uint8_t* image, DWORD length, const char* /*password*/, int /*adjustment1*/,
               int /*adjustment2*/, int /*adjustment3*/) {
  if (!image && length != 0) return FALSE;
  return vellumark::skin::engine::Engine::Instance().Attach(std::span<const std::uint8_t>(image, length))
             ? TRUE
             : FALSE;
}

__declspec(dllexport) BOOL WINAPI SkinDetach() {
  vellumark::skin::engine::Engine::Instance().Detach();
  return TRUE;
}

}  // extern "C"
