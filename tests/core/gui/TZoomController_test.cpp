// The zoom controller: bounds, pan limits, the screen/content mappings and
// matrices, the pointer and gesture state machine with its messages, the
// easing task and its place in the application's task list.
#include "core/gui/TZoomController.h"

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TMessage.h"

namespace {

using namespace VK50;

// Every test works on the one shared controller and records each message type the manager
// receives.
class ZoomControllerTest : public gui_test::GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    mZoom = TZoomController::Get();
    mZoom->SetMinZoom(1.0f);
    mZoom->SetMaxZoom(2.0f);
    mZoom->SetEnabled(1);
    // Reset clears whatever earlier tests left on the shared controller.
    mZoom->Reset();
    mManager->AddMessageHandler([this](TMessage* message) {
      mTypes.push_back(message->GetType());
      return true;
    });
  }
  void TearDown() override {
    // Resetting again leaves the shared controller idle for the next test.
    mZoom->Reset();
    GuiFixture::TearDown();
  }
  // Returns the types noted since the last call and empties the list.
  std::vector<int> TakeTypes() { return std::exchange(mTypes, {}); }
  // TransformPoint maps a screen point to content; ToScreen uses the inverse.
  TPoint ToContent(int x, int y) {
    TPoint out;
    mZoom->TransformPoint({x, y}, out);
    return out;
  }
  TPoint ToScreen(int x, int y) {
    TPoint out;
    mZoom->InverseTransformPoint({x, y}, out);
    return out;
  }
  // As the messages below show, kind 0 is a pinch and kind 1 a pan; phase 0 starts, 1 updates and
  // 2 ends.
  TGesture Gesture(int kind, int phase, float value1 = 0, float value2 = 0) { return {kind, phase, value1, value2}; }

  TZoomController* mZoom = nullptr;
  std::vector<int> mTypes;
};

TEST_F(ZoomControllerTest, ZoomStaysWithinItsBoundsAndPanWithinTheZoomedOverhang) {
  EXPECT_FLOAT_EQ(mZoom->GetMinZoom(), 1.0f);
  EXPECT_FLOAT_EQ(mZoom->GetMaxZoom(), 2.0f);
  mZoom->SetZoom(3);
  // 3 and 0.5 are clamped to the bounds 2 and 1; the target zoom is clamped the same way.
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 2.0f);
  mZoom->SetZoom(0.5f);
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.0f);
  mZoom->SetTargetZoom(5);
  EXPECT_FLOAT_EQ(mZoom->GetTargetZoom(), 2.0f);

  mZoom->SetZoom(2);
  mZoom->SetPan(1000, -1000);
  // Pan may reach (zoom − 1) × half the screen each way. At zoom 2 that is ±512 across and ±384
  // down, so 1000 becomes 512 and −1000 becomes −384.
  EXPECT_FLOAT_EQ(mZoom->GetPan().x, 512.0f);
  EXPECT_FLOAT_EQ(mZoom->GetPan().y, -384.0f);
  mZoom->SetTargetPan(-600, 100);
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, -512.0f);
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().y, 100.0f);
  mZoom->SetZoom(1.5f);
  // At 1.5 the limit is 0.5 × 512 = 256, so both pan and target are pulled in; at zoom 1 the limit
  // is 0.
  EXPECT_FLOAT_EQ(mZoom->GetPan().x, 256.0f) << "a smaller zoom pulls the pan in";
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, -256.0f);
  mZoom->SetZoom(1);
  EXPECT_FLOAT_EQ(mZoom->GetPan().x, 0.0f);
  EXPECT_FLOAT_EQ(mZoom->GetPan().y, 0.0f);
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().y, 0.0f);

  // Narrowing the bounds moves the zoom and the target into them.
  mZoom->SetZoom(2);
  mZoom->SetTargetZoom(2);
  // Narrowing the maximum moves both the zoom and the target zoom down into the bounds.
  mZoom->SetMaxZoom(1.5f);
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.5f);
  EXPECT_FLOAT_EQ(mZoom->GetTargetZoom(), 1.5f);
  mZoom->SetMinZoom(1.2f);
  mZoom->SetZoom(1);
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.2f);
}

TEST_F(ZoomControllerTest, MappingsZoomAboutTheScreenCentreShiftedByThePan) {
  EXPECT_EQ(ToContent(10, 20), (TPoint{10, 20})) << "zoom 1 is the identity";
  mZoom->SetZoom(2);
  EXPECT_EQ(ToContent(512, 384), (TPoint{512, 384}));
  // Content = (screen − centre + pan) / zoom + centre: (0 − 512) / 2 + 512 = 256 and (0 − 384) / 2
  // + 384 = 192.
  EXPECT_EQ(ToContent(0, 0), (TPoint{256, 192}));
  EXPECT_EQ(ToScreen(256, 192), (TPoint{0, 0}));
  // (3 − 512) / 2 + 512 = 257.5 and (5 − 384) / 2 + 384 = 194.5; both are cut to whole pixels.
  EXPECT_EQ(ToContent(3, 5), (TPoint{257, 194})) << "truncated";
  mZoom->SetPan(100, -50);
  EXPECT_EQ(ToContent(0, 0), (TPoint{306, 167}));
  EXPECT_EQ(ToScreen(306, 167), (TPoint{0, 0}));
  // With pan (100, −50): (1024 − 512 + 100) / 2 + 512 = 818 and (768 − 384 − 50) / 2 + 384 = 551.
  EXPECT_EQ(mZoom->TransformRect(TRect(0, 0, 1024, 768)), TRect(306, 167, 818, 551));
  EXPECT_EQ(mZoom->InverseTransformRect(TRect(306, 167, 818, 551)), TRect(0, 0, 1024, 768));

  // The matrices do what the point mappings do.
  TMat4 toScreen, toContent;
  mZoom->GetContentToScreenMatrix(toScreen);
  mZoom->GetScreenToContentMatrix(toContent);
  const TVec3 screen = toScreen.TransformPoint(TVec3(306, 167, 0));
  EXPECT_FLOAT_EQ(screen.x, 0.0f);
  EXPECT_FLOAT_EQ(screen.y, 0.0f);
  // The screen-to-content matrix sends the screen corner (1024, 768) to the same (818, 551) that
  // the rect mapping gives.
  const TVec3 content = toContent.TransformPoint(TVec3(1024, 768, 0));
  EXPECT_FLOAT_EQ(content.x, 818.0f);
  EXPECT_FLOAT_EQ(content.y, 551.0f);
  // Points far outside the 32-bit range saturate instead of overflowing.
  EXPECT_EQ(ToScreen(2147483647, -2147483647 - 1).x, 2147483647);
}

TEST_F(ZoomControllerTest, APressPansOnlyAfterMovingMoreThan15PixelsAndTheContentFollows) {
  mZoom->SetZoom(2);
  EXPECT_TRUE(mZoom->Press({100, 100}));
  EXPECT_EQ(mZoom->GetState(), kZoomPressed);
  // Each point is at most 15 pixels from the press on each axis. (115, 115) is over 15 along the
  // diagonal yet still doesn't pan, so the threshold applies to each axis separately.
  for (const TPoint& p : {TPoint{115, 100}, TPoint{85, 115}, TPoint{100, 85}, TPoint{115, 115}}) {
    EXPECT_FALSE(mZoom->Drag(p));
    EXPECT_EQ(mZoom->GetState(), kZoomPressed);
  }
  // Ending a press that never panned returns false and sends nothing.
  EXPECT_FALSE(mZoom->EndInput());
  EXPECT_EQ(mZoom->GetState(), kZoomIdle);
  EXPECT_TRUE(TakeTypes().empty());

  EXPECT_TRUE(mZoom->Press({100, 100}));
  EXPECT_TRUE(mZoom->Drag({116, 100}));
  EXPECT_EQ(TakeTypes(), std::vector<int>{kZoomPanStarted});
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, 0.0f) << "the step that starts the pan moves nothing";
  // A drag of (10, −10) moves the target pan by (−10, 10), so the pan runs against the pointer.
  EXPECT_TRUE(mZoom->Drag({126, 90}));
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, -10.0f);
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().y, 10.0f);
  // Far past the edge, the pan is clamped at −512, the limit at zoom 2.
  EXPECT_TRUE(mZoom->Drag({2000, 90}));
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, -512.0f);
  EXPECT_TRUE(mZoom->EndInput());
  EXPECT_EQ(TakeTypes(), std::vector<int>{kZoomPanEnded});

  mZoom->SetEnabled(0);
  // While disabled the controller takes no input: press, cancel and gestures all return false.
  EXPECT_FALSE(mZoom->Press({0, 0}));
  EXPECT_FALSE(mZoom->Cancel());
  EXPECT_FALSE(mZoom->OnGesture(Gesture(0, 0)));
}

TEST_F(ZoomControllerTest, GesturesPinchAndPanWithTheirMessages) {
  EXPECT_TRUE(mZoom->OnGesture(Gesture(0, 0)));
  EXPECT_TRUE(mZoom->OnGesture(Gesture(0, 1, 1.5f)));
  // The update scales the zoom by 1 + (value − 1) / 2; from 1 with 1.5 that is 1 × 1.25.
  EXPECT_FLOAT_EQ(mZoom->GetTargetZoom(), 1.25f);
  EXPECT_TRUE(mZoom->OnGesture(Gesture(0, 2)));
  EXPECT_EQ(TakeTypes(), (std::vector<int>{kZoomGestureStarted, kZoomGestureEnded}));

  mZoom->SetZoom(2);
  EXPECT_TRUE(mZoom->OnGesture(Gesture(1, 0)));
  // Pan gesture values move the target pan directly, with no sign change.
  EXPECT_TRUE(mZoom->OnGesture(Gesture(1, 1, 30, -20)));
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, 30.0f);
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().y, -20.0f);
  // A pinch during a pan ends the pan first.
  EXPECT_TRUE(mZoom->OnGesture(Gesture(0, 0)));
  EXPECT_TRUE(mZoom->OnGesture(Gesture(0, 1, 0.0f)));
  EXPECT_FLOAT_EQ(mZoom->GetTargetZoom(), 1.0f) << "from 2, half the scale change of -1";
  // An unknown kind is not consumed.
  EXPECT_FALSE(mZoom->OnGesture(Gesture(7, 0)));
  // Cancel ends the pinch, which sends the gesture end.
  EXPECT_TRUE(mZoom->Cancel());
  EXPECT_EQ(TakeTypes(), (std::vector<int>{kZoomPanStarted, kZoomPanEnded, kZoomGestureStarted, kZoomGestureEnded}));
}

TEST_F(ZoomControllerTest, TheEasingTaskMovesTowardsTheTargetsByTheTimePassed) {
  TTaskList tasks;
  mManager->SetPlatformTaskList(&tasks);
  // Attaching puts the easing task on the manager's platform list, where it runs every 10 ms.
  mZoom->AttachAnimTask();
  TZoomController::TZoomAnimTask* task = mZoom->GetAnimTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetList(), &tasks);
  EXPECT_EQ(task->GetPeriod(), 10);
  std::shared_ptr<TClock> clock = TClock::Create();
  task->SetClock(clock);
  task->Animate();  // the run that takes the clock's time as the last one

  mZoom->SetTargetZoom(2);
  mZoom->SetTargetPan(100, 0);  // limited at zoom 1
  EXPECT_FLOAT_EQ(mZoom->GetTargetPan().x, 0.0f);
  clock->SetTime(100);
  EXPECT_TRUE(task->Animate());
  // Each run moves a share of the remaining distance in proportion to the time passed; 100 ms
  // moves the zoom 40 % of the way from 1 to 2, giving 1.4.
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 1.4f);
  mZoom->SetTargetPan(100, 0);
  clock->SetTime(120);
  task->Animate();  // 20 ms: zoom moves 8 %, pan 30 %
  // 1.4 + 0.6 × 0.08 = 1.448, and the pan is 0 + 100 × 0.3 = 30; the limit at 1.4 is 204.8, so the
  // target of 100 stands.
  EXPECT_NEAR(mZoom->GetZoom(), 1.448f, 1e-5);
  EXPECT_NEAR(mZoom->GetPan().x, 30.0f, 1e-4);
  clock->SetTime(5000);
  task->Animate();  // more than a second counts as one: the targets are reached
  EXPECT_FLOAT_EQ(mZoom->GetZoom(), 2.0f);
  EXPECT_FLOAT_EQ(mZoom->GetPan().x, 100.0f);

  // Running the list runs it; a list that goes deletes it, and the
  // controller makes a new one for the next list.
  clock->SetTime(6000);
  tasks.Run(0);
  EXPECT_EQ(mZoom->GetAnimTask(), task);
  tasks.DeleteAll();
  // Deleting the list's tasks deletes the easing task, and the controller forgets it.
  EXPECT_EQ(mZoom->GetAnimTask(), nullptr);
  TTaskList next;
  mManager->SetPlatformTaskList(&next);
  mZoom->AttachAnimTask();
  ASSERT_NE(mZoom->GetAnimTask(), nullptr);
  EXPECT_EQ(mZoom->GetAnimTask()->GetList(), &next);
  EXPECT_FALSE(next.IsEmpty());
  // Both lists are locals, so the manager must not keep a pointer to them past the test.
  mManager->SetPlatformTaskList(nullptr);
}

}  // namespace
