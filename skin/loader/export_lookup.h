#pragma once
// Finding an exported routine of a mapped image by its name or by its ordinal.

#include <cstdint>
#include <span>
#include <string_view>

#include "skin/loader/pe_format.h"

namespace vellumark::skin {

// The RVA of the export `name_or_ordinal` names, or 0. A text that is exactly a decimal number as the
// number would be written ("12", not "012" or "12a") is an ordinal; any other text is a name, compared
// byte for byte, letter case significant. The names are read as one run of zero-terminated texts from
// the first entry of the name-pointer table on. An RVA outside the block counts as no export, and so
// does a forwarded one: its RVA lies inside the export directory and names another library's routine.
std::uint32_t FindExportRva(std::span<const std::uint8_t> block, pe::DirectoryEntry directory,
                            std::string_view name_or_ordinal);

}  // namespace vellumark::skin
