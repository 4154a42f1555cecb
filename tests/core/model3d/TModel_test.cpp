/*
 * Tests skinned models built from protobuf messages: which mesh records they keep, how instances
 * copy them, how instances draw and animate, and how a model writes itself back. The fixture
 * registers a red quad under models/pair and builds the model pair, whose message names an
 * unregistered mesh ghost and the quad. The quad's record carries a serialized effect with cull
 * mode 1 and no depth test, plus an aux name. Instances come from CreateModelInstance and get
 * their own effects, so changing one instance leaves the other and the model alone. Pixels read
 * from DrawFrame are checked at fixed points.
 */
#include "core/model3d/TModel.h"

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/TSkinMesh.h"
#include "core/schema/skin.pb.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/effect.pb.h"
#include "core/schema/model.pb.h"

namespace VK50 {
namespace {

// Starts from the default matrix, which the model test treats as the identity, and puts x and y in
// elements 12 and 13; WorldAt(-0.5, 0) centres a quad on pixel 256, which is 512 minus 0.5 times
// 512.
TMat4 WorldAt(float x, float y) {
  TMat4 m;
  m[12] = x;
  m[13] = y;
  return m;
}

class ModelTest : public testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    // Registered under models/pair<quad>, where the model looks meshes up.
    mQuad = TMeshImpl::CreateFromProto("models/pair",
                                       model_test::ColouredQuad("quad", -0.2f, -0.2f, 0.2f, 0.2f, 0xff0000ffu));
    // Record 0 names ghost, which has no mesh under models/pair, and record 1 names the registered
    // quad; only record 1 should survive loading.
    VkProtoBuf::Model message = model_test::Model("pair", {"ghost", "quad"});
    auto effect = T3dEffect::Create();
    effect->SetCullMode(1);
    effect->SetDepthTest(false);
    // The effect goes into the quad's record, so the loaded record has an effect and the
    // write-back test can read cull mode 1 again.
    effect->Serialize(message.mutable_mesh_data(1)->mutable_effect());
    // Lets the write-back test check that this aux name is not written out.
    message.mutable_mesh_data(1)->set_aux_name("ignored");
    mModel = TSkinnedModel::CreateFromProto("models/pair", message);
  }

  // Holding the quad here keeps the mesh the model looked up alive for as long as the fixture
  // lives.
  std::shared_ptr<TMeshImpl> mQuad;
  std::shared_ptr<TModel> mModel;
};

TEST_F(ModelTest, ReadsRecordsOfRegisteredMeshesOnly) {
  ASSERT_TRUE(mModel);
  // The model is registered under its path with its own name in angle brackets.
  EXPECT_EQ(mAssets->FindAsset("models/pair<pair>"), mModel);
  // The transform is absent: the identity, not zeros.
  EXPECT_EQ(mModel->GetTransform(), TMat4());
  // One record, because ghost's record was dropped when its mesh could not be found.
  ASSERT_EQ(mModel->GetMeshData().GetCount(), 1u);
  const TModel::TModelMeshData* record = mModel->FindMeshData("quad");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mesh, mQuad);
  EXPECT_TRUE(record->effect);
  EXPECT_FALSE(record->attachmentNode.HasText());
  EXPECT_FALSE(mModel->FindMeshData("ghost"));
  // Without a skeleton there is no model.
  EXPECT_FALSE(TSkinnedModel::CreateFromProto("models/pair", model_test::Model("bare", {"quad"}, false)));
}

TEST_F(ModelTest, TwoInstancesDrawAtTwoPlacesWithTheirOwnEffects) {
  // Both instances share mModel, but each gets its own transform and its own copy of the effects.
  auto left = CreateModelInstance(mModel);
  auto right = CreateModelInstance(mModel);
  left->GetTransform() = WorldAt(-0.5f, 0);
  right->GetTransform() = WorldAt(0.5f, 0);
  const auto leftEffect = left->FindMeshData("quad")->effect;
  const auto rightEffect = right->FindMeshData("quad")->effect;
  EXPECT_NE(leftEffect, rightEffect);
  EXPECT_NE(leftEffect, mModel->FindMeshData("quad")->effect);
  const auto draw = [&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    left->Draw();
    right->Draw();
    // Each Draw must restore the identity world matrix, or the next draw would inherit an
    // instance's placement.
    EXPECT_EQ(mRenderer->GetWorldMatrix(), TMat4());
    mRenderer->End3d();
  };
  // Exact: flat colours well inside or outside the quads.
  auto pixels = DrawFrame(draw);
  // The quads are 0.4 wide in clip space, about 204 pixels, so they cover roughly 154..358 and
  // 666..870, and pixel 512 shows the black clear colour.
  EXPECT_EQ(pixels.At(256, 384), 0xff0000ffu);
  EXPECT_EQ(pixels.At(768, 384), 0xff0000ffu);
  EXPECT_EQ(pixels.At(512, 384), 0xff000000u);
  // Switching off colour writes on the right instance blanks only the right quad.
  rightEffect->SetColorWrite(false);
  pixels = DrawFrame(draw);
  EXPECT_EQ(pixels.At(256, 384), 0xff0000ffu);
  EXPECT_EQ(pixels.At(768, 384), 0xff000000u);
}

TEST_F(ModelTest, InstancesKeepOneRecordPerMeshName) {
  auto instance = CreateModelInstance(mModel);
  EXPECT_EQ(instance->GetName(), TString("pair"));
  TModel::TModelMeshData again;
  again.mesh = TMeshImpl::CreateFromProto("other", model_test::ColouredQuad("quad", 0, 0, 1, 1, 0));
  // A second record named quad is refused even though its mesh is registered under another path.
  EXPECT_FALSE(instance->AddMeshData(again));
  EXPECT_EQ(instance->GetMeshData().GetCount(), 1u);
  EXPECT_EQ(instance->FindMeshData("quad")->mesh, mQuad);
  // Removal succeeds once; a second removal finds no record.
  EXPECT_TRUE(instance->RemoveMeshData("quad"));
  EXPECT_FALSE(instance->RemoveMeshData("quad"));
  // Once the name is free, the same record is accepted.
  EXPECT_TRUE(instance->AddMeshData(again));
  EXPECT_EQ(instance->FindMeshData("quad")->mesh, again.mesh);
  // The model's own records are untouched.
  EXPECT_EQ(mModel->FindMeshData("quad")->mesh, mQuad);
}

TEST_F(ModelTest, AnInstanceWithoutModelDrawsNothing) {
  // A null model gives an instance with no name, no records and an identity matrix for any bone
  // name, and drawing it leaves the frame clear.
  auto instance = CreateModelInstance(nullptr);
  EXPECT_FALSE(instance->GetName().HasText());
  EXPECT_TRUE(instance->GetMeshData().IsEmpty());
  EXPECT_EQ(instance->GetBoneTransform("any"), TMat4());
  const auto pixels = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    instance->Draw();
    mRenderer->End3d();
  });
  EXPECT_EQ(pixels.At(512, 384), 0xff000000u);
}

TEST_F(ModelTest, AnInstanceAnimatesItsSkinAndLeavesOtherInstancesAtRest) {
  const VkProtoBuf::Skin skin = model_test::OneBoneSkin(
      "skin", model_test::ColouredQuad("skinquad", -0.2f, -0.2f, 0.2f, 0.2f, 0xffffff00u), "root");
  // The registry keeps weak pointers only: the skin must be held.
  const auto skinMesh = TSkinMesh::CreateFromProto("models/pair", skin);
  ASSERT_TRUE(skinMesh);
  VkProtoBuf::Model message = model_test::Model("dancer", {"skin"});
  auto effect = T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetDepthTest(false);
  effect->Serialize(message.mutable_mesh_data(0)->mutable_effect());
  auto dancer = TSkinnedModel::CreateFromProto("models/pair", message);
  ASSERT_TRUE(dancer);

  VkProtoBuf::SkeletalAnimation step;
  step.set_name("step");
  step.set_length(1);
  // One key that moves the root bone 0.5 along x, which is 256 pixels at a half-width of 512.
  model_test::AddChannel(step, "root", {TQuat()}, {TVec3(0.5f, 0, 0)});
  auto moving = CreateModelInstance(dancer);
  auto resting = CreateModelInstance(dancer);
  // Only the moving instance gets an animation; it has no clock and weight 1.
  moving->GetAnimations().PushBack(std::make_shared<T3dAnimationInstance>(
      TSkeletalAnimation::CreateFromProto(step, "models/pair"), nullptr, 1.0f));
  // Each instance poses the shared skin right before it draws.
  const auto pixels = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    moving->Draw();
    resting->Draw();
    mRenderer->End3d();
  });
  // Exact: flat colours well inside the quads.
  EXPECT_EQ(pixels.At(512 + 256, 384), 0xffffff00u);
  EXPECT_EQ(pixels.At(512, 384), 0xffffff00u);
  EXPECT_EQ(pixels.At(512 - 150, 384), 0xff000000u);
}

TEST_F(ModelTest, WritesItsSkeletonTransformAndRecords) {
  mModel->GetTransform() = WorldAt(1, 2);
  VkProtoBuf::Model written;
  mModel->ToProto(written);
  // The skeleton the fixture put in the message comes back with its first bone named root.
  EXPECT_EQ(written.skeleton().bones(0).name(), "root");
  EXPECT_EQ(written.mesh_data(0).aux_name(), "");
  // Reads the written message back to check that the transform and the record's effect survive a
  // round trip.
  auto again = TSkinnedModel::CreateFromProto("models/pair", written);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetTransform(), WorldAt(1, 2));
  EXPECT_EQ(again->FindMeshData("quad")->effect->GetCullMode(), 1);
}

}  // namespace
}  // namespace VK50
