/*
 * Checks how effects are written to and read from VkProtoBuf::Effect messages. CreateFromProto
 * picks the class from the layers present in a message, and RoundTrip serializes an effect, parses
 * the bytes back with ReadEffect and rebuilds it, so tests compare the effect they built with the
 * one read back. Engine enum values are checked against their message values, and nested effects
 * and the inking and toon layers must survive the round trip. The renderer-backed tests check
 * texture name lookup against the model's folder, and check that an unknown blend mode sends no
 * blend states.
 */
#include <gtest/gtest.h>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TEffect.h"
#include "core/render/TInkingEffect.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TToonShadingEffect.h"
#include "core/schema/SchemaReader.h"
#include "core/schema/effect.pb.h"

namespace VK50::testing {
namespace {

// The log lines written while the function runs.
template <typename F>
std::vector<std::string> LogOf(F&& run) {
  // The capture wraps only the call, so the returned lines are the ones written while it ran.
  BeginLogCapture();
  run();
  return EndLogCapture();
}

// Writes the effect and reads the bytes back as a new effect.
std::shared_ptr<TEffect> RoundTrip(const TEffect& effect) {
  VkProtoBuf::Effect message;
  effect.Serialize(&message);
  const std::string bytes = message.SerializeAsString();
  VkProtoBuf::Effect again;
  EXPECT_TRUE(ReadEffect(bytes.data(), bytes.size(), again));
  // A failed ReadEffect fails the test without stopping it, and CreateFromProto still runs on
  // whatever again holds.
  return TEffect::CreateFromProto("models/m.p3d", again);
}

TEST(EffectMessages, TheLayersChooseTheClass) {
  struct Case {
    const char* what;
    void (*fill)(VkProtoBuf::Effect&);
    const char* typeName;  // null: no effect
  };
  // A message with no layer, or with only the basic layer, gives no effect; otherwise the deepest
  // layer set names the class, as the 3d-over-2d, toon-over-3d and inking cases show.
  const Case cases[] = {
      {"none", [](VkProtoBuf::Effect&) {}, nullptr},
      {"abstract", [](VkProtoBuf::Effect& m) { m.mutable_abstract_effect(); }, "TEffect"},
      {"bare basic", [](VkProtoBuf::Effect& m) { m.mutable_basic_effect(); }, nullptr},
      {"2d", [](VkProtoBuf::Effect& m) { m.mutable_effect2d(); }, "T2dEffect"},
      {"3d over 2d",
       [](VkProtoBuf::Effect& m) {
         m.mutable_effect2d();
         m.mutable_effect3d();
       },
       "T3dEffect"},
      {"toon over 3d",
       [](VkProtoBuf::Effect& m) {
         m.mutable_effect3d();
         m.mutable_toon_shading_effect();
       },
       "TToonShadingEffect"},
      {"inking over all",
       [](VkProtoBuf::Effect& m) {
         m.mutable_effect3d();
         m.mutable_toon_shading_effect();
         m.mutable_inking_effect();
       },
       "TInkingEffect"},
  };
  for (const Case& c : cases) {
    VkProtoBuf::Effect message;
    c.fill(message);
    std::shared_ptr<TEffect> effect = TEffect::CreateFromProto("m.p3d", message);
    if (c.typeName) {
      ASSERT_TRUE(effect) << c.what;
      EXPECT_STREQ(effect->GetTypeName(), c.typeName) << c.what;
    } else {
      EXPECT_FALSE(effect) << c.what;
    }
  }
  // The bare basic layer must also write its log line.
  VkProtoBuf::Effect basic;
  basic.mutable_basic_effect();
  EXPECT_EQ(LogOf([&] { TEffect::CreateFromProto("m.p3d", basic); }),
            std::vector<std::string>{"An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects "
                                     "cannot be instantiated."});
}

TEST(EffectMessages, EngineValuesMapOntoTheMessageEnums) {
  struct Case {
    int engine;
    int message;
    int readBack;
  };
  // Blend modes 5 and 6 and unknown values have no message value.
  const Case blends[] = {{0, 2, 0}, {1, 3, 1}, {2, 4, 2}, {3, 5, 3}, {4, 6, 4}, {5, 1, -1}, {6, 1, -1}, {-1, 1, -1}};
  for (const Case& c : blends) {
    std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
    effect->SetBlendModeValue(c.engine);
    VkProtoBuf::Effect message;
    effect->Serialize(&message);
    EXPECT_EQ(message.abstract_effect().blend_mode(), c.message) << c.engine;
    EXPECT_EQ(RoundTrip(*effect)->GetBlendMode(), c.readBack) << c.engine;
  }
  // Cull 2 is written as 3, filter 0 as 2, address U 2 as 4, address V 0 as 2 and shading 1 as 2.
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetCullMode(2);
  effect->SetFilter(0);
  effect->SetAddressModes(2, 0);
  effect->SetShading(1);
  VkProtoBuf::Effect message;
  effect->Serialize(&message);
  EXPECT_EQ(message.abstract_effect().cull_mode(), 3);
  EXPECT_EQ(message.basic_effect().filter(), 2);
  EXPECT_EQ(message.basic_effect().address_u(), 4);
  EXPECT_EQ(message.basic_effect().address_v(), 2);
  EXPECT_EQ(message.effect3d().shading(), 2);
  // Absent enum fields read as the message default 1, that is unknown.
  VkProtoBuf::Effect bare;
  bare.mutable_effect3d();
  std::shared_ptr<TEffect> read = TEffect::CreateFromProto("m.p3d", bare);
  // A message with an effect3d layer builds a T3dEffect, so the static cast matches the class
  // chosen.
  auto* read3d = static_cast<T3dEffect*>(read.get());
  EXPECT_EQ(read3d->GetBlendMode(), -1);
  EXPECT_EQ(read3d->GetCullMode(), -1);
  EXPECT_EQ(read3d->GetFilter(), -1);
  EXPECT_EQ(read3d->GetAddressU(), -1);
  EXPECT_EQ(read3d->GetShading(), -1);
  // So are the absent booleans: false.
  EXPECT_FALSE(read3d->GetColorWrite());
  EXPECT_FALSE(read3d->GetDepthTest());
}

TEST(EffectMessages, A3dEffectRoundTripsItsState) {
  // Changes booleans, the blend mode, colour, material and a nested T2dEffect; the values left
  // alone must come back as depth write true, address U 1, cull 3 and shading 2.
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetDepthTest(false);
  effect->SetColorWrite(false);
  effect->SetBlendModeValue(2);
  effect->SetLightingOff(true);
  effect->SetColor(TColor(1, 0, 0, 1));
  TMaterial& material = effect->GetMaterial();
  material.diffuse = TColor(1, 1, 1, 1);
  material.emissive = TColor(0, 0, 1, 1);
  material.power = 8;
  std::shared_ptr<TEffect> next = T2dEffect::Create();
  next->SetCullMode(2);
  effect->SetNestedEffect(next);

  std::shared_ptr<TEffect> read = RoundTrip(*effect);
  ASSERT_TRUE(read);
  auto& read3d = static_cast<T3dEffect&>(*read);
  EXPECT_FALSE(read3d.GetDepthTest());
  EXPECT_TRUE(read3d.GetDepthWrite());
  EXPECT_FALSE(read3d.GetColorWrite());
  EXPECT_EQ(read3d.GetBlendMode(), 2);
  EXPECT_EQ(read3d.GetCullMode(), 3);
  EXPECT_EQ(read3d.GetAddressU(), 1);
  EXPECT_TRUE(read3d.IsLightingOff());
  EXPECT_EQ(read3d.GetShading(), 2);
  EXPECT_EQ(read3d.GetColor(), TColor(1, 0, 0, 1));
  EXPECT_EQ(read3d.GetMaterial(), material);
  // The nested effect comes back as a T2dEffect with its own cull of 2 and no further effect.
  ASSERT_TRUE(read->GetNextEffect());
  EXPECT_STREQ(read->GetNextEffect()->GetTypeName(), "T2dEffect");
  EXPECT_EQ(read->GetNextEffect()->GetCullMode(), 2);
  EXPECT_FALSE(read->GetNextEffect()->GetNextEffect());
}

TEST(EffectMessages, InkingAndToonLayers) {
  std::shared_ptr<TInkingEffect> ink = TInkingEffect::Create();
  ink->SetOutlineWidth(5.5f);
  ink->SetOutlineColor(TColor(0, 1, 0, 1));
  VkProtoBuf::Effect message;
  // The inking effect writes its 3d state in the top-level effect3d field, not inside
  // inking_effect, and writes TColor(0,1,0,1) as ARGB 0xff00ff00.
  ink->Serialize(&message);
  EXPECT_TRUE(message.has_effect3d());
  EXPECT_FALSE(message.inking_effect().has_effect3d());
  EXPECT_EQ(message.inking_effect().ink_color().argb(), 0xff00ff00u);
  std::shared_ptr<TEffect> read = RoundTrip(*ink);
  ASSERT_TRUE(read && read->IsA(TInkingEffect::TypeIdentity()));
  EXPECT_EQ(static_cast<TInkingEffect&>(*read).GetOutlineWidth(), 5.5f);
  EXPECT_EQ(static_cast<TInkingEffect&>(*read).GetOutlineColor(), TColor(0, 1, 0, 1));

  // An empty inking layer gives the message defaults, not the class's.
  VkProtoBuf::Effect empty;
  empty.mutable_inking_effect();
  read = TEffect::CreateFromProto("m.p3d", empty);
  EXPECT_EQ(static_cast<TInkingEffect&>(*read).GetOutlineWidth(), 0.0f);
  EXPECT_EQ(static_cast<TInkingEffect&>(*read).GetOutlineColor(), TColor(0, 0, 0, 0));

  std::shared_ptr<TToonShadingEffect> toon = TToonShadingEffect::Create();
  // The toon effect keeps its flag, colour and material power, and its cull, never set, reads back
  // as 3.
  toon->SetFlag(true);
  toon->SetColor(TColor(0, 0, 1, 1));
  toon->GetMaterial().power = 3;
  read = RoundTrip(*toon);
  ASSERT_TRUE(read && read->IsA(TToonShadingEffect::TypeIdentity()));
  auto& toonRead = static_cast<TToonShadingEffect&>(*read);
  EXPECT_TRUE(toonRead.GetFlag());
  EXPECT_EQ(toonRead.GetColor(), TColor(0, 0, 1, 1));
  EXPECT_EQ(toonRead.GetMaterial().power, 3.0f);
  EXPECT_EQ(toonRead.GetCullMode(), 3);
}

class EffectTextureTest : public RenderTest {
 protected:
  // Registers a fresh 4x4 texture under the given asset name and returns it, so tests can compare
  // by pointer.
  std::shared_ptr<TTexture> Register(const char* name) {
    std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
    mAssets->RegisterAsset(name, false, texture);
    return texture;
  }
  // A 3d effect message whose basic layer names the texture.
  static VkProtoBuf::Effect Named(const char* texture) {
    VkProtoBuf::Effect message;
    message.mutable_effect3d();
    message.mutable_basic_effect()->set_texture_name(texture);
    return message;
  }
};

TEST_F(EffectTextureTest, AModelTextureIsLookedUpInTheModelFolderFirst) {
  Start();
  std::shared_ptr<TTexture> inFolder = Register("models/chair/wood.png");
  std::shared_ptr<TTexture> plain = Register("wood.png");
  const VkProtoBuf::Effect message = Named("wood.png");
  // For a model at models/chair/chair.p3d, the name wood.png finds models/chair/wood.png while
  // that is registered and the plain wood.png once it is not.
  EXPECT_EQ(TEffect::CreateFromProto("models/chair/chair.p3d", message)->GetTexture(), inFolder);
  mAssets->UnregisterAsset("models/chair/wood.png");
  EXPECT_EQ(TEffect::CreateFromProto("models/chair/chair.p3d", message)->GetTexture(), plain);
  // A toon effect takes the name as it stands, wherever the model is.
  Register("models/chair/ramp.png");
  std::shared_ptr<TTexture> ramp = Register("ramp.png");
  VkProtoBuf::Effect toon;
  toon.mutable_toon_shading_effect()->set_texture_name("ramp.png");
  EXPECT_EQ(TEffect::CreateFromProto("models/chair/chair.p3d", toon)->GetTexture(), ramp);
}

TEST_F(EffectTextureTest, TextureNamesThatLeaveTheAssetsAreRefused) {
  Start();
  Register("secret.png");
  Register("models/secret.png");
  // Each name still yields an effect, but with no texture and at least one log line, even though
  // both secret.png assets are registered.
  for (const char* name : {"../secret.png", "::secret.png"}) {
    std::shared_ptr<TEffect> effect;
    const std::vector<std::string> log = LogOf([&] { effect = TEffect::CreateFromProto("models/m.p3d", Named(name)); });
    ASSERT_TRUE(effect) << name;
    EXPECT_FALSE(effect->GetTexture()) << name;
    EXPECT_FALSE(log.empty()) << name;
  }
}

TEST_F(EffectTextureTest, AnUnknownBlendModeLeavesTheDeviceBlendStates) {
  Start();
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  // Mode 6 has no message value, so the round trip reads -1.
  effect->SetBlendModeValue(6);
  std::shared_ptr<TEffect> read = RoundTrip(*effect);
  ASSERT_EQ(read->GetBlendMode(), -1);
  mRenderer->SetEffect(read);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin3d());
  Trace(true);
  TVertex3d triangle[3] = {{0, 0, 0.5f, 0, 0, -1, 0, 0}, {1, 0, 0.5f, 0, 0, -1, 0, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 0}};
  mRenderer->DrawVertices(4, TVertexList(0, triangle, 3));
  mRenderer->Flush();
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_FALSE(Only(trace, "DrawPrimitiveUP").empty());
  // The draw happens, yet none of the three blend states is sent, so the device keeps whatever
  // blend it had.
  EXPECT_TRUE(Only(trace, "SetRenderState(D3DRS_SRCBLEND").empty());
  EXPECT_TRUE(Only(trace, "SetRenderState(D3DRS_DESTBLEND").empty());
  EXPECT_TRUE(Only(trace, "SetRenderState(D3DRS_BLENDOP").empty());
  mRenderer->End3d();
  mRenderer->EndDraw();
}

}  // namespace
}  // namespace VK50::testing
