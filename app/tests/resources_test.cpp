// Reads the resources of the built programs the way the system and Explorer read them: the
// version resource, the manifest and the icon group. Both programs are checked by one table.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "product_info.h"

namespace {

struct Program {
  const char* name;
  const wchar_t* path;
  // Wide literals: the narrow ones are compiled to GB18030, while the resource holds UTF-16.
  const wchar_t* description;
};

const Program kPrograms[] = {
    {"window", L"" VM_APP_EXE, L"" VM_APP_DESCRIPTION},
    {"console", L"" VM_CLI_EXE, L"" VM_CLI_DESCRIPTION},
};

std::wstring ForwardSlashesToBack(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

class ResourcesTest : public testing::TestWithParam<Program> {
 protected:
  std::wstring Path() const { return ForwardSlashesToBack(GetParam().path); }

  std::vector<std::byte> VersionBlock() const {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(Path().c_str(), &ignored);
    std::vector<std::byte> block(size);
    if (size == 0 || !GetFileVersionInfoW(Path().c_str(), 0, size, block.data())) block.clear();
    return block;
  }

  // The string under the first translation the resource lists, so the language block and the
  // translation entry must agree for the text to be found at all.
  static std::wstring StringValue(std::vector<std::byte>& block, const wchar_t* name) {
    struct Translation {
      WORD language;
      WORD code_page;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < sizeof *translation)
      return L"<no translation>";
    wchar_t query[128];
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->code_page,
             name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) || value == nullptr)
      return L"<missing>";
    return std::wstring(value);
  }
};

// A module mapped as data, as a setup program or Explorer inspects a file without running it.
class DataModule {
 public:
  explicit DataModule(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~DataModule() {
    if (module_) FreeLibrary(module_);
  }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  HMODULE get() const { return module_; }

  std::string Bytes(const wchar_t* type, const wchar_t* id) const {
    HRSRC found = FindResourceW(module_, id, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

TEST_P(ResourcesTest, FixedVersionIsTheProjectVersion) {
  auto block = VersionBlock();
  ASSERT_FALSE(block.empty()) << "no version resource, error " << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(VM_EXPECTED_MINOR, VM_EXPECTED_MAJOR);
  const DWORD low = MAKELONG(0, VM_EXPECTED_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_P(ResourcesTest, StringsComeBackAsWritten) {
  auto block = VersionBlock();
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(StringValue(block, L"ProductName"), L"" VM_PRODUCT_NAME);
  EXPECT_EQ(StringValue(block, L"FileDescription"), GetParam().description);
  EXPECT_EQ(StringValue(block, L"FileVersion"), L"" VM_EXPECTED_VERSION);
  EXPECT_EQ(StringValue(block, L"ProductVersion"), L"" VM_EXPECTED_VERSION);
  EXPECT_EQ(StringValue(block, L"LegalCopyright"), L"" VM_COPYRIGHT);
}

TEST_P(ResourcesTest, ManifestRunsAsInvokerOnTodaysWindows) {
  DataModule module(Path());
  ASSERT_NE(module.get(), nullptr) << "error " << GetLastError();
  const std::string manifest = module.Bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
  EXPECT_NE(manifest.find("version=\"" VM_EXPECTED_VERSION ".0\""), std::string::npos);
  // Windows 7, 8, 8.1 and 10/11.
  for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
    EXPECT_NE(manifest.find(os), std::string::npos) << os;
  // The window is laid out in fixed pixels, so it must stay scaled by the system.
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
}

// The icon group lists every size Explorer and the taskbar pick from, and each entry is an image
// the system can decode, the 256 one included (stored as PNG).
TEST_P(ResourcesTest, IconHasEverySizeAndEachDecodes) {
  DataModule module(Path());
  ASSERT_NE(module.get(), nullptr);
  std::string group = module.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6u);
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[1], 1) << "not an icon group";
  ASSERT_EQ(group.size(), sizeof header + header[2] * sizeof(GroupEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < header[2]; ++i) {
    GroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    const int side = entry.width == 0 ? 256 : entry.width;
    EXPECT_EQ(entry.width, entry.height);
    sizes.push_back(side);
    std::string image = module.Bytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytes) << side;
    HICON icon =
        CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                 TRUE, 0x00030000, side, side, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << "size " << side << " does not decode";
    if (icon) DestroyIcon(icon);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
  // The system's own choice for a small icon finds the 16-pixel entry.
  const int small =
      LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(group.data()), TRUE, 16, 16, LR_DEFAULTCOLOR);
  EXPECT_NE(module.Bytes(RT_ICON, MAKEINTRESOURCEW(small)), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ResourcesTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
