#include "skin/loader/testing/image_builder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace vellumark::skin::testing {

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kHeadersSize = 0x400;
constexpr std::uint32_t kNtOffset = 0x80;

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The data section as Build lays it out: bytes appended at RVAs from kDataRva on.
class DataSection {
 public:
  explicit DataSection(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t Align(std::size_t alignment) {
    bytes_.resize((bytes_.size() + alignment - 1) / alignment * alignment);
    return Next();
  }
  std::uint32_t Next() const { return ImageBuilder::kDataRva + static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t Text(const std::string& text) {
    const std::uint32_t rva = Next();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return rva;
  }
  std::uint32_t Word16(std::uint32_t value) {
    const std::uint32_t rva = Next();
    bytes_.resize(bytes_.size() + 2);
    Put16(bytes_, bytes_.size() - 2, value);
    return rva;
  }
  std::uint32_t Word32(std::uint32_t value) {
    const std::uint32_t rva = Next();
    bytes_.resize(bytes_.size() + 4);
    Put32(bytes_, bytes_.size() - 4, value);
    return rva;
  }
  // Rewrites a word already laid out, for a table whose entries point at bytes that follow it.
  void Patch32(std::uint32_t rva, std::uint32_t value) { Put32(bytes_, rva - ImageBuilder::kDataRva, value); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::uint32_t ImageBuilder::AddCode(const std::vector<std::uint8_t>& bytes) {
  if (code_.size() + bytes.size() > kTextCapacity) throw std::length_error("code section full");
  const auto rva = kTextRva + static_cast<std::uint32_t>(code_.size());
  code_.insert(code_.end(), bytes.begin(), bytes.end());
  return rva;
}

std::uint32_t ImageBuilder::AddData(const std::vector<std::uint8_t>& bytes) {
  data_.resize(RoundUp(static_cast<std::uint32_t>(data_.size()), 4));
  const auto rva = kDataRva + static_cast<std::uint32_t>(data_.size());
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return rva;
}

std::uint32_t ImageBuilder::AddAddressSlot(std::uint32_t target_rva) {
  const std::uint32_t address = image_base_ + target_rva;
  const std::uint32_t rva =
      AddData({static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)});
  AddRelocation(rva, 3);
  return rva;
}

void ImageBuilder::AddRelocation(std::uint32_t rva, unsigned type) { relocations_.push_back({rva, type}); }

std::size_t ImageBuilder::AddImport(const std::string& library,
                                    const std::vector<ImportedRoutine>& routines) {
  imports_.push_back({library, routines});
  return imports_.size() - 1;
}

void ImageBuilder::AddExport(const std::string& name, std::uint16_t ordinal, std::uint32_t rva) {
  exports_.push_back({name, ordinal, rva, {}});
}

void ImageBuilder::AddForwardedExport(const std::string& name, std::uint16_t ordinal,
                                      const std::string& forwarder) {
  exports_.push_back({name, ordinal, 0, forwarder});
}

void ImageBuilder::AddTlsCallback(std::uint32_t rva) { tls_callbacks_.push_back(rva); }

BuiltImage ImageBuilder::Build() const {
  BuiltImage built;
  DataSection data(data_);
  std::vector<Relocation> relocations = relocations_;
  const auto address_slot = [&](std::uint32_t target_rva) {
    const std::uint32_t rva = data.Word32(image_base_ + target_rva);
    relocations.push_back({rva, 3});
    return rva;
  };
  struct Directory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
  };
  Directory export_directory, import_directory, relocation_directory, tls_directory;

  if (!imports_.empty()) {
    std::vector<std::uint32_t> library_names;
    std::vector<std::vector<std::uint32_t>> entries(imports_.size());
    for (std::size_t i = 0; i < imports_.size(); ++i) {
      library_names.push_back(data.Text(imports_[i].library));
      for (const ImportedRoutine& routine : imports_[i].routines) {
        if (routine.name.empty()) {
          entries[i].push_back(0x80000000u | routine.ordinal);
        } else {
          const std::uint32_t hint = data.Align(2);
          data.Word16(0);
          data.Text(routine.name);
          entries[i].push_back(hint);
        }
      }
    }
    std::vector<std::uint32_t> tables;
    for (std::size_t i = 0; i < imports_.size(); ++i) {
      tables.push_back(data.Align(4));
      built.import_entries.emplace_back();
      for (const std::uint32_t entry : entries[i]) built.import_entries.back().push_back(data.Word32(entry));
      data.Word32(0);
    }
    import_directory.rva = data.Align(4);
    for (std::size_t i = 0; i <= imports_.size(); ++i) {
      const bool last = i == imports_.size();
      data.Word32(0);  // OriginalFirstThunk: the loader reads the address table itself
      data.Word32(0);
      data.Word32(0);
      data.Word32(last ? 0 : library_names[i]);
      data.Word32(last ? 0 : tables[i]);
    }
    import_directory.size = data.Next() - import_directory.rva;
  }

  if (!exports_.empty()) {
    std::uint16_t lowest = 0xFFFF, highest = 0;
    for (const Export& e : exports_) {
      lowest = std::min(lowest, e.ordinal);
      highest = std::max(highest, e.ordinal);
    }
    std::map<std::string, std::uint16_t> named;  // sorted byte for byte, as linkers sort them
    for (const Export& e : exports_) {
      if (!e.name.empty()) named[e.name] = e.ordinal;
    }
    const std::uint32_t dll_name = data.Text("built.dll");
    std::vector<std::uint32_t> name_rvas;
    for (const auto& [name, ordinal] : named) name_rvas.push_back(data.Text(name));
    const std::uint32_t functions = data.Align(4);
    std::vector<std::pair<std::uint32_t, std::string>> forwarders;  // function-table entry, its text
    for (std::uint32_t ordinal = lowest; ordinal <= highest; ++ordinal) {
      const auto found = std::find_if(exports_.begin(), exports_.end(),
                                      [&](const Export& e) { return e.ordinal == ordinal; });
      const std::uint32_t entry = data.Word32(found == exports_.end() ? 0 : found->rva);
      if (found != exports_.end() && !found->forwarder.empty())
        forwarders.emplace_back(entry, found->forwarder);
    }
    const std::uint32_t names = data.Next();
    for (const std::uint32_t rva : name_rvas) data.Word32(rva);
    const std::uint32_t name_ordinals = data.Next();
    for (const auto& [name, ordinal] : named) data.Word16(ordinal - lowest);
    export_directory.rva = data.Align(4);
    for (const std::uint32_t field :
         {0u, 0u, 0u, dll_name, static_cast<std::uint32_t>(lowest),
          static_cast<std::uint32_t>(highest - lowest + 1), static_cast<std::uint32_t>(named.size()),
          functions, names, name_ordinals}) {
      data.Word32(field);
    }
    // Forwarder texts lie inside the export directory's range, which is how a reader tells them
    // from code, as linkers place them.
    for (const auto& [entry, text] : forwarders) data.Patch32(entry, data.Text(text));
    export_directory.size = data.Next() - export_directory.rva;
  }

  if (!tls_callbacks_.empty()) {
    const std::uint32_t index = data.Align(4);
    data.Word32(0);
    const std::uint32_t callbacks = data.Next();
    for (const std::uint32_t rva : tls_callbacks_) address_slot(rva);
    data.Word32(0);
    tls_directory.rva = data.Next();
    data.Word32(0);  // no initial data
    data.Word32(0);
    address_slot(index);
    address_slot(callbacks);
    data.Word32(0);
    data.Word32(0);
    tls_directory.size = data.Next() - tls_directory.rva;
  }

  if (!relocations.empty()) {
    std::map<std::uint32_t, std::vector<std::uint16_t>> pages;
    for (const Relocation& r : relocations) {
      pages[r.rva & ~0xFFFu].push_back(static_cast<std::uint16_t>(r.type << 12 | (r.rva & 0xFFF)));
    }
    relocation_directory.rva = data.Align(4);
    for (auto& [page, entries] : pages) {
      if (entries.size() % 2 != 0) entries.push_back(0);  // padding keeps blocks 4-byte aligned
      data.Word32(page);
      data.Word32(static_cast<std::uint32_t>(8 + 2 * entries.size()));
      for (const std::uint16_t entry : entries) data.Word16(entry);
    }
    relocation_directory.size = data.Next() - relocation_directory.rva;
  }

  const auto code_size = static_cast<std::uint32_t>(code_.size());
  const auto data_size = static_cast<std::uint32_t>(data.Bytes().size());
  const std::uint32_t text_raw = RoundUp(std::max(code_size, 1u), kFileAlignment);
  const std::uint32_t data_raw = RoundUp(std::max(data_size, 1u), kFileAlignment);
  const std::uint32_t bss_rva = kDataRva + RoundUp(std::max(data_size, 1u), kSectionAlignment);
  built.size_of_image = bss_rva + kSectionAlignment;

  std::vector<std::uint8_t>& image = built.bytes;
  image.assign(kHeadersSize + text_raw + data_raw, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, kNtOffset);
  Put32(image, kNtOffset, 0x00004550);
  Put16(image, kNtOffset + 4, 0x014C);  // i386
  Put16(image, kNtOffset + 6, 3);
  Put16(image, kNtOffset + 20, 224);
  Put16(image, kNtOffset + 22, 0x0102 | (dll_ ? 0x2000 : 0));
  const std::size_t optional = kNtOffset + 24;
  Put16(image, optional, 0x010B);
  Put32(image, optional + 16, entry_point_);
  Put32(image, optional + 20, kTextRva);
  Put32(image, optional + 24, kDataRva);
  Put32(image, optional + 28, image_base_);
  Put32(image, optional + 32, kSectionAlignment);
  Put32(image, optional + 36, kFileAlignment);
  Put16(image, optional + 40, 4);  // operating system version
  Put16(image, optional + 48, 4);  // subsystem version
  Put32(image, optional + 56, built.size_of_image);
  Put32(image, optional + 60, kHeadersSize);
  Put16(image, optional + 68, 2);  // GUI subsystem
  Put32(image, optional + 92, 16);
  const auto put_directory = [&](std::size_t index, const Directory& d) {
    Put32(image, optional + 96 + 8 * index, d.rva);
    Put32(image, optional + 100 + 8 * index, d.size);
  };
  put_directory(0, export_directory);
  put_directory(1, import_directory);
  put_directory(5, relocation_directory);
  put_directory(9, tls_directory);

  struct Section {
    const char* name;
    std::uint32_t virtual_size, virtual_address, raw_size, raw_offset, characteristics;
  };
  const Section sections[] = {
      {".text", std::max(code_size, 1u), kTextRva, text_raw, kHeadersSize, 0x60000020},
      {".data", std::max(data_size, 1u), kDataRva, data_raw, kHeadersSize + text_raw, 0xC0000040},
      {".bss", kSectionAlignment, bss_rva, 0, 0, 0xC0000080},
  };
  std::size_t header = kNtOffset + 248;
  for (const Section& s : sections) {
    std::copy(s.name, s.name + std::char_traits<char>::length(s.name),
              image.begin() + static_cast<std::ptrdiff_t>(header));
    Put32(image, header + 8, s.virtual_size);
    Put32(image, header + 12, s.virtual_address);
    Put32(image, header + 16, s.raw_size);
    Put32(image, header + 20, s.raw_offset);
    Put32(image, header + 36, s.characteristics);
    header += 40;
  }
  std::copy(code_.begin(), code_.end(), image.begin() + kHeadersSize);
  std::copy(data.Bytes().begin(), data.Bytes().end(), image.begin() + kHeadersSize + text_raw);
  return built;
}

}  // namespace vellumark::skin::testing
