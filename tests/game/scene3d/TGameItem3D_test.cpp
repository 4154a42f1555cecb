// The 3D game item: its description keys, its drawing over the 2D scene in
// read-back pixels, the "GameItem3D_" functions and its saved transforms.
#include "game/scene3d/TGameItem3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "SavedNumbers.h"
#include "Scene3DFixture.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"
#include "core/model3d/TModel.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBinding.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/scene3d/Scene3DFunctions.h"

using VK50::TMat4;
using VK50::TVec3;

namespace {

using VK50::kPi;
float Rad(float degrees) { return degrees * kPi / 180; }

class GameItem3DTest : public Scene3DTest {
 protected:
  TGameItem3D* Make(const std::string& keys, int w = 200, int h = 100) {
    return TGameItem3D::Cast(MakeDialog("GameItem3D { name = 'item', x = 0, y = 0, w = " + std::to_string(w) +
                                            ", h = " + std::to_string(h) + ", " + keys + " }",
                                        "item"));
  }
};

TEST_F(GameItem3DTest, ProjectionKeysGiveAPerspectiveOrAnOrthographicProjectionOverTheWindow) {
  TGameItem3D* perspective = Make("projection = { nearPlane = 1, farPlane = 100 }, perspective = true");
  ASSERT_NE(perspective, nullptr);
  TMat4 expected;
  expected.SetPerspective(1, 100, 1.5707963705062866f, 2.0f);  // a quarter turn, 200 / 100
  ExpectMatrix(perspective->GetProjectionMatrix(), expected, "perspective");

  // Without "projection": one unit per window pixel, y down.
  TGameItem3D* plain = Make("");
  ASSERT_NE(plain, nullptr);
  const TVec3 corner = plain->GetProjectionMatrix().TransformPoint(TVec3(200, 100, 0));
  ExpectVec(corner, TVec3(1, -1, 0), "lower right");
  ExpectVec(plain->GetProjectionMatrix().TransformPoint(TVec3(0, 0, 1)), TVec3(-1, 1, 1), "upper left, far");

  // "projection" without "perspective": orthographic with its planes.
  TGameItem3D* ortho = Make("projection = { nearPlane = 2, farPlane = 4, fov = 1 }");
  expected.SetOrtho(0, 200, 100, 0, 2, 4);
  ExpectMatrix(ortho->GetProjectionMatrix(), expected, "ortho");
}

TEST_F(GameItem3DTest, CameraPositionAndScaleKeys) {
  TGameItem3D* item = Make("camera = { pos = { z = -5 }, at = { x = 1 }, up = { y = 1 } }, modelPos = { x = 3, z = 2 },"
                           " scaleXYZ = { x = 2 }, scale = 7");
  ASSERT_NE(item, nullptr);
  TMat4 view;
  view.SetLookAt(TVec3(0, 0, -5), TVec3(1, 0, 0), TVec3(0, 1, 0));
  ExpectMatrix(item->GetViewMatrix(), view, "view");
  ExpectVec(item->GetModelPosition(), TVec3(3, 0, 2), "position");
  ExpectVec(item->GetScale(), TVec3(2, 1, 1), "scaleXYZ wins over scale");

  TGameItem3D* plain = Make("scale = 3");
  ExpectVec(plain->GetScale(), TVec3(3, 3, 3), "scale");
  ExpectMatrix(plain->GetViewMatrix(), TMat4(), "no camera");
  ExpectVec(plain->GetModelPosition(), TVec3(0, 0, 0), "no position");
}

TEST_F(GameItem3DTest, RotationAsAListAsOneAxisOrAsAnAngle) {
  TMat4 list;
  list.Rotate(TVec3(0, 0, 1), Rad(90));
  list.Rotate(TVec3(1, 0, 0), Rad(45));
  TMat4 axis;
  axis.Rotate(TVec3(0, 1, 0), Rad(30));
  TMat4 angle;
  angle.Rotate(TVec3(0, 0, 1), Rad(20));
  const struct {
    const char* keys;
    TMat4 expected;
  } cases[] = {
      {"rotation = { 90, { x = 1, y = 0, z = 0, angle = 45 } }", list},
      // The axis is normalised.
      {"rotation = { 90, { x = 3, angle = 45 } }", list},
      {"rotation = { y = 2, angle = 30 }", axis},
      {"angle = 20", angle},
      {"rotation = { y = 2, angle = 30 }, angle = 20", axis},
      {"", TMat4()},
  };
  for (const auto& c : cases) {
    TGameItem3D* item = Make(c.keys);
    ASSERT_NE(item, nullptr) << c.keys;
    ExpectMatrix(item->GetRotation(), c.expected, c.keys);
  }
}

TEST_F(GameItem3DTest, TheWorldTransformRotatesScalesThenMoves) {
  TGameItem3D* item = Make("modelPos = { x = 10, y = 20, z = 0.5 }, scaleXYZ = { x = 2, y = 3, z = 4 }, angle = 90");
  ASSERT_NE(item, nullptr);
  TMat4 expected;
  expected.Rotate(TVec3(0, 0, 1), Rad(90));
  expected.Scale(2, 3, 4);
  expected[12] += 10;
  expected[13] += 20;
  expected[14] += 0.5f;
  ExpectMatrix(item->GetWorldTransform(), expected, "world");
}

TEST_F(GameItem3DTest, AnUnusableModelNameGivesAnItemThatDrawsNothing) {
  for (const char* model : {"models/cube.p3d", "models/cube.p3d<none>", "models/missing.p3d<cube>"}) {
    TGameItem3D* item = Make(std::string("model = '") + model + "'", 1024, 768);
    ASSERT_NE(item, nullptr) << model;
    const d3d9test::Pixels pixels = DrawFrame([&] { item->Draw(); });
    EXPECT_EQ(pixels.At(512, 384), 0xff000000u) << model;
  }
}

// A cube drawn near the viewer first, a grey 2D background over everything,
// then the item's cube further back: the depth clear lets it show whole.
// After it, a 2D image lands at its pixel rectangle: the 2D projection is
// back. The item projects one unit per pixel; the cube's front face spans
// 412..612 x 284..484.
TEST_F(GameItem3DTest, TheModelDrawsWholeOverThe2dSceneAndThe2dProjectionComesBack) {
  TGameItem3D* nearer = Make("model = 'models/cube.p3d<cube>', modelPos = { x = 512, y = 384, z = 0.1 },"
                             " scaleXYZ = { x = 150, y = 150, z = 0.05 }",
                             1024, 768);
  ASSERT_NE(nearer, nullptr);
  ASSERT_NE(nearer->GetModelInstance(), nullptr);
  ASSERT_TRUE(nearer->GetModelInstance()->GetName().HasText());
  RunLua("MakeDialog { GameItem3D { name = 'cube', x = 0, y = 0, w = 1024, h = 768, model = 'models/cube.p3d<cube>',"
         " modelPos = { x = 512, y = 384, z = 0.5 }, scaleXYZ = { x = 100, y = 100, z = 0.2 } } }");
  auto* cube = TGameItem3D::Cast(VK50::TWindow::FindChild(mWindows->screen, "cube", -1));
  ASSERT_NE(cube, nullptr);
  std::shared_ptr<VK50::TTexture> red = VK50::TTexture::GetTexture("images/red.png");
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const d3d9test::Pixels pixels = DrawFrame([&] {
    nearer->Draw();
    draw.FillRect(VK50::TColor(0.5f, 0.5f, 0.5f, 1), VK50::TRect(0, 0, 1024, 768));
    cube->Draw();
    draw.SetRelative(false);
    draw.DrawImage(VK50::TRect(40, 50, 80, 90), red, VK50::TColor(1, 1, 1, 1));
    draw.SetRelative(true);
  });
  // Exact: flat texture colour well inside the face, grey around it.
  for (auto [x, y] : {std::pair{416, 288}, {512, 384}, {608, 480}, {416, 480}, {608, 288}})
    EXPECT_EQ(pixels.At(x, y), kCubeColour) << x << "," << y;
  for (auto [x, y] : {std::pair{405, 384}, {620, 384}, {512, 278}, {512, 490}})
    EXPECT_EQ(pixels.At(x, y) & 0xff000000u, 0xff000000u);
  EXPECT_NE(pixels.At(405, 384), kCubeColour);
  EXPECT_NE(pixels.At(512, 490), kCubeColour);
  // The image at its rectangle; one pixel of tolerance at its edges for the
  // linear filter.
  EXPECT_EQ(pixels.At(60, 70), kRedColour);
  EXPECT_EQ(pixels.At(42, 52), kRedColour);
  EXPECT_NE(pixels.At(36, 70), kRedColour);
  EXPECT_NE(pixels.At(84, 70), kRedColour);
}

class GameItem3DFunctionsTest : public GameItem3DTest {
 protected:
  void SetUp() override {
    GameItem3DTest::SetUp();
    mItem = new TGameItem3D;
    mItem->SetName("cube");
    mGame->AddChild(mItem, false);
    const struct {
      const char* name;
      void (*push)(lua_State*);
    } functions[] = {
        {"GameItem3D_GetModelPosition", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_GetModelPosition); }},
        {"GameItem3D_GetScale", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_GetScale); }},
        {"GameItem3D_SetModelPosition", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetModelPosition); }},
        {"GameItem3D_SetScale", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetScale); }},
        {"GameItem3D_SetScaleVector", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetScaleVector); }},
        {"GameItem3D_RotateZ", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_RotateZ); }},
        {"GameItem3D_RotateX", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_RotateX); }},
        {"GameItem3D_RotateAxis", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_RotateAxis); }},
        {"GameItem3D_SetRotationZ", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetRotationZ); }},
        {"GameItem3D_SetRotationY", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetRotationY); }},
        {"GameItem3D_SetRotationAxis", [](lua_State* s) { VK50::LuaPushClosure(s, &GameItem3D_SetRotationAxis); }},
    };
    for (const auto& f : functions) {
      f.push(Lua());
      lua_setglobal(Lua(), f.name);
    }
  }
  std::string Text(const std::string& expression) { return LuaTextOf(Lua(), expression); }

  TGameItem3D* mItem = nullptr;
};

TEST_F(GameItem3DFunctionsTest, SetFormsStartFromTheIdentityAndRotateFormsAddUp) {
  TMat4 thirty, sixty;
  thirty.Rotate(TVec3(0, 0, 1), Rad(30));
  sixty.Rotate(TVec3(0, 0, 1), Rad(60));
  RunLua("GameItem3D_SetRotationZ('cube', 30) GameItem3D_SetRotationZ('cube', 30)");
  ExpectMatrix(mItem->GetRotation(), thirty, "set twice");
  RunLua("GameItem3D_RotateZ('cube', 30)");
  ExpectMatrix(mItem->GetRotation(), sixty, "set, then rotate");
  // Axes are normalised; the Set form forgets what came before.
  RunLua("GameItem3D_SetRotationAxis('cube', { z = 5 }, 30) GameItem3D_RotateAxis('cube', { z = 0.5 }, 30)");
  ExpectMatrix(mItem->GetRotation(), sixty, "axis forms");
  TMat4 yx;
  yx.Rotate(TVec3(0, 1, 0), Rad(10));
  yx.Rotate(TVec3(1, 0, 0), Rad(20));
  RunLua("GameItem3D_SetRotationY('cube', 10) GameItem3D_RotateX('cube', 20)");
  ExpectMatrix(mItem->GetRotation(), yx, "y then x");
}

TEST_F(GameItem3DFunctionsTest, TheGameControllersItemAngleTurnsA3dItemAboutZ) {
  TMat4 thirty;
  thirty.Rotate(TVec3(0, 0, 1), Rad(30));
  TItemRef ref;
  ref.window = mItem;
  ItemApi::SetItemAngle(ref, 30);
  ExpectMatrix(mItem->GetRotation(), thirty, "SetItemAngle");
  // A 3D item is no quad.
  EXPECT_FALSE(StartAniQuad("cube"));
}

TEST_F(GameItem3DFunctionsTest, PositionAndScaleAreReadAndWrittenAsTables) {
  mItem->SetModelPosition(TVec3(1, 2, 3));
  RunLua("GameItem3D_SetModelPosition('cube', { y = 7 })");
  ExpectVec(mItem->GetModelPosition(), TVec3(1, 7, 3), "absent fields kept");
  EXPECT_EQ(Text("GameItem3D_GetModelPosition('cube').y"), "7");
  RunLua("GameItem3D_SetScale('cube', 4)");
  ExpectVec(mItem->GetScale(), TVec3(4, 4, 4), "uniform");
  RunLua("GameItem3D_SetScaleVector('cube', { x = 1, y = 2, z = 3 })");
  EXPECT_EQ(Text("GameItem3D_GetScale('cube').z"), "3");
  // Unknown names and other windows: nothing changes, getters answer zeros.
  RunLua("GameItem3D_SetScale('nobody', 9) GameItem3D_RotateZ('GameField', 9) GameItem3D_SetModelPosition('cube', 5)");
  ExpectVec(mItem->GetScale(), TVec3(1, 2, 3), "after misses");
  EXPECT_EQ(Text("GameItem3D_GetScale('nobody').x + GameItem3D_GetModelPosition(nil).z"), "0");
}

TEST_F(GameItem3DTest, ASavedAndRestoredItemKeepsItsFiveTransforms) {
  TGameItem3D* item = Make("projection = { nearPlane = 1, farPlane = 50 }, perspective = true,"
                           " camera = { pos = { z = -4 }, up = { y = 1 } }, modelPos = { x = 1, y = 2, z = 3 },"
                           " scaleXYZ = { x = 4, y = 5, z = 6 }, rotation = { 10, { x = 1, angle = 20 } }");
  ASSERT_NE(item, nullptr);
  VK50::TBuffer buffer;
  item->Serialize(buffer);
  TGameItem3D restored;
  buffer.SetPosition(0);
  ASSERT_TRUE(restored.Deserialize(buffer));
  ExpectVec(restored.GetModelPosition(), item->GetModelPosition(), "position", 0);
  ExpectVec(restored.GetScale(), item->GetScale(), "scale", 0);
  EXPECT_TRUE(restored.GetRotation() == item->GetRotation());
  EXPECT_TRUE(restored.GetViewMatrix() == item->GetViewMatrix());
  EXPECT_TRUE(restored.GetProjectionMatrix() == item->GetProjectionMatrix());

  // A record cut short, or with a matrix element that is not a number,
  // changes nothing.
  VK50::TBuffer cut;
  cut.AppendBytes(buffer.GetData(), buffer.GetSize() - 4);
  VK50::TBuffer nan;
  nan.AppendBytes(buffer.GetData(), buffer.GetSize() - 4);
  nan.AppendFloat(std::numeric_limits<float>::infinity());
  for (VK50::TBuffer* damaged : {&cut, &nan}) {
    damaged->SetPosition(0);
    TGameItem3D other;
    EXPECT_FALSE(other.Deserialize(*damaged));
    ExpectVec(other.GetScale(), TVec3(1, 1, 1), "untouched");
    EXPECT_TRUE(other.GetProjectionMatrix() == TMat4());
  }
}

}  // namespace

namespace {

// The cube with a texture of four coloured quarters (top left, top right,
// bottom left, bottom right), seen by the demo scene's camera.
class CubeFacesTest : public GameItem3DTest {
 protected:
  static constexpr std::uint32_t kQuarters[4] = {0xFFC8963Cu, 0xFF3C8CA0u, 0xFF9A3C5Au, 0xFF5A9A46u};

  void SetUp() override {
    GameItem3DTest::SetUp();
    std::vector<std::uint32_t> texture(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        texture[static_cast<std::size_t>(y * 8 + x)] = kQuarters[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)];
    mFolder.Write("assets/models/cube.png", EncodeBgraPng(texture, 8, 8));
  }
  TGameItem3D* MakeCube(const std::string& keys) {
    return Make("model = 'models/cube.p3d<cube>', projection = { nearPlane = 1, farPlane = 20 }, perspective = true,"
                " camera = { pos = { z = -6 }, at = {}, up = { y = 1 } }, " + keys,
                1024, 768);
  }
  // The quarter a pixel shows; 4 for none.
  static int QuarterOf(std::uint32_t pixel) {
    return static_cast<int>(std::find(kQuarters, kQuarters + 4, pixel) - kQuarters);
  }
};

}  // namespace

// The demo scene's pose, three faces towards the camera: at the centre of
// each quarter of those faces the face's own quarter shows, not one of a
// face behind it (faces given as normal, u and v, as the cube model has them).
TEST_F(CubeFacesTest, TheNearFacesHideTheFarOnesInTheDemoPose) {
  TGameItem3D* item = MakeCube("modelPos = { x = -2.5 }, rotation = { { y = 1, angle = 25 }, { x = 1, angle = -20 } }");
  ASSERT_NE(item, nullptr);
  const d3d9test::Pixels pixels = DrawFrame([&] { item->Draw(); });
  const TMat4 worldView = TMat4::Multiply(item->GetWorldTransform(), item->GetViewMatrix());
  const TMat4 toClip = TMat4::Multiply(worldView, item->GetProjectionMatrix());
  const TVec3 faces[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
                             {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                             {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  int near = 0;
  for (const auto& face : faces) {
    // In view space the camera is at the origin: a face looks at it when its
    // normal points back from its centre.
    const TVec3 centre = worldView.TransformPoint(face[0]);
    if (TVec3::Dot(centre - worldView.TransformPoint(TVec3(0, 0, 0)), centre) >= 0) continue;
    ++near;
    for (int q = 0; q < 4; ++q) {
      const TVec3 p = face[0] + face[1] * (q % 2 == 0 ? -0.5f : 0.5f) + face[2] * (q < 2 ? -0.5f : 0.5f);
      const VK50::TVec4 clip = toClip.Transform(VK50::TVec4(p.x, p.y, p.z, 1));
      const int x = static_cast<int>(std::lround((clip.x / clip.w + 1) * 512));
      const int y = static_cast<int>(std::lround((1 - clip.y / clip.w) * 384));
      EXPECT_EQ(QuarterOf(pixels.At(x, y)), q) << "face " << face[0].x << "," << face[0].y << "," << face[0].z
                                               << " quarter " << q << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(near, 3);
}

// Each face in turn turned to look straight at the camera: seen from
// outside, it shows the texture as it is or turned, never mirrored (a
// mirrored face looks like the cube's inside, a far face seen through the
// near one).
TEST_F(CubeFacesTest, EveryFaceShowsItsTextureUnmirroredFromOutside) {
  // The screen's quarters of the face, as the texture's quarters turned by
  // 0, 90, 180 and 270 degrees.
  const int turned[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  const struct {
    const char* rotation;
    TVec3 facing;  // the face's normal in the model
  } cases[] = {
      {"{ y = 1, angle = 0 }", {0, 0, -1}},  {"{ y = 1, angle = 180 }", {0, 0, 1}},
      {"{ y = 1, angle = 90 }", {1, 0, 0}},  {"{ y = 1, angle = -90 }", {-1, 0, 0}},
      {"{ x = 1, angle = 90 }", {0, -1, 0}}, {"{ x = 1, angle = -90 }", {0, 1, 0}},
  };
  for (const auto& c : cases) {
    TGameItem3D* item = MakeCube(std::string("rotation = ") + c.rotation);
    ASSERT_NE(item, nullptr) << c.rotation;
    const TMat4 world = item->GetWorldTransform();
    ASSERT_LT((world.TransformPoint(c.facing) - world.TransformPoint(TVec3(0, 0, 0))).z, -0.99f) << c.rotation;
    const d3d9test::Pixels pixels = DrawFrame([&] { item->Draw(); });
    // The face spans about 77 pixels either side of the screen's centre.
    const std::pair<int, int> centres[4] = {{472, 344}, {552, 344}, {472, 424}, {552, 424}};
    int seen[4];
    for (int q = 0; q < 4; ++q) seen[q] = QuarterOf(pixels.At(centres[q].first, centres[q].second));
    bool unmirrored = false;
    for (const auto& t : turned) unmirrored |= std::equal(seen, seen + 4, t);
    EXPECT_TRUE(unmirrored) << c.rotation << ": " << seen[0] << seen[1] << seen[2] << seen[3];
  }
}

namespace {

// The colour, the position, the scale and the three matrices: each float
// damaged in place is refused; each at its bounds loads and draws
// (SavedNumbers.h).
TEST_F(GameItem3DTest, EverySavedFloatIsHeldInItsRange) {
  TGameItem3D* item = Make("model = 'models/cube.p3d<cube>', projection = { nearPlane = 1, farPlane = 50 },"
                           " perspective = true, camera = { pos = { z = -4 }, up = { y = 1 } },"
                           " modelPos = { x = 1, y = 2, z = 3 }, rotation = { 10, { x = 1, angle = 20 } }");
  ASSERT_NE(item, nullptr);
  TGameItem3D* restored = Make("model = 'models/cube.p3d<cube>'");
  const saved_numbers::TRecord record{"3D item", [&](VK50::TBuffer& buffer) { item->Serialize(buffer); },
                                      [&](VK50::TBuffer& buffer) { return restored->Deserialize(buffer); },
                                      [&] { DrawFrame([&] { restored->Draw(); }); }, ""};
  EXPECT_FALSE(saved_numbers::Check(record, mLog).empty());
}

}  // namespace
