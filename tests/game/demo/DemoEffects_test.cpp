// The demo's particle effects (assets/fx/): each loads without an error,
// makes particles only while the game holds gActive true, and once it is
// cleared what was made lives out its time and none follows. Drawn with the
// demo's own sparkle texture (read-back pixels), each is a few small soft
// glints about its place, and the inventory's follows the flying item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "FxTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/fx/TFxSprite.h"

namespace {

std::string ReadDemoFile(const std::string& path) {
  std::ifstream in(std::string(HM_DEMO_ASSETS_DIR) + "/" + path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DemoEffectsTest : public FxTest {
 protected:
  // The demo's sparkle texture is in the folder before the asset manager
  // starts.
  void SetUp() override {
    mFolder.Write("assets/images/spark.png", ReadDemoFile("images/spark.png"));
    FxTest::SetUp();
    // Registered under its name, as the game's loading does.
    mSpark = VK50::TTexture::GetTexture("images/spark.png");
  }
  void TearDown() override {
    mSpark.reset();
    FxTest::TearDown();
  }
  std::shared_ptr<VK50::TTexture> mSpark;
  // The effect with the demo's sparkle texture, drawn at (x, y) and active
  // for a third of a second of 20 ms frames.
  std::shared_ptr<TFxSprite> RunEffect(const char* path, float x, float y) {
    WriteFx(path, ReadDemoFile(path));
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, path);
    if (fx == nullptr) return fx;
    DrawAt(*fx, x, y);
    RunTask(0);
    fx->DoLuaString("gActive = true");
    Frames(*fx, x, y, 16);
    return fx;
  }
  void Frames(TFxSprite& fx, float x, float y, int count) {
    for (int i = 0; i < count; ++i) {
      DrawAt(fx, x, y);
      RunTask(20);
    }
  }
};

int Brightness(std::uint32_t p) {
  return std::max({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)});
}

// The lit pixels of a frame drawn over black: how many, how far the farthest
// lies from a point, how bright the brightest is and how many are dimmer
// than half of it.
struct TLit {
  int count = 0;
  double reach = 0;
  int brightest = 0;
  int dim = 0;
};

// A pixel counts as lit above this level: the rasterizer's rounding stays
// below it.
constexpr int kLitLevel = 6;

TLit Measure(const d3d9test::Pixels& px, int cx, int cy) {
  TLit lit;
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      const int b = Brightness(px.At(x, y));
      if (b <= kLitLevel) continue;
      ++lit.count;
      lit.brightest = std::max(lit.brightest, b);
      lit.reach = std::max(lit.reach, std::hypot(x - cx, y - cy));
    }
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      const int b = Brightness(px.At(x, y));
      if (b > kLitLevel && 2 * b < lit.brightest) ++lit.dim;
    }
  return lit;
}

TEST_F(DemoEffectsTest, EachEffectIsSmallSoftGlintsAboutItsPlace) {
  for (const char* path : {"fx/sparkle.lua", "fx/sparkling.lua", "fx/sparkling_op.lua", "fx/inventory.lua"}) {
    SCOPED_TRACE(path);
    std::shared_ptr<TFxSprite> fx = RunEffect(path, 512, 384);
    ASSERT_NE(fx, nullptr);
    const d3d9test::Pixels px = DrawFrame([&] {
      VK50::T2dDrawScope scope;
      DrawAt(*fx, 512, 384);
    });
    const TLit lit = Measure(px, 512, 384);
    EXPECT_GT(lit.count, 0) << "nothing drawn";
    // A glint is at most 18 pixels across, 14 pixels off its place at most.
    EXPECT_LE(lit.reach, 24.0) << "drawn too large";
    // A soft glint fades towards its edge: a good share of what it lights
    // is dimmer than half its brightest pixel.
    EXPECT_GE(lit.dim * 4, lit.count) << "flat: " << lit.dim << " dim of " << lit.count;
  }
}

TEST_F(DemoEffectsTest, TheInventorySparkleFollowsTheFlyingItem) {
  std::shared_ptr<TFxSprite> fx = RunEffect("fx/inventory.lua", 200, 200);
  ASSERT_NE(fx, nullptr);
  // Two frames of the flight further on, far from where it began.
  Frames(*fx, 700, 500, 2);
  const d3d9test::Pixels px = DrawFrame([&] {
    VK50::T2dDrawScope scope;
    DrawAt(*fx, 700, 500);
  });
  const TLit lit = Measure(px, 700, 500);
  EXPECT_GT(lit.count, 0);
  EXPECT_LE(lit.reach, 24.0) << "glints left behind along the way";
}

TEST_F(DemoEffectsTest, EachEffectMakesParticlesOnlyWhileActive) {
  for (const char* path : {"fx/sparkle.lua", "fx/sparkling.lua", "fx/sparkling_op.lua", "fx/inventory.lua"}) {
    SCOPED_TRACE(path);
    LogCapture log;
    const std::string text = ReadDemoFile(path);
    ASSERT_FALSE(text.empty());
    WriteFx(path, text);
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, path);
    ASSERT_NE(fx, nullptr);
    DrawAt(*fx, 100, 100);
    RunTask(0);
    for (int i = 0; i < 20; ++i) RunTask(20);
    EXPECT_EQ(fx->GetParticles().GetParticleCount(), 0) << "inactive";
    fx->DoLuaString("gActive = true");
    for (int i = 0; i < 20; ++i) RunTask(20);
    EXPECT_GT(fx->GetParticles().GetParticleCount(), 0) << "active";
    fx->DoLuaString("gActive = false");
    for (int i = 0; i < 60; ++i) {
      DrawAt(*fx, 100, 100);
      RunTask(20);
    }
    EXPECT_EQ(fx->GetParticles().GetParticleCount(), 0) << "ended";
    // The script's own complaints; the bare draws here stand outside a frame.
    for (const std::string& line : log.Take())
      EXPECT_EQ(line.find("rror"), std::string::npos) << line;
  }
}

}  // namespace
