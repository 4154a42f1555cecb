// The 3D quad window: its corners in flat and 3D drawing, the animation's
// linear and accelerated paths, its end function, a time of 0, reversing
// and restarting, the corner keys and edit overlay, an item rendered into
// its texture, and its saved state.
#include "game/scene3d/TWindow3D.h"

#include <gtest/gtest.h>

#include "SavedNumbers.h"
#include "Scene3DFixture.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBinding.h"
#include "game/base/DeveloperFlags.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/scene3d/Scene3DFunctions.h"

using VK50::TVec3;

namespace {

// Windows key codes for Enter, Shift, the right arrow and the down arrow.
constexpr std::uint8_t kEnter = 0x0D, kShift = 0x10, kRight = 0x27, kDown = 0x28;

class Window3DTest : public Scene3DTest {
 protected:
  void TearDown() override {
    // Turns edit mode off after every test, undoing SetEditMode(true) calls made in the tests.
    SetEditMode(false);
    Scene3DTest::TearDown();
  }
  // The name doubles as the lookup key, so tests making several quads pass distinct names.
  TWindow3D* Make(const std::string& keys, const char* name = "quad") {
    return TWindow3D::Cast(MakeDialog("Window3D { name = '" + std::string(name) + "', " + keys + " }", name));
  }
  // Updates with the game's frame time set to dt.
  void Step(TWindow3D* quad, float dt, int times = 1) {
    mGame->SetFrameDelta(dt);
    for (int i = 0; i < times; ++i) quad->Update();
  }
  // Reads the Lua global that kPath's onAniFinished increments, or 0 if it never ran. The global
  // is not cleared between quads within one test.
  int Finished() { return std::stoi(LuaTextOf(Lua(), "finished or 0")); }
  // A path of corner LU from (0, 0, 0) to (100, 200, 0) in one second.
  static constexpr const char* kPath =
      "image = 'images/red.png', finishLUX = 100, finishLUY = 200, animTime = 1,"
      " onAniFinished = function() finished = (finished or 0) + 1 end";
};

TEST_F(Window3DTest, DefaultsCoverTheScreenAtDepthZeroAndTheWindowSitsAtTheOrigin) {
  // x, y, w and h are ignored: the window covers the full screen.
  TWindow3D* quad = Make("x = 10, y = 20, w = 5, h = 5");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetRect(), VK50::TRect(0, 0, 1024, 768));
  // Corners go in the order LU, RU, RD, LD. In flat mode the projected corners equal the vertices.
  const TVec3 corners[4] = {TVec3(0, 0, 0), TVec3(1024, 0, 0), TVec3(1024, 768, 0), TVec3(0, 768, 0)};
  for (int c = 0; c < 4; ++c) {
    ExpectVec(quad->GetVertex(c), corners[c], "vertex");
    ExpectVec(quad->GetProjected()[c], corners[c], "projected");
  }
  // Texture coordinates put u = 1 at RD and v = 1 at LD.
  EXPECT_EQ(quad->GetVertices()[2].u, 1);
  EXPECT_EQ(quad->GetVertices()[3].v, 1);
  EXPECT_FALSE(quad->IsPlaying());
}

TEST_F(Window3DTest, FlatAnd3dModesGiveTheSamePicture) {
  // The halves image is blue on the left and red on the right.
  TWindow3D* flat = Make("image = 'images/halves.png'");
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(flat->GetTexture(), nullptr);
  const d3d9test::Pixels a = DrawFrame([&] { flat->Draw(); });
  flat->Set3dMode(true);
  const d3d9test::Pixels b = DrawFrame([&] { flat->Draw(); });
  EXPECT_EQ(a.At(300, 400), kBlueColour);
  EXPECT_EQ(a.At(700, 400), kRedColour);
  // Every channel within 8: the 2D projection's half-pixel offset moves the
  // filtered seam between the halves (16 pixels wide) by half a pixel.
  int worst = 0;
  // Every fourth row and every column are compared, across all four bytes of each pixel.
  for (int y = 0; y < 768; y += 4)
    for (int x = 0; x < 1024; ++x)
      for (int shift : {0, 8, 16, 24}) {
        const int da = static_cast<int>((a.At(x, y) >> shift) & 0xff), db = static_cast<int>((b.At(x, y) >> shift) & 0xff);
        worst = std::max(worst, std::abs(da - db));
      }
  EXPECT_LE(worst, 8);
}

TEST_F(Window3DTest, InThe3dModeACornerAtDepth192IsDrawnTwiceAsFarFromTheCentre) {
  // The corners span 384..640 x 288..480 at depth 192, a 256 x 192 box centred on (512, 384).
  // Drawn in 3D, it doubles about the centre to 256..768 x 192..576.
  TWindow3D* quad = Make("image = 'images/red.png', mode3d = true,"
                         " startLUX = 384, startLUY = 288, startLUZ = 192, startRUX = 640, startRUY = 288, startRUZ = 192,"
                         " startRDX = 640, startRDY = 480, startRDZ = 192, startLDX = 384, startLDY = 480, startLDZ = 192");
  ASSERT_NE(quad, nullptr);
  const d3d9test::Pixels pixels = DrawFrame([&] { quad->Draw(); });
  // Two pixels of tolerance at the edges for rasterisation.
  for (auto [x, y] : {std::pair{260, 196}, {764, 196}, {764, 572}, {260, 572}, {512, 384}})
    EXPECT_EQ(pixels.At(x, y), kRedColour) << x << "," << y;
  for (auto [x, y] : {std::pair{252, 384}, {772, 384}, {512, 188}, {512, 580}})
    EXPECT_EQ(pixels.At(x, y), 0xff000000u) << x << "," << y;
  // The same corners flat cover only 384..640 x 288..480.
  quad->Set3dMode(false);
  const d3d9test::Pixels flat = DrawFrame([&] { quad->Draw(); });
  // Flat, the left edge lies at 384: x 380 is black and x 388 is red.
  EXPECT_EQ(flat.At(380, 384), 0xff000000u);
  EXPECT_EQ(flat.At(388, 384), kRedColour);
}

TEST_F(Window3DTest, TheLinearPathMovesEvenlyArrivesAndCallsTheEndFunctionOnce) {
  TWindow3D* quad = Make(kPath);
  ASSERT_NE(quad, nullptr);
  quad->StartAnimation();
  // Linear path: after 0.25 of the 1-second time, LU is a quarter of the way to (100, 200), i.e.
  // (25, 50). Corners without finish keys stay put.
  Step(quad, 0.25f);
  ExpectVec(quad->GetVertex(0), TVec3(25, 50, 0), "a quarter");
  ExpectVec(quad->GetVertex(1), TVec3(1024, 0, 0), "still corner");
  Step(quad, 0.25f, 2);
  ExpectVec(quad->GetVertex(0), TVec3(75, 150, 0), "three quarters");
  EXPECT_EQ(Finished(), 0);
  // These steps take the elapsed time to 1.5. LU stops at the finish, playing ends, and the end
  // function runs once, not once per extra update.
  Step(quad, 0.25f, 3);
  ExpectVec(quad->GetVertex(0), TVec3(100, 200, 0), "arrived");
  EXPECT_FALSE(quad->IsPlaying());
  EXPECT_EQ(Finished(), 1);
}

TEST_F(Window3DTest, TheAcceleratedPathStartsAtRestAndArrivesAtTwiceTheMeanSpeed) {
  // Accelerated path: x(t) = 100 t^2, so t = 0.25 gives 6.25 and t = 0.5 gives 25.
  TWindow3D* quad = Make(std::string(kPath) + ", accel = true");
  ASSERT_NE(quad, nullptr);
  quad->StartAnimation();
  Step(quad, 0.25f);
  ExpectVec(quad->GetVertex(0), TVec3(6.25f, 12.5f, 0), "t = 0.25");
  Step(quad, 0.25f);
  ExpectVec(quad->GetVertex(0), TVec3(25, 50, 0), "t = 0.5");
  // Speed near the end: (100 - x(0.99)) / 0.01 ~ 2 * 100.
  Step(quad, 0.49f);
  const float before = quad->GetVertex(0).x;
  // At t = 0.99, x is 98.01, and (100 - 98.01) / 0.01 = 199, close to 200, twice the mean speed of
  // 100.
  EXPECT_NEAR((100 - before) / 0.01f, 200, 1.5f);
  Step(quad, 0.25f);
  ExpectVec(quad->GetVertex(0), TVec3(100, 200, 0), "arrived");
  EXPECT_EQ(Finished(), 1);
}

TEST_F(Window3DTest, ATimeOfZeroArrivesAtTheNextUpdate) {
  // A time of 0 or -1 reaches the finish at the first update, even with a frame time of 0. Each
  // quad is named by its time string.
  for (const char* time : {"0", "-1"}) {
    TWindow3D* quad = Make(std::string(kPath) + ", animTime = " + time, time);
    ASSERT_NE(quad, nullptr);
    ExpectVec(quad->GetVertex(0), TVec3(0, 0, 0), "prepared at the start");
    quad->StartAnimation();
    Step(quad, 0.0f);
    ExpectVec(quad->GetVertex(0), TVec3(100, 200, 0), time);
    EXPECT_FALSE(quad->IsPlaying());
  }
  // Both quads bump the shared Lua count, so it reaches 2.
  EXPECT_EQ(Finished(), 2);
}

TEST_F(Window3DTest, SetQuadImageReversesAndASecondReverseRestoresTheDirection) {
  TWindow3D* quad = Make(kPath);
  ASSERT_NE(quad, nullptr);
  // Exposes SetQuadImage to the script.
  VK50::LuaPushClosure(Lua(), &SetQuadImage);
  lua_setglobal(Lua(), "SetQuadImage");
  // With true as the third argument, start and finish swap, and the vertices are placed at the new
  // start (100, 200). A second call swaps them back. An unknown quad name returns false.
  EXPECT_EQ(LuaTextOf(Lua(), "SetQuadImage('quad', 'images/halves.png', true)"), "true");
  EXPECT_EQ(quad->GetImagePath(), VK50::TString("images/halves.png"));
  ExpectVec(quad->GetStart()[0], TVec3(100, 200, 0), "reversed start");
  ExpectVec(quad->GetVertex(0), TVec3(100, 200, 0), "at the new start");
  EXPECT_EQ(LuaTextOf(Lua(), "SetQuadImage('quad', 'images/halves.png', true)"), "true");
  ExpectVec(quad->GetStart()[0], TVec3(0, 0, 0), "first direction");
  ExpectVec(quad->GetFinish()[0], TVec3(100, 200, 0), "first direction");
  EXPECT_EQ(LuaTextOf(Lua(), "SetQuadImage('nobody', 'images/red.png', true)"), "false");
  // Preparing is ignored while playing.
  quad->StartAnimation();
  // While playing, UpdateQuad(true) leaves the start unchanged.
  quad->UpdateQuad(true);
  ExpectVec(quad->GetStart()[0], TVec3(0, 0, 0), "while playing");
}

TEST_F(Window3DTest, StartingAgainFromTheFinishRestartsFromTheStart) {
  TWindow3D* quad = Make(kPath);
  quad->StartAnimation();
  // Two half-second steps reach the finish.
  Step(quad, 0.5f, 2);
  ExpectVec(quad->GetVertex(0), TVec3(100, 200, 0), "finish");
  // Starting again resets the elapsed time to 0, so 0.1 later LU is at (10, 20), not beyond the
  // finish.
  quad->StartAnimation();
  EXPECT_EQ(quad->GetElapsed(), 0);
  Step(quad, 0.1f);
  ExpectVec(quad->GetVertex(0), TVec3(10, 20, 0), "from the start again");
  // The second run ends too, making two calls of the end function.
  Step(quad, 0.5f, 2);
  EXPECT_EQ(Finished(), 2);
}

TEST_F(Window3DTest, StartAniQuadStartsANamedQuadFromItsStart) {
  TWindow3D* quad = Make(kPath, "page");
  quad->StartAnimation();
  Step(quad, 0.5f, 2);
  // StartAniQuad finds the quad by name and resets its elapsed time; an unknown name returns
  // false.
  EXPECT_TRUE(StartAniQuad("page"));
  EXPECT_EQ(quad->GetElapsed(), 0);
  EXPECT_FALSE(StartAniQuad("missing"));
}

TEST_F(Window3DTest, TheItemImageFunctionsSetAQuadsImage) {
  TWindow3D* quad = Make(kPath, "page");
  // Only the reference's window is set, to the quad; both setters then change the quad's image
  // path.
  TItemRef ref;
  ref.window = quad;
  ItemApi::SetItemImage(ref, "images/halves.png");
  EXPECT_STREQ(quad->GetImagePath().Data(), "images/halves.png");
  ItemApi::SetItemImageFullPath(ref, "images/other.png");
  EXPECT_STREQ(quad->GetImagePath().Data(), "images/other.png");
}

TEST_F(Window3DTest, EnterCyclesTheCornersThroughAllAndArrowsMoveThemInEditMode) {
  TWindow3D* quad = Make("image = 'images/red.png'");
  ASSERT_NE(quad, nullptr);
  // Starting from corner 0, each Enter release moves the selection on: 1, 2, 3, all corners, then
  // back to 0.
  const int expected[] = {1, 2, 3, TWindow3D::kAllCorners, 0};
  for (int selected : expected) {
    EXPECT_TRUE(quad->OnKeyUp(kEnter));
    EXPECT_EQ(quad->GetSelectedCorner(), selected);
  }
  // Letters are not handled.
  EXPECT_FALSE(quad->OnKeyDown('A', 0));
  // Held arrows move only in edit mode: corner 0 right and down by 1.
  EXPECT_TRUE(quad->OnKeyDown(kRight, 0));
  EXPECT_TRUE(quad->OnKeyDown(kDown, 0));
  Step(quad, 0);
  ExpectVec(quad->GetVertex(0), TVec3(0, 0, 0), "edit mode off");
  SetEditMode(true);
  // With edit mode on, each update moves the selected corner 1 unit per held arrow, whatever the
  // frame time: two updates give (2, 2).
  Step(quad, 0, 2);
  ExpectVec(quad->GetVertex(0), TVec3(2, 2, 0), "corner 0");
  ExpectVec(quad->GetVertex(1), TVec3(1024, 0, 0), "others stay");
  // After the down arrow is released, only x advances: (3, 2).
  EXPECT_TRUE(quad->OnKeyUp(kDown));
  Step(quad, 0);
  ExpectVec(quad->GetVertex(0), TVec3(3, 2, 0), "right only");
}

TEST_F(Window3DTest, TheWheelPushesCornersInDepthOnlyInEditAnd3dMode) {
  TWindow3D* quad = Make("image = 'images/red.png', mode3d = true");
  ASSERT_NE(quad, nullptr);
  // The wheel is refused outside edit mode, and button 1 is refused even in edit mode.
  EXPECT_FALSE(quad->OnMouseButton({0, 0}, 6)) << "edit mode off";
  SetEditMode(true);
  EXPECT_FALSE(quad->OnMouseButton({0, 0}, 1)) << "not a wheel";
  // Wheel down: corner 0 one unit nearer the eye, on the same screen point.
  EXPECT_TRUE(quad->OnMouseButton({0, 0}, 7));
  const TVec3 v = quad->GetVertex(0);
  EXPECT_NEAR(v.z, 1, 1e-4);
  ExpectVec(quad->GetProjected()[0], TVec3(0, 0, 0), "still over the screen corner", 1e-3f);
  ExpectVec(quad->ProjectPoint(v, 0), TVec3(0, 0, 0), "projects back", 1e-3f);
  // Shift: the eye moves.
  quad->OnKeyDown(kShift, 0);
  EXPECT_TRUE(quad->OnMouseButton({0, 0}, 6));
  EXPECT_FLOAT_EQ(quad->GetEye().z, 768);
}

TEST_F(Window3DTest, TheEditOverlayShowsTheNameModeAndCorners) {
  TWindow3D* quad = Make("image = 'images/red.png', mode3d = true, startRUX = 1000.5");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetEditText(0), VK50::TString("Quad3D: quad 3dMode "));
  EXPECT_EQ(quad->GetEditText(1),
            VK50::TString("LU: x:0.000 y:0.000 z:0.000 RU: x:1000.500 y:0.000 z:0.000 \n"));
  EXPECT_EQ(quad->GetEditText(2),
            VK50::TString("RD: x:1024.000 y:768.000 z:0.000 LD: x:0.000 y:768.000 z:0.000 "));
  quad->Set3dMode(false);
  EXPECT_EQ(quad->GetEditText(0), VK50::TString("Quad3D: quad "));
  // In edit mode the outline joins the projected corners in yellow.
  SetEditMode(true);
  // The corners frame 100..900 x 100..700, so the top outline crosses column 500 near row 100.
  TWindow3D* framed = Make("image = 'images/red.png', startLUX = 100, startLUY = 100, startRUX = 900, startRUY = 100,"
                           " startRDX = 900, startRDY = 700, startLDX = 100, startLDY = 700", "framed");
  const d3d9test::Pixels pixels = DrawFrame([&] { framed->Draw(); });
  int yellow = 0;
  // At least one of rows 98..102 is pure yellow, allowing for where rasterisation puts the line.
  for (int y = 98; y <= 102; ++y) yellow += (pixels.At(500, y) & 0xffffffu) == 0xffff00u;
  EXPECT_GE(yellow, 1);
  EXPECT_EQ(pixels.At(500, 300), kRedColour);
  EXPECT_EQ(pixels.At(500, 50), 0xff000000u);
}

TEST_F(Window3DTest, AnItemIsRenderedOverTheQuadIntoItsTexture) {
  // A red item covering 0..100 x 0..100.
  RunLua("MakeDialog { GameItem { name = 'it', x = 0, y = 0, w = 100, h = 100, image = 'images/red.png' } }");
  TWindow3D* quad = Make("image = 'images/halves.png'");
  ASSERT_NE(quad, nullptr);
  const std::shared_ptr<VK50::TTexture> before = quad->GetTexture();
  VK50::LuaPushClosure(Lua(), &RenderItemToQuad);
  lua_setglobal(Lua(), "RenderItemToQuad");
  // An unknown item still returns true but leaves the texture alone; an unknown quad returns
  // false; success replaces the texture.
  EXPECT_EQ(LuaTextOf(Lua(), "RenderItemToQuad('quad', 'nobody')"), "true");
  EXPECT_EQ(quad->GetTexture(), before) << "no such item: unchanged";
  EXPECT_EQ(LuaTextOf(Lua(), "RenderItemToQuad('nobody', 'it')"), "false");
  EXPECT_EQ(LuaTextOf(Lua(), "RenderItemToQuad('quad', 'it')"), "true");
  ASSERT_NE(quad->GetTexture(), before);
  // The quad's own picture goes into the texture keeping the target's alpha
  // (its blend mode), so over a grey background only the item shows.
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const d3d9test::Pixels pixels = DrawFrame([&] {
    draw.FillRect(VK50::TColor(0.5f, 0.5f, 0.5f, 1), VK50::TRect(0, 0, 1024, 768));
    quad->Draw();
  });
  // Inside the item (including 96, 96 near its edge) the pixel is red; elsewhere the grey fill
  // shows as 0x7f. The quad's own image leaves no colour there.
  EXPECT_EQ(pixels.At(50, 50), kRedColour);
  EXPECT_EQ(pixels.At(96, 96), kRedColour);
  EXPECT_EQ(pixels.At(50, 400), 0xff7f7f7fu);
  EXPECT_EQ(pixels.At(150, 50), 0xff7f7f7fu);
}

TEST_F(Window3DTest, ASceneNameThatFindsNoImageWindowLeavesTheImage) {
  // A scene name matching no window keeps the script's image, before and after an update.
  TWindow3D* quad = Make("image = 'images/red.png', renderSceneName = 'nowhere'");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetTexture(), VK50::TTexture::GetTexture("images/red.png"));
  quad->Update();
  EXPECT_EQ(quad->GetTexture(), VK50::TTexture::GetTexture("images/red.png"));
}

TEST_F(Window3DTest, ThePlayingFlagAndTimeAreSavedAndRestored) {
  TWindow3D* quad = Make(kPath);
  quad->StartAnimation();
  Step(quad, 0.25f);
  VK50::TBuffer buffer;
  // Saves a quad that has played 0.25 s, then loads it into another quad.
  quad->Serialize(buffer);
  TWindow3D* other = Make("", "other");
  buffer.SetPosition(0);
  ASSERT_TRUE(other->Deserialize(buffer));
  EXPECT_TRUE(other->IsPlaying());
  EXPECT_FLOAT_EQ(other->GetElapsed(), 0.25f);
  VK50::TBuffer cut;
  // The record minus its last byte is refused, and the quad does not start playing.
  cut.AppendBytes(buffer.GetData(), buffer.GetSize() - 1);
  cut.SetPosition(0);
  TWindow3D* third = Make("", "third");
  EXPECT_FALSE(third->Deserialize(cut));
  EXPECT_FALSE(third->IsPlaying());
  // A time that is not a number is damage as well.
  VK50::TBuffer nan;
  // Replacing the last four bytes with a NaN float is also refused.
  nan.AppendBytes(buffer.GetData(), buffer.GetSize() - 4);
  nan.AppendFloat(std::nanf(""));
  nan.SetPosition(0);
  EXPECT_FALSE(third->Deserialize(nan));
  EXPECT_FALSE(third->IsPlaying());
}

// The colour and the elapsed time: each damaged in place is refused; each
// at its bounds loads, steps and draws (SavedNumbers.h).
TEST_F(Window3DTest, EverySavedFloatIsHeldInItsRange) {
  TWindow3D* quad = Make(kPath);
  quad->StartAnimation();
  Step(quad, 0.25f);
  TWindow3D* other = Make(kPath, "other");
  // The record pairs the playing quad's Serialize with the other quad's Deserialize. The third
  // function steps the loaded quad by 0.25 s and draws it.
  const saved_numbers::TRecord record{"3D quad", [&](VK50::TBuffer& buffer) { quad->Serialize(buffer); },
                                      [&](VK50::TBuffer& buffer) { return other->Deserialize(buffer); },
                                      [&] {
                                        Step(other, 0.25f);
                                        DrawFrame([&] { other->Draw(); });
                                      },
                                      ""};
  EXPECT_FALSE(saved_numbers::Check(record, mLog).empty());
}

}  // namespace
