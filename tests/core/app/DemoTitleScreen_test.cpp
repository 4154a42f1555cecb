// The whole program on the demo's own data: the game's flow script builds
// the main menu in the GUI script, the first frame shows the night picture
// with the title and its line from the string table and the menu's Play
// and Quit buttons with Options and Credits beside Quit (Continue waits for
// a saved game), and Escape ends the program.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TTask.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/render/ImageFiles.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;

namespace {

struct TSeen {
  std::vector<std::uint32_t> background;
  int width = 0;
  int height = 0;
  TRect title;
  TRect subtitle;
  bool titleFound = false;
  bool subtitleFound = false;
  // The menu's buttons, and whether Continue is shown.
  std::vector<TRect> buttons;
  bool continueShown = true;
  bool escapeIgnored = false;
};

// On the first frame: keeps the picture as the file holds it and the places
// the layout gave the two texts.
void Look(TSeen& seen) {
  std::uint32_t* pixels = nullptr;
  bool hasAlpha = false;
  if (ReadPngImage("images/title.png", pixels, seen.width, seen.height, hasAlpha)) {
    seen.background.assign(pixels, pixels + seen.width * seen.height);
    delete[] pixels;
  }
  TWindow* screen = TWindowManager::Get()->GetScreen();
  if (TWindow* title = TWindow::FindChild(screen, "title", -1)) {
    seen.title = title->GetDisplayRect();
    seen.titleFound = true;
  }
  if (TWindow* subtitle = TWindow::FindChild(screen, "subtitle", -1)) {
    seen.subtitle = subtitle->GetDisplayRect();
    seen.subtitleFound = true;
  }
  for (const char* name : {"menuplay", "menuquit", "options", "creditsentry"})
    if (TWindow* button = TWindow::FindChild(screen, name, -1)) seen.buttons.push_back(button->GetDisplayRect());
  TWindow* continueButton = TWindow::FindChild(screen, "menucontinue", -1);
  seen.continueShown = continueButton == nullptr || continueButton->IsShown();
}

class DemoTitleScreenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CopyDemoAssets();
  }
};

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// The largest difference of the three colour channels.
int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

// Pixels of the rectangle that differ from the picture by more than the
// threshold: the text's ink.
int InkIn(const headless::Frame& frame, const TSeen& seen, const TRect& rect, int threshold) {
  int ink = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      ink += Difference(frame.pixels[y * frame.width + x], seen.background[y * seen.width + x]) > threshold;
  return ink;
}

TEST_F(DemoTitleScreenTest, TheProgramShowsTheTitleScreenAndEscapeEndsIt) {
  TSeen seen;
  RecordEvents([&seen](const TInputEvent& event) {
    if (event.type == 12 && event.code == 1)
      TApplication::GetPlatform()->AddTask(new TPressEscapeOnFirstFrame([&seen] { Look(seen); }, seen.escapeIgnored));
    return event.type != 0;
  });
  char commandLine[] = "";
  EXPECT_EQ(RunProgram(commandLine), 0);
  EXPECT_FALSE(seen.escapeIgnored) << "Escape did not end the program\n" << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_THAT(mSteps, ::testing::Contains("scripts/base/mainloop.lua"));

  const headless::Frame& frame = headless::LastFrame();
  ASSERT_EQ(frame.width, 1024);
  ASSERT_EQ(frame.height, 768);
  ASSERT_EQ(seen.width, 1024);
  ASSERT_EQ(seen.height, 768);
  // The moon, as the picture has it.
  const std::uint32_t moon = frame.pixels[170 * 1024 + 780];
  EXPECT_NEAR(Channel(moon, 16), 235, 3);
  EXPECT_NEAR(Channel(moon, 8), 232, 3);
  EXPECT_NEAR(Channel(moon, 0), 210, 3);

  ASSERT_TRUE(seen.titleFound);
  ASSERT_TRUE(seen.subtitleFound);
  ASSERT_EQ(seen.buttons.size(), 4u);
  EXPECT_FALSE(seen.continueShown);
  // Everywhere outside the two texts and the buttons the frame is the
  // picture.
  auto inButton = [&seen](int x, int y) {
    for (const TRect& r : seen.buttons)
      if (r.Contains(x, y)) return true;
    return false;
  };
  int changed = 0;
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      if (seen.title.Contains(x, y) || seen.subtitle.Contains(x, y) || inButton(x, y)) continue;
      changed += Difference(frame.pixels[y * 1024 + x], seen.background[y * 1024 + x]) > 6;
    }
  }
  EXPECT_EQ(changed, 0);
  // The title and its line are drawn inside their windows.
  EXPECT_GT(InkIn(frame, seen, seen.title, 60), 500);
  EXPECT_GT(InkIn(frame, seen, seen.subtitle, 60), 200);
  // Each button shows its picture and its word.
  for (const TRect& button : seen.buttons) EXPECT_GT(InkIn(frame, seen, button, 30), 2000);
}

}  // namespace
