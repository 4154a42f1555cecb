// The hand-made skinned COLLADA model (tests/fixtures/collada/skinned.dae)
// shown by a "GameItem3D" window, in read-back pixels at rest and half-way
// through its bend.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Scene3DFixture.h"
#include "core/foundation/TClock.h"
#include "core/model3d/TContainerFile.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/render/TEffect.h"

namespace {

std::string ColladaFixture(const char* name) {
  std::ifstream in(std::string(HM_COLLADA_FIXTURES) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename T>
std::vector<T> Entries(VK50::TQvLinkList<T>& list) {
  std::vector<T> out;
  VK50::TQvIterator<T> it(list.Begin());
  VK50::TQvIterator<T> end(list.End());
  for (; !it.Equals(end); it.Next()) out.push_back(*it.Value());
  return out;
}

class GameItem3DColladaTest : public Scene3DTest {};

// The quad is one metre wide (x -0.5..0.5) and one high (y 0..1) at rest;
// the item draws it 200 pixels to the metre, y up, its foot at (512, 500).
// Half-way through the bend the upper corners have moved a quarter metre
// right (x -0.275..0.725 at y = 0.9).
TEST_F(GameItem3DColladaTest, TheSkinnedModelDrawsAndBendsInTheItem) {
  const std::string document = ColladaFixture("skinned.dae");
  ASSERT_FALSE(document.empty());
  mFolder.Write("assets/models/skinned.dae", document);
  auto container =
      std::dynamic_pointer_cast<VK50::TContainerFileImpl>(VK50::CreateContainerFile("models/skinned.dae", true));
  ASSERT_TRUE(container);
  auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  const std::string entry = "models/skinned.dae<" + std::string(models[0]->GetName().Data()) + ">";
  auto* item = TGameItem3D::Cast(MakeDialog("GameItem3D { name = 'bender', x = 0, y = 0, w = 1024, h = 768, model = '" +
                                                entry + "', modelPos = { x = 512, y = 500, z = 0.5 },"
                                                " scaleXYZ = { x = 200, y = -200, z = 1 } }",
                                            "bender"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetModelInstance(), nullptr);
  // Flat white, unlit and drawn from both sides (the y flip turns the
  // faces), so coverage shows in the pixels.
  auto effect = VK50::T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetLightingOff(true);
  effect->GetMaterial().diffuse = VK50::TColor(1, 1, 1, 1);
  VK50::TQvIterator<VK50::TModel::TModelMeshData> it(item->GetModelInstance()->GetMeshData().Begin());
  VK50::TQvIterator<VK50::TModel::TModelMeshData> end(item->GetModelInstance()->GetMeshData().End());
  for (; !it.Equals(end); it.Next()) it.Value()->effect = effect;
  auto clock = VK50::TClock::Create();
  auto animations = Entries(container->GetAnimations());
  ASSERT_EQ(animations.size(), 1u);
  item->GetModelInstance()->GetAnimations().PushBack(
      std::make_shared<VK50::T3dAnimationInstance>(animations[0], clock, 1.0f));

  const auto frameAt = [&](int ms) {
    clock->SetTime(ms);
    return DrawFrame([&] { item->Draw(); });
  };
  const int top = 500 - static_cast<int>(0.9f * 200);  // y = 0.9
  const int left = 512 - 80;                             // x = -0.4
  const int right = 512 + 130;                           // x = 0.65
  auto rest = frameAt(0);
  EXPECT_NE(rest.At(left, top), 0xff000000u);
  EXPECT_EQ(rest.At(right, top), 0xff000000u);
  auto bent = frameAt(500);
  EXPECT_EQ(bent.At(left, top), 0xff000000u);
  EXPECT_NE(bent.At(right, top), 0xff000000u);
  // The foot stays with the Root joint.
  EXPECT_NE(bent.At(left, 500 - 20), 0xff000000u);
  EXPECT_EQ(bent.At(512, 500 + 10), 0xff000000u);
}

}  // namespace
