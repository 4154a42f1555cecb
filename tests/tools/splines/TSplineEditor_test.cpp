// The spline editor driven by its key and mouse handlers: initialisation
// from its description, the four modes, selecting and dragging points and
// handles, Delete, Tab, the arrows, stepping the time, the edit boxes,
// playing, saving, and what it does without a preview item.
#include <gtest/gtest.h>

#include "SplineEditorTestSupport.h"
#include "core/foundation/TClock.h"
#include "core/gui/TWindowManager.h"
#include "platform/posix/test_clock.h"

using spline_test::SplineEditorTest;
using VK50::TPoint;

namespace {

using E = TSplineEditor;

// The editor spans the whole 1024x768 screen but starts hidden. It reports the bare file name
// without the desktop folder.
TEST_F(SplineEditorTest, InitialisationReadsTheDesktopSplineAndHidesOverTheScreen) {
  TSplineEditor* editor = MakeWithItem();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetRect(), VK50::TRect(0, 0, 1024, 768));
  EXPECT_FALSE(editor->GetFlags() & VK50::kWindowVisible);
  EXPECT_EQ(editor->GetItem(), mItem);
  EXPECT_STREQ(editor->GetFileName().Data(), "walk.xml");
  // Read, then timed: the file's zero length and max time are replaced.
  const TSpline& spline = editor->GetSpline();
  ASSERT_EQ(spline.points.size(), 3u);
  // The three desktop points lie 300 pixels apart in x (100, 400, 700), so about 600 shows the
  // length was measured after loading.
  EXPECT_NEAR(spline.length, 600, 1);
  EXPECT_GT(spline.maxTime, 0);
  // A finite max time means the last point is reached, which needs some acceleration in the
  // desktop spline; with none the result would be kSplineInfiniteTime.
  EXPECT_LT(spline.maxTime, kSplineInfiniteTime);
  // The points went to the preview item, placed at the start.
  EXPECT_EQ(mItem->GetSpline().points.size(), 3u);
  EXPECT_EQ(mItem->GetSpline().maxTime, spline.maxTime);
  // At time 0 the item stands on point 0, whose x is 100.
  EXPECT_NEAR(mItem->GetPosition().x, 100, 0.5f);
}

TEST_F(SplineEditorTest, WithoutAGameFieldNothingIsRead) {
  // No game field exists, so 'mover' cannot be found and nothing is loaded; dT = 0 also shows the
  // length step falling back to its default.
  TSplineEditor* editor = Make("gameitem = 'mover', dT = 0");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetSpline().points.empty());
  EXPECT_EQ(editor->GetLengthStep(), kDefaultSplineLengthStep);
  // With no spline read, maxTime keeps the editor's starting value of 1 instead of a computed one.
  EXPECT_EQ(editor->GetSpline().maxTime, 1.0f);
}

TEST_F(SplineEditorTest, HostileStepsFallBackToTheirDefaults) {
  // The field and item come first so that each Make below finds 'mover' and reaches the step
  // checks.
  mItem = AddItem(AddField());
  struct Case {
    const char* keys;
    float lengthStep;
    float drawStep;
  };
  const Case cases[] = {
      {"dT = 0, dTforDraw = -1", kDefaultSplineLengthStep, kDefaultSplineDrawStep},
      {"dT = 1e-12, dTforDraw = 0.05", kDefaultSplineLengthStep, 0.05f},
      {"dT = 0.01, dTforDraw = 0/0", 0.01f, kDefaultSplineDrawStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TSplineEditor* editor = Make(std::string("gameitem = 'mover', ") + c.keys);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetLengthStep(), c.lengthStep);
    EXPECT_EQ(editor->GetDrawStep(), c.drawStep);
    // Each editor is detached before deletion so the next pass starts with a parent that no longer
    // holds it.
    editor->GetParent()->RemoveChild(editor);
    delete editor;
  }
  bool logged = false;
  // Every line the log took is searched, since any of the three editors may have produced the
  // warning.
  for (const std::string& line : mLog.Take()) logged = logged || line.find("is unusable") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(SplineEditorTest, AddModeAppendsBezierPointsWithTheirHandles) {
  mFolder->Write("desktop/walk.xml", "<Spline><Basepoints/></Spline>");
  TSplineEditor* editor = MakeWithItem();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->GetSpline().points.empty());
  // The file has an empty Basepoints list, so add mode starts from no points.
  Key(*editor, 'A');
  EXPECT_EQ(editor->GetMode(), E::kModeAdd);
  Press(*editor, 100, 600);
  Press(*editor, 153, 589);
  const auto& points = editor->GetSpline().points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].type, 3);
  // Only the newest point carries nextFrame -1; point 0 shows 0 once a point follows it.
  EXPECT_EQ(points[0].nextFrame, 0);
  // A first point with nothing before it gets handles 30 pixels either side in x: 100 + 30 = 130
  // for the leaving handle and 100 - 30 = 70.
  EXPECT_EQ(points[0].vx1, 130);
  EXPECT_EQ(points[0].vx2, 70);
  EXPECT_EQ(points[0].morphTime, 10);  // DefaultMorphTime 0.01 s
  EXPECT_EQ(points[0].angleFactor, 1);
  // h = (53, -11) / 5, truncated toward zero: (10, -2).
  EXPECT_EQ(points[1].nextFrame, -1);
  // Handle 1 is the point minus h and handle 2 the point plus h: 153 - 10 = 143, 589 + 2 = 591,
  // 153 + 10 = 163, 589 - 2 = 587.
  EXPECT_EQ(points[1].vx1, 143);
  EXPECT_EQ(points[1].vy1, 591);
  EXPECT_EQ(points[1].vx2, 163);
  EXPECT_EQ(points[1].vy2, 587);
  // The item got them; with no acceleration the end is never reached.
  EXPECT_EQ(mItem->GetSpline().points.size(), 2u);
  EXPECT_EQ(editor->GetSpline().maxTime, kSplineInfiniteTime);
  // Right button: select mode again.
  EXPECT_TRUE(editor->OnMouseButton(TPoint{0, 0}, 1));
  EXPECT_EQ(editor->GetMode(), E::kModeSelect);
  EXPECT_FALSE(editor->OnMouseButton(TPoint{0, 0}, 2));
}

TEST_F(SplineEditorTest, InsertModePlacesTheCandidateAndNeedsAFreshOne) {
  TSplineEditor* editor = MakeWithItem();
  Key(*editor, 'C');
  EXPECT_EQ(editor->GetMode(), E::kModeInsert);
  // No candidate yet: a press does nothing.
  Press(*editor, 250, 310);
  EXPECT_EQ(editor->GetSpline().points.size(), 3u);
  // (550, 310) lies near segment 1, which runs from x 400 to 700 on y = 300.
  editor->OnMouseMove(TPoint{550, 310});
  ASSERT_TRUE(editor->GetInsertion().valid);
  EXPECT_EQ(editor->GetInsertion().segment, 1);
  Press(*editor, 550, 310);
  const auto& points = editor->GetSpline().points;
  ASSERT_EQ(points.size(), 4u);
  // The new point lands on the nearest curve sample, so y is exactly 300 and not the 310 of the
  // press; it takes index 2 and pushes the old last point to index 3.
  EXPECT_NEAR(points[2].x, 550, 1);
  EXPECT_EQ(points[2].y, 300);
  EXPECT_EQ(points[2].nextFrame, -1);
  EXPECT_EQ(points[3].x, 700);
  // The candidate was used up.
  Press(*editor, 550, 310);
  EXPECT_EQ(editor->GetSpline().points.size(), 4u);
}

TEST_F(SplineEditorTest, SelectingAndDraggingPointsAndHandles) {
  TSplineEditor* editor = MakeWithItem();
  auto& points = editor->GetSpline().points;
  // The box around a point reaches x - 5 but not x + 5.
  Press(*editor, 405, 300);
  EXPECT_FALSE(editor->HasSelection());
  Press(*editor, 395, 304);
  ASSERT_TRUE(editor->HasSelection());
  EXPECT_EQ(editor->GetSelectedIndex(), 1);
  EXPECT_EQ(editor->GetSelectedPart(), E::kPartPoint);
  // The point takes its handles along.
  Drag(*editor, 400, 300, 410, 280);
  EXPECT_EQ(points[1].x, 410);
  EXPECT_EQ(points[1].y, 280);
  EXPECT_EQ(points[1].vx1, 310);
  EXPECT_EQ(points[1].vy2, 280);
  // Now its handles are tested first; a Bezier handle mirrors the other.
  Drag(*editor, 311, 281, 330, 250);
  EXPECT_EQ(editor->GetSelectedPart(), E::kPartHandle1);
  EXPECT_EQ(points[1].vx1, 330);
  EXPECT_EQ(points[1].vy1, 250);
  EXPECT_EQ(points[1].vx2, 490);
  EXPECT_EQ(points[1].vy2, 310);
  // The time table follows the release.
  const float before = editor->GetSpline().length;
  // The bent curve is longer than the straight 600, which shows the length was recomputed after
  // the release.
  EXPECT_GT(before, 600);
  // The last point's second handle is never picked; a Corner's handles move
  // alone.
  Press(*editor, 700, 300);
  // (800, 300) is the last point's second handle, and the press leaves the part at kPartPoint.
  Press(*editor, 800, 300);
  EXPECT_EQ(editor->GetSelectedPart(), E::kPartPoint);
  // Handle 1 of point 2 is at (600, 300); as a Corner its handle 2 stays at 800.
  Drag(*editor, 600, 300, 620, 320);
  EXPECT_EQ(editor->GetSelectedPart(), E::kPartHandle1);
  EXPECT_EQ(points[2].vx1, 620);
  EXPECT_EQ(points[2].vx2, 800);
}

TEST_F(SplineEditorTest, DeleteRemovesOnlyAWholePointAndTheNewFirstLeavesAlongItsSecondHandle) {
  TSplineEditor* editor = MakeWithItem();
  auto& points = editor->GetSpline().points;
  Press(*editor, 100, 300);
  Press(*editor, 200, 300);  // the first point's handle
  ASSERT_EQ(editor->GetSelectedPart(), E::kPartHandle1);
  // Delete with a handle selected removes nothing but still clears the selection.
  Key(*editor, E::kKeyDelete);
  EXPECT_EQ(points.size(), 3u);
  EXPECT_FALSE(editor->HasSelection());
  Press(*editor, 100, 300);
  Key(*editor, E::kKeyDelete);
  ASSERT_EQ(points.size(), 2u);
  // The old point 1 at x 400 is now first, and its leaving handle 1 takes what was its handle 2,
  // (500, 300).
  EXPECT_EQ(points[0].x, 400);
  EXPECT_EQ(points[0].vx1, 500);
  EXPECT_EQ(points[0].vy1, 300);
  EXPECT_EQ(mItem->GetSpline().points.size(), 2u);
  EXPECT_EQ(editor->GetMode(), E::kModeSelect);
}

TEST_F(SplineEditorTest, TabShiftTabAndCtrlTab) {
  mFolder->Write("desktop/walk.xml", "<Spline><Basepoints/></Spline>");
  TSplineEditor* editor = MakeWithItem();
  // Tab on an empty spline has no point to select.
  Key(*editor, E::kKeyTab);
  EXPECT_FALSE(editor->HasSelection());
  editor->GetSpline() = TSpline();
  mFolder->Write("desktop/walk.xml", spline_test::kWalk);
  // The spline is emptied and the three-point walk file written before LoadSpline, so the steps
  // below run on three points.
  editor->LoadSpline();
  struct Step {
    int modifiers;
    int index;
    int part;
  };
  const Step steps[] = {
      {0, 0, 1},                   // no selection: point 0
      {E::kModShift, 2, 1},        // previous from the first: the last
      {0, 0, 1},                   // next from the last: the first
      {0, 1, 1},
      {E::kModControl, 1, 2},      // parts cycle
      {E::kModControl, 1, 3},
      {E::kModControl, 1, 1},
      {E::kModShift, 0, 1},
  };
  for (const Step& step : steps) {
    Key(*editor, E::kKeyTab, step.modifiers);
    EXPECT_EQ(editor->GetSelectedIndex(), step.index);
    EXPECT_EQ(editor->GetSelectedPart(), step.part);
  }
}

TEST_F(SplineEditorTest, ArrowsNudgeThePartSelected) {
  TSplineEditor* editor = MakeWithItem();
  auto& points = editor->GetSpline().points;
  Key(*editor, E::kKeyRight);  // no selection: nothing moves
  EXPECT_EQ(points[0].x, 100);
  Key(*editor, E::kKeyTab);
  Key(*editor, E::kKeyTab);  // point 1, a Bezier point
  // Down moves a whole point and both of its handles by one pixel.
  Key(*editor, E::kKeyDown);
  EXPECT_EQ(points[1].y, 301);
  EXPECT_EQ(points[1].vy1, 301);
  EXPECT_EQ(points[1].vy2, 301);
  Key(*editor, E::kKeyTab, E::kModControl);  // its first handle
  // Left moves handle 1 from 300 to 299, and the Bezier mirror moves handle 2 from 500 to 501.
  Key(*editor, E::kKeyLeft);
  EXPECT_EQ(points[1].vx1, 299);
  EXPECT_EQ(points[1].vx2, 501);
  Key(*editor, E::kKeyTab, E::kModControl);  // its second handle
  Key(*editor, E::kKeyUp);
  EXPECT_EQ(points[1].vy2, 300);
  // Up moves handle 2 from y 301 to 300, so the mirrored handle 1 goes to 2·301 - 300 = 302.
  EXPECT_EQ(points[1].vy1, 302);
  // A Corner point's handle moves alone.
  points[1].type = 1;
  Key(*editor, E::kKeyTab, E::kModControl);
  // From handle 2, two Ctrl+Tabs pass the whole point and come back to handle 1.
  Key(*editor, E::kKeyTab, E::kModControl);  // first handle again
  Key(*editor, E::kKeyRight);
  EXPECT_EQ(points[1].vx1, 300);
  EXPECT_EQ(points[1].vx2, 501);
}

TEST_F(SplineEditorTest, CommaAndPeriodStepTheTimeWithinZeroAndTheMaxTime) {
  TSplineEditor* editor = MakeWithItem();
  const float maxTime = editor->GetSpline().maxTime;
  // ',' at time 0 cannot go lower, so the time stays at 0.
  Key(*editor, ',');
  EXPECT_EQ(editor->GetCurrentTime(), 0);
  Key(*editor, '.');
  EXPECT_FLOAT_EQ(editor->GetCurrentTime(), 0.01f);
  // The item follows the editor's time and moves off x 100.
  EXPECT_FLOAT_EQ(mItem->GetSplineTime(), 0.01f);
  EXPECT_GT(mItem->GetPosition().x, 100);
  editor->SetCurrentTime(maxTime - 0.005f);
  // From 0.005 before the end, a 0.01 step would pass maxTime, so the time stops at maxTime
  // exactly.
  Key(*editor, '.');
  EXPECT_EQ(editor->GetCurrentTime(), maxTime);
}

TEST_F(SplineEditorTest, EditBoxesTypeDigitsAndLeaveLettersToTheEditor) {
  TSplineEditor* editor = MakeWithItem();
  PressButton(*editor, E::kButtonEditParam);
  ASSERT_TRUE(editor->IsParamPanelShown());
  Key(*editor, E::kKeyTab);  // point 0
  const VK50::TRect box = editor->GetBox(E::kBoxNextFrame).GetRect();
  Press(*editor, box.left + 5, box.top + 5);
  ASSERT_TRUE(editor->GetBox(E::kBoxNextFrame).HasFocus());
  // Start from an empty box.
  for (int i = 0; i < 4; ++i) Key(*editor, E::kKeyBackspace);
  for (const int key : {int{'1'}, int{'2'}, int{E::kKeyBackspace}, int{'5'}}) Key(*editor, key);
  // The shown text adds the cursor mark '|' after the typed "15"; GetText holds only the digits.
  EXPECT_STREQ(editor->GetBox(E::kBoxNextFrame).GetShownText().Data(), "15|");
  // A letter is a command: "B" hides the base points, the text stays.
  Key(*editor, 'B');
  EXPECT_FALSE(editor->AreBasepointsShown());
  EXPECT_STREQ(editor->GetBox(E::kBoxNextFrame).GetText().Data(), "15");
  // Enter writes the value to the editor's point and passes it on to the preview item.
  Key(*editor, E::kKeyEnter);
  EXPECT_EQ(editor->GetSpline().points[0].nextFrame, 15);
  EXPECT_EQ(mItem->GetSpline().points[0].nextFrame, 15);
  // An acceleration of 0 makes the end unreachable and clamps the time.
  editor->SetCurrentTime(1);
  const VK50::TRect acceleration = editor->GetBox(E::kBoxAcceleration).GetRect();
  Press(*editor, acceleration.left + 5, acceleration.top + 5);
  // Eight Backspaces clear the acceleration text before '0' is typed.
  for (int i = 0; i < 8; ++i) Key(*editor, E::kKeyBackspace);
  Key(*editor, '0');
  Key(*editor, E::kKeyEnter);
  EXPECT_EQ(editor->GetSpline().maxTime, kSplineInfiniteTime);
}

TEST_F(SplineEditorTest, PlayingFollowsTheClockFromTheSliderAndRestartsAtTheEnd) {
  // A fake clock makes each advance an exact number of milliseconds.
  platform_test::SetFakeClock(1000);
  TSplineEditor* editor = MakeWithItem();
  const float maxTime = editor->GetSpline().maxTime;
  const VK50::TRect slider = editor->GetSliderRect();
  // Halfway along the slider is half the max time.
  Press(*editor, (slider.left + slider.right) / 2, slider.top + 1);
  EXPECT_NEAR(editor->GetCurrentTime(), maxTime / 2, 0.01f * maxTime);
  // The slider press also sets the editor's clock to the new time in milliseconds, so playing goes
  // on from the slider position.
  EXPECT_NEAR(editor->GetClock()->GetTime(), editor->GetCurrentTime() * 1000, 1);
  Key(*editor, 'P');
  ASSERT_TRUE(editor->IsPlaying());
  platform_test::AdvanceFakeClock(100);
  EXPECT_TRUE(editor->Update());
  // 100 ms on the clock adds 0.1 s to the time.
  EXPECT_NEAR(editor->GetCurrentTime(), maxTime / 2 + 0.1f, 0.01f * maxTime);
  EXPECT_FLOAT_EQ(mItem->GetSplineTime(), editor->GetCurrentTime());
  platform_test::AdvanceFakeClock(static_cast<DWORD>(maxTime * 1000));
  // Advancing by a whole maxTime runs past the end: Update returns false, playing stops and the
  // time is held at maxTime.
  EXPECT_FALSE(editor->Update());
  EXPECT_FALSE(editor->IsPlaying());
  EXPECT_EQ(editor->GetCurrentTime(), maxTime);
  // Play again at the end: from 0.
  Key(*editor, 'P');
  EXPECT_EQ(editor->GetCurrentTime(), 0);
  platform_test::AdvanceFakeClock(50);
  EXPECT_TRUE(editor->Update());
  EXPECT_NEAR(editor->GetCurrentTime(), 0.05f, 0.002f);
  // Stop and go on from the paused time.
  Key(*editor, 'P');
  EXPECT_FALSE(editor->IsPlaying());
  platform_test::AdvanceFakeClock(500);
  Key(*editor, 'P');
  platform_test::AdvanceFakeClock(10);
  editor->Update();
  // The 500 ms while stopped are not counted; after resuming, 10 ms more gives 0.05 + 0.01 = 0.06.
  EXPECT_NEAR(editor->GetCurrentTime(), 0.06f, 0.002f);
  platform_test::UseRealClock();
}

TEST_F(SplineEditorTest, SSavesToTheDesktopAndTheEditModeTakesTheFocus) {
  TSplineEditor* editor = MakeWithItem();
  Press(*editor, 400, 300);
  // The press selects point 1 and the drag lifts it to y 250 before the save.
  Drag(*editor, 400, 300, 400, 250);
  Key(*editor, 'S');
  // The saved file must match WriteSplineXml of the edited spline exactly, not just contain the
  // new y.
  EXPECT_EQ(mFolder->Read("desktop/walk.xml"), WriteSplineXml(editor->GetSpline()));
  EXPECT_NE(mFolder->Read("desktop/walk.xml").find("y=\"250\""), std::string::npos);

  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TWindow* before = manager->GetFocus();
  // The first 'E' shows the editor and takes the focus; the second hides it and gives the focus
  // back to the window that had it before.
  Key(*editor, 'E');
  EXPECT_TRUE(editor->IsEditMode());
  EXPECT_TRUE(editor->GetFlags() & VK50::kWindowVisible);
  EXPECT_EQ(manager->GetFocus(), editor);
  Key(*editor, 'E');
  EXPECT_FALSE(editor->IsEditMode());
  EXPECT_FALSE(editor->GetFlags() & VK50::kWindowVisible);
  EXPECT_EQ(manager->GetFocus(), before);
}

TEST_F(SplineEditorTest, WithoutASplineItemTheEditorEditsTimesAndSavesWithoutPreview) {
  VK50::TWindow* field = AddField();
  auto* plain = new VK50::TWindow;
  plain->SetName("mover");
  field->AddChild(plain, false);
  // 'mover' here is a plain window and not a spline item, 'nobody' names nothing, and the empty
  // description names no item; in each case the editor has no item and falls back to default.xml.
  for (const char* keys : {"gameitem = 'mover'", "gameitem = 'nobody'", ""}) {
    SCOPED_TRACE(keys);
    // The file is removed first so each pass's save is checked on its own and not the previous
    // pass's.
    std::filesystem::remove(mFolder->Path("desktop/default.xml"));
    TSplineEditor* editor = Make(keys);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetItem(), nullptr);
    EXPECT_STREQ(editor->GetFileName().Data(), "default.xml");
    Key(*editor, 'A');
    Press(*editor, 10, 500);
    Press(*editor, 60, 500);
    EXPECT_EQ(editor->GetSpline().points.size(), 2u);
    // '.' steps the time even with no item to move.
    Key(*editor, '.');
    // No anchor mode: its button leaves the mode alone.
    Key(*editor, E::kKeyTab);
    PressButton(*editor, E::kButtonSetAnchor);
    EXPECT_NE(editor->GetMode(), E::kModeAnchor);
    EXPECT_FALSE(editor->MakeAngleLine().HasText());
    EXPECT_STREQ(editor->MakeFrameLine().Data(), "Frame = none");
    Key(*editor, 'S');
    EXPECT_NE(mFolder->Read("desktop/default.xml").find("x=\"60\""), std::string::npos);
    // Drawing must also work with no item.
    DrawFrame([&] { editor->Draw(); });
    editor->GetParent()->RemoveChild(editor);
    delete editor;
  }
}

TEST_F(SplineEditorTest, AnchorModeMovesTheAnchorToThePress) {
  TSplineEditor* editor = MakeWithItem();
  PressButton(*editor, E::kButtonSetAnchor);
  ASSERT_EQ(editor->GetMode(), E::kModeAnchor);
  // The item sits on point 0 at (100, 300), unturned (move type Default).
  Press(*editor, 112, 291);
  EXPECT_EQ(editor->GetSpline().anchorX, 12);
  EXPECT_EQ(editor->GetSpline().anchorY, -9);
  EXPECT_EQ(mItem->GetSpline().anchorX, 12);
  // Pressing the anchor button again returns to select mode.
  PressButton(*editor, E::kButtonSetAnchor);
  EXPECT_EQ(editor->GetMode(), E::kModeSelect);
}

}  // namespace
