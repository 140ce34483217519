/*
 * Finds an export in a mapped image. FindExportRva reads the export directory into ExportTables,
 * then treats the text as an ordinal when AsOrdinal accepts it and as a name otherwise. Both paths
 * end in FunctionRva, which bounds the index and the RVA and turns forwarded entries into 0. The
 * directory fields are dereferenced only after Holds has been asked about kExportDirectorySize
 * bytes at the directory, and failed reads in the table lookups yield 0.
 */
#include "skin/loader/export_lookup.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace vellumark::skin {

namespace {

// The number the text is when written back the same; nothing for any other text.
std::optional<std::int32_t> AsOrdinal(std::string_view text) {
  // "012" parses to 12 but is written back as "12", so it counts as a name. "12a" stops parsing at
  // the 'a' and also fails the comparison.
  std::int32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc()) return std::nullopt;
  // 16 characters hold any int32, whose longest form, -2147483648, has 11.
  char written[16];
  const auto end = std::to_chars(written, written + sizeof written, value).ptr;
  if (std::string_view(written, static_cast<std::size_t>(end - written)) != text) return std::nullopt;
  return value;
}

// functions, names and name_ordinals are RVAs of three tables that are indexed in steps of 4, 4
// and 2 bytes.
struct ExportTables {
  pe::DirectoryEntry directory;
  std::uint32_t base = 0;
  std::uint32_t function_count = 0;
  std::uint32_t name_count = 0;
  std::uint32_t functions = 0;
  std::uint32_t names = 0;
  std::uint32_t name_ordinals = 0;
};

// The RVA of function `index`, or 0 when there is none inside the block. An entry that points into
// the export directory's own range names a forwarder text ("library.routine") rather than code, and
// a caller would run that text; it counts as no routine here.
std::uint32_t FunctionRva(std::span<const std::uint8_t> block, const ExportTables& tables,
                          std::uint64_t index) {
  if (index >= tables.function_count) return 0;
  // With a 64-bit index, 4 * index cannot wrap.
  const auto rva = pe::ReadU32(block, tables.functions + 4 * index);
  if (!rva || *rva >= block.size()) return 0;
  // Computed in 64 bits so that rva + size cannot wrap past 2^32.
  const std::uint64_t directory_end = std::uint64_t{tables.directory.rva} + tables.directory.size;
  const bool forwarded = *rva >= tables.directory.rva && *rva < directory_end;
  return forwarded ? 0 : *rva;
}

std::uint32_t FindByName(std::span<const std::uint8_t> block, const ExportTables& tables,
                         std::string_view name) {
  if (tables.name_count == 0) return 0;
  // Only the first name pointer is read. Each later name is taken to start right after the
  // previous name's zero byte.
  const auto first = pe::ReadU32(block, tables.names);
  if (!first) return 0;
  std::uint64_t at = *first;
  for (std::uint64_t i = 0; i < tables.name_count; ++i) {
    const auto index = pe::ReadU16(block, tables.name_ordinals + 2 * i);
    const auto candidate = pe::ReadText(block, at);
    // A failed read ends the search with 0 rather than skipping the entry, since the next name's
    // position depends on this one.
    if (!index || !candidate) return 0;
    if (*candidate == name) {
      // A matching name whose function is missing or forwarded does not end the search, so a later
      // entry with the same name can still be found.
      if (const std::uint32_t rva = FunctionRva(block, tables, *index); rva != 0) return rva;
    }
    at += candidate->size() + 1;
  }
  return 0;
}

}  // namespace

std::uint32_t FindExportRva(std::span<const std::uint8_t> block, pe::DirectoryEntry directory,
                            std::string_view name_or_ordinal) {
  if (directory.size == 0 || !pe::Holds(block, directory.rva, pe::kExportDirectorySize)) return 0;
  const std::uint64_t at = directory.rva;
  const ExportTables tables{directory,
                            *pe::ReadU32(block, at + pe::kExportBaseOffset),
                            *pe::ReadU32(block, at + pe::kExportFunctionCountOffset),
                            *pe::ReadU32(block, at + pe::kExportNameCountOffset),
                            *pe::ReadU32(block, at + pe::kExportFunctionsOffset),
                            *pe::ReadU32(block, at + pe::kExportNamesOffset),
                            *pe::ReadU32(block, at + pe::kExportNameOrdinalsOffset)};
  if (const auto ordinal = AsOrdinal(name_or_ordinal)) {
    // The ordinal is biased by base: with base 1, ordinal 4 is function index 3. Working in 64
    // bits makes an ordinal below base give a negative index, which returns 0.
    const std::int64_t index = static_cast<std::int64_t>(*ordinal) - tables.base;
    return index < 0 ? 0 : FunctionRva(block, tables, static_cast<std::uint64_t>(index));
  }
  return FindByName(block, tables, name_or_ordinal);
}

}  // namespace vellumark::skin
