// The program carries the skin engine as built: its embedded image is the built DLL, byte for byte.
#include "skin/engine/engine_image.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vellumark::app::testing_support {
namespace {

TEST(EngineImageTest, IsTheBuiltEngineByteForByte) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll(path);
  dll.resize(dll.find_last_of(L"\\/") + 1);
  dll += L"" VM_SKIN_ENGINE_FROM_EXE;
  std::ifstream in(std::filesystem::path(dll), std::ios::binary);
  ASSERT_TRUE(in) << "the built engine DLL is missing";
  const std::vector<std::uint8_t> built((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const std::span<const std::uint8_t> embedded = skin::EngineImage();
  ASSERT_GT(built.size(), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(embedded.begin(), embedded.end()), built);
  EXPECT_EQ(embedded[0], 'M');
  EXPECT_EQ(embedded[1], 'Z');
}

}  // namespace
}  // namespace vellumark::app::testing_support
