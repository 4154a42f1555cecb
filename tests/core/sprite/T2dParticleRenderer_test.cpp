#include "core/sprite/T2dParticleRenderer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/SpriteRenderSupport.h"
#include "core/foundation/Settings.h"
#include "core/render/TTexture.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/TAnimatedTexture.h"

namespace VK50::testing {
namespace {

const TRect kFullScreen(0, 0, 1024, 768);

// Inclusive bounds of the lit pixels and how many there are.
struct TLit {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
};

// Particle records in the renderer's register layout, white by default.
class TParticles {
 public:
  float* Add(float x, float y, float scale = 1) {
    mRecords.push_back(std::make_unique<float[]>(10));
    float* p = mRecords.back().get();
    std::copy(TNullParticleRenderer::kDefaults, TNullParticleRenderer::kDefaults + 10, p);
    p[0] = x;
    p[1] = y;
    p[4] = scale;
    mList.push_back(p);
    return p;
  }
  const TParticleList& List() const { return mList; }
  std::int32_t Count() const { return static_cast<std::int32_t>(mList.size()); }

 private:
  std::vector<std::unique_ptr<float[]>> mRecords;
  TParticleList mList;
};

class ParticleRendererTest : public sprite_test::SpriteRenderTest {
 protected:
  void SetUp() override {
    SpriteRenderTest::SetUp();
    mRenderer->SetViewport(kFullScreen);
    mRenderer->SetClipRect(kFullScreen);
  }
  void TearDown() override {
    SetSetting(TString("brokenindexedverts"), TString(""));
    SpriteRenderTest::TearDown();
  }

  // fx/sparks: frame 0 is 8x8 with its registration point at (4, 4),
  // frame 1 is 4x2 with it at (1, 1). Not packed in an atlas, the frames
  // draw untextured: a particle shows as a quad of its own colour.
  std::shared_ptr<TAnimatedTexture> Sparks() {
    mFiles.Add("fx/sparks.xml", R"(<sparks><img name="sparks.png" w="12" h="8"/><framelist>
        <frame x="0" y="0" w="8" h="8" regx="4" regy="4"/><frame x="8" y="0" w="4" h="2" regx="1" regy="1"/>
      </framelist></sparks>)");
    mFiles.Add("fx/sparks.png", "image bytes are not read here");
    mAssets->RegisterAsset(TString("fx/sparks.png?noqueue"), false, Solid(12, 8, sprite_test::kWhite));
    std::shared_ptr<TAnimatedTexture> sparks = TAnimatedTexture::Get("fx/sparks", true);
    EXPECT_TRUE(sparks);
    return sparks;
  }

  // Draws the particles on black in one frame and answers the read-back
  // pixels.
  d3d9test::Pixels DrawFrame(TParticleRenderer& renderer, const TParticles& particles) {
    EXPECT_TRUE(mRenderer->BeginDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    mRenderer->FillRect(kFullScreen, TColor(0, 0, 0, 1), nullptr);
    renderer.Draw(TVec3(0, 0, 0), 1, particles.List(), particles.Count());
    mRenderer->Flush();
    d3d9test::Pixels pixels = BackBuffer();
    mRenderer->End2d();
    mRenderer->EndDraw();
    return pixels;
  }

  static TLit Lit(const d3d9test::Pixels& pixels) {
    TLit lit;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x)
        if ((pixels.At(x, y) & 0xffffffu) != 0) {
          lit.left = std::min(lit.left, x);
          lit.top = std::min(lit.top, y);
          lit.right = std::max(lit.right, x);
          lit.bottom = std::max(lit.bottom, y);
          ++lit.count;
        }
    return lit;
  }

  static std::shared_ptr<TTexture> WhiteTexture(int width, int height) {
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(width, height, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * pitch + x] = 0xffffffffu;
    texture->Unlock();
    return texture;
  }
};

TEST_F(ParticleRendererTest, OptionsAndTextureSize) {
  T2dParticleRenderer renderer;
  const float values[] = {2.9f};
  renderer.SetOption(TString("blendmode"), values, 1);
  EXPECT_EQ(renderer.GetBlendMode(), 2);
  const float other[] = {4};
  renderer.SetOption(TString("blending"), other, 1);
  EXPECT_EQ(renderer.GetBlendMode(), 2);

  EXPECT_EQ(renderer.GetWidth(), 1);
  renderer.SetTexture(WhiteTexture(16, 8));
  renderer.SetTexture(nullptr);
  EXPECT_EQ(renderer.GetWidth(), 16);
  EXPECT_EQ(renderer.GetHeight(), 8);
}

// pScale 2 over a 16x8 texture at (100, 50) spans x 83.5..115.5 and
// y 41.5..57.5; the headless rasteriser samples pixel i at i + 0.5, so
// that is 32 by 16 pixels from (83, 41).
TEST_F(ParticleRendererTest, ScaledQuadCoversItsPixels) {
  for (const char* layout : {"", "1"}) {
    SCOPED_TRACE(layout);
    SetSetting(TString("brokenindexedverts"), TString(layout));
    T2dParticleRenderer renderer;
    renderer.SetTexture(WhiteTexture(16, 8));
    TParticles particles;
    particles.Add(100, 50, 2);
    const TLit lit = Lit(DrawFrame(renderer, particles));
    EXPECT_EQ(lit.left, 83);
    EXPECT_EQ(lit.right, 114);
    EXPECT_EQ(lit.top, 41);
    EXPECT_EQ(lit.bottom, 56);
    EXPECT_EQ(lit.count, 32 * 16);
  }
}

// Up (1, 0) turns the 16x8 quad a quarter: 8 wide and 16 tall. The draw's
// alpha scales the colour's alpha byte; the effect's blend mode goes back
// to 0 afterwards.
TEST_F(ParticleRendererTest, UpVectorTurnsTheQuadAndAlphaFadesIt) {
  T2dParticleRenderer renderer;
  renderer.SetTexture(WhiteTexture(16, 8));
  const float additive[] = {2};
  renderer.SetOption(TString("blendmode"), additive, 1);
  TParticles particles;
  float* p = particles.Add(100, 50);
  p[2] = 1;
  p[3] = 0;
  EXPECT_TRUE(mRenderer->BeginDraw());
  EXPECT_TRUE(mRenderer->Begin2d());
  mRenderer->FillRect(kFullScreen, TColor(0, 0, 0, 1), nullptr);
  renderer.Draw(TVec3(0, 0, 0), 0.5f, particles.List(), particles.Count());
  EXPECT_EQ(mRenderer->GetDefaultEffect()->GetBlendMode(), 0);
  mRenderer->Flush();
  const d3d9test::Pixels pixels = BackBuffer();
  mRenderer->End2d();
  mRenderer->EndDraw();
  const TLit lit = Lit(pixels);
  EXPECT_EQ(lit.left, 95);
  EXPECT_EQ(lit.right, 102);
  EXPECT_EQ(lit.top, 41);
  EXPECT_EQ(lit.bottom, 56);
  EXPECT_EQ(lit.count, 8 * 16);
  const std::uint32_t red = pixels.At(98, 48) >> 16 & 0xffu;
  EXPECT_NEAR(static_cast<int>(red), 127, 2);
}

// The particle's alpha and the system's come from scripts: any float, NaN
// and the infinities too, is held to a byte (NaN draws nothing).
TEST_F(ParticleRendererTest, AnyAlphaIsHeldToAByte) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float particleAlpha;
    float systemAlpha;
    int red;
  } cases[] = {
      {nan, 1, 0}, {1, nan, 0}, {inf, 1, 255}, {1, inf, 255}, {-inf, 1, 0}, {1, -1e30f, 0}, {1e30f, 1e30f, 255},
  };
  T2dParticleRenderer renderer;
  renderer.SetTexture(WhiteTexture(16, 8));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.particleAlpha) + " x " + std::to_string(c.systemAlpha));
    TParticles particles;
    float* p = particles.Add(100, 50);
    p[8] = c.particleAlpha;  // the colour is at 5 to 8
    EXPECT_TRUE(mRenderer->BeginDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    mRenderer->FillRect(kFullScreen, TColor(0, 0, 0, 1), nullptr);
    renderer.Draw(TVec3(0, 0, 0), c.systemAlpha, particles.List(), particles.Count());
    mRenderer->Flush();
    const d3d9test::Pixels pixels = BackBuffer();
    mRenderer->End2d();
    mRenderer->EndDraw();
    EXPECT_NEAR(static_cast<int>(pixels.At(100, 50) >> 16 & 0xffu), c.red, 1);
  }
}

TEST_F(ParticleRendererTest, NothingDrawnForCountZero) {
  T2dParticleRenderer renderer;
  TParticles particles;
  particles.Add(100, 50, 10);
  EXPECT_TRUE(mRenderer->BeginDraw());
  EXPECT_TRUE(mRenderer->Begin2d());
  renderer.Draw(TVec3(0, 0, 0), 1, particles.List(), 0);
  mRenderer->End2d();
  mRenderer->EndDraw();
  EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 0);
}

TEST_F(ParticleRendererTest, SharedArraysLiveWithTheLastRenderer) {
  TParticles particles;
  particles.Add(10, 10);
  auto first = std::make_unique<T2dParticleRenderer>();
  auto second = std::make_unique<T2dParticleRenderer>();
  DrawFrame(*first, particles);
  EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 4);
  first.reset();
  EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 4);
  second.reset();
  EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 0);
  T2dParticleRenderer third;
  DrawFrame(third, particles);
  EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCapacity(), 4);
}

// The emitter position an effect reads as dLocus.
class TLocus : public TParticleFunction {
 public:
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
  bool Evaluate(TParticleRegisters&, TParticleEvalContext& context) override {
    return context.stack->Push(context, mAt, 2);
  }
  float mAt[2] = {0, 0};
};

// An effect of 20000 one-pixel particles, rows of 200 emitted along a moving
// locus, each on a pixel of its own: past 16384 particles the 16-bit indices
// would wrap onto earlier ones. Both layouts give exactly the expected image.
TEST_F(ParticleRendererTest, TwentyThousandParticleEffectInBothLayouts) {
  std::vector<std::uint32_t> expected(1024 * 768, 0);
  for (int i = 0; i < 20000; ++i) expected[static_cast<std::size_t>((11 + i / 200 * 2) * 1024 + 11 + i % 200 * 2)] = 0xffffff;
  for (const char* layout : {"", "1"}) {
    SCOPED_TRACE(layout);
    SetSetting(TString("brokenindexedverts"), TString(layout));
    InstallParticleRenderer();
    TLuaParticleSystem system;
    SetParticleRendererFactory(nullptr);
    SetParticleTextureSource(TParticleTextureSource{});
    TLocus locus;
    system.RegisterDataSource(TString("dLocus"), &locus);
    ASSERT_TRUE(system.Load(TString("SetNumParticles(20000) pPosition:Init(dLocus + Vec2(fOpenCycle(0, 400, 200), 0))")));
    for (int row = 0; row < 100; ++row) {
      locus.mAt[0] = 12;
      locus.mAt[1] = static_cast<float>(12 + 2 * row);
      system.CreateParticles(200);
    }
    ASSERT_EQ(system.GetParticleCount(), 20000);
    EXPECT_TRUE(mRenderer->BeginDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    mRenderer->FillRect(kFullScreen, TColor(0, 0, 0, 1), nullptr);
    system.Draw(TVec3(0, 0, 0));
    mRenderer->Flush();
    const d3d9test::Pixels pixels = BackBuffer();
    mRenderer->End2d();
    mRenderer->EndDraw();
    ASSERT_EQ(pixels.width, 1024);
    ASSERT_EQ(pixels.height, 768);
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) wrong += (pixels.At(x, y) & 0xffffffu) != expected[static_cast<std::size_t>(y * 1024 + x)];
    EXPECT_EQ(wrong, 0);
    // No batch holds more than 16384 particles.
    EXPECT_GE(static_cast<T2dParticleRenderer*>(system.GetRenderer())->GetBatchCount(), 2);
  }
}

TEST_F(ParticleRendererTest, AFrameChangeStartsANewBatch) {
  const struct {
    std::vector<float> frames;
    int batches;
  } cases[] = {{{0, 0, 1, 1, 0}, 3}, {{1, 1, 1}, 1}, {{0, 1, 0, 1}, 4}};
  T2dParticleRenderer renderer;
  renderer.SetTexture(Sparks());
  for (const auto& c : cases) {
    TParticles particles;
    for (float frame : c.frames) particles.Add(100, 100)[9] = frame;
    DrawFrame(renderer, particles);
    EXPECT_EQ(renderer.GetBatchCount(), c.batches) << c.frames.size();
  }
  // A plain texture has no frames: one batch whatever pFrame says.
  renderer.SetTexture(WhiteTexture(4, 4));
  TParticles particles;
  for (float frame : {0.0f, 1.0f, 0.0f}) particles.Add(100, 100)[9] = frame;
  DrawFrame(renderer, particles);
  EXPECT_EQ(renderer.GetBatchCount(), 1);
}

// Each frame is sized by itself and placed so that its registration point
// meets frame 0's (frame 0 at (x, y) spans x - 5 .. x + 3). A frame the
// texture lacks keeps the size of the frame shown before it but takes no
// registration offset; frame -1 shows nothing.
TEST_F(ParticleRendererTest, FramesMeetAtFrameZerosRegistrationPoint) {
  T2dParticleRenderer renderer;
  renderer.SetTexture(Sparks());
  const struct {
    float frame, scale, x;
    std::uint32_t color;
    TRect covered;
  } cases[] = {
      {0, 1, 100, sprite_test::kRed, TRect(95, 95, 103, 103)},
      {1, 2, 200, sprite_test::kGreen, TRect(197, 97, 205, 101)},
      {5, 1, 300, sprite_test::kBlue, TRect(295, 95, 299, 97)},
      {-1, 1, 400, sprite_test::kCyan, TRect()},
      {0.9f, 1, 500, sprite_test::kYellow, TRect(495, 95, 503, 103)},
  };
  TParticles particles;
  for (const auto& c : cases) {
    float* p = particles.Add(c.x, 100, c.scale);
    p[9] = c.frame;
    p[5] = static_cast<float>(c.color >> 16 & 0xffu) / 255;
    p[6] = static_cast<float>(c.color >> 8 & 0xffu) / 255;
    p[7] = static_cast<float>(c.color & 0xffu) / 255;
  }
  const d3d9test::Pixels pixels = DrawFrame(renderer, particles);
  for (const auto& c : cases) EXPECT_EQ(Covered(pixels, c.color), c.covered) << c.frame;
}

// Installed, systems draw with this renderer and find their textures
// through the asset manager.
TEST_F(ParticleRendererTest, InstalledSystemsDrawAndFindRegisteredTextures) {
  const std::shared_ptr<TTexture> texture = WhiteTexture(16, 8);
  mAssets->RegisterAsset(TString("spark"), false, texture);
  InstallParticleRenderer();
  auto system = std::make_unique<TLuaParticleSystem>();
  SetParticleRendererFactory(nullptr);
  SetParticleTextureSource(TParticleTextureSource{});
  auto* renderer = dynamic_cast<T2dParticleRenderer*>(system->GetRenderer());
  ASSERT_NE(renderer, nullptr);
  InstallParticleRenderer();
  system->SetTexture(TString("nothing"));
  EXPECT_EQ(renderer->GetTexture(), nullptr);
  system->SetTexture(TString("spark"));
  SetParticleRendererFactory(nullptr);
  SetParticleTextureSource(TParticleTextureSource{});
  EXPECT_EQ(renderer->GetTexture(), texture);
  EXPECT_EQ(renderer->GetWidth(), 16);
}

}  // namespace
}  // namespace VK50::testing
