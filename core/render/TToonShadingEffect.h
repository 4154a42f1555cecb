// The toon-shading pass: binds its first texture for the mesh and sets the
// states of a plain effect (no filter or address modes of its own). Its
// second texture, lights, material, flag and colour are read, written and
// copied but not sent to the device: the Direct3D 9 handler draws unlit.
// Texture names in its message are used as written, without the model
// file's folder in front. A model pairs it with a following inking pass
// (TInkingEffect.h) for a drawn, cartoon look.
//
// Rules: as every effect (TEffect.h).
#pragma once

#include "core/render/TEffect.h"

namespace VK50 {

class TToonShadingEffect : public TEffect {
 public:
  VK50_TYPE_IDENTITY(TToonShadingEffect)

  static std::shared_ptr<TToonShadingEffect> Create();

  VK50_ASSET_KIND("TToonShadingEffect", TEffect)
  std::shared_ptr<TEffect> Clone() const override;
  bool Apply(TRendererImpl* impl, TRendererState* state) override;
  std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }
  void Serialize(VkProtoBuf::Effect* message) const override;
  void Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) override;

  void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
  std::shared_ptr<TTexture> GetSecondTexture() const { return mSecondTexture; }
  void SetSecondTexture(const std::shared_ptr<TTexture>& texture) { mSecondTexture = texture; }
  TEffectLight& GetLight(int i) { return mLights[i]; }
  TMaterial& GetMaterial() { return mMaterial; }
  bool GetFlag() const { return mFlag; }
  void SetFlag(bool on) { mFlag = on; }
  TColor GetColor() const { return mColor; }
  void SetColor(const TColor& c) { mColor = c; }

 protected:
  TToonShadingEffect();
  TToonShadingEffect(const TToonShadingEffect&) = default;

  std::shared_ptr<TTexture> mTexture;
  std::shared_ptr<TTexture> mSecondTexture;
  TEffectLight mLights[3];
  TMaterial mMaterial;
  bool mFlag = false;
  TColor mColor;
};

}  // namespace VK50
