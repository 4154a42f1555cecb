// The screenshot and the file copy in the whole program: the screen saved as
// a JPEG under a "user:" name and under the default desktop name, matching
// the presented picture within JPEG's error, and shown by a "screenshot"
// item; a copy out of a package file, and a source that cannot be read
// leaving no destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHostFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempGameFolder.h"
#include "core/app/Metrics.h"
#include "core/foundation/FileSystem.h"
#include "core/render/ImageFiles.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

constexpr std::uint32_t kOverlay = 0xff3080c0u;
// JPEG's 8x8 blocks over a flat picture come back within a few levels.
constexpr int kJpegTolerance = 6;

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) > kJpegTolerance) return false;
  }
  return true;
}

// A package ("QVPK", entry count, then name length, name, offset, size per
// entry) holding the entries in order.
std::string Package(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto appendInt = [](std::string& bytes, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(v >> shift & 0xff);
  };
  std::size_t offset = 8;
  for (const auto& e : entries) offset += 9 + e.first.size();
  std::string bytes = "QVPK";
  appendInt(bytes, static_cast<std::uint32_t>(entries.size()));
  std::string contents;
  for (const auto& e : entries) {
    bytes += static_cast<char>(e.first.size());
    bytes += e.first;
    appendInt(bytes, static_cast<std::uint32_t>(offset + contents.size()));
    appendInt(bytes, static_cast<std::uint32_t>(e.second.size()));
    contents += e.second;
  }
  return bytes + contents;
}

class GameFileTest : public GameHostTest {
 protected:
  // Frames until the presented centre has the colour.
  bool WaitForCentre(std::uint32_t colour) {
    return FramesUntil([colour] {
      const headless::Frame& frame = headless::LastFrame();
      return frame.width == 1024 && frame.pixels[384 * 1024 + 512] == colour;
    });
  }
  void ExpectScreenInJpeg(const char* name) {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadJpegImage(name, pixels, width, height)) << name;
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    const headless::Frame& frame = headless::LastFrame();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 384}, std::pair{1023, 767}, std::pair{100, 700}}) {
      EXPECT_TRUE(Near(pixels[y * width + x], frame.pixels[static_cast<std::size_t>(y * 1024 + x)]))
          << name << " at " << x << ", " << y << ": " << std::hex << pixels[y * width + x];
    }
    delete[] pixels;
  }

  LogCapture mLog;
};

TEST_F(GameFileTest, GetScreenShotSavesTheScreenAsAJpegThatScreenshotItemsShow) {
  std::vector<std::uint32_t> image(16 * 16, kOverlay);
  WriteFile(Path("game/assets/images/over.png"), "");
  ASSERT_TRUE(WritePngImage(TString(("::" + Path("game/assets/images/over.png")).c_str()), image.data(), 16, 16, 64));
  StartGame("", ", image = 'images/over.png'");
  ASSERT_TRUE(WaitForCentre(kOverlay));

  RunLua("GetScreenShot('user:shot.jpg')");
  ExpectScreenInJpeg("user:shot.jpg");
  ASSERT_NE(TGameItem::GetScreenGrab(), nullptr);
  EXPECT_EQ(TGameItem::GetScreenGrab()->GetWidth(), 1024);

  // An item whose image is "screenshot" shows the grab.
  RunLua("MakeDialog { GameItem { name = 'photo', x = 0, y = 0, w = 64, h = 48, image = 'screenshot' } }");
  TGameItem* photo = TGameItem::Cast(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "photo", -1));
  ASSERT_NE(photo, nullptr);
  photo->LoadImage();
  EXPECT_EQ(photo->GetTexture(), TGameItem::GetScreenGrab());

  // Without a path the desktop gets "screenshot.jpg".
  RunLua("GetScreenShot('')");
  ExpectScreenInJpeg("desktop:screenshot.jpg");
}

TEST_F(GameFileTest, CopyPFileCopiesOutOfAPackageAndWritesNothingForAnUnreadableSource) {
  std::string binary;
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 7);
  WriteFile(Path("game/assets/data.qvp"), Package({{"docs/manual.bin", binary}, {"docs/empty.txt", ""}}));
  StartGame();
  RunLua("CopyPFile('docs/manual.bin', 'user:manual.bin')");
  EXPECT_EQ(ReadEngineFile("user:manual.bin"), binary);
  RunLua("CopyPFile('docs/empty.txt', 'user:empty.txt')");
  EXPECT_TRUE(FileExists("user:empty.txt"));

  RunLua("CopyPFile('docs/missing.bin', 'user:missing.bin')");
  EXPECT_FALSE(FileExists("user:missing.bin"));
  EXPECT_TRUE(mLog.Contains("ERROR: CopyPFile: docs/missing.bin cannot be read"));
}

// A symbolic or a hard link at each name the game writes whole (its log, a
// copy's destination, a screenshot, the metrics' time file) is replaced by
// the game's file, never written through: the file behind keeps its bytes,
// and the log says what happened to the link. The metrics' rows, appended,
// refuse the link instead, with the reason logged.
TEST_F(GameFileTest, NoFileTheGameWritesGoesThroughALink) {
  WriteFile(Path("game/assets/data.qvp"), Package({{"docs/manual.bin", "manual"}}));
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard links" : "symbolic links");
    const std::string victims = Path(hard ? "victims-hard" : "victims-symbolic");
    const std::vector<std::string> names = {"logfile.txt", "copy.bin", "copy2.bin", "shot.jpg", "time.dat",
                                            "metrics.txt"};
    std::filesystem::create_directories(UserFolder());
    for (const std::string& name : names) {
      WriteFile(victims + "/" + name, "the player's " + name);
      std::filesystem::remove(UserFolder() + "/" + name);
      if (hard)
        std::filesystem::create_hard_link(victims + "/" + name, UserFolder() + "/" + name);
      else
        std::filesystem::create_symlink(victims + "/" + name, UserFolder() + "/" + name);
    }
    StartGame();
    RunLua("CopyPFile('docs/manual.bin', 'user:copy.bin')");
    RunLua("CopyFile('user:copy2.bin', 'docs/manual.bin')");
    RunLua("GetScreenShot('user:shot.jpg')");
    VK50::TMetricsLog metrics;
    metrics.SetDataFolder(TString(UserFolder().c_str()));
    metrics.WriteTimeFile();
    metrics.EnableOutput();
    metrics.AppendRow("row", {});
    StopHost();

    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(victims + "/" + name), "the player's " + name);
      if (name == "metrics.txt") continue;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(UserFolder() + "/" + name)));
      EXPECT_EQ(std::filesystem::hard_link_count(UserFolder() + "/" + name), 1u);
    }
    EXPECT_EQ(ReadEngineFile("user:copy.bin"), "manual");
    EXPECT_EQ(ReadEngineFile("user:copy2.bin"), "manual");
    const std::string log = ReadFile(UserFolder() + "/logfile.txt");
    const std::string said = hard ? " had other hard links" : " was a symbolic link";
    for (const std::string name : {"logfile.txt", "copy.bin", "copy2.bin", "shot.jpg", "time.dat"})
      EXPECT_NE(log.find(name + said), std::string::npos) << name << "\n" << log;
    const std::string refused = hard ? "it has other hard links" : "it is a symbolic link";
    EXPECT_NE(log.find("metrics.txt cannot be written: " + refused), std::string::npos) << log;
  }
}

}  // namespace
