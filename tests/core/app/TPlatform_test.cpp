// The platform object's services in a started engine: links, the screen
// saver, the clipboard, folder roots, random numbers and colours.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/PlatformInfo.h"
#include "core/foundation/TFile.h"
#include "platform/posix/test_api.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class PlatformTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The real saver goes in the assets, and a same-type decoy in the user folder, before
    // start-up, so only the lookup rules decide which one is taken.
    WriteFile(Path("game/assets/hollowmere.scr"), "saver");
    WriteFile(UserFolder() + "/evil.scr", "not ours");
    StartHost();
  }
  TPlatform& Platform() { return *TApplication::GetPlatform(); }
};

TEST_F(PlatformTest, OpenBrowserOpensOnlyHttpAndHttpsLinks) {
  platform_test::RecordShellCalls(true);
  // Only http and https, in either case, are taken; an empty link, leading space, look-alike
  // schemes and local paths are refused.
  const std::pair<const char*, bool> links[] = {
      {"http://www.example.com/", true}, {"https://example.com/a?b=c", true}, {"HTTPS://EXAMPLE.COM", true},
      {"file:///etc/passwd", false},     {"/usr/bin/xterm", false},          {"javascript:alert(1)", false},
      {"ftp://example.com", false},      {"", false},                        {" http://example.com", false},
      {"httpx://example.com", false},
  };
  std::vector<std::string> opened;
  for (const auto& [link, accepted] : links) {
    EXPECT_EQ(Platform().OpenURL(link), accepted) << link;
    if (accepted) opened.push_back(link);
  }
  std::vector<std::string> shell;
  for (const platform_test::ShellCall& call : platform_test::TakeShellCalls()) {
    EXPECT_EQ(call.operation, "open");
    shell.push_back(call.file);
  }
  // The shell sees exactly the accepted links, in order, each with "open"; no refused link reaches
  // it.
  EXPECT_EQ(shell, opened);
}

TEST_F(PlatformTest, OpeningALinkInFullScreenMinimisesTheWindowFirst) {
  platform_test::RecordShellCalls(true);
  ASSERT_TRUE(Host().SetFullScreen(true));
  // The mailto link leaves the full-screen window as it is; only the https one below minimises it.
  Platform().OpenURL("mailto:someone@example.com");
  EXPECT_FALSE(headless::GetWindowState(Window()).minimised);
  Platform().OpenURL("https://example.com");
  EXPECT_TRUE(headless::GetWindowState(Window()).minimised);
}

TEST_F(PlatformTest, InstallScreenSaverTakesOnlyAFileOfTheAssets) {
  // Prefixes of other roots, "::" forms, a parent path, an absolute path and a missing file are
  // all refused, and no registry value is written.
  const char* refused[] = {"user:evil.scr", "common:evil.scr", "desktop:evil.scr", "temp:evil.scr",
                           "::/tmp/evil.scr", "::assets/hollowmere.scr", "../home/evil.scr",
                           "/etc/passwd", "missing.scr"};
  for (const char* name : refused) EXPECT_FALSE(Platform().InstallScreenSaver(name)) << name;
  EXPECT_EQ(platform_test::RegistryDump(), "");
  EXPECT_FALSE(headless::ScreenSaverActive());

  // A bare name is looked up among the assets.
  EXPECT_TRUE(Platform().InstallScreenSaver("hollowmere.scr"));
  const std::string dump = platform_test::RegistryDump();
  EXPECT_THAT(dump, HasSubstr("SCRNSAVE.EXE="));
  EXPECT_THAT(dump, HasSubstr("hollowmere.scr\n"));
  EXPECT_THAT(dump, HasSubstr("ScreenSaveActive=1\n"));
  EXPECT_TRUE(headless::ScreenSaverActive());
}

TEST_F(PlatformTest, ClipboardTextRoundTrip) {
  // UTF-8 text that includes a four-byte sequence goes through unchanged in both directions.
  EXPECT_TRUE(Platform().SetClipboardText("caf\xC3\xA9 \xF0\x9F\x8E\xB2"));
  EXPECT_EQ(headless::ClipboardText(), "caf\xC3\xA9 \xF0\x9F\x8E\xB2");
  headless::SetClipboardText("from another program");
  EXPECT_STREQ(Platform().GetClipboardText().Data(), "from another program");
  // Text edits paste through the window manager's host.
  EXPECT_STREQ(Platform().GetWindowManager()->GetHost().clipboardText().Data(), "from another program");
  headless::ClearClipboard();
  EXPECT_STREQ(Platform().GetClipboardText().Data(), "");
}

TEST_F(PlatformTest, FolderRootsVersionAndPlatformInformation) {
  EXPECT_TRUE(std::filesystem::is_directory(UserFolder()));
  // Built with "\" as on Windows; the layer's file calls take it as "/".
  std::string user = Platform().GetUserFolder().Data();
  std::replace(user.begin(), user.end(), '\\', '/');
  EXPECT_EQ(std::filesystem::canonical(user), std::filesystem::canonical(UserFolder()));
  EXPECT_STREQ(Platform().GetProductName().Data(), "Hollowmere");
  EXPECT_STREQ(Platform().GetProductVersion().Data(), "0.1.0");
  EXPECT_EQ(GetPlatformInfo(), static_cast<const TPlatformInfo*>(&Platform()));
  EXPECT_EQ(GetPlatformInfo()->GetDeviceType(), 0);
  EXPECT_STREQ(GetPlatformInfo()->GetLocale().Data(), "en");
  EXPECT_EQ(GetPlatformInfo()->GetBackBufferWidth(), 1024);
  // The temp folder always ends with '/', so a file name can be appended directly.
  EXPECT_EQ(Platform().GetTempFolder().Data()[Platform().GetTempFolder().ByteLength() - 1], '/');
  StopHost();
  // Stopping the host clears the platform info pointer.
  EXPECT_EQ(GetPlatformInfo(), nullptr);
}

TEST_F(PlatformTest, WithoutAPublisherTheDefaultOneNamesTheUserFolder) {
  StopHost();
  // A settings file without a publisher puts the user folder under the default publisher's name.
  WriteFile(Path("game/assets/settings.xml"), "<s><gamenamece>Hollowmere</gamenamece></s>");
  StartHost();
  EXPECT_TRUE(std::filesystem::is_directory(Path("home/.local/share/Brackwell Studio/Hollowmere")));
}

// The desktop and documents roots are the XDG user folders, and starting
// the game makes neither of them (nor the default ones) in the player's home:
// only a file written there does.
TEST_F(PlatformTest, DesktopAndDocumentsFollowTheUserDirsAndAreMadeOnlyWhenWritten) {
  StopHost();
  // Both XDG entries are $HOME-relative, and one of them holds a space.
  WriteFile(Path("home/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
  StartHost();
  for (const char* folder : {"Desktop", "Documents", "Bureau", "Mes documents"})
    EXPECT_FALSE(std::filesystem::exists(Path("home/") + folder)) << folder;
  const auto native = [](const TString& folder) {
    std::string path = folder.Data();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  EXPECT_EQ(native(Platform().GetDesktopFolder()), Path("home/Bureau"));
  // Only the prefix is checked: the documents root may go on below the named folder.
  EXPECT_EQ(native(Platform().GetDocumentsFolder()).rfind(Path("home/Mes documents/"), 0), 0u);

  // Opening with mode 1 writes the file and creates its missing parent folders on that first
  // write.
  for (const char* name : {"desktop:shot.txt", "documents:saves/one.txt"}) {
    TFile file;
    ASSERT_TRUE(file.Open(name, 1)) << name;
    EXPECT_EQ(file.Write("x", 1), 1u);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("home/Bureau/shot.txt")));
  EXPECT_TRUE(std::filesystem::is_regular_file(native(Platform().GetDocumentsFolder()) + "/saves/one.txt"));
  // The default Desktop folder is never made when user-dirs.dirs names another.
  EXPECT_FALSE(std::filesystem::exists(Path("home/Desktop")));
}

TEST_F(PlatformTest, TheTimeStartsAtConstruction) {
  const std::uint32_t before = Platform().GetTime();
  platform_test::AdvanceFakeClock(250);
  // The difference is unsigned, so it is exact even if the clock wrapped between the two readings.
  EXPECT_EQ(Platform().GetTime() - before, 250u);
}

TEST_F(PlatformTest, RandomNumbers) {
  bool sawLow = false;
  bool sawHigh = false;
  // 200 draws must hit both ends of the inclusive range 3..4, and RandFloat must stay in [0, 1).
  for (int i = 0; i < 200; ++i) {
    const int value = Platform().RandRange(3, 4);
    ASSERT_TRUE(value == 3 || value == 4);
    sawLow |= value == 3;
    sawHigh |= value == 4;
    const float f = Platform().RandFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // Equal bounds give that value.
  EXPECT_EQ(Platform().RandRange(5, 5), 5);
}

TEST(PlatformColours, PackedColoursAndHsl) {
  // Alpha, red, green and blue are packed from high byte to low; 0.5 becomes 0x7F because 127.5 is
  // truncated.
  EXPECT_EQ(ColorToPacked(TColor(1, 0.5f, 0, 1)), 0xFFFF7F00u);
  EXPECT_EQ(ColorToPacked(TColor(0, 0, 0, 0)), 0u);
  // Saturation 0 gives grey at the lightness 0.4, whatever the hue; alpha passes through.
  const TColor grey = HslToRgb(0.3f, 0, 0.4f, 0.5f);
  EXPECT_FLOAT_EQ(grey.r, 0.4f);
  EXPECT_FLOAT_EQ(grey.g, 0.4f);
  EXPECT_FLOAT_EQ(grey.b, 0.4f);
  EXPECT_FLOAT_EQ(grey.a, 0.5f);
  const TColor red = HslToRgb(0, 1, 0.5f, 1);
  EXPECT_FLOAT_EQ(red.r, 1);
  EXPECT_NEAR(red.g, 0, 1e-6);
  EXPECT_NEAR(red.b, 0, 1e-6);
  // Hue 2/3 is blue; full saturation at lightness 0.25 gives a blue of 0.5.
  const TColor blue = HslToRgb(2.0f / 3, 1, 0.25f, 1);
  EXPECT_NEAR(blue.r, 0, 1e-6);
  EXPECT_NEAR(blue.g, 0, 1e-6);
  EXPECT_FLOAT_EQ(blue.b, 0.5f);
}

}  // namespace
