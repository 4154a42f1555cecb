/*
 * Each effect pass pushes its stored states to the display handler, whose cached setters send only
 * changes. Basic effects first set sampler 0's filter and address modes. Clones copy values but
 * share the nested chain, and CheckChanged walks that chain to report and clear the changed flag.
 */
#include "core/render/TEffect.h"

#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRendererImpl.h"

namespace VK50 {

// mNext is copied as a pointer, so a clone and its source share the same nested effects.
TEffect::TEffect(const TEffect& other)
    : std::enable_shared_from_this<TEffect>(),
      mNext(other.mNext),
      mBlendMode(other.mBlendMode),
      mCullMode(other.mCullMode),
      mColorWrite(other.mColorWrite),
      mAlphaWrite(other.mAlphaWrite),
      mDepthTest(other.mDepthTest),
      mDepthWrite(other.mDepthWrite),
      mAlphaTest(other.mAlphaTest),
      mChanged(other.mChanged) {}

std::shared_ptr<TEffect> TEffect::Create() { return Own(new TEffect); }

std::shared_ptr<TEffect> TEffect::Clone() const { return Own(new TEffect(*this)); }

bool TEffect::Apply(TRendererImpl* impl, TRendererState*) {
  TDx9DisplayHandler* handler = impl->GetHandler();
  handler->SetBlendMode(mBlendMode);
  handler->SetColorWrite(mColorWrite);
  handler->SetAlphaWrite(mAlphaWrite);
  handler->SetAlphaTest(mAlphaTest);
  handler->SetCullMode(mCullMode);
  handler->SetDepthTest(mDepthTest);
  handler->SetDepthWrite(mDepthWrite);
  handler->SetTextureFactor(GetTextureFactor());
  // True lets the renderer batch this pass's vertices instead of calling Draw.
  return true;
}

bool TEffect::CheckChanged() {
  // Returns on the first flag found, leaving nested flags for a later call.
  if (mChanged) {
    mChanged = false;
    return true;
  }
  return mNext ? mNext->CheckChanged() : false;
}

// Writes the fields directly, so the changed flag stays as it was.
void TEffect::SetDefaults() {
  mCullMode = 3;
  mDepthTest = true;
  mDepthWrite = true;
}

void TEffect::SetNestedEffect(const std::shared_ptr<TEffect>& next) {
  // Only a different pointer counts as a change.
  if (next == mNext) return;
  mNext = next;
  mChanged = true;
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const { return Own(new TBasicEffect(*this)); }

bool TBasicEffect::Apply(TRendererImpl* impl, TRendererState* state) {
  TDx9DisplayHandler* handler = impl->GetHandler();
  handler->SetFilter(mFilter);
  handler->SetAddressModes(mAddressU, mAddressV);
  return TEffect::Apply(impl, state);
}

void TBasicEffect::SetDefaults() {
  TEffect::SetDefaults();
  mAddressU = 1;
  mAddressV = 1;
}

std::shared_ptr<T2dEffect> T2dEffect::Create() { return Own(new T2dEffect); }

std::shared_ptr<TEffect> T2dEffect::Clone() const { return Own(new T2dEffect(*this)); }

void T2dEffect::SetBlendMode(int mode) {
  Assign(mBlendMode, mode);
  // Alpha test is off for modes 1 and 5, on for every other.
  Assign(mAlphaTest, mode != 1 && mode != 5);
}

T3dEffect::T3dEffect() {
  mAddressU = 1;
  mAddressV = 1;
  mCullMode = 3;
  mDepthTest = true;
  mDepthWrite = true;
}

std::shared_ptr<T3dEffect> T3dEffect::Create() { return Own(new T3dEffect); }

std::shared_ptr<TEffect> T3dEffect::Clone() const { return Own(new T3dEffect(*this)); }

}  // namespace VK50
