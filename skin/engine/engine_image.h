#pragma once
// The skin engine's DLL file image, carried in the program's constant data; it is mapped from here
// and never read from or written to a file.

#include <cstdint>
#include <span>

namespace vellumark::skin {

std::span<const std::uint8_t> EngineImage();

}  // namespace vellumark::skin
