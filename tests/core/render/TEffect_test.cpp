#include "core/render/TEffect.h"

#include <gtest/gtest.h>

namespace VK50 {
namespace {

TEST(Effect, OpaqueBlendTurnsTheAlphaTestOff) {
  std::shared_ptr<T2dEffect> e = T2dEffect::Create();
  EXPECT_FALSE(e->IsChanged());
  e->SetBlendMode(5);
  EXPECT_FALSE(e->GetAlphaTest());
  EXPECT_TRUE(e->CheckChanged());
  EXPECT_FALSE(e->CheckChanged());
  e->SetBlendMode(0);
  EXPECT_TRUE(e->GetAlphaTest());
  e->SetBlendMode(1);
  EXPECT_FALSE(e->GetAlphaTest());
}

TEST(Effect, CheckChangedClearsTheFirstFlagAlongTheChain) {
  std::shared_ptr<TEffect> first = TEffect::Create(), second = TEffect::Create();
  first->SetNestedEffect(second);
  EXPECT_TRUE(first->CheckChanged());  // SetNestedEffect flagged the first
  second->SetDepthTest(true);
  EXPECT_TRUE(first->CheckChanged());
  EXPECT_FALSE(first->CheckChanged());
}

TEST(Effect, CloneSharesTheNextEffect) {
  std::shared_ptr<T2dEffect> source = T2dEffect::Create();
  std::shared_ptr<TEffect> next = TEffect::Create();
  source->SetNestedEffect(next);
  std::shared_ptr<TEffect> clone = source->Clone();
  EXPECT_STREQ(clone->GetTypeName(), "T2dEffect");
  EXPECT_TRUE(clone->IsA(TBasicEffect::TypeIdentity()));
  EXPECT_EQ(clone->GetNextEffect(), next);
  next->SetCullMode(2);
  EXPECT_EQ(clone->GetNextEffect()->GetCullMode(), 2);
  clone->SetNestedEffect(nullptr);
  EXPECT_EQ(source->GetNextEffect(), next);
}

TEST(Effect, DefaultsOfTheKinds) {
  std::shared_ptr<T3dEffect> e3 = T3dEffect::Create();
  EXPECT_EQ(e3->GetAddressU(), 1);
  EXPECT_EQ(e3->GetCullMode(), 3);
  EXPECT_TRUE(e3->GetDepthTest());
  EXPECT_TRUE(e3->GetDepthWrite());
  EXPECT_EQ(e3->GetShading(), 2);
  EXPECT_FALSE(e3->IsA(T2dEffect::TypeIdentity()));
  std::shared_ptr<T2dEffect> e2 = T2dEffect::Create();
  EXPECT_EQ(e2->GetFilter(), 1);
  EXPECT_EQ(e2->GetCullMode(), 1);
  EXPECT_FALSE(e2->GetDepthTest());
  e2->SetDefaults();
  EXPECT_EQ(e2->GetAddressV(), 1);
  EXPECT_EQ(e2->GetCullMode(), 3);
  EXPECT_FALSE(e2->IsChanged());
}

}  // namespace
}  // namespace VK50
