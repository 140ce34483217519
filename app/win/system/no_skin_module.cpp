// A build without the in-memory library loader has no way to map the embedded engine (and the
// program never loads a library from a file), so it runs with the system's look.
#include "win/system/skin_module.h"

namespace vellumark::app {

std::unique_ptr<SkinModule> LoadSkinModule() { return nullptr; }

}  // namespace vellumark::app
