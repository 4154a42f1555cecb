// The zoom controller window: it resets the controller, feeds it pointer and
// gesture input in screen coordinates, and zoomable content inside it is
// drawn through the controller (pixels read back).
#include "core/gui/TZoomControllerWindow.h"

#include "WidgetTestSupport.h"
#include "core/gui/TImage.h"
#include "core/gui/TMessage.h"
#include "core/gui/TZoomController.h"

namespace {

using namespace VK50;
using namespace widget_test;

// The controller is shared by the process, so each test starts from whatever state SetUp leaves in
// it.
class ZoomControllerWindowTest : public WidgetTest {
 protected:
  // Zoom 2 and disabled are set before the window is made, so the first test can see that making
  // the window sets zoom 1 and enables the controller.
  void SetUp() override {
    WidgetTest::SetUp();
    mZoom = TZoomController::Get();
    mZoom->SetMinZoom(1.0f);
    mZoom->SetMaxZoom(2.0f);
    mZoom->SetZoom(2);
    mZoom->SetEnabled(0);
    mWindow = static_cast<TZoomControllerWindow*>(ZoomControllerWindow());
    // The window covers the whole 1024 x 768 screen, so pointer positions are screen positions.
    mWindow->SetSize(1024, 768);
    mScreen->AddChild(mWindow, false);
  }

  TZoomController* mZoom = nullptr;
  TZoomControllerWindow* mWindow = nullptr;
};

TEST_F(ZoomControllerWindowTest, MakingTheWindowResetsAndEnablesTheProcessWideController) {
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.0f);
  EXPECT_EQ(mZoom->GetEnabled(), 1);
  EXPECT_TRUE(mWindow->IsZoomable());
  EXPECT_TRUE(mWindow->IsZoomControllerWindow());
  EXPECT_EQ(mWindow->GetZoomController(), mZoom);
  EXPECT_EQ(mScreen->GetZoomController(), mZoom);
  EXPECT_TRUE(mWindow->IsA(TypeIdentityOf(&ZoomControllerWindow)));
  EXPECT_TRUE(mWindow->IsA(TypeIdentityOf(&Window)));
  EXPECT_EQ(mWindow->GetClassName(), TString("TZoomControllerWindow"));

  std::vector<int> types;
  // Records each message type and consumes the message.
  mManager->AddMessageHandler([&types](TMessage* message) {
    types.push_back(message->GetType());
    return true;
  });
  mZoom->SetZoom(2);
  mZoom->Press({0, 0});
  // A 100-pixel drag is well past the pan threshold, so the pan starts; destroying the window then
  // ends it, which gives the two messages.
  mZoom->Drag({100, 0});
  mScreen->RemoveChild(mWindow);
  mManager->SafeDestroyWindow(mWindow);
  // SafeDestroyWindow only queues the window; this call deletes it, and the reset happens then.
  mManager->DestroyPendingWindows();
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.0f) << "deleting the window resets the controller";
  EXPECT_EQ(mZoom->GetState(), kZoomIdle);
  EXPECT_EQ(types, (std::vector<int>{kZoomPanStarted, kZoomPanEnded}));
}

TEST_F(ZoomControllerWindowTest, PressesPassThroughAndOnlyARealPanIsConsumed) {
  mZoom->SetZoom(2);
  EXPECT_FALSE(mWindow->OnMouseDown({300, 200})) << "the press still reaches the windows below";
  EXPECT_EQ(mZoom->GetState(), kZoomPressed);
  EXPECT_FALSE(mWindow->OnMouseMove({307, 207})) << "content pixels are 2 screen pixels: 14 < 15";
  EXPECT_FALSE(mWindow->OnMouseUp({307, 207}));
  EXPECT_EQ(mZoom->GetState(), kZoomIdle);

  EXPECT_FALSE(mWindow->OnMouseDown({300, 200}));
  // 8 screen pixels count as 16 at zoom 2, which is past 15, so the pan starts and the move is
  // consumed.
  EXPECT_TRUE(mWindow->OnMouseMove({308, 200}));
  EXPECT_EQ(mZoom->GetState(), kZoomPanning);
  EXPECT_TRUE(mWindow->OnMouseMove({318, 200}));
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, -20.0f) << "10 content pixels are 20 on the screen";
  EXPECT_TRUE(mWindow->OnMouseUp({318, 200}));
  EXPECT_EQ(mZoom->GetState(), kZoomIdle);

  EXPECT_FALSE(mWindow->OnMouseDown({300, 200}));
  EXPECT_TRUE(mWindow->OnMouseMove({400, 200}));
  // Leaving ends the pan and the controller goes idle, but the leave itself is not consumed.
  EXPECT_FALSE(mWindow->OnMouseLeave());
  EXPECT_EQ(mZoom->GetState(), kZoomIdle);

  auto pinch = std::make_shared<TGesture>();
  // A default gesture starts a pinch, and the window consumes it.
  EXPECT_TRUE(mWindow->OnGesture(pinch));
  EXPECT_EQ(mZoom->GetState(), kZoomPinching);
  EXPECT_TRUE(mWindow->OnMouseUp({0, 0})) << "a release ends a pinch too";
  // A null gesture is not consumed.
  EXPECT_FALSE(mWindow->OnGesture(nullptr));
}

TEST_F(ZoomControllerWindowTest, ZoomableContentIsDrawnThroughTheController) {
  Image("spot.png", 20, 20, kRed);
  auto* spot = static_cast<TImage*>(Bitmap());
  mWindow->AddChild(spot, false);
  // A 20 x 20 red square at (256, 192) that the controller draws.
  spot->Init(Style("{ image = 'spot.png', x = 256, y = 192 }"));
  spot->SetZoomable(true, false);
  struct Case {
    float zoom, panX, panY;
    TRect covered;  // on the screen
  };
  const Case cases[] = {
      {1, 0, 0, TRect(256, 192, 276, 212)},
      {2, 0, 0, TRect(0, 0, 40, 40)},
      {2, -100, -50, TRect(100, 50, 140, 90)},
  };
  // Screen = (content − centre) × zoom + centre − pan. At zoom 2 with pan (−100, −50): x = (256 −
  // 512) × 2 + 512 + 100 = 100 and y = (192 − 384) × 2 + 384 + 50 = 50, and the square is 40
  // pixels wide.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    mZoom->SetZoom(c.zoom);
    mZoom->SetPan(c.panX, c.panY);
    EXPECT_EQ(spot->GetDisplayRect(), c.covered);
    const d3d9test::Pixels pixels = Frame();
    const TRect& r = c.covered;
    // Two pixels in from opposite corners must be red.
    for (const TPoint& p : {TPoint{r.left + 2, r.top + 2}, TPoint{r.right - 3, r.bottom - 3}})
      EXPECT_EQ(pixels.At(p.x, p.y), kRed) << p.x << "," << p.y;
    // Two pixels past the right and bottom edges must be the black background.
    for (const TPoint& p : {TPoint{r.right + 2, r.top + 2}, TPoint{r.left + 2, r.bottom + 2}})
      EXPECT_EQ(pixels.At(p.x, p.y), kBlack) << p.x << "," << p.y;
  }
}

}  // namespace
