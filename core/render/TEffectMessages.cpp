// Reading and writing effect messages: the Serialize and Deserialize layers
// of TEffect, TBasicEffect, T2dEffect and T3dEffect, and CreateFromProto.
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/TEffect.h"
#include "core/render/TInkingEffect.h"
#include "core/render/TTexture.h"
#include "core/render/TToonShadingEffect.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/effect.pb.h"

namespace VK50 {

namespace {

// Each effect quantity maps the engine values low..high onto the message
// values low + offset..high + offset; the message value 1 is "unset".
struct TValueMap {
  // Both ends of the engine range are inclusive. In every map below, low + offset is 2, so the
  // lowest engine value always travels as 2.
  int low, high, offset;

  // Engine values outside low..high, including the -1 that FromMessage returns, are written as the
  // unset value 1. Example with kBlendMap: 4 becomes 6, but 5 becomes 1.
  int ToMessage(int value) const { return value >= low && value <= high ? value + offset : 1; }
  // Message values outside the shifted range, including the unset 1, come back as -1. Example with
  // kCullMap: 2 becomes 1 and 4 becomes 3, but 1 becomes -1.
  int FromMessage(int value) const {
    return value >= low + offset && value <= high + offset ? value - offset : -1;
  }
};

// Blend 0..4 travels as 2..6, cull 1..3 as 2..4, filter 0..1 as 2..3, address 0..2 as 2..4 and
// shading 1..2 as 2..3.
constexpr TValueMap kBlendMap{0, 4, 2};
constexpr TValueMap kCullMap{1, 3, 1};
constexpr TValueMap kFilterMap{0, 1, 2};
constexpr TValueMap kAddressMap{0, 2, 2};
constexpr TValueMap kShadingMap{1, 2, 1};

// The text before the last "/" of a file name, empty when it has none.
TString FolderOf(const TString& fileName) {
  // Only a slash after the first character yields a folder, so a name with just a leading "/" also
  // gives the empty text. Example: "models/car.p3d" gives "models".
  const int slash = fileName.FindChar('/', TString::kBackward);
  return slash > 0 ? fileName.Substring(0, slash) : TString();
}

}  // namespace

std::shared_ptr<TTexture> TEffect::TextureOfMessage(const TString& name) {
  // Empty names, and names that CheckOutsideName rejects, give null without asking the texture
  // cache.
  if (!name.HasText() || !CheckOutsideName(name)) return nullptr;
  return TTexture::GetTexture(name);
}

// Only the abstract part is written here; each subclass writes its own part and then calls its
// base class.
void TEffect::Serialize(VkProtoBuf::Effect* message) const {
  VkProtoBuf::AbstractEffect* abstract = message->mutable_abstract_effect();
  abstract->set_depth_write(mDepthWrite);
  abstract->set_depth_test(mDepthTest);
  abstract->set_color_write(mColorWrite);
  abstract->set_blend_mode(static_cast<VkProtoBuf::AbstractEffect_BlendMode>(kBlendMap.ToMessage(mBlendMode)));
  abstract->set_cull_mode(static_cast<VkProtoBuf::AbstractEffect_CullMode>(kCullMap.ToMessage(mCullMode)));
  // The chained effect is written through its virtual Serialize, so it keeps its own subclass
  // parts in the nested message.
  if (mNext) mNext->Serialize(message->mutable_next());
}

// Out-of-range or unset blend and cull values in the message leave the mode fields at -1.
void TEffect::Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) {
  const VkProtoBuf::AbstractEffect& abstract = message.abstract_effect();
  mDepthWrite = abstract.depth_write();
  mDepthTest = abstract.depth_test();
  mColorWrite = abstract.color_write();
  mBlendMode = kBlendMap.FromMessage(abstract.blend_mode());
  mCullMode = kCullMap.FromMessage(abstract.cull_mode());
  // The nested effect is read with the same file name, so its textures resolve against the same
  // folder. A nested message that CreateFromProto rejects hands null to SetNestedEffect.
  if (message.has_next()) SetNestedEffect(CreateFromProto(fileName, message.next()));
}

// Every layer writes its own part, so one message carries the parts of the whole class chain; for
// example, an inking message also has effect3d, basic_effect and abstract_effect. The parts are
// therefore tested from the most derived class down, and testing effect3d first would turn an
// inking effect into a plain T3dEffect.
std::shared_ptr<TEffect> TEffect::CreateFromProto(const TString& fileName, const VkProtoBuf::Effect& message) {
  std::shared_ptr<TEffect> effect;
  if (message.has_inking_effect()) {
    effect = TInkingEffect::Create();
  } else if (message.has_toon_shading_effect()) {
    effect = TToonShadingEffect::Create();
  } else if (message.has_effect3d()) {
    effect = T3dEffect::Create();
  } else if (message.has_effect2d()) {
    effect = T2dEffect::Create();
  } else if (message.has_basic_effect()) {
    Log("An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be instantiated.");
    return nullptr;
  } else if (message.has_abstract_effect()) {
    effect = TEffect::Create();
  } else {
    // A message with none of the known parts gives null without a log entry.
    return nullptr;
  }
  // The virtual call reaches the created type's Deserialize, which reads each base class's layer
  // in turn.
  effect->Deserialize(fileName, message);
  return effect;
}

void TBasicEffect::Serialize(VkProtoBuf::Effect* message) const {
  VkProtoBuf::BasicEffect* basic = message->mutable_basic_effect();
  basic->set_filter(static_cast<VkProtoBuf::BasicEffect_FilterMode>(kFilterMap.ToMessage(mFilter)));
  basic->set_address_u(static_cast<VkProtoBuf::BasicEffect_AddressMode>(kAddressMap.ToMessage(mAddressU)));
  basic->set_address_v(static_cast<VkProtoBuf::BasicEffect_AddressMode>(kAddressMap.ToMessage(mAddressV)));
  // Only the file name is stored. Without a texture, texture_name stays absent, and reading the
  // message later leaves mTexture untouched.
  if (mTexture) basic->set_texture_name(mTexture->GetFileName().Data());
  TEffect::Serialize(message);
}

void TBasicEffect::Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) {
  const VkProtoBuf::BasicEffect& basic = message.basic_effect();
  mFilter = kFilterMap.FromMessage(basic.filter());
  mAddressU = kAddressMap.FromMessage(basic.address_u());
  mAddressV = kAddressMap.FromMessage(basic.address_v());
  if (basic.has_texture_name()) {
    const TString name(basic.texture_name().c_str());
    // The model's own folder first, then the name as it stands.
    mTexture = TextureOfMessage(FolderOf(fileName) + "/" + name);
    if (!mTexture) mTexture = TextureOfMessage(name);
  }
  TEffect::Deserialize(fileName, message);
}

void T2dEffect::Serialize(VkProtoBuf::Effect* message) const {
  TBasicEffect::Serialize(message);
  // The empty effect2d part is the marker that CreateFromProto uses to create a T2dEffect.
  message->mutable_effect2d();
}

void T3dEffect::Serialize(VkProtoBuf::Effect* message) const {
  TBasicEffect::Serialize(message);
  VkProtoBuf::Effect3d* effect3d = message->mutable_effect3d();
  MaterialToProto(mMaterial, effect3d->mutable_material());
  effect3d->set_lighting_off(mLightingOff);
  effect3d->set_shading(static_cast<VkProtoBuf::Effect3d_ShadingMode>(kShadingMap.ToMessage(mShading)));
  ColorToProto(mColor, effect3d->mutable_color());
}

void T3dEffect::Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) {
  // The basic and abstract layers, including the texture lookup, are read before the 3D fields.
  TBasicEffect::Deserialize(fileName, message);
  const VkProtoBuf::Effect3d& effect3d = message.effect3d();
  ProtoToMaterial(effect3d.material(), mMaterial);
  mLightingOff = effect3d.lighting_off();
  // An unset shading value in the message leaves mShading at -1.
  mShading = kShadingMap.FromMessage(effect3d.shading());
  mColor = ProtoToColor(effect3d.color());
}

}  // namespace VK50
