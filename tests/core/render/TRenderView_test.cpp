/*
 * Checks how the Direct3D 9 view creates its device, logs failed creation, and resets the device
 * when the size changes or the device is lost. A counting asset registered with the asset manager
 * records each release and restore pass, and whether the loader was paused or allowed at that
 * moment. This lets the tests check that loading stops for the length of a reset. Traces of device
 * calls show which render states and transforms are sent again afterwards, and the platform's lost
 * and restored callbacks are counted alongside.
 */
#include "core/render/TRenderView.h"

#include "tests/common/RenderTestSupport.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TLoader.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "platform/posix/test_api.h"

namespace VK50::testing {
namespace {

// Counts the device passes and what the loader allowed during them.
class CountingAsset : public TAsset {
 public:
  void ReleaseDeviceResources() override {
    ++mReleased;
    // When no loader exists, GetInstance is null and the flag stays false instead of reading
    // through a null pointer.
    mLoaderPausedAtRelease = TLoader::GetInstance() && !TLoader::GetInstance()->IsLoadingAllowed();
  }
  void RestoreDeviceResources() override {
    ++mRestored;
    mLoaderAllowedAtRestore = TLoader::GetInstance() && TLoader::GetInstance()->IsLoadingAllowed();
  }
  int mReleased = 0, mRestored = 0;
  bool mLoaderPausedAtRelease = false, mLoaderAllowedAtRestore = false;
};

class RenderViewTest : public RenderTest {
 protected:
  void StartWithAsset(int width = 1024, int height = 768) {
    Start(width, height);
    // The loader is started before the asset is registered, so the device passes see a live loader
    // and the recorded flags mean something.
    mAssets->StartLoader();
    mAsset = std::make_shared<CountingAsset>();
    mAssets->RegisterAsset("counting", false, mAsset);
  }
  std::shared_ptr<CountingAsset> mAsset;
};

TEST_F(RenderViewTest, InitOnceWithTheDocumentedParameters) {
  Start(1024, 768, false);
  TDx9View* view = TDx9View::GetInstance();
  EXPECT_EQ(view->GetDeviceDescription(), TString("hardware"));
  EXPECT_EQ(d3d9test::GetBehaviorFlags(Device()), 0x44u);
  const D3DPRESENT_PARAMETERS pp = d3d9test::GetPresentParameters(Device());
  EXPECT_EQ(pp.BackBufferWidth, 1024u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  IDirect3DDevice9* first = Device();
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  // A second Init fails, logs a single line and keeps the same device. rfind(..., 0) == 0 tests
  // that the line starts with the message.
  EXPECT_FALSE(view->Init());
  platform_test::CaptureDebugOutput(false);
  const std::vector<std::string> lines = platform_test::TakeDebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[TDx9View::Init] Initializing D3D that already initialized!", 0), 0u);
  EXPECT_EQ(Device(), first);
}

TEST_F(RenderViewTest, InitFailuresAreLogged) {
  struct Case {
    d3d9test::FailingCall call;
    const char* message;
  };
  for (const Case& c : {Case{d3d9test::FailingCall::Direct3DCreate9, "[TDx9View::Init] Unable to create Direct3D!"},
                        Case{d3d9test::FailingCall::CreateDevice,
                             "[TDx9View::Init] Unable to create Direct3D device!"}}) {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(640, 480);
    // Each case makes one device-layer call fail once. DestroyInstance at the end of the loop
    // gives the next case, and the part after the loop, a fresh view that has not been
    // initialised.
    d3d9test::FailNextCalls(c.call, 1);
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
    EXPECT_FALSE(view->Init());
    platform_test::CaptureDebugOutput(false);
    const std::vector<std::string> lines = platform_test::TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.message, 0), 0u);
    TDx9View::DestroyInstance();
  }
  // With hardware transform and lighting turned off, Init still succeeds and describes the device
  // as "software".
  d3d9test::SetHardwareTransformAndLight(false);
  TDx9View* view = TDx9View::GetInstance();
  view->SetSize(640, 480);
  ASSERT_TRUE(view->Init());
  EXPECT_EQ(view->GetDeviceDescription(), TString("software"));
  EXPECT_EQ(d3d9test::GetBehaviorFlags(view->GetDevice()), 0x24u);
}

TEST_F(RenderViewTest, SizeChangeResetsOnceAndSameSizeDoesNot) {
  StartWithAsset();
  std::shared_ptr<TSurfaceTexture> target = TSurfaceTexture::CreateEmpty(32, 32, true, 1, true);
  mRenderer->GetDisplayHandler()->SetTexture(target);
  mRenderer->GetDisplayHandler()->SetBlendMode(3);
  TDx9View* view = TDx9View::GetInstance();
  // Setting the current size again must not reset the device or release anything.
  view->SetSize(1024, 768);
  EXPECT_EQ(mAsset->mReleased, 0);
  Trace(true);
  // A different size resets the device at once: one Reset call, one release and one restore pass,
  // and one call to each platform callback.
  view->SetSize(800, 600);
  EXPECT_FALSE(view->IsResetPending());
  EXPECT_EQ(d3d9test::GetPresentParameters(Device()).BackBufferWidth, 800u);
  EXPECT_EQ(mAsset->mReleased, 1);
  EXPECT_EQ(mAsset->mRestored, 1);
  EXPECT_TRUE(mAsset->mLoaderPausedAtRelease);
  EXPECT_TRUE(mAsset->mLoaderAllowedAtRestore);
  EXPECT_TRUE(TLoader::GetInstance()->IsLoadingAllowed());
  EXPECT_EQ(mPlatform.mLostCalls, 1);
  EXPECT_EQ(mPlatform.mRestoredCalls, 1);
  // The render target was made again, and the states were sent again.
  EXPECT_NE(static_cast<TDx9TextureData*>(target->GetData())->GetDeviceTexture(), nullptr);
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "Reset").size(), 1u);
  // Blend mode 3, set before the reset, is sent again exactly once as BLENDOP 2. It reads back
  // below as D3DBLENDOP_SUBTRACT, so the state survives the reset.
  EXPECT_EQ(Only(trace, "SetRenderState(D3DRS_BLENDOP, 2)").size(), 1u);
  EXPECT_EQ(Only(trace, "SetRenderState(D3DRS_ALPHAFUNC, 7)").size(), 1u);
  EXPECT_EQ(Only(trace, "SetTransform").size(), 3u);
  DWORD blendOp = 0;
  Device()->GetRenderState(D3DRS_BLENDOP, &blendOp);
  EXPECT_EQ(blendOp, static_cast<DWORD>(D3DBLENDOP_SUBTRACT));
}

TEST_F(RenderViewTest, LostDeviceDoesNotBlockTheFrame) {
  StartWithAsset();
  TDx9View* view = TDx9View::GetInstance();
  d3d9test::SimulateDeviceLoss(Device(), 3);
  ASSERT_TRUE(mRenderer->BeginDraw());
  mRenderer->EndDraw();  // Present fails: the reset begins and cannot finish yet
  EXPECT_TRUE(view->IsResetPending());
  EXPECT_FALSE(TLoader::GetInstance()->IsLoadingAllowed());
  EXPECT_EQ(mAsset->mReleased, 1);
  // While a reset is pending, BeginDraw refuses and leaves the renderer lock unheld, so the frame
  // goes on without blocking.
  EXPECT_FALSE(mRenderer->BeginDraw());
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
  Trace(true);
  int attempts = 0;
  while (FAILED(view->CheckDevice()) && attempts < 10) ++attempts;
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "Reset").size(), 1u);
  EXPECT_EQ(Only(trace, "SetRenderState(D3DRS_ALPHAREF, 1)").size(), 1u);
  EXPECT_EQ(Only(trace, "SetTransform").size(), 3u);
  EXPECT_GE(attempts, 1);
  EXPECT_LT(attempts, 10);
  EXPECT_FALSE(view->IsResetPending());
  EXPECT_TRUE(TLoader::GetInstance()->IsLoadingAllowed());
  EXPECT_EQ(mAsset->mReleased, 1);
  EXPECT_EQ(mAsset->mRestored, 1);
  // After recovery, a frame draws and presents again.
  ASSERT_TRUE(mRenderer->BeginDraw());
  mRenderer->EndDraw();
  EXPECT_GE(d3d9test::GetPresentCount(Device()), 1);
}

TEST_F(RenderViewTest, ReleasingTheViewDuringAPendingResetResumesTheLoader) {
  StartWithAsset();
  d3d9test::SimulateDeviceLoss(Device(), 100);
  TDx9View::GetInstance()->Present();
  ASSERT_TRUE(TDx9View::GetInstance()->IsResetPending());
  EXPECT_FALSE(TLoader::GetInstance()->IsLoadingAllowed());
  // Destroying the renderer and then the view while a reset is pending must leave loading allowed
  // again.
  TRenderer::DestroyInstance();
  TDx9View::DestroyInstance();
  EXPECT_TRUE(TLoader::GetInstance()->IsLoadingAllowed());
}

TEST_F(RenderViewTest, InactivePlatformKeepsSoundAlone) {
  mPlatform.mActive = false;
  StartWithAsset();
  TDx9View::GetInstance()->SetSize(640, 480);
  // With the platform inactive, a resize skips the platform's lost callback, yet the asset's
  // restore pass still runs.
  EXPECT_EQ(mPlatform.mLostCalls, 0);
  EXPECT_EQ(mAsset->mRestored, 1);
}

TEST_F(RenderViewTest, CheckDeviceClearsAndLeavesScissorAndViewport) {
  Start();
  mRenderer->SetViewport(TRect(10, 10, 100, 100));
  D3DVIEWPORT9 before{};
  Device()->GetViewport(&before);
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  D3DVIEWPORT9 after{};
  Device()->GetViewport(&after);
  // CheckDevice must leave the viewport as it was. Only X and Width are compared here.
  EXPECT_EQ(after.X, before.X);
  EXPECT_EQ(after.Width, before.Width);
  DWORD scissor = 0;
  Device()->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor);
  // The scissor test stays enabled after the check, and the far corner of the frame reads opaque
  // black.
  EXPECT_EQ(scissor, 1u);
  EXPECT_EQ(BackBuffer().At(1023, 767), 0xff000000u);
}

}  // namespace
}  // namespace VK50::testing
