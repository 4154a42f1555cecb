// Effects: how one drawing pass sets up the device. An effect holds the blend
// mode, culling, colour and alpha writes, depth test and writes and the alpha
// test; the basic effects add a texture, its filter and its address modes.
// Every draw of the renderer walks the current effect's chain (the effect,
// then its nested effects): each effect is one pass whose Apply sets its
// states on the display handler and answers whether the renderer batches the
// vertices (true) or calls the effect's own Draw (false).
//
// The changed flag is the only state that crosses frames: setters that change
// a value set it; the renderer's draws clear it through CheckChanged and
// flush the draw cache when it was set. Texture changes do not set it (the
// renderer notices them itself).
//
// The device draws unlit: a 3D effect's material reaches the pixels only as
// its diffuse colour, the texture factor that untextured vertices without a
// colour of their own (format 0) are drawn in. Textured draws and vertices
// with a colour are not changed by it.
//
// Numbers: blend modes as the display handler's table (-1 unknown, sends
// nothing); cull 1 none, 2 clockwise, 3 counter-clockwise; filter 0 point,
// 1 linear; address 0 clamp, 1 wrap, 2 mirror; shading 1 constant, 2 lit.
//
// Effects are read from and written to the schema's effect messages
// (Serialize, Deserialize, CreateFromProto; TEffectMessages.cpp). Message
// enumeration values outside an effect's range read as -1; engine values
// without a message value write as the message's "unset" value 1.
//
// Rules: always held by shared pointers (the Create functions, Clone and
// CreateFromProto make them); main thread only; nothing is locked.
#pragma once

#include <memory>
#include <utility>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/foundation/TypeIdentity.h"
#include "core/render/TVertexList.h"
#include "core/schema/TMaterial.h"

namespace VkProtoBuf {
class Effect;
}

namespace VK50 {

class TRendererImpl;
class TRendererState;
class TTexture;

class TEffect : public std::enable_shared_from_this<TEffect> {
 public:
  VK50_TYPE_IDENTITY(TEffect)

  virtual ~TEffect() = default;

  virtual const char* GetTypeName() const { return "TEffect"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }
  virtual std::shared_ptr<TEffect> Clone() const;
  virtual bool Apply(TRendererImpl* impl, TRendererState* state);
  virtual void Draw(TRendererState*, int, const TVertexList&, const std::uint16_t*, int) {}
  virtual bool CheckChanged();
  virtual void SetDefaults();
  virtual std::shared_ptr<TTexture> GetTexture() const { return nullptr; }
  // Writes this effect's layers, then the next effect into the message's
  // next. The message should be empty.
  virtual void Serialize(VkProtoBuf::Effect* message) const;
  // Reads this effect's layers (absent ones give the message defaults); a
  // next message makes the next effect. fileName is the file that holds
  // the message: texture names are looked up in its folder first.
  virtual void Deserialize(const TString& fileName, const VkProtoBuf::Effect& message);

  static std::shared_ptr<TEffect> Create();
  // The effect of the class the message's layers name (inking, toon, 3D,
  // 2D, then a bare abstract effect), read from it; null for a message
  // without layers and for a basic effect without a subclass (logged).
  static std::shared_ptr<TEffect> CreateFromProto(const TString& fileName, const VkProtoBuf::Effect& message);

  std::shared_ptr<TEffect> GetNextEffect() const { return mNext; }
  bool HasNextEffect() const { return mNext != nullptr; }
  void SetNestedEffect(const std::shared_ptr<TEffect>& next);

  int GetBlendMode() const { return mBlendMode; }
  int GetCullMode() const { return mCullMode; }
  bool GetColorWrite() const { return mColorWrite; }
  bool GetAlphaWrite() const { return mAlphaWrite; }
  bool GetDepthTest() const { return mDepthTest; }
  bool GetDepthWrite() const { return mDepthWrite; }
  bool GetAlphaTest() const { return mAlphaTest; }
  bool IsChanged() const { return mChanged; }

  // Each sets the changed flag only when the value differs.
  void SetBlendModeValue(int mode) { Assign(mBlendMode, mode); }
  void SetCullMode(int mode) { Assign(mCullMode, mode); }
  void SetColorWrite(bool on) { Assign(mColorWrite, on); }
  void SetAlphaWrite(bool on) { Assign(mAlphaWrite, on); }
  void SetDepthTest(bool on) { Assign(mDepthTest, on); }
  void SetDepthWrite(bool on) { Assign(mDepthWrite, on); }
  void SetAlphaTest(bool on) { Assign(mAlphaTest, on); }

 protected:
  TEffect() = default;
  TEffect(const TEffect& other);
  TEffect& operator=(const TEffect&) = delete;

  template <typename T>
  void Assign(T& field, T value) {
    if (field == value) return;
    field = value;
    mChanged = true;
  }
  // Makes a shared pointer of a new effect (so its self reference is set).
  template <typename T>
  static std::shared_ptr<T> Own(T* effect) {
    return std::shared_ptr<T>(effect);
  }
  // The colour that untextured vertices without one of their own draw in
  // (the display handler's texture factor): white, as the device draws
  // them unlit; 3D effects give their material's diffuse colour.
  virtual std::uint32_t GetTextureFactor() const { return 0xffffffffu; }
  // The texture a message names (TTexture::GetTexture); null for an empty
  // name and for names that reach outside the assets ("::", ".."), which
  // are logged: the names come from data files.
  static std::shared_ptr<TTexture> TextureOfMessage(const TString& name);

  std::shared_ptr<TEffect> mNext;
  int mBlendMode = 0;
  int mCullMode = 1;
  bool mColorWrite = true;
  bool mAlphaWrite = true;
  bool mDepthTest = false;
  bool mDepthWrite = false;
  bool mAlphaTest = true;
  bool mChanged = false;
};

class TBasicEffect : public TEffect {
 public:
  VK50_TYPE_IDENTITY(TBasicEffect)

  VK50_ASSET_KIND("TBasicEffect", TEffect)
  std::shared_ptr<TEffect> Clone() const override;
  bool Apply(TRendererImpl* impl, TRendererState* state) override;
  void SetDefaults() override;
  std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }
  void Serialize(VkProtoBuf::Effect* message) const override;
  void Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) override;

  void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
  void SetTexture(std::shared_ptr<TTexture>&& texture) { mTexture = std::move(texture); }
  // The texture without a reference taken.
  const TTexture* PeekTexture() const { return mTexture.get(); }
  const std::shared_ptr<TTexture>& HeldTexture() const { return mTexture; }
  int GetFilter() const { return mFilter; }
  int GetAddressU() const { return mAddressU; }
  int GetAddressV() const { return mAddressV; }
  void SetFilter(int filter) { Assign(mFilter, filter); }
  void SetAddressModes(int u, int v) {
    Assign(mAddressU, u);
    Assign(mAddressV, v);
  }

 protected:
  TBasicEffect() = default;
  TBasicEffect(const TBasicEffect&) = default;

  std::shared_ptr<TTexture> mTexture;
  int mFilter = 1;
  int mAddressU = 0;
  int mAddressV = 0;
};

class T2dEffect : public TBasicEffect {
 public:
  VK50_TYPE_IDENTITY(T2dEffect)

  static std::shared_ptr<T2dEffect> Create();

  VK50_ASSET_KIND("T2dEffect", TBasicEffect)
  std::shared_ptr<TEffect> Clone() const override;
  void Serialize(VkProtoBuf::Effect* message) const override;

  // Stores the mode (changed flag on a change); the alpha test is off for
  // modes 1 and 5 and on for every other mode.
  void SetBlendMode(int mode);

 protected:
  T2dEffect() = default;
  T2dEffect(const T2dEffect&) = default;
};

// A light of the 3D effects; the Direct3D 9 handler draws unlit, so lights
// are carried for the data's sake only.
struct TEffectLight {
  std::int32_t type = 0;
  TColor diffuse{1, 1, 1, 0};
  TColor specular;
  TColor ambient;
  TVec3 position;
  TVec3 direction{0, 0, 1};
  float range = 1.8446743e19f;
  float falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, cone = 0;
  bool enabled = false;
};

class T3dEffect : public TBasicEffect {
 public:
  VK50_TYPE_IDENTITY(T3dEffect)

  static std::shared_ptr<T3dEffect> Create();

  VK50_ASSET_KIND("T3dEffect", TBasicEffect)
  std::shared_ptr<TEffect> Clone() const override;
  void Serialize(VkProtoBuf::Effect* message) const override;
  void Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) override;

  TMaterial& GetMaterial() { return mMaterial; }
  const TMaterial& GetMaterial() const { return mMaterial; }
  TEffectLight& GetLight(int i) { return mLights[i]; }
  TColor GetColor() const { return mColor; }
  void SetColor(const TColor& c) { mColor = c; }
  bool IsLightingOff() const { return mLightingOff; }
  void SetLightingOff(bool off) { mLightingOff = off; }
  int GetShading() const { return mShading; }
  void SetShading(int shading) { mShading = shading; }

 protected:
  T3dEffect();
  T3dEffect(const T3dEffect&) = default;
  std::uint32_t GetTextureFactor() const override { return ColorToPacked(mMaterial.diffuse); }

  TMaterial mMaterial;
  TEffectLight mLights[4];
  TColor mColor;
  bool mLightingOff = false;
  int mShading = 2;
};

}  // namespace VK50
