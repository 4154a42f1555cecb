// Textures made and filled on the loader thread while the main thread draws
// frames: the renderer lock keeps the two apart.
#include <chrono>
#include <thread>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

// Makes a 16x16 texture on the loader thread and fills it with one colour
// under the texture's lock.
class FilledTextureAsset : public TAsset {
 public:
  explicit FilledTextureAsset(std::uint32_t color) : mColor(color) {}
  bool Process() override {
    mTexture = TSurfaceTexture::CreateEmpty(16, 16, true, 0, false);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!mTexture || !mTexture->Lock(pixels, pitch, 2)) return false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) pixels[y * pitch + x] = mColor;
    mTexture->Unlock();
    return true;
  }
  std::uint32_t mColor;
  std::shared_ptr<TSurfaceTexture> mTexture;
};

class TextureThreadsTest : public RenderTest {};

TEST_F(TextureThreadsTest, LoaderMakesTexturesWhileFramesAreDrawn) {
  Start();
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  mAssets->StartLoader();
  std::vector<std::shared_ptr<FilledTextureAsset>> assets;
  for (std::uint32_t i = 0; i < 6; ++i) {
    assets.push_back(std::make_shared<FilledTextureAsset>(0xff000000u | (0x20u * (i + 1)) << 8));
    assets.back()->RequestLoad(false);
  }
  // The last one is wanted at once, from inside a frame: the wait lets go of
  // the renderer lock so the loader can fill it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool allLoaded = false;
  while (!allLoaded && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(mRenderer->BeginDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    assets.back()->LoadNow();
    allLoaded = true;
    for (size_t i = 0; i < assets.size(); ++i) {
      if (assets[i]->GetLoadState() != TAsset::kLoaded) {
        allLoaded = false;
        continue;
      }
      TDrawParams params;
      params.flags = TTexture::kUseAnchor;
      params.transform[6] = static_cast<float>(20 * i);
      assets[i]->mTexture->DrawWithParams(params);
    }
    mRenderer->End2d();
    mRenderer->EndDraw();
  }
  ASSERT_TRUE(allLoaded);
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  for (size_t i = 0; i < assets.size(); ++i) {
    TDrawParams params;
    params.flags = TTexture::kUseAnchor;
    params.transform[6] = static_cast<float>(20 * i);
    assets[i]->mTexture->DrawWithParams(params);
  }
  mRenderer->End2d();
  mRenderer->Flush();
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  for (size_t i = 0; i < assets.size(); ++i) EXPECT_EQ(frame.At(static_cast<int>(20 * i) + 8, 8), assets[i]->mColor);
}

}  // namespace
}  // namespace VK50::testing
