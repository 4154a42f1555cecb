/*
 * Checks the Lua bindings that reach the platform, using a fake that records every call and
 * answers with fixed values. SetUp registers both sets of functions on the fixture's state against
 * the fake. Each test runs Lua code and then compares what the fake recorded. The tests pin the
 * coercion of arguments, the filter on which links are opened, and which screen-saver files are
 * accepted.
 */
#include "core/script/TScriptPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"

using namespace VK50;

namespace {

// Records what reaches the system; assets resolve as the file layer would
// for files that exist.
class TFakePlatform : public TScriptPlatform {
 public:
  // A time near the top of the unsigned 32-bit range, 4294967280, checks that GetTimer hands it to
  // Lua without turning negative.
  std::uint32_t GetTime() override { return 0xFFFFFFF0u; }
  int RandRange(int low, int high) override {
    ranges.push_back({low, high});
    // Always answers the low end, so the script's results can be asserted.
    return low;
  }
  float RandFloat() override { return 0.5f; }
  TString GetLocale() override { return "en"; }
  bool SetClipboardText(TString text) override {
    clipboard = text.Data();
    return true;
  }
  void OpenURL(TString url) override { opened.push_back(url.Data()); }
  bool SetScreenSaver(TString path) override {
    savers.push_back(path.Data());
    return true;
  }
  // Only these two names resolve; any other gives an empty path, as a file that does not exist
  // would.
  TString ResolvePath(TString name) override {
    if (name == TString("savers/lantern.scr")) return "assets/savers/lantern.scr";
    // A resolved result of another form, which the binding must refuse all the same.
    if (name == TString("packed.scr")) return "@2,100,50";
    return TString();
  }

  std::vector<std::pair<int, int>> ranges;
  std::string clipboard;
  std::vector<std::string> opened;
  std::vector<std::string> savers;
};

class PlatformFunctionsTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    RegisterPlatformScriptFunctions(L(), &mPlatform);
    RegisterPlatformGameFunctions(L(), &mPlatform);
  }
  TFakePlatform mPlatform;
};

TEST_F(PlatformFunctionsTest, ScriptFunctionsReachThePlatform) {
  // RandRange takes '3' as 3 and truncates 7.9 to 7, as the recorded ranges show.
  // StringToClipboard turns 42 into the text "42".
  Run("assert(GetTimer() == 4294967280) assert(RandFloat() == 0.5) assert(GetLocale() == 'en')"
      "assert(RandRange('3', 7.9) == 3) assert(RandRange(-5, -1) == -5)"
      "assert(StringToClipboard(42) == true)");
  EXPECT_EQ(mPlatform.ranges, (std::vector<std::pair<int, int>>{{3, 7}, {-5, -1}}));
  EXPECT_EQ(mPlatform.clipboard, "42");
}

TEST_F(PlatformFunctionsTest, OpenBrowserOpensOnlyWebLinks) {
  // Only the first two links reach the platform: they start with an http or https scheme, in any
  // letter case. Other schemes, a bare file name, an empty string, a missing slash, a leading
  // space and a table are all dropped.
  Run("OpenBrowser('https://example.org/a?b') OpenBrowser('HTTP://example.org')"
      "OpenBrowser('file:///etc/passwd') OpenBrowser('calc.exe') OpenBrowser('') OpenBrowser('http:/x')"
      "OpenBrowser(' http://x') OpenBrowser({})");
  EXPECT_EQ(mPlatform.opened, (std::vector<std::string>{"https://example.org/a?b", "HTTP://example.org"}));
}

TEST_F(PlatformFunctionsTest, InstallScreenSaverTakesOnlyFilesShippedInTheAssets) {
  Run("assert(InstallScreenSaver('savers/lantern.scr') == true)");
  // Each of these names points outside the shipped assets, resolves to another form, or does not
  // resolve, so each gives false and none reaches SetScreenSaver.
  for (const char* name : {"user:evil.scr", "::/tmp/evil.scr", "/tmp/evil.scr", "\\\\host\\share\\x.scr",
                           "savers/../../evil.scr", "..", "C:\\evil.scr", "packed.scr", "missing.scr", ""}) {
    // The function is called from C so that each name's result can be checked on its own.
    lua_getglobal(L(), "InstallScreenSaver");
    lua_pushstring(L(), name);
    lua_call(L(), 1, 1);
    EXPECT_FALSE(lua_toboolean(L(), -1)) << name;
    lua_pop(L(), 1);
  }
  EXPECT_EQ(mPlatform.savers, (std::vector<std::string>{"assets/savers/lantern.scr"}));
}

}  // namespace
