// The text HUD of a hidden-object scene in read-back pixels: labels drawn in
// the waiting, hidden and found colours, and nothing in unused slots.
#include <gtest/gtest.h>

#include <algorithm>

#include "ISpyTestSupport.h"
#include "tests/common/TextTestSupport.h"

using namespace VK50;

namespace {

// The text fixture (renderer, font manager, the box font whose glyphs are
// solid boxes) driven from another fixture.
using RenderHost = VK50::testing::TextTestHost;

class ISpyHudTest : public ISpyTest {
 protected:
  void SetUp() override {
    mRender.SetUp();
    ISpyTest::SetUp();
  }
  void TearDown() override {
    // The scene's texts hold laid-out text: they go before the renderer.
    if (mScene != nullptr) mScene->DestroyItems();
    mManager->DestroyPendingWindows();
    ISpyTest::TearDown();
    mRender.TearDown();
  }
  // Slots in the box font (the HUD sets their colours).
  static std::string FontSlots() {
    std::string text;
    for (int k = 0; k < 4; ++k) {
      text += "Text { name = 'ITEM" + std::to_string(k) + "', x = 0, y = " + std::to_string(300 + k * 24) +
              ", w = 200, h = 24, font = { 'fonts/box', 20, Color(255, 255, 255) } },";
    }
    return text;
  }
  // The brightest pixel of a slot's row (by its sum of channels).
  static std::uint32_t Brightest(const d3d9test::Pixels& px, int k) {
    std::uint32_t best = 0;
    int bestSum = -1;
    for (int y = 300 + k * 24; y < 324 + k * 24; ++y) {
      for (int x = 0; x < 200; ++x) {
        const std::uint32_t p = px.At(x, y);
        const int sum = static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
        if (sum > bestSum) {
          bestSum = sum;
          best = p;
        }
      }
    }
    return best;
  }
  // The box glyphs are solid: only the rounding of the colour and of its
  // blend remains.
  static bool Near(std::uint32_t p, int r, int g, int b) {
    const int tolerance = 1;
    return std::abs(static_cast<int>((p >> 16) & 0xff) - r) <= tolerance &&
           std::abs(static_cast<int>((p >> 8) & 0xff) - g) <= tolerance &&
           std::abs(static_cast<int>(p & 0xff) - b) <= tolerance;
  }

  RenderHost mRender;
};

TEST_F(ISpyHudTest, LabelsShowInTheWaitingHiddenAndFoundColours) {
  // Names in the box font's letters.
  MakeScene(Trigger("wz", 90) + Item("xy", itAvailable | itHidden, 1, "linked_trigger = 'wz'") +
                Item("ab", itAvailable, 0) + FontSlots(),
            "enabled = true");
  Show();
  ASSERT_EQ(mScene->GetListCount(), 2);
  ASSERT_TRUE(Find(Child("ab")));
  const int found = mScene->GetListItem(0)->GetName() == TString("ab") ? 0 : 1;
  const int hidden = 1 - found;
  d3d9test::Pixels px = mRender.Render([&] {
    for (int k = 0; k < 4; ++k) TWindow::FindChild(mScene, TString::Printf("ITEM%d", k), 1)->DrawTree();
  });
  // Found: the colour at 0.4 alpha over black; hidden: its own colour.
  EXPECT_TRUE(Near(Brightest(px, found), 27, 38, 40)) << std::hex << Brightest(px, found);
  EXPECT_TRUE(Near(Brightest(px, hidden), 135, 188, 0)) << std::hex << Brightest(px, hidden);
  EXPECT_EQ(Brightest(px, 2) & 0xffffffu, 0u) << "an unused slot is empty";

  // The hidden item shown: the waiting colour.
  Child("xy")->SetAlpha(1.0f, 0.0f);
  px = mRender.Render([&] { TWindow::FindChild(mScene, TString::Printf("ITEM%d", hidden), 1)->DrawTree(); });
  EXPECT_TRUE(Near(Brightest(px, hidden), 135, 188, 200)) << std::hex << Brightest(px, hidden);
}

}  // namespace
