/*
 * Keeps the chosen frame, the animated texture, the running animation instance and its clock in
 * mState. Setting a texture resets the frame to 0. Playing a timeline makes a
 * T2dAnimationInstance, which each Draw advances, and the sprite takes that instance's frame and
 * any texture it switched to. The texture's current frame is shared by all its users, so Draw,
 * GetBounds and HitTest push the sprite's frame into it through ShowFrame before handing on to
 * TSprite.
 */
#include "core/sprite/TAnimatedSprite.h"

namespace VK50 {

// Resets a running instance, as StopAnimation does.
TAnimatedSprite::~TAnimatedSprite() {
  if (mState.instance) mState.instance->Reset();
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create() { return std::make_shared<TAnimatedSprite>(); }

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
  TSprite::SetTexture(texture);
  mState.texture = TAnimatedTexture::CastShared(texture);
  SetFrame(0);
}

// A frame of -1 is stored as "none". An index at or past the frame count is still stored in
// mState.frame but is not pushed to the texture or the instance, so ShowFrame skips it later.
// Without an animated texture only the stored value changes.
void TAnimatedSprite::SetFrame(int index) {
  if (index < -1) return;
  mState.frame = index;
  if (!mState.texture || index >= mState.texture->GetFrameCount()) return;
  mState.texture->SetCurrentFrame(index);
  if (mState.instance) mState.instance->SetFrame(index);
}

int TAnimatedSprite::GetFrameCount() { return mState.texture ? mState.texture->GetFrameCount() : 1; }

// Uses the same range that TAnimatedTexture::SetCurrentFrame accepts, so an out-of-range stored
// frame leaves the texture's current frame as some other user left it.
void TAnimatedSprite::ShowFrame() {
  if (mState.texture && mState.frame >= -1 && mState.frame < mState.texture->GetFrameCount())
    mState.texture->SetCurrentFrame(mState.frame);
}

void TAnimatedSprite::PlayAnimation(const TString& name) {
  if (!mState.texture) return;
  SetAnimation(mState.texture->GetTimeline(name));
}

// A null animation stops the current one; PlayAnimation passes null for an unknown name. A new
// instance replaces the old one without a Reset and is given mState.clock, which may be empty.
void TAnimatedSprite::SetAnimation(const std::shared_ptr<TAnimation>& animation) {
  if (!animation) {
    StopAnimation();
    return;
  }
  mState.instance = T2dAnimationInstance::Create(animation, mState.clock);
}

void TAnimatedSprite::StopAnimation() {
  if (!mState.instance) return;
  mState.instance->Reset();
  mState.instance.reset();
}

void TAnimatedSprite::SetAnimationClock(const std::shared_ptr<TClock>& clock) {
  mState.clock = clock;
  if (mState.instance) mState.instance->SetClock(clock);
}

// depth counts the levels of children searched: 0 checks only this sprite, and 2 also checks
// children and grandchildren. Children that are not TAnimatedSprite are skipped and not descended
// into.
bool TAnimatedSprite::IsAnimationPlaying(int depth) {
  if (mState.instance && mState.instance->IsPlaying()) return true;
  if (depth == 0) return false;
  for (const std::shared_ptr<TSprite>& child : GetChildren()) {
    if (!child->IsA(TAnimatedSprite::TypeIdentity())) continue;
    if (static_cast<TAnimatedSprite*>(child.get())->IsAnimationPlaying(depth - 1)) return true;
  }
  return false;
}

void TAnimatedSprite::Draw(const TDrawTransform& parent, int depth) {
  if (mState.instance) {
    // Update may run Lua that drops this sprite's last outside owner.
    const std::shared_ptr<T2dAnimationInstance> instance = mState.instance;
    instance->Update();
    // Taking a switched-to texture resets the frame to 0, also in the
    // instance; the frame the new timeline chose is read first.
    const int frame = instance->GetCurrentFrame();
    if (std::shared_ptr<TAnimatedTexture> switched = instance->TakePendingTexture()) SetTexture(switched);
    SetFrame(frame);
  }
  ShowFrame();
  TSprite::Draw(parent, depth);
}

// Measures with the matrix of the texture's current frame folded into a copy of the parent
// transform. Unless the sprite already sets an anchor, the shown frame's registration point
// becomes the anchor in aux[0] and aux[1].
TRect TAnimatedSprite::GetBounds(const TDrawTransform& parent, int depth) {
  TDrawTransform copy = parent;
  TDrawTransform& own = GetTransform();
  const TDrawTransform saved = own;
  if (mState.texture) {
    if (const TAnimatedTextureFrame* current = mState.texture->GetFrame(mState.texture->GetCurrentFrame());
        current && current->HasMatrix()) {
      const float* m = current->matrix;
      copy.transform = TMat3::Multiply(TMat3(m[0], m[1], 0, m[2], m[3], 0, m[4], m[5], 1), copy.transform);
    }
    const TAnimatedTextureFrame* shown = mState.texture->GetFrame(mState.frame);
    if (!(own.flags & TTexture::kUseAnchor) && shown) {
      own.flags |= TTexture::kUseAnchor;
      own.aux[0] = static_cast<float>(shown->regX);
      own.aux[1] = static_cast<float>(shown->regY);
    }
  }
  ShowFrame();
  const TRect r = TSprite::GetBounds(copy, depth);
  // Puts back the sprite's own flags and aux values, so measuring leaves no trace on its
  // transform.
  own = saved;
  return r;
}

bool TAnimatedSprite::HitTest(const TVec2& point, const TDrawTransform& parent, int threshold, int depth) {
  ShowFrame();
  return TSprite::HitTest(point, parent, threshold, depth);
}

}  // namespace VK50
