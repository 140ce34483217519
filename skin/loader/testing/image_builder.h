#pragma once
// Builds small 32-bit DLL file images in memory, with exactly the relocations, imports, exports and
// thread-local-storage callbacks a test asks for, so that the loader is tested natively too, where
// no Windows toolchain builds one. The image has a code section at 0x1000, a data section at 0x2000
// holding everything else, and an uninitialised section after it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellumark::skin::testing {

struct ImportedRoutine {
  std::string name;  // empty: imported by ordinal
  std::uint16_t ordinal = 0;
};

struct BuiltImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t size_of_image = 0;
  // The RVA of each import address table entry, per import and routine in the order added.
  std::vector<std::vector<std::uint32_t>> import_entries;
};

class ImageBuilder {
 public:
  static constexpr std::uint32_t kTextRva = 0x1000;
  static constexpr std::uint32_t kTextCapacity = 0x1000;
  static constexpr std::uint32_t kDataRva = 0x2000;

  explicit ImageBuilder(std::uint32_t image_base = 0x10000000) : image_base_(image_base) {}

  ImageBuilder& SetDll(bool dll) {
    dll_ = dll;
    return *this;
  }
  ImageBuilder& SetEntryPoint(std::uint32_t rva) {
    entry_point_ = rva;
    return *this;
  }
  // Each returns the RVA the bytes land at.
  std::uint32_t AddCode(const std::vector<std::uint8_t>& bytes);
  std::uint32_t AddData(const std::vector<std::uint8_t>& bytes);
  // A 32-bit slot holding the address of `target_rva` at the image base, with its relocation.
  std::uint32_t AddAddressSlot(std::uint32_t target_rva);
  // A relocation entry of any type for the bytes at `rva`.
  void AddRelocation(std::uint32_t rva, unsigned type);
  // Returns the import's index in BuiltImage::import_entries.
  std::size_t AddImport(const std::string& library, const std::vector<ImportedRoutine>& routines);
  // An empty name exports by ordinal only.
  void AddExport(const std::string& name, std::uint16_t ordinal, std::uint32_t rva);
  // An export whose function-table entry points at `forwarder` ("library.routine") inside the export
  // directory, as a DLL that hands a routine on to another library has it.
  void AddForwardedExport(const std::string& name, std::uint16_t ordinal, const std::string& forwarder);
  void AddTlsCallback(std::uint32_t rva);

  BuiltImage Build() const;

 private:
  struct Import {
    std::string library;
    std::vector<ImportedRoutine> routines;
  };
  struct Export {
    std::string name;
    std::uint16_t ordinal;
    std::uint32_t rva;
    std::string forwarder;  // empty for a routine of the image itself
  };
  struct Relocation {
    std::uint32_t rva;
    unsigned type;
  };

  std::uint32_t image_base_;
  bool dll_ = true;
  std::uint32_t entry_point_ = 0;
  std::vector<std::uint8_t> code_;
  std::vector<std::uint8_t> data_;
  std::vector<Relocation> relocations_;
  std::vector<Import> imports_;
  std::vector<Export> exports_;
  std::vector<std::uint32_t> tls_callbacks_;
};

}  // namespace vellumark::skin::testing
