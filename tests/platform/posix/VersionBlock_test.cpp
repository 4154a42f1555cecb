/*
 * Checks the version-resource calls. By default they answer the product name and version from
 * product.h. SetVersionBlock replaces them, a null argument leaves that entry absent, and
 * RemoveVersionBlock makes the size read 0. The fixture puts the product block back after each
 * test, so overrides never reach the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"
#include "product.h"

using platform_posix::ToUtf8;

namespace {

// What the engine reads: the value or "" when the block or value is missing.
std::string VersionValue(const char16_t* name) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(u"/any/module", &handle);
  if (size == 0) return "";
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(u"/any/module", handle, size, block.data())) return "";
  LPVOID value = nullptr;
  UINT length = 0;
  const std::u16string query = std::u16string(u"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length)) return "";
  // length counts UTF-16 units including the terminating null, so "1.0" would give 4.
  EXPECT_EQ(length, std::u16string_view(static_cast<const WCHAR*>(value)).size() + 1);
  return ToUtf8(static_cast<const WCHAR*>(value));
}

class VersionBlock : public ::testing::Test {
 protected:
  void TearDown() override { platform_test::UseProductVersionBlock(); }
};

TEST_F(VersionBlock, AnswersTheProductValuesOverridesAndGaps) {
  EXPECT_EQ(VersionValue(u"ProductName"), HM_PRODUCT_NAME);
  EXPECT_EQ(VersionValue(u"ProductVersion"), HM_PRODUCT_VERSION);
  EXPECT_EQ(VersionValue(u"CompanyName"), "");

  // Non-ASCII text checks that the name survives conversion to UTF-16 and back.
  platform_test::SetVersionBlock("Другое имя", nullptr);
  EXPECT_EQ(VersionValue(u"ProductName"), "Другое имя");
  EXPECT_EQ(VersionValue(u"ProductVersion"), "");

  platform_test::RemoveVersionBlock();
  DWORD handle = 1;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"x", &handle), 0u);
  EXPECT_EQ(VersionValue(u"ProductName"), "");
}

TEST_F(VersionBlock, RefusesShortBuffersAndOtherTables) {
  const DWORD size = GetFileVersionInfoSizeW(u"x", nullptr);
  std::vector<unsigned char> block(size);
  // A buffer one byte short is refused. The lookup rejects the 040704b0 table, ignores letter case
  // in path, table and name, and fails on bytes that hold no block.
  EXPECT_FALSE(GetFileVersionInfoW(u"x", 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(u"x", 0, size, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704b0\\ProductName", &value, &length));
  EXPECT_TRUE(VerQueryValueW(block.data(), u"\\stringfileinfo\\040904B0\\productname", &value, &length));
  const unsigned char garbage[16] = {};
  EXPECT_FALSE(VerQueryValueW(garbage, u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
}

}  // namespace
