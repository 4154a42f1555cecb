/*
 * Checks that a tracker given a byte budget by the "virtualvram" setting keeps textures resident
 * least recently used first and counts the bytes it brings in each frame, while the tracker
 * installed by the render fixture counts nothing.
 */
#include "core/render/TTextureTracker.h"

#include "tests/common/RenderTestSupport.h"
#include "core/foundation/Settings.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

class TextureTrackerTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(TextureTrackerTest, MeasuringTrackerKeepsTheBudgetLeastRecentlyUsedFirst) {
  // Each 4x4 texture takes 64 bytes, so a budget of 150 holds two textures (128) but not three
  // (192), and a third evicts whichever was used longest ago.
  SetSetting("virtualvram", "150");
  TTextureTracker tracker;
  tracker.BeginFrame();
  std::shared_ptr<TTexture> a = TTexture::CreateTexture(4, 4, true, 0);  // 64 bytes each
  std::shared_ptr<TTexture> b = TTexture::CreateTexture(4, 4, true, 0);
  std::shared_ptr<TTexture> c = TTexture::CreateTexture(4, 4, true, 0);
  tracker.Use(a);
  tracker.Use(b);
  tracker.Use(a);  // a is now the most recent
  EXPECT_EQ(tracker.GetFrameBytes(), 128);
  tracker.Use(c);  // over budget: b goes
  EXPECT_EQ(tracker.GetResidentBytes(), 128);
  EXPECT_EQ(tracker.GetFrameBytes(), 192);
  tracker.Use(b);  // b comes back, a goes
  EXPECT_EQ(tracker.GetFrameBytes(), 256);
  tracker.BeginFrame();
  EXPECT_EQ(tracker.GetFrameBytes(), 0);
  tracker.Use(c);
  // c is still resident from the last frame, so using it again brings in no bytes.
  EXPECT_EQ(tracker.GetFrameBytes(), 0);
  tracker.Use(nullptr);
  EXPECT_EQ(tracker.GetResidentBytes(), 128);
}

TEST_F(TextureTrackerTest, InstalledTrackerMeasuresNothing) {
  std::shared_ptr<TTexture> a = TTexture::CreateTexture(4, 4, true, 0);
  GetTextureTracker()->BeginFrame();
  GetTextureTracker()->Use(a);
  EXPECT_EQ(GetTextureTracker()->GetFrameBytes(), 0);
}

}  // namespace
}  // namespace VK50::testing
