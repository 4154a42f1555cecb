// The demo's buttons under the pointer, in the whole program on the headless
// backend with the fake clock: buttontip.txt is replayed as the play-through
// replays its script. The main menu's Play label lights while hovered; in
// the room, the Menu button's label lights and its tip shows beside the
// pointer, whole on the screen and clear of the pointer and the label, and
// both go when the pointer leaves. An item's tip starts clear of the
// pointer too. The pictures are read back from the frame at full size
// around the button.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/ExpectedImage.h"
#include "InputScript.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TText.h"
#include "core/render/TTextGraphic.h"
#include "core/gui/TWindowManager.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using namespace demo_play;

namespace {


// The Menu button's corner of the screen, where its tip shows.
constexpr int kCropLeft = 720;
constexpr int kCropTop = 0;
constexpr int kCropWidth = 304;
constexpr int kCropHeight = 128;
// Glyph edges may round differently from one build to another; the plain
// areas must match closely.
const TTolerance kCropTolerance = {8, 40};

const TColor kWhite(1, 1, 1, 1);
const TColor kMenuGold(250 / 255.0f, 228 / 255.0f, 168 / 255.0f, 1);

struct TTipRecord {
  TColor playHover{0, 0, 0, 0};
  int playWhitePixels = -1;
  TColor menuHover{0, 0, 0, 0};
  TColor menuAway{0, 0, 0, 0};
  std::string tipHover = "unset";
  // On the screen: the hovered tip's text and its back, the Menu button's
  // label, the pointer's picture.
  TRect tipText{0, 0, 0, 0};
  TRect tipBack{0, 0, 0, 0};
  TRect menuLabel{0, 0, 0, 0};
  TRect pointer{0, 0, 0, 0};
  std::string tipAway = "unset";
  // The chest's tip and the pointer's picture over the chest.
  std::string itemTip = "unset";
  TRect itemTipText{0, 0, 0, 0};
  TRect itemPointer{0, 0, 0, 0};
  TPicture cropHover;
  TPicture cropAway;
  bool timedOut = false;
};

TWindow* Find(TWindow* root, const char* name) { return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr; }

TWindow* Screen() {
  TWindowManager* manager = TWindowManager::Get();
  return manager != nullptr ? manager->GetScreen() : nullptr;
}

// The colour of a button's label; transparent when it has none.
TColor LabelColor(const char* button) {
  TText* label = CastToText(Find(Find(Screen(), button), "label"));
  if (label == nullptr || label->GetGraphic() == nullptr) return TColor(0, 0, 0, 0);
  return label->GetGraphic()->GetColor();
}

std::string WindowText(const char* name) {
  TText* text = CastToText(Find(Screen(), name));
  return text != nullptr ? std::string(text->GetText().Data()) : std::string("no window");
}

TPicture Crop(const headless::Frame& frame, int left, int top, int width, int height) {
  TPicture picture;
  if (frame.width < left + width || frame.height < top + height) return picture;
  picture.width = width;
  picture.height = height;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      picture.pixels.push_back(frame.pixels[static_cast<std::size_t>(y) * frame.width + x]);
  return picture;
}

// The screen rectangle of a text window's own words.
TRect TextRect(TWindow* window) {
  TText* text = CastToText(window);
  if (text == nullptr || text->GetGraphic() == nullptr) return {0, 0, 0, 0};
  const TRect at = text->GetScreenRect();
  const TRect words = text->GetGraphic()->GetTextRect(1.0f);
  return {at.left + words.left, at.top + words.top, at.left + words.right, at.top + words.bottom};
}

TRect ScreenRect(TWindow* window) { return window != nullptr ? window->GetScreenRect() : TRect{0, 0, 0, 0}; }

// The game's pointer is a 32-pixel lantern drawn 2 right of and 2 below the
// pointer (mainloop.lua's OnSetCursor).
TRect PointerPicture(int x, int y) { return {x + 2, y + 2, x + 34, y + 34}; }

bool Overlap(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool OnScreen(const TRect& r) { return r.left >= 0 && r.top >= 0 && r.right <= 1024 && r.bottom <= 768; }

// Pixels of the picture whose three colour channels are all above 240.
int CountWhite(const TPicture& picture) {
  int count = 0;
  for (std::uint32_t p : picture.pixels) {
    if (((p >> 16) & 0xff) > 240 && ((p >> 8) & 0xff) > 240 && (p & 0xff) > 240) ++count;
  }
  return count;
}

void Probe(const std::string& name, TTipRecord& record) {
  const headless::Frame& frame = headless::LastFrame();
  if (name == "menu_hover") {
    record.playHover = LabelColor("menuplay");
    // The Play button: 240 by 50, centred at y 490.
    record.playWhitePixels = CountWhite(Crop(frame, 392, 490, 240, 50));
  } else if (name == "tip") {
    record.menuHover = LabelColor("gamemenu");
    record.tipHover = WindowText("TipButton");
    record.tipText = TextRect(Find(Screen(), "TipButton"));
    record.tipBack = ScreenRect(Find(Screen(), "TipBack"));
    record.menuLabel = TextRect(Find(Find(Screen(), "gamemenu"), "label"));
    record.pointer = PointerPicture(885, 46);
    record.cropHover = Crop(frame, kCropLeft, kCropTop, kCropWidth, kCropHeight);
  } else if (name == "tip_gone") {
    record.menuAway = LabelColor("gamemenu");
    record.tipAway = WindowText("TipButton");
    record.cropAway = Crop(frame, kCropLeft, kCropTop, kCropWidth, kCropHeight);
  } else if (name == "item_tip") {
    record.itemTip = WindowText("Tip");
    record.itemTipText = TextRect(Find(Screen(), "Tip"));
    record.itemPointer = PointerPicture(390, 555);
  }
}

class DemoButtonTipTest : public DemoPlayTest {};

TEST_F(DemoButtonTipTest, HoveredButtonsLightTheirLabelsAndShowTheirTip) {
  TTipRecord record;
  TPlayRun run;
  EXPECT_EQ(Play("buttontip.txt", run, [&record](const std::string& name) { Probe(name, record); }), 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");

  // The menu's Play label turns white under the pointer.
  EXPECT_EQ(record.playHover, kWhite);
  EXPECT_GT(record.playWhitePixels, 50);

  // The Menu button hovered: white label, its tip beside the pointer. The
  // button is at the screen's right edge: the tip, back and all, stays on
  // the screen, and neither the pointer nor the tip covers the other, nor
  // the tip the button's label.
  EXPECT_EQ(record.menuHover, kWhite);
  EXPECT_EQ(record.tipHover, "Save, menu");
  EXPECT_TRUE(OnScreen(record.tipBack));
  EXPECT_GT(record.tipText.right, record.tipText.left);
  for (const TRect* covered : {&record.pointer, &record.menuLabel}) {
    EXPECT_FALSE(Overlap(record.tipBack, *covered));
    EXPECT_FALSE(Overlap(record.tipText, *covered));
  }
  const std::string folder = std::string(HM_DEMO_TEST_DIR) + "/expected";
  std::string mismatch = CompareWithExpected(folder, "button_tip", record.cropHover, kCropTolerance);
  EXPECT_TRUE(mismatch.empty()) << mismatch;

  // Left: the label's own colour again and no tip.
  EXPECT_EQ(record.menuAway, kMenuGold);
  EXPECT_EQ(record.tipAway, "");
  mismatch = CompareWithExpected(folder, "button_plain", record.cropAway, kCropTolerance);
  EXPECT_TRUE(mismatch.empty()) << mismatch;
  // The tip's pixels: the hovered picture differs from the plain one.
  EXPECT_GT(CountDifferent(record.cropHover, record.cropAway, 40), 400);

  // An item's tip: its first letter is not under the pointer.
  EXPECT_EQ(record.itemTip, "An old chest");
  EXPECT_TRUE(OnScreen(record.itemTipText));
  EXPECT_FALSE(Overlap(record.itemTipText, record.itemPointer));
}

}  // namespace
