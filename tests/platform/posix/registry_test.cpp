/*
 * Tests the version-resource calls and the registry calls made when installing the screen saver.
 * Values under HKEY_CURRENT_USER go to registry.ini under $HOME/.config/<product name>, one INI
 * section per key with name=value lines. The Registry fixture's TempHome gives each test a fresh
 * home folder. The product name in the version block decides the folder, so without a name,
 * opening a key fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TempHome.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"
#include "product.h"

using platform_posix::ToUtf16;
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
  // length counts UTF-16 units with the terminating null, so "1.0" would give 4.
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

  // A null version leaves ProductVersion absent, so it reads back as "".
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
  EXPECT_FALSE(GetFileVersionInfoW(u"x", 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(u"x", 0, size, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704b0\\ProductName", &value, &length));
  EXPECT_TRUE(VerQueryValueW(block.data(), u"\\stringfileinfo\\040904B0\\productname", &value, &length));
  const unsigned char garbage[16] = {};
  EXPECT_FALSE(VerQueryValueW(garbage, u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
}

// The screen-saver installation's calls, as the engine makes them.
LSTATUS SetText(HKEY key, const char16_t* name, const std::u16string& text) {
  // The size is in bytes and includes the null: u"1" is 2 units, so 4 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

std::string QueryText(HKEY key, const char16_t* name) {
  WCHAR buffer[256];
  // size starts at the buffer's 512 bytes. Any failure, including a missing name, reads as
  // "<missing>".
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return "<missing>";
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  return ToUtf8(buffer);
}

// TearDown runs before home_ is destroyed, so the product block is back before HOME is restored;
// RefusesWhatItCannotStore removes the product name.
class Registry : public ::testing::Test {
 protected:
  void TearDown() override { platform_test::UseProductVersionBlock(); }
  TempHome home_;
};

TEST_F(Registry, ValuesLandInTheProductsFileAndReadBack) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  WCHAR shortPath[1024];
  const std::u16string saver = u"/games/Hollowmere/hollowmere.scr";
  // On POSIX the short path is the path itself; the return value is its length without the null.
  EXPECT_EQ(GetShortPathNameW(saver.c_str(), shortPath, 1024), saver.size());
  EXPECT_EQ(std::u16string(shortPath), saver);
  EXPECT_EQ(SetText(key, u"SCRNSAVE.EXE", shortPath), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, u"ScreenSaveActive", u"1"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A key handle is no longer valid after its first close.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  EXPECT_EQ(platform_test::RegistryFilePath(),
            home_.Path() + "/.config/" + HM_PRODUCT_NAME + "/registry.ini");
  // The section header carries the full key path, and each value follows as name=value.
  EXPECT_EQ(platform_test::RegistryDump(),
            "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
            "SCRNSAVE.EXE=/games/Hollowmere/hollowmere.scr\n"
            "ScreenSaveActive=1\n");

  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"ScreenSaveActive"), "1");
  EXPECT_EQ(SetText(key, u"ScreenSaveActive", u"0"), ERROR_SUCCESS);  // replaced in place
  EXPECT_EQ(QueryText(key, u"ScreenSaveActive"), "0");
  EXPECT_EQ(QueryText(key, u"Other"), "<missing>");
  RegCloseKey(key);
}

TEST_F(Registry, HostileTextCannotBreakTheFileLayout) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  const std::u16string value = u"a\n[HKEY_LOCAL_MACHINE\\Evil]\nx=%41";
  // The name holds = and ], and the value holds newlines, a section header and %41. None of it may
  // start a new line in the file, and both must read back exactly as written.
  EXPECT_EQ(SetText(key, u"name=with]equals", value), ERROR_SUCCESS);
  const std::string dump = platform_test::RegistryDump();
  EXPECT_EQ(dump.find("\n[HKEY_LOCAL_MACHINE"), std::string::npos) << dump;
  EXPECT_EQ(QueryText(key, u"name=with]equals"), ToUtf8(value));
  RegCloseKey(key);
}

TEST_F(Registry, RefusesWhatItCannotStore) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  const DWORD number = 1;
  // This store refuses a 4-byte number written with type 4, with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(RegSetValueExW(key, u"Dword", 0, 4, reinterpret_cast<const BYTE*>(&number), 4), ERROR_INVALID_PARAMETER);
  int notAKey = 0;
  // An address that RegOpenKeyW never returned is not accepted as a key.
  EXPECT_EQ(SetText(reinterpret_cast<HKEY>(&notAKey), u"x", u"y"), ERROR_INVALID_HANDLE);
  RegCloseKey(key);

  // Without a product name there is no file to write.
  platform_test::SetVersionBlock(nullptr, "1.0");
  // With no product name there is no folder for the file, so opening fails and nothing is written.
  EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(platform_test::RegistryDump(), "");
}

}  // namespace
