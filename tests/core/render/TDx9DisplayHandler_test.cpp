/*
 * Checks the Direct3D 9 display handler through a started RenderTest fixture, comparing the traced
 * device calls as strings. Each test starts the renderer, turns tracing on, calls a handler setter
 * and checks the exact calls it produced, then repeats the call to show that unchanged state sends
 * nothing. The viewport and scissor tests vary the platform's letterbox offset, view size and back
 * buffer size around Start. Other tests read device state back through DeviceSnapshot to show that
 * FillRect restores it, and inject call failures to show that a failed render target leaves the
 * device drawing to its back buffer.
 */
#include "core/render/TDx9DisplayHandler.h"

#include <cstring>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

// Fixture that only adds access to the renderer's display handler; each test calls Start itself,
// which lets the viewport tests set platform offsets before the renderer exists.
class DisplayHandlerTest : public RenderTest {
 protected:
  TDx9DisplayHandler* Handler() { return mRenderer->GetDisplayHandler(); }
};

TEST_F(DisplayHandlerTest, BlendModeThreeThenZeroThenZero) {
  Start();
  Trace(true);
  // Mode 3 must lead with blend op 2, which in Direct3D 9 is D3DBLENDOP_SUBTRACT; only the first
  // line is checked.
  Handler()->SetBlendMode(3);
  const std::vector<std::string> three = TakeTrace();
  ASSERT_FALSE(three.empty());
  EXPECT_EQ(three.front(), "SetRenderState(D3DRS_BLENDOP, 2)");
  Handler()->SetBlendMode(0);
  const std::vector<std::string> zero = TakeTrace();
  ASSERT_GE(zero.size(), 2u);
  // ADD first, then the factors of mode 0.
  EXPECT_EQ(zero[0], "SetRenderState(D3DRS_BLENDOP, 1)");
  // Factor 5 is D3DBLEND_SRCALPHA and 6 is D3DBLEND_INVSRCALPHA; each must appear exactly once
  // among the calls.
  EXPECT_EQ(Only(zero, "SetRenderState(D3DRS_SRCBLEND,"), std::vector<std::string>{"SetRenderState(D3DRS_SRCBLEND, 5)"});
  EXPECT_EQ(Only(zero, "SetRenderState(D3DRS_DESTBLEND,"),
            std::vector<std::string>{"SetRenderState(D3DRS_DESTBLEND, 6)"});
  // The handler remembers the current mode, so setting mode 0 again sends no device call.
  Handler()->SetBlendMode(0);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(DisplayHandlerTest, ColorAndAlphaWrites) {
  Start();
  Trace(true);
  // Colour writes off leaves only mask 8, the D3DCOLORWRITEENABLE_ALPHA bit; clearing alpha as
  // well drops the mask to 0, and repeating that sends nothing.
  Handler()->SetColorWrite(false);
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{"SetRenderState(D3DRS_COLORWRITEENABLE, 8)"});
  Handler()->SetAlphaWrite(false);
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{"SetRenderState(D3DRS_COLORWRITEENABLE, 0)"});
  Handler()->SetAlphaWrite(false);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(DisplayHandlerTest, ViewportAndScissorScaleToTheBackBuffer) {
  struct Case {
    const char* what;
    int offsetX, offsetY;
    TRect rect;
    std::string viewport, scissor;
  };
  // The expected values for the 2048x1536 back buffer show a scale of two: 512x384 becomes
  // 1024x768, the letterbox offset 16,8 becomes 32,16, and the scissor's right and bottom are
  // 32+1024=1056 and 16+768=784. The third case doubles -10,-4,1100,800 to -20,-8,2200,1600, which
  // clamps to 0,0,2048,1536; its empty viewport string skips the viewport checks.
  const Case cases[] = {
      {"no letterbox", 0, 0, TRect(0, 0, 512, 384), "SetViewport(0, 0, 1024, 768, 0, 1)",
       "SetScissorRect(0, 0, 1024, 768)"},
      {"letterbox offset", 16, 8, TRect(0, 0, 512, 384), "SetViewport(32, 16, 1024, 768, 0, 1)",
       "SetScissorRect(32, 16, 1056, 784)"},
      {"clamped scissor", 0, 0, TRect(-10, -4, 1100, 800), "", "SetScissorRect(0, 0, 2048, 1536)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The offsets must be set before Start, which runs anew for each case.
    mPlatform.mOffsetX = c.offsetX;
    mPlatform.mOffsetY = c.offsetY;
    Start(2048, 1536);
    Trace(true);
    if (!c.viewport.empty()) {
      Handler()->SetViewport(c.rect);
      EXPECT_EQ(Only(TakeTrace(), "SetViewport"), std::vector<std::string>{c.viewport});
    }
    Handler()->SetClipRect(c.rect);
    EXPECT_EQ(Only(TakeTrace(), "SetScissorRect"), std::vector<std::string>{c.scissor});
    // The same rectangles again send nothing.
    Handler()->SetClipRect(c.rect);
    if (!c.viewport.empty()) Handler()->SetViewport(c.rect);
    EXPECT_TRUE(TakeTrace().empty());
    // Ends this case's renderer so the next iteration's Start begins again with the next case's
    // offsets.
    TearDown();
  }
}

// The display mode sizes the back buffer after the renderer exists.
TEST_F(DisplayHandlerTest, AViewResizedAfterTheHandlerWasMadeScalesToItsNewSize) {
  Start(1024, 768);
  // Resizing after Start must change the result: the 512x384 rectangle is expected to cover
  // 1024x768, twice its size, as in the 2048x1536 cases above.
  TDx9View::GetInstance()->SetSize(2048, 1536);
  Trace(true);
  Handler()->SetViewport(TRect(0, 0, 512, 384));
  Handler()->SetClipRect(TRect(0, 0, 512, 384));
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "SetViewport"), std::vector<std::string>{"SetViewport(0, 0, 1024, 768, 0, 1)"});
  EXPECT_EQ(Only(trace, "SetScissorRect"), std::vector<std::string>{"SetScissorRect(0, 0, 1024, 768)"});
}

// A display change under unchanged rectangles (the screen's viewport and
// clip are the same in every mode): the next set sends them again, converted
// with the new mode's back buffer, view and letterbox offset.
TEST_F(DisplayHandlerTest, TheSameRectanglesAfterADisplayChangeFollowTheNewMode) {
  // Full screen on 1280x1024: the view 1024x819 with the device 25 down.
  mPlatform.mViewWidth = 1024;
  mPlatform.mViewHeight = 819;
  mPlatform.mOffsetY = 25;
  Start(1280, 1024);
  const TRect screen(0, 0, 1024, 768);
  // These first sets fill the handler's remembered rectangles under the full-screen mode and are
  // not traced.
  Handler()->SetViewport(screen);
  Handler()->SetClipRect(screen);
  // Windowed: the back buffer is the device's size and nothing is boxed.
  TDx9View::GetInstance()->SetSize(1024, 768);
  mPlatform.mViewHeight = 768;
  mPlatform.mOffsetY = 0;
  Trace(true);
  // The rectangles equal the ones already set, yet both calls must send, now at a scale of one
  // with no offset; a check that compared only the TRect values would skip them.
  Handler()->SetViewport(screen);
  Handler()->SetClipRect(screen);
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "SetViewport"), std::vector<std::string>{"SetViewport(0, 0, 1024, 768, 0, 1)"});
  EXPECT_EQ(Only(trace, "SetScissorRect"), std::vector<std::string>{"SetScissorRect(0, 0, 1024, 768)"});
}

TEST_F(DisplayHandlerTest, SameTextureTwiceSendsNothing) {
  Start();
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateEmpty(8, 8, true, 0, false);
  ASSERT_TRUE(texture);
  Trace(true);
  Handler()->SetTexture(texture);
  const std::vector<std::string> first = TakeTrace();
  // Binding a texture costs seven device calls: the bind comes first and colour op 4,
  // D3DTOP_MODULATE, comes fourth; the other calls are not checked one by one.
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0].rfind("SetTexture(0, texture#", 0), 0u);
  EXPECT_EQ(first[3], "SetTextureStageState(0, D3DTSS_COLOROP, 4)");
  // The same shared texture again sends nothing; unbinding sends a bind of null and sets colour
  // and alpha to arg1 0, D3DTA_DIFFUSE, with op 2, D3DTOP_SELECTARG1.
  Handler()->SetTexture(texture);
  EXPECT_TRUE(TakeTrace().empty());
  Handler()->SetTexture(nullptr);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{
                             "SetTexture(0, null)", "SetTextureStageState(0, D3DTSS_COLORARG1, 0)",
                             "SetTextureStageState(0, D3DTSS_COLOROP, 2)",
                             "SetTextureStageState(0, D3DTSS_ALPHAARG1, 0)",
                             "SetTextureStageState(0, D3DTSS_ALPHAOP, 2)"}));
}

// Everything FillRect could touch, read back from the device.
struct DeviceSnapshot {
  // Render state values in the order of the list in Take, so two snapshots compare element by
  // element.
  std::vector<DWORD> states;
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  D3DMATRIX transforms[3]{};

  // Reads each listed render state, then the viewport, the scissor rectangle and the world, view
  // and projection transforms.
  static DeviceSnapshot Take(IDirect3DDevice9* device) {
    DeviceSnapshot s;
    for (D3DRENDERSTATETYPE state :
         {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE,
          D3DRS_ALPHABLENDENABLE, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP, D3DRS_SCISSORTESTENABLE}) {
      DWORD value = 0;
      device->GetRenderState(state, &value);
      s.states.push_back(value);
    }
    device->GetViewport(&s.viewport);
    device->GetScissorRect(&s.scissor);
    device->GetTransform(D3DTS_WORLD, &s.transforms[0]);
    device->GetTransform(D3DTS_VIEW, &s.transforms[1]);
    device->GetTransform(D3DTS_PROJECTION, &s.transforms[2]);
    return s;
  }
  // The viewport, scissor and matrices are compared byte for byte.
  bool operator==(const DeviceSnapshot& o) const {
    return states == o.states && std::memcmp(&viewport, &o.viewport, sizeof viewport) == 0 &&
           std::memcmp(&scissor, &o.scissor, sizeof scissor) == 0 &&
           std::memcmp(transforms, o.transforms, sizeof transforms) == 0;
  }
};

// The device starts with no texture bound, but its texture stage reads the
// texture: the first untextured draw must still set the stage up to use the
// vertex colour, or a half-transparent quad comes out opaque. So must the
// first one after the device's states were restored.
TEST_F(DisplayHandlerTest, TheFirstUntexturedDrawSetsTheStageUp) {
  Start();
  const std::vector<std::string> stage = {"SetTexture(0, null)", "SetTextureStageState(0, D3DTSS_COLORARG1, 0)",
                                          "SetTextureStageState(0, D3DTSS_COLOROP, 2)",
                                          "SetTextureStageState(0, D3DTSS_ALPHAARG1, 0)",
                                          "SetTextureStageState(0, D3DTSS_ALPHAOP, 2)"};
  Trace(true);
  // With nothing bound yet, the first null texture still sends the full five-call setup; a repeat
  // sends nothing.
  Handler()->SetTexture(nullptr);
  EXPECT_EQ(TakeTrace(), stage);
  Handler()->SetTexture(nullptr);
  EXPECT_TRUE(TakeTrace().empty());
  // Restoring the device states makes the handler forget the stage, so the next null texture sends
  // the setup again; the restore's own calls are taken and discarded.
  Handler()->RestoreRenderStates();
  TakeTrace();
  Handler()->SetTexture(nullptr);
  EXPECT_EQ(TakeTrace(), stage);
}

TEST_F(DisplayHandlerTest, FillRectLeavesEveryStateAsItFoundIt) {
  Start();
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateEmpty(8, 8, true, 0, false);
  // Sets a viewport, clip, projection, alpha test, blend mode 3, colour writes off and a bound
  // texture, all of which FillRect could disturb.
  mRenderer->SetViewport(TRect(100, 50, 612, 434));
  mRenderer->SetClipRect(TRect(10, 20, 300, 400));
  mRenderer->SetOrthoProjection(0, 1);
  Handler()->SetAlphaTest(true);
  Handler()->SetBlendMode(3);
  Handler()->SetColorWrite(false);
  Handler()->SetTexture(texture);
  ASSERT_TRUE(mRenderer->BeginDraw());
  const DeviceSnapshot before = DeviceSnapshot::Take(Device());
  Trace(true);
  // With a texture the Direct3D 9 handler fills nothing.
  Handler()->FillRect(0, 0, 10, 10, TColor(1, 0, 0, 1), texture);
  EXPECT_TRUE(TakeTrace().empty());
  // The untextured fill draws one primitive; afterwards the device states, viewport, scissor and
  // transforms must match the snapshot, and the handler must still report the same texture and
  // blend mode.
  Handler()->FillRect(0, 0, 10, 10, TColor(1, 0, 0, 1), nullptr);
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "DrawPrimitiveUP").size(), 1u);
  EXPECT_TRUE(DeviceSnapshot::Take(Device()) == before);
  EXPECT_EQ(Handler()->GetBoundTexture(), texture);
  EXPECT_EQ(Handler()->GetBlendMode(), 3);
  mRenderer->EndDraw();
}

TEST_F(DisplayHandlerTest, FailedSetRenderTargetLeavesNoTargetBound) {
  Start();
  std::shared_ptr<TSurfaceTexture> target = TSurfaceTexture::CreateEmpty(64, 32, true, 1, false);
  ASSERT_TRUE(target);
  // Each pass fails one call, first SetRenderTarget and then BeginScene, and requires
  // BeginRenderTarget to return false with no target, no drawing and no held lock.
  for (d3d9test::FailingCall failing : {d3d9test::FailingCall::SetRenderTarget, d3d9test::FailingCall::BeginScene}) {
    d3d9test::FailNextCalls(failing, 1);
    EXPECT_FALSE(mRenderer->BeginRenderTarget(target));
    EXPECT_FALSE(Handler()->HasRenderTarget());
    EXPECT_FALSE(mRenderer->IsDrawing());
    EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
    IDirect3DSurface9* bound = nullptr;
    // The device's target 0 must still be the back buffer, 1024 wide here, not the 64-wide target.
    ASSERT_EQ(Device()->GetRenderTarget(0, &bound), D3D_OK);
    D3DSURFACE_DESC desc{};
    bound->GetDesc(&desc);
    bound->Release();
    EXPECT_EQ(desc.Width, 1024u);
  }
  // The device is usable afterwards: a frame still draws.
  EXPECT_TRUE(mRenderer->BeginDraw());
  mRenderer->EndDraw();
}

}  // namespace
}  // namespace VK50::testing
