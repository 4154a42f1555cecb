/*
 * Applies, copies, serializes and restores a toon-shading effect. Apply binds the first texture
 * through the renderer and hands it to the device handler before the base effect sets its states.
 * Serialize and Deserialize write and read this effect's own sub-message, then pass the same
 * Effect message to the base class.
 */
#include "core/render/TToonShadingEffect.h"

#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/effect.pb.h"

namespace VK50 {

TToonShadingEffect::TToonShadingEffect() { TEffect::SetDefaults(); }

std::shared_ptr<TToonShadingEffect> TToonShadingEffect::Create() { return Own(new TToonShadingEffect); }

// The defaulted copy shares the texture objects with the original; it does not copy them.
std::shared_ptr<TEffect> TToonShadingEffect::Clone() const { return Own(new TToonShadingEffect(*this)); }

bool TToonShadingEffect::Apply(TRendererImpl* impl, TRendererState* state) {
  impl->GetHandler()->SetTexture(TRenderer::GetInstance()->BindTexture(mTexture));
  return TEffect::Apply(impl, state);
}

void TToonShadingEffect::Serialize(VkProtoBuf::Effect* message) const {
  VkProtoBuf::ToonShadingEffect* toon = message->mutable_toon_shading_effect();
  if (mTexture) toon->set_texture_name(mTexture->GetFileName().Data());
  if (mSecondTexture) toon->set_second_texture_name(mSecondTexture->GetFileName().Data());
  toon->set_flag(mFlag);
  ColorToProto(mColor, toon->mutable_color());
  MaterialToProto(mMaterial, toon->mutable_material());
  TEffect::Serialize(message);
}

void TToonShadingEffect::Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) {
  const VkProtoBuf::ToonShadingEffect& toon = message.toon_shading_effect();
  // An absent name keeps the texture already held, while absent colour or material fields read as
  // zero.
  if (toon.has_texture_name()) mTexture = TextureOfMessage(toon.texture_name().c_str());
  if (toon.has_second_texture_name()) mSecondTexture = TextureOfMessage(toon.second_texture_name().c_str());
  mFlag = toon.flag();
  mColor = ProtoToColor(toon.color());
  ProtoToMaterial(toon.material(), mMaterial);
  TEffect::Deserialize(fileName, message);
}

}  // namespace VK50
