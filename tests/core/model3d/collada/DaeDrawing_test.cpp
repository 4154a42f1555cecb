#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/foundation/TClock.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Entries;
using dae_test::Fixture;

// The hand-made quad drawn by its skin in clip space (identity view and
// projection): x from -0.5 to 0.5, y from 0 to 1 at rest. The bend moves
// the Tip joint, and with it the two upper corners, to the right and back;
// its three keys are spread evenly over the second (three frames a second),
// so at 0.5 s the corners have moved by 0.25.
TEST_F(DaeTest, TheHandMadeModelDrawsSkinnedAndAnimated) {
  auto container = Load("models/skinned.dae", Fixture("skinned.dae"));
  ASSERT_TRUE(container);
  auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  auto instance = CreateModelInstance(models[0]);
  // Flat white, unlit and untextured, so coverage shows in the pixels.
  auto effect = T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetDepthTest(false);
  effect->SetLightingOff(true);
  // An untextured mesh draws in its material's colour.
  effect->GetMaterial().diffuse = TColor(1, 1, 1, 1);
  TQvIterator<TModel::TModelMeshData> it(instance->GetMeshData().Begin());
  TQvIterator<TModel::TModelMeshData> end(instance->GetMeshData().End());
  for (; !it.Equals(end); it.Next()) it.Value()->effect = effect;
  auto clock = TClock::Create();
  auto animation = Entries(container->GetAnimations())[0];
  instance->GetAnimations().PushBack(std::make_shared<T3dAnimationInstance>(animation, clock, 1.0f));

  const auto frameAt = [&](int ms) {
    clock->SetTime(ms);
    return DrawFrame([&] {
      ASSERT_TRUE(mRenderer->Begin3d());
      instance->Draw();
      mRenderer->End3d();
    });
  };
  // Screen x = 512 + 512 * x, y = 384 - 384 * y. Near the top edge
  // (y = 0.9) the quad spans x -0.5..0.5 at rest and -0.275..0.725 when
  // bent; the points checked lie 0.1 or more inside or outside.
  const int top = 384 - static_cast<int>(0.9f * 384);
  auto rest = frameAt(0);
  EXPECT_NE(rest.At(512 - 200, top), 0xff000000u);
  EXPECT_EQ(rest.At(512 + 300, top), 0xff000000u);
  auto bent = frameAt(500);
  EXPECT_EQ(bent.At(512 - 200, top), 0xff000000u);
  EXPECT_NE(bent.At(512 + 300, top), 0xff000000u);
  // The foot stays with the Root joint.
  EXPECT_NE(bent.At(512 - 200, 384 - 20), 0xff000000u);
}

}  // namespace
}  // namespace VK50
