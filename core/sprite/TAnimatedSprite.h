// TAnimatedSprite: the sprite that shows an animated texture, either one
// fixed frame or the frame a running timeline chooses. The texture's current
// frame is shared by all its users, so the sprite sets it right before every
// draw, bounds query and hit test.
//
// Rules for callers: as TSprite. Main thread only; each draw advances the
// running timeline (T2dAnimationInstance::Update).
#pragma once

#include <memory>

#include "core/foundation/TClock.h"
#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TSprite.h"

namespace VK50 {

struct TAnimatedSpriteState {
  int frame = 0;  // -1: none
  std::shared_ptr<TAnimatedTexture> texture;
  std::shared_ptr<T2dAnimationInstance> instance;
  // Given to new instances; empty: each instance makes its own.
  std::shared_ptr<TClock> clock;
  float speed = 1.0f;
};

class TAnimatedSprite : public TSprite {
 public:
  VK50_TYPE_IDENTITY(TAnimatedSprite)

  TAnimatedSprite() : TSprite(0) {}
  ~TAnimatedSprite() override;

  const char* GetClassName() const override { return "TAnimatedSprite"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TSprite::IsA(identity); }
  void Draw(const TDrawTransform& parent, int depth) override;
  TRect GetBounds(const TDrawTransform& parent, int depth) override;
  bool HitTest(const TVec2& point, const TDrawTransform& parent, int threshold, int depth) override;
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  // Ignored below -1.
  virtual void SetFrame(int index);
  virtual int GetFrame() const { return mState.frame; }
  // 1 without an animated texture.
  virtual int GetFrameCount();

  static std::shared_ptr<TAnimatedSprite> Create();

  // A timeline of the texture by name; an unknown name stops the animation.
  void PlayAnimation(const TString& name);
  void SetAnimation(const std::shared_ptr<TAnimation>& animation);
  void StopAnimation();
  void SetAnimationClock(const std::shared_ptr<TClock>& clock);
  // Its own instance plays, or (depth not 0) an animated child's to depth - 1.
  bool IsAnimationPlaying(int depth);

  const std::shared_ptr<T2dAnimationInstance>& GetAnimationInstance() const { return mState.instance; }
  const std::shared_ptr<TAnimatedTexture>& GetAnimatedTexture() const { return mState.texture; }
  const std::shared_ptr<TClock>& GetAnimationClock() const { return mState.clock; }

 private:
  // The texture's current frame := the sprite's, when valid for it.
  void ShowFrame();

  TAnimatedSpriteState mState;
};

}  // namespace VK50
