// Playback of a timeline (TKeyFramedAnimation). Each Update works through
// the keyframes whose time has come (at most 200 ms of them per call): it
// shows frames, waits, pauses, jumps, switches timelines (also into another
// animated texture, handed to the owner through TakePendingTexture) and runs
// the Lua text of lua keyframes in the animation script.
//
// Lua: before a lua keyframe's own text runs, the global "thisAnim" is the
// instance's entry of the table "gAnimData" (made on the instance's first lua
// keyframe, keyed by "0x" and its full address in hexadecimal, holding
// "defaultframetime" and "stack"), with "current" = { a = label, kf = index }
// where the label is the timeline's name, or for a timeline of a texture the
// texture's file name followed by the name in angle brackets
// ("doors<open>"). All of that is set through the Lua API: file and
// timeline names never become Lua source. After the text, the keys
// "jumpto", "switchtotimeline", "delay", "textureframe" and "defaulttime" of
// "thisAnim" steer the playback and are cleared.
//
// Rules for callers:
// - Main thread only; Lua runs synchronously inside Update.
// - The animation script and the animated textures are reached through the
//   hooks below; without them lua keyframes run nothing and switches by
//   texture find nothing.
// - One call runs at most kMaxKeyframesPerRun keyframes that take no time:
//   a longer run (a jump cycle without a timed keyframe) is logged once and
//   the playback stops there, holding its frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/sprite/TKeyFramedAnimation.h"

namespace VK50 {

class TScript;

// The script in which lua keyframes run (the GUI script), or null while
// there is none. The window system installs it when it makes that script.
using TAnimationScriptSource = TScript* (*)();
void SetAnimationScriptSource(TAnimationScriptSource source);

// How playback reaches animated textures, which live with the renderer's
// textures; the animated texture installs these.
struct TAnimatedTextureAccess {
  // The texture's file name (its asset name).
  TString (*getFileName)(const TAnimatedTexture& texture) = nullptr;
  // The texture's timeline of that name, or empty.
  std::shared_ptr<TKeyFramedAnimation> (*getTimeline)(const TAnimatedTexture& texture,
                                                      const TString& name) = nullptr;
  // The animated texture of that name (TAnimatedTexture::Get), or empty.
  std::shared_ptr<TAnimatedTexture> (*getTexture)(const TString& name) = nullptr;
};
void SetAnimatedTextureAccess(const TAnimatedTextureAccess& access);

class T2dAnimationInstance : public TAnimationInstance {
 public:
  static constexpr int kMaxKeyframesPerRun = 1000;
  // Longest stretch of time one Update works through, ms.
  static constexpr std::int32_t kMaxUpdateStep = 200;

  static std::shared_ptr<T2dAnimationInstance> Create(std::shared_ptr<TAnimation> animation,
                                                      std::shared_ptr<TClock> clock);
  T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
  // Removes the instance's "gAnimData" entry when it made one.
  ~T2dAnimationInstance() override;

  void Update() override;
  void SetAnimation(std::shared_ptr<TAnimation> animation) override;
  void SetClock(std::shared_ptr<TClock> clock) override;
  // Resuming on a pause keyframe moves on to the next keyframe.
  void SetPaused(bool paused) override;
  // Restarts at keyframe 0; any time but 0 logs that it rewinds.
  void SetTime(float seconds) override;

  // -1 before the first keyframe ran.
  int GetCurrentFrame() const { return mKeyframeIndex == -1 ? -1 : mFrame; }
  // Shown until the next frame keyframe runs.
  void SetFrame(int frame) { mFrame = frame; }
  std::shared_ptr<TAnimatedTexture> TakePendingTexture();
  bool IsPlaying() const { return mPlaying; }
  // "name" (a timeline of the current texture) or "texture<name>".
  bool SwitchToTimeline(const TString& target);

  const std::shared_ptr<TKeyFramedAnimation>& GetTimeline() const { return mTimeline; }
  int GetKeyframeIndex() const { return mKeyframeIndex; }
  // The instance's key in "gAnimData".
  TString GetLuaKey() const;

 private:
  const T2dKeyFrame& CurrentKeyframe() const;
  int KeyframeCount() const;
  std::int32_t DefaultFrameTime() const;
  // The playback time in ms, as lastTime counts it.
  std::int32_t PlaybackMs() const;
  // Past the last keyframe: playback ends on the last one. True then.
  bool EndCheck();
  // 0: go on with the next keyframe at once; else ms to stay (at least 1).
  int RunKeyframe();
  int RunLuaKeyframe(const T2dKeyFrame& keyframe);
  void RunUntilTimed();
  // Both run in the animation script; false when there is none or it failed.
  bool SetUpThisAnim(TScript* script);
  struct TThisAnimKeys;
  void TakeThisAnimKeys(TScript* script, TThisAnimKeys& keys);

  std::shared_ptr<TKeyFramedAnimation> mTimeline;
  std::int32_t mLastTime = 0;
  std::int32_t mRemaining = 0;
  std::int32_t mKeyframeIndex = -1;
  std::int32_t mFrame = -1;
  std::int32_t mFrameTimeOverride = T2dKeyFrame::kNoTime;
  bool mDelayedJump = false;
  std::int32_t mDelayedIndex = 0;
  bool mPlaying = true;
  bool mLuaEntryMade = false;
  bool mSwitched = false;
  std::shared_ptr<TAnimatedTexture> mPendingTexture;
};

}  // namespace VK50
