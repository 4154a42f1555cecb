/*
 * Provides log capture helpers and the RenderTest fixture. Start clears test options, installs the
 * test platform and asset manager, sizes and initialises the Direct3D 9 view and configures the
 * renderer. DrawFrame draws one frame and reads back the back buffer. TearDown stops the loader
 * and releases everything in reverse order.
 */
#include "tests/common/RenderTestSupport.h"

#include "core/render/TLoader.h"
#include "platform/posix/test_api.h"

namespace VK50::testing {

void BeginLogCapture() {
  platform_test::CaptureDebugOutput(true);
  // Lines logged earlier are taken and dropped.
  platform_test::TakeDebugOutput();
}

std::vector<std::string> EndLogCapture() {
  platform_test::CaptureDebugOutput(false);
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void RenderTest::Start(int width, int height, bool withRenderer) {
  // Test options left by an earlier test are cleared before the view is made.
  d3d9test::ResetTestOptions();
  SetRenderPlatform(&mPlatform);
  mAssets = std::make_unique<TAssetManager>();
  SetAssetManager(mAssets.get());
  TDx9View* view = TDx9View::GetInstance();
  view->SetSize(width, height);
  ASSERT_TRUE(view->Init());
  if (withRenderer) {
    // The renderer works at 1024 x 768, whatever size the back buffer has.
    mRenderer = TRenderer::GetInstance();
    mRenderer->SetOption("initcache", "1");
    mRenderer->SetOption("width", "1024");
    mRenderer->SetOption("height", "768");
  }
}

d3d9test::Pixels RenderTest::DrawFrame(const std::function<void()>& draw) {
  EXPECT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  d3d9test::Pixels pixels;
  if (!mRenderer->BeginDraw()) {
    ADD_FAILURE() << "BeginDraw failed";
    return pixels;
  }
  // Opaque black first covers the whole area, so nothing from an earlier frame shows.
  mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1), nullptr);
  draw();
  // Flush sends queued drawing to the device before the back buffer is read, and the read comes
  // before EndDraw.
  mRenderer->Flush();
  pixels = BackBuffer();
  mRenderer->EndDraw();
  return pixels;
}

void RenderTest::TearDown() {
  // As the application does: the loader thread may be loading a texture
  // through the renderer, so it ends before the renderer goes.
  if (TLoader* loader = TLoader::GetInstance()) loader->StopAndJoin();
  TRenderer::DestroyInstance();
  SetAssetManager(nullptr);
  mAssets.reset();
  TDx9View::DestroyInstance();
  SetRenderPlatform(nullptr);
  d3d9test::ResetTestOptions();
}

std::vector<std::string> RenderTest::Only(const std::vector<std::string>& trace, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

}  // namespace VK50::testing
