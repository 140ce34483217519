#pragma once
// Base relocations: moving an image from the address it was linked for to the one it was given.

#include <cstdint>
#include <span>

#include "skin/loader/pe_format.h"

namespace vellumark::skin {

// Adds `delta` (wrapping around at 32 bits) to every 32-bit address the relocation directory names
// in `block`; entries of any other type are skipped. The walk stops at a block whose page RVA is 0 or
// that does not lie within the directory. False when a block is shorter than its own header or an
// entry names bytes outside `block`: the image is damaged.
bool ApplyRelocations(std::span<std::uint8_t> block, pe::DirectoryEntry directory, std::uint32_t delta);

}  // namespace vellumark::skin
