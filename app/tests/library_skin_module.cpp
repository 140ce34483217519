#include "tests/library_skin_module.h"

#include <string>

namespace vellumark::app::testing_support {
namespace {

// VM_SKIN_ENGINE_FROM_EXE: the built DLL's path relative to the folder of the executable that
// loads it, given by the build.
std::wstring BuiltEngineDll() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  std::wstring relative = L"" VM_SKIN_ENGINE_FROM_EXE;
  for (wchar_t& c : relative) {
    if (c == L'/') c = L'\\';
  }
  return folder + relative;
}

}  // namespace

std::unique_ptr<LibrarySkinModule> LibrarySkinModule::Load() {
  // Loaded once and never freed, as the program keeps its engine.
  static const HMODULE library = LoadLibraryW(BuiltEngineDll().c_str());
  if (!library) return nullptr;
  auto attach =
      reinterpret_cast<SkinAttachRoutine>(reinterpret_cast<void*>(GetProcAddress(library, "SkinAttach")));
  auto detach =
      reinterpret_cast<SkinDetachRoutine>(reinterpret_cast<void*>(GetProcAddress(library, "SkinDetach")));
  if (!attach || !detach) return nullptr;
  return std::unique_ptr<LibrarySkinModule>(new LibrarySkinModule(attach, detach));
}

}  // namespace vellumark::app::testing_support

namespace vellumark::app {

std::unique_ptr<SkinModule> LoadSkinModule() { return testing_support::LibrarySkinModule::Load(); }

}  // namespace vellumark::app
