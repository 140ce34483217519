#include "skin/loader/testing/malformed_images.h"

#include "skin/loader/testing/image_fields.h"

namespace vellumark::skin::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRelocations = 5;
constexpr std::size_t kImports = 1;
constexpr std::size_t kTls = 9;

// The file offset of the first import descriptor and of the thread-local-storage directory.
std::size_t FirstImportDescriptor(const Bytes& b) {
  const ImageFields f(b);
  return f.FileOffset(f.DirectoryRva(kImports));
}
std::size_t TlsDirectory(const Bytes& b) {
  const ImageFields f(b);
  return f.FileOffset(f.DirectoryRva(kTls));
}

const MalformedImage kMalformedImages[] = {
    {"shorter than a DOS header", true, [](Bytes& b) { b.resize(63); }},
    {"no MZ", true, [](Bytes& b) { b[0] = 'N'; }},
    {"e_lfanew leaves no room for the NT headers", true,
     [](Bytes& b) { Set32(b, 0x3C, static_cast<std::uint32_t>(b.size()) - 247); }},
    {"e_lfanew near 4 GiB", true, [](Bytes& b) { Set32(b, 0x3C, 0xFFFFFFF8); }},
    {"no PE signature", true, [](Bytes& b) { b[ImageFields(b).Nt() + 1] = 'X'; }},
    {"not an executable image", true, [](Bytes& b) { b[ImageFields(b).Characteristics()] &= 0xFD; }},
    {"section table past the end", true, [](Bytes& b) { Set16(b, ImageFields(b).Nt() + 6, 0xFFFF); }},
    {"cut inside the section table", true, [](Bytes& b) { b.resize(ImageFields(b).HeadersLength() - 1); }},
    {"section data past the end", true,
     [](Bytes& b) {
       Set32(b, ImageFields(b).SectionHeader(0) + 20, static_cast<std::uint32_t>(b.size()) - 1);
     }},
    {"section alignment 0", true, [](Bytes& b) { Set32(b, ImageFields(b).OptionalHeader() + 32, 0); }},
    {"a section reaching past 4 GiB", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.SectionHeader(0) + 12, 0xFFFFF000);
       Set32(b, f.SectionHeader(0) + 8, 0x2000);
     }},
    {"no sections and SizeOfImage 0", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set16(b, f.Nt() + 6, 0);
       Set32(b, f.OptionalHeader() + 56, 0);
     }},
    {"headers longer than the block", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set16(b, f.Nt() + 6, 0);
       Set32(b, f.OptionalHeader() + 56, static_cast<std::uint32_t>(f.Nt() + 247));
       // Nothing else may point outside so small a block.
       Set32(b, f.OptionalHeader() + 16, 0);
       for (const std::size_t directory : {kImports, kRelocations, kTls}) Set32(b, f.Directory(directory), 0);
     }},
    {"relocation directory past the block", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.Directory(kRelocations), f.SizeOfImage() - 4);
       Set32(b, f.Directory(kRelocations) + 4, 16);
     }},
    {"import directory past the block", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.Directory(kImports), f.SizeOfImage() - 8);
     }},
    {"thread-local-storage directory past the block", true,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.Directory(kTls), f.SizeOfImage() - 8);
     }},
    {"entry point outside the block", true,
     [](Bytes& b) { Set32(b, ImageFields(b).OptionalHeader() + 16, 0x7FFFFFF0); }},

    {"relocation target outside the block", false,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.FileOffset(f.DirectoryRva(kRelocations)), f.SizeOfImage() - 2);
     }},
    {"relocation block shorter than its header", false,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, f.FileOffset(f.DirectoryRva(kRelocations)) + 4, 4);
     }},
    {"library name outside the block", false,
     [](Bytes& b) { Set32(b, FirstImportDescriptor(b) + 12, 0xFFFFFF00); }},
    {"import address table outside the block", false,
     [](Bytes& b) { Set32(b, FirstImportDescriptor(b) + 16, 0xFFFFFFF0); }},
    {"imported name outside the block", false,
     [](Bytes& b) {
       const std::uint32_t table = Get32(b, FirstImportDescriptor(b) + 16);
       Set32(b, ImageFields(b).FileOffset(table), 0x7FFFFFF0);
     }},
    {"thread-local-storage callback outside the block", false,
     [](Bytes& b) {
       const ImageFields f(b);
       const std::uint32_t table = Get32(b, TlsDirectory(b) + 12) - f.ImageBase();
       Set32(b, f.FileOffset(table), f.ImageBase() + f.SizeOfImage() + 0x10);
     }},
    {"thread-local-storage callback table outside the block", false,
     [](Bytes& b) {
       const ImageFields f(b);
       Set32(b, TlsDirectory(b) + 12, f.ImageBase() + f.SizeOfImage() + 0x100);
     }},
};

}  // namespace

std::span<const MalformedImage> MalformedImages() { return kMalformedImages; }

}  // namespace vellumark::skin::testing
