// The 3D scene window: its camera keys, its place on the screen, the editor
// reached through ToggleEditor (drags and their limits, keys, the panel),
// and the scene enumeration's limit.
#include "game/scene3d/TScene3D.h"

#include <gtest/gtest.h>

#include "Scene3DFixture.h"

using VK50::TVec3;

namespace {

// Modifier flags passed as OnKeyDown's second argument, paired below with the key codes they
// accompany.
constexpr int kModShift = 1, kModAlt = 4;

// Builds one Scene3D dialog from a Lua script and reads its camera back.
class Scene3DWindowTest : public Scene3DTest {
 protected:
  // The extra Lua keys go inside the Scene3D table. The window is looked up as "Scene3D", not as
  // the script's 'myscene', because the window takes that name itself. The result may be null, so
  // callers assert.
  TScene3D* Make(const std::string& keys) {
    RunLua("MakeDialog { Scene3D { name = 'myscene', x = 30, y = 40, w = 100, h = 50, " + keys + " } }");
    return TScene3D::Cast(VK50::TWindow::FindChild(mWindows->screen, "Scene3D", -1));
  }
  // Measured from the eye and target themselves rather than from GetDistance, so tests can check
  // that the eye really sits at the stored distance.
  static float Distance(const TScene3D* scene) {
    const TVec3 d = scene->GetEye() - scene->GetTarget();
    return d.Length();
  }
};

// The script's name, x, y, w and h are all ignored: the window is renamed and sized to the full
// 1024 x 768 screen.
TEST_F(Scene3DWindowTest, TheWindowIsNamedScene3DAndCoversTheScreenAtTheOrigin) {
  TScene3D* scene = Make("");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetName(), VK50::TString("Scene3D"));
  EXPECT_EQ(scene->GetRect(), VK50::TRect(0, 0, 1024, 768));
  EXPECT_EQ(VK50::TWindow::FindChild(mWindows->screen, "myscene", -1), nullptr);
  // Defaults: 90 degrees, the target at the origin, the eye 3 units along -y.
  EXPECT_FLOAT_EQ(scene->GetFov(), 90);
  // The eye is the target (0, 0, 0) moved 3 units along -y, i.e. (0, -3, 0).
  ExpectVec(scene->GetEye(), TVec3(0, -3, 0), "eye");
}

// In camParam the first value is the distance (5) and the second the pitch (0.5 radians). With the
// third at 0, the eye-to-target offset has no x part.
TEST_F(Scene3DWindowTest, CameraTablesOfThreeSetTheCameraWithTheTargetsXNegated) {
  TScene3D* scene = Make("fov = 60, camTarget = { 1, 2, 3 }, camParam = { 5, 0.5, 0 }");
  ASSERT_NE(scene, nullptr);
  EXPECT_FLOAT_EQ(scene->GetFov(), 60);
  // Only x changes sign: (1, 2, 3) is stored as (-1, 2, 3).
  ExpectVec(scene->GetTarget(), TVec3(-1, 2, 3), "target");
  EXPECT_NEAR(Distance(scene), 5, 1e-4);
  const TVec3 d = scene->GetEye() - scene->GetTarget();
  // The sign of the pitch's height is not checked, only its size: 5 * sin(0.5) is about 2.397.
  EXPECT_NEAR(std::fabs(d.z), 5 * std::sin(0.5f), 1e-4);  // pitched by 0.5 radians
  EXPECT_NEAR(d.x, 0, 1e-4);
}

// A table of two or of four numbers is ignored whole, not applied in part: the target stays at the
// origin and the distance 3, pitch 0 defaults remain.
TEST_F(Scene3DWindowTest, TablesOfAnotherLengthLeaveTheirDefaults) {
  TScene3D* scene = Make("camTarget = { 1, 2 }, camParam = { 5, 0.5, 0, 1 }");
  ASSERT_NE(scene, nullptr);
  ExpectVec(scene->GetTarget(), TVec3(0, 0, 0), "target");
  EXPECT_FLOAT_EQ(scene->GetDistance(), 3);
  EXPECT_FLOAT_EQ(scene->GetPitch(), 0);
}

// With the editor off, every input handler returns false, and a 490-pixel mouse move leaves the
// yaw at 0.
TEST_F(Scene3DWindowTest, OutsideTheEditorTheWindowHandlesNoInput) {
  TScene3D* scene = Make("");
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(scene->IsEditorOn());
  EXPECT_FALSE(scene->OnMouseDown({10, 10}));
  EXPECT_FALSE(scene->OnMouseMove({500, 10}));
  EXPECT_FALSE(scene->OnKeyDown('C', 0));
  EXPECT_FALSE(scene->OnKeyUp(0x10));
  EXPECT_FLOAT_EQ(scene->GetYaw(), 0);
}

TEST_F(Scene3DWindowTest, EditorDragsPanOrbitWithinTheirLimitsAndZoom) {
  TScene3D* scene = Make("camTarget = { 0, 0, 0 }");
  ASSERT_NE(scene, nullptr);
  scene->ToggleEditor();
  ASSERT_TRUE(scene->IsEditorOn());
  // A plain drag pans: the target moves in the view's plane.
  EXPECT_TRUE(scene->OnMouseDown({100, 100}));
  // Horizontal 100-pixel drag: the target moves 0.1, i.e. 0.001 per pixel. With the eye on -y, the
  // view plane is x-z, so y stays 0.
  EXPECT_TRUE(scene->OnMouseMove({200, 100}));
  EXPECT_NEAR(scene->GetTarget().Length(), 0.1f, 1e-5);
  EXPECT_NEAR(scene->GetTarget().y, 0, 1e-5);
  EXPECT_TRUE(scene->OnMouseUp({200, 100}));
  // After the release, moves are no longer handled.
  EXPECT_FALSE(scene->OnMouseMove({300, 100})) << "no drag";

  // Alt: orbit. Far to the right and down the yaw and pitch stop short.
  EXPECT_TRUE(scene->OnKeyDown(0x12, kModAlt));
  EXPECT_FALSE(scene->IsPanOn());
  scene->OnMouseDown({0, 0});
  // The 5000-pixel drag would turn far past the limits. Yaw stops at 3.1414928 (just under pi) and
  // pitch at 1.5706964 (just under pi / 2).
  scene->OnMouseMove({5000, -5000});
  EXPECT_FLOAT_EQ(scene->GetYaw(), 3.1414928f);
  EXPECT_FLOAT_EQ(scene->GetPitch(), 1.5706964f);
  // The opposite drag stops at the mirrored negative limits.
  scene->OnMouseMove({-5000, 5000});
  EXPECT_FLOAT_EQ(scene->GetYaw(), -3.1414928f);
  EXPECT_FLOAT_EQ(scene->GetPitch(), -1.5706964f);
  // Orbiting keeps the eye at the same distance of 3.
  EXPECT_NEAR(Distance(scene), 3, 1e-4);

  // Shift: zoom by dy / 500; releasing Shift ends the zoom and Alt's release
  // brings the pan back.
  scene->OnKeyDown(0x10, kModShift);
  EXPECT_TRUE(scene->IsZoomOn());
  // From the last point (-5000, 5000), dy is 250. 250 / 500 = 0.5 is added to the distance: 3
  // becomes 3.5, and the eye really moves to 3.5.
  scene->OnMouseMove({-5000, 5250});
  EXPECT_NEAR(scene->GetDistance(), 3.5f, 1e-5);
  EXPECT_NEAR(Distance(scene), 3.5f, 1e-4);
  scene->OnKeyUp(0x10);
  EXPECT_FALSE(scene->IsZoomOn());
  // Releasing Alt restores pan mode.
  scene->OnKeyUp(0x12);
  EXPECT_TRUE(scene->IsPanOn());
}

// Key 9 (Tab) is handled even with no objects, and the selection stays at -1.
TEST_F(Scene3DWindowTest, TabWithAnEmptyListSelectsNothingAndCLeavesTheEditor) {
  TScene3D* scene = Make("");
  scene->ToggleEditor();
  EXPECT_TRUE(scene->OnKeyDown(9, 0));
  EXPECT_EQ(scene->GetSelected(), -1);
  // 'C' is handled and switches the editor off; ToggleEditor switches it back on.
  EXPECT_TRUE(scene->OnKeyDown('C', 0));
  EXPECT_FALSE(scene->IsEditorOn());
  scene->ToggleEditor();
  EXPECT_TRUE(scene->IsEditorOn());
}

// The panel shows camTarget as the script wrote it, [1, 2, 3], not the x-negated (-1, 2, 3) that
// GetTarget returns. Since fov was not given, it shows the default 90.
TEST_F(Scene3DWindowTest, ThePanelShowsTheScriptsCameraValuesAndDraws) {
  TScene3D* scene = Make("camTarget = { 1, 2, 3 }, camParam = { 5, 0.5, 0.25 }");
  scene->ToggleEditor();
  const std::vector<VK50::TString> lines = scene->GetPanelLines();
  const char* const expected[] = {"3D scene editor active.",
                                  "Camera:",
                                  " fov: 90.0",
                                  " camTarget: [1.000,2.000,3.000]",
                                  " camParam: [5.000,0.500,0.250]",
                                  "Objects:",
                                  " count: 0",
                                  " selected: none"};
  // Exactly eight lines; each line is compared with its index in the failure message.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], VK50::TString(expected[i])) << i;

  // The panel: 0xC8 white over black beside the text, 5..205 x 5..119.
  const d3d9test::Pixels pixels = DrawFrame([&] { scene->Draw(); });
  // Only the low byte is checked, within 2 of 0xC8, at a point inside the panel's 5..205 x 5..119
  // box and left of the text.
  EXPECT_NEAR(static_cast<int>(pixels.At(7, 60) & 0xff), 0xC8, 2) << std::hex << pixels.At(7, 60);
  // Row 130 lies below the panel's bottom at 119, so its colour bits are black.
  EXPECT_EQ(pixels.At(7, 130) & 0xffffffu, 0u) << "below the panel";
  // Without the editor nothing is drawn.
  scene->ToggleEditor();
  // Opaque black everywhere means the window drew nothing.
  EXPECT_EQ(DrawFrame([&] { scene->Draw(); }).At(7, 60), 0xff000000u);
}

TEST(Scene3DEnumeration, TheScenesSpiderStopsAt1024Scenes) {
  TestWindows windows;
  // 1030 scenes are added, six more than the spider keeps.
  for (int i = 0; i < 1030; ++i) windows.screen->AddChild(new TScene3D, false);
  Enum3DScenesSpider spider;
  windows.screen->VisitChildren(spider, false);
  EXPECT_EQ(spider.GetScenes().size(), 1024u);
}

}  // namespace
