/*
 * Plays a keyframed timeline against the instance's clock. Update measures the time since
 * mLastTime (at most kMaxUpdateStep ms), and RunUntilTimed runs keyframes through RunKeyframe
 * until one takes time. That keyframe's wait is kept in mRemaining as a negative number of ms
 * still to go. Lua keyframes go through SetUpThisAnim, then DoLuaString, then TakeThisAnimKeys;
 * these use the protected helpers below on the globals "gAnimData" and "thisAnim". Switches
 * replace mTimeline and reset the indices to -1 so that Update starts the new timeline. The script
 * source and texture hooks are file statics shared by every instance.
 */
#include "core/sprite/T2dAnimationInstance.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"

namespace VK50 {

namespace {

// Both hooks start empty and are read at each use, so installing them later affects instances that
// already exist.
TAnimationScriptSource sScriptSource = nullptr;
TAnimatedTextureAccess sTextureAccess;

// Null both when no source is installed and when the source has no script.
TScript* AnimationScript() { return sScriptSource != nullptr ? sScriptSource() : nullptr; }

// A pause keyframe stands for every index outside the timeline.
const T2dKeyFrame kOutsideKeyframe = [] {
  T2dKeyFrame keyframe;
  keyframe.time = T2dKeyFrame::kPause;
  return keyframe;
}();

// Marks a steering value that Lua left nil; a script value of exactly -100 reads the same as nil.
constexpr double kUnset = -100.0;

// The functions below run inside a protected call and own no C++ object, so
// a Lua error unwinds nothing of ours. "gAnimData" and "thisAnim" are the
// engine's globals; the tables in them are the scripts' to change, so their
// fields go through the protected access too.

// (key, defaultframetime, makeEntry, label, kf): makes gAnimData[key] when
// asked, then thisAnim = gAnimData[key] and thisAnim.current = {a, kf}.
int SetUpThisAnimLua(lua_State* state) {
  // A missing or non-table gAnimData is replaced by a fresh table, which stays on the stack at
  // index data for the steps below.
  LuaRawGetGlobal(state, "gAnimData");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    LuaRawSetGlobal(state, "gAnimData");
  }
  const int data = lua_gettop(state);
  // Argument 3 is true only on the instance's first successful set-up, so an entry is made once
  // and later calls reuse whatever the script left in it.
  if (lua_toboolean(state, 3)) {
    lua_pushvalue(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, 2);
    LuaRawSetField(state, -2, "defaultframetime");
    lua_newtable(state);
    LuaRawSetField(state, -2, "stack");
    LuaProtectedSetTable(state, data);
  }
  // thisAnim is read back from gAnimData, so it is the script's current entry rather than the
  // table made above.
  lua_pushvalue(state, 1);
  LuaProtectedGetTable(state, data);
  lua_pushvalue(state, -1);
  LuaRawSetGlobal(state, "thisAnim");
  lua_newtable(state);
  lua_pushvalue(state, 4);
  LuaRawSetField(state, -2, "a");
  lua_pushvalue(state, 5);
  LuaRawSetField(state, -2, "kf");
  LuaProtectedSetField(state, -2, "current");
  return 0;
}

const char* const kSteeringKeys[] = {"jumpto", "switchtotimeline", "delay", "textureframe", "defaulttime"};
constexpr int kSteeringKeyCount = 5;

// () -> the five steering values of thisAnim (nil when absent), each
// present one then cleared.
int TakeThisAnimKeysLua(lua_State* state) {
  // Emptying the stack puts thisAnim at 1 and the five values at 2 to 6, which is the order the
  // caller reads them in.
  lua_settop(state, 0);
  LuaRawGetGlobal(state, "thisAnim");
  if (!lua_istable(state, 1)) return 0;
  for (const char* key : kSteeringKeys) LuaProtectedGetField(state, 1, key);
  // A key is cleared only after all five are read, so the next lua keyframe sees only the keys its
  // own text sets.
  for (int i = 0; i < kSteeringKeyCount; ++i) {
    if (lua_isnil(state, 2 + i)) continue;
    lua_pushnil(state);
    LuaProtectedSetField(state, 1, kSteeringKeys[i]);
  }
  return kSteeringKeyCount;
}

// (key): gAnimData[key] = nil.
int ClearEntryLua(lua_State* state) {
  // Without a gAnimData table there is no entry to remove.
  LuaRawGetGlobal(state, "gAnimData");
  if (!lua_istable(state, -1)) return 0;
  lua_pushvalue(state, 1);
  lua_pushnil(state);
  // Stack: key, gAnimData, key copy, nil; so -3 is gAnimData.
  LuaProtectedSetTable(state, -3);
  return 0;
}

// Runs fn with the argCount values on top as LuaScriptAccess.h says: a
// failure reaches the script's binding, or is logged.
bool CallProtected(lua_State* state, lua_CFunction fn, int argCount, int resultCount) {
  return LuaProtectedCall(state, fn, argCount, resultCount, "Animation Lua error: ");
}

// Only strings and numbers give text; any other type gives an empty string, which callers treat as
// absent. A number is converted on a pushed copy, because lua_tostring changes the value in place.
TString ValueText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  lua_pushvalue(state, index);
  TString text(lua_tostring(state, -1));
  lua_pop(state, 1);
  return text;
}

// Nil becomes kUnset; any other value is read through LuaNumberAt.
double ValueNumber(lua_State* state, int index) {
  return lua_isnil(state, index) ? kUnset : LuaNumberAt(state, index);
}

}  // namespace

// Filled by TakeThisAnimKeys: each text stays empty and each number stays kUnset when thisAnim
// left that key nil.
struct T2dAnimationInstance::TThisAnimKeys {
  TString jumpTo;
  TString switchTo;
  double delay = kUnset;
  double textureFrame = kUnset;
  double defaultTime = kUnset;
};

void SetAnimationScriptSource(TAnimationScriptSource source) { sScriptSource = source; }

void SetAnimatedTextureAccess(const TAnimatedTextureAccess& access) { sTextureAccess = access; }

std::shared_ptr<T2dAnimationInstance> T2dAnimationInstance::Create(std::shared_ptr<TAnimation> animation,
                                                                   std::shared_ptr<TClock> clock) {
  // Ownership through make_shared is what lets Update lock weak_from_this.
  return std::make_shared<T2dAnimationInstance>(std::move(animation), std::move(clock));
}

// mTimeline stays empty when the animation is not keyframed; the instance then has no keyframes
// and CurrentKeyframe is a pause.
T2dAnimationInstance::T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : TAnimationInstance(animation, std::move(clock)),
      mTimeline(std::dynamic_pointer_cast<TKeyFramedAnimation>(T2dAnimation::Cast(animation))) {
  // The first Update measures its elapsed time from construction.
  mLastTime = PlaybackMs();
}

// The entry is removed only if SetUpThisAnim made one and a script is still reachable; the stack
// guard restores the Lua stack afterwards.
T2dAnimationInstance::~T2dAnimationInstance() {
  if (!mLuaEntryMade) return;
  TScript* script = AnimationScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  const TLuaStackGuard guard(state);
  lua_pushstring(state, GetLuaKey().Data());
  CallProtected(state, &ClearEntryLua, 1, 0);
}

TString T2dAnimationInstance::GetLuaKey() const {
  // The address as 16 hex digits: an instance at 0x1a2b gets "0x0000000000001a2b". The key is
  // unique only while the instance lives, which is why the destructor clears the entry.
  return TString::Printf("0x%016" PRIxPTR, reinterpret_cast<std::uintptr_t>(this));
}

std::int32_t T2dAnimationInstance::PlaybackMs() const { return static_cast<std::int32_t>(GetTimeMs()); }

int T2dAnimationInstance::KeyframeCount() const { return mTimeline ? mTimeline->GetKeyframeCount() : 0; }

// An index of -1, an index past the end, or a missing timeline all read as the pause keyframe.
const T2dKeyFrame& T2dAnimationInstance::CurrentKeyframe() const {
  const T2dKeyFrame* keyframe = mTimeline ? mTimeline->GetKeyframe(mKeyframeIndex) : nullptr;
  return keyframe != nullptr ? *keyframe : kOutsideKeyframe;
}

// A "defaulttime" from Lua overrides the timeline's default until the instance ends; with neither
// set, the default is 0.
std::int32_t T2dAnimationInstance::DefaultFrameTime() const {
  if (mFrameTimeOverride != T2dKeyFrame::kNoTime) return mFrameTimeOverride;
  return mTimeline ? mTimeline->GetDefaultFrameTime() : 0;
}

// Moving the texture out empties it, so a second call returns null until the next switch into
// another texture.
std::shared_ptr<TAnimatedTexture> T2dAnimationInstance::TakePendingTexture() {
  return std::move(mPendingTexture);
}

// Only an index equal to the count means the end. With 5 keyframes, index 5 stops playback on
// index 4; with none, the index becomes -1.
bool T2dAnimationInstance::EndCheck() {
  const int count = KeyframeCount();
  if (mKeyframeIndex != count) return false;
  mPlaying = false;
  mKeyframeIndex = count - 1;
  return true;
}

bool T2dAnimationInstance::SwitchToTimeline(const TString& target) {
  std::shared_ptr<TKeyFramedAnimation> timeline;
  std::shared_ptr<TAnimatedTexture> texture;
  // The last '<' splits the texture name from the timeline name: "doors<open>" gives texture
  // "doors" and timeline "open". Without a '<', the name is a timeline of the current texture.
  const int open = target.FindChar('<', TString::kBackward);
  if (open < 0) {
    const std::shared_ptr<TAnimatedTexture> owner = mTimeline ? mTimeline->GetTexture() : nullptr;
    if (owner != nullptr && sTextureAccess.getTimeline != nullptr)
      timeline = sTextureAccess.getTimeline(*owner, target);
  } else if (sTextureAccess.getTexture != nullptr && sTextureAccess.getTimeline != nullptr) {
    const int close = target.FindChar('>', 0, open + 1);
    // Without a closing '>', the name runs to the end, so "doors<open" also gives "open".
    const TString name = target.Substring(open + 1, close < 0 ? -1 : close - open - 1);
    texture = sTextureAccess.getTexture(target.Substring(0, open));
    if (texture != nullptr) timeline = sTextureAccess.getTimeline(*texture, name);
  }
  if (timeline == nullptr) return false;
  // A pending texture is set only for a switch into another texture; the owner collects it through
  // TakePendingTexture.
  if (texture != nullptr) mPendingTexture = texture;
  SetAnimation(timeline);
  // Both -1 values make Update start the new timeline at keyframe 0 with frame 0; mSwitched
  // restarts Update's loop.
  mKeyframeIndex = -1;
  mFrame = -1;
  mSwitched = true;
  return true;
}

int T2dAnimationInstance::RunKeyframe() {
  const T2dKeyFrame& keyframe = CurrentKeyframe();
  switch (keyframe.command) {
    case T2dKeyFrame::kFrame:
    case T2dKeyFrame::kNone: {
      if (keyframe.command == T2dKeyFrame::kFrame) mFrame = keyframe.frame;
      // A pause returns 1, so RunUntilTimed stops here; resuming through SetPaused moves on.
      if (keyframe.time == T2dKeyFrame::kPause) {
        SetPaused(true);
        return 1;
      }
      const std::int32_t duration = keyframe.GetDuration(mFrameTimeOverride, DefaultFrameTime());
      // A zero duration is stored as 1 ms, because 0 would mean "go on at once".
      return duration != 0 ? duration : 1;
    }
    case T2dKeyFrame::kJumpTo: {
      // strtol gives 0 for a non-numeric parameter, so such a jump goes to keyframe 0.
      const std::int32_t index = static_cast<std::int32_t>(std::strtol(keyframe.parameter.Data(), nullptr, 10));
      if (index < 0 || index >= KeyframeCount()) {
        Log(FormatString("Animation failure: Timeline %s has a jumpto command that references an illegal keyframe %d",
                         mTimeline ? mTimeline->GetName() : TString(), index));
        mKeyframeIndex = 0;
      } else {
        mKeyframeIndex = index;
      }
      // The jump takes no time. EndCheck can only fire here when the timeline is empty and the
      // fallback index 0 equals the count.
      return EndCheck() ? 1 : 0;
    }
    case T2dKeyFrame::kSwitchToTimeline: {
      const TString target = keyframe.parameter;  // the switch replaces the keyframe list
      // Returning 1 stops RunUntilTimed; Update then sees mSwitched and starts the new timeline.
      if (SwitchToTimeline(target)) return 1;
      Log(FormatString("Animation switch-to command has invalid target animation %s", target));
      // A failed switch goes on with the next keyframe.
      ++mKeyframeIndex;
      return EndCheck() ? 1 : 0;
    }
    case T2dKeyFrame::kLua:
      return RunLuaKeyframe(keyframe);
    case T2dKeyFrame::kComment:
    default:
      // Comments and unknown commands take no time and go on with the next keyframe.
      ++mKeyframeIndex;
      return EndCheck() ? 1 : 0;
  }
}

bool T2dAnimationInstance::SetUpThisAnim(TScript* script) {
  TString label = mTimeline ? mTimeline->GetName() : TString();
  if (const std::shared_ptr<TAnimatedTexture> owner = mTimeline ? mTimeline->GetTexture() : nullptr;
      owner != nullptr && sTextureAccess.getFileName != nullptr)
    label = FormatString("%s<%s>", sTextureAccess.getFileName(*owner), label);
  lua_State* state = script->GetState();
  const TLuaStackGuard guard(state);
  // The five pushes follow SetUpThisAnimLua's argument order: key, defaultframetime, makeEntry,
  // label, kf.
  lua_pushstring(state, GetLuaKey().Data());
  lua_pushnumber(state, mFrameTimeOverride);
  lua_pushboolean(state, !mLuaEntryMade);
  lua_pushstring(state, label.Data());
  lua_pushnumber(state, mKeyframeIndex);
  if (!CallProtected(state, &SetUpThisAnimLua, 5, 0)) return false;
  // Set only after success, so a failed first call tries to make the entry again next time.
  mLuaEntryMade = true;
  return true;
}

void T2dAnimationInstance::TakeThisAnimKeys(TScript* script, TThisAnimKeys& keys) {
  lua_State* state = script->GetState();
  const TLuaStackGuard guard(state);
  if (!CallProtected(state, &TakeThisAnimKeysLua, 0, kSteeringKeyCount)) return;
  // The results are counted from the top because the guard's stack may hold older values below
  // them.
  const int first = lua_gettop(state) - kSteeringKeyCount + 1;
  keys.jumpTo = ValueText(state, first);
  keys.switchTo = ValueText(state, first + 1);
  keys.delay = ValueNumber(state, first + 2);
  keys.textureFrame = ValueNumber(state, first + 3);
  keys.defaultTime = ValueNumber(state, first + 4);
}

int T2dAnimationInstance::RunLuaKeyframe(const T2dKeyFrame& keyframe) {
  // A delay or textureframe from the previous visit kept the index on this lua keyframe. The
  // second visit carries out the stored jump instead of running the text again.
  if (mDelayedJump) {
    mDelayedJump = false;
    mKeyframeIndex = mDelayedIndex;
    return RunKeyframe();
  }
  // By default the playback goes on with the following keyframe and takes no time.
  std::int32_t next = mKeyframeIndex + 1;
  int result = 0;
  TThisAnimKeys keys;
  if (TScript* script = AnimationScript(); script != nullptr) {
    const TString text = keyframe.parameter;  // a switch from Lua replaces the keyframe list
    // The steering keys are read even when set-up or the text failed, so values the script left
    // earlier are still applied and cleared.
    if (SetUpThisAnim(script)) DoLuaString(script, text.Data());
    TakeThisAnimKeys(script, keys);
  }
  if (keys.defaultTime != kUnset) mFrameTimeOverride = TruncateToInt32(keys.defaultTime);
  if (keys.switchTo.HasText()) {
    if (SwitchToTimeline(keys.switchTo)) {
      result = 1;
      // SwitchToTimeline already reset the index; setting next to -1 keeps that reset when
      // mKeyframeIndex is assigned at the end.
      next = -1;
    } else {
      Log(FormatString("Animation Lua command failed: switchtotimeline target timeline [%s] not found.",
                       keys.switchTo));
    }
  }
  if (keys.jumpTo.HasText()) {
    // "3" jumps to 3 and "0" to 0. "loop" gives 0 from strtol without a leading '0', so it is
    // looked up as a keyframe name, or gives -1 without a timeline.
    next = static_cast<std::int32_t>(std::strtol(keys.jumpTo.Data(), nullptr, 10));
    if (next == 0 && keys.jumpTo.Data()[0] != '0') next = mTimeline ? mTimeline->FindKeyframe(keys.jumpTo) : -1;
  }
  // The jump target is stored and the index stays on this keyframe for the delay. For example,
  // delay 250 waits 250 ms and then jumps when this keyframe runs again.
  if (keys.delay != kUnset) {
    mDelayedIndex = next;
    mDelayedJump = true;
    next = mKeyframeIndex;
    // -1 pauses instead of waiting. After truncation, -1 means no wait and -2 means one default
    // frame time.
    if (keys.delay == -1.0) {
      SetPaused(true);
      result = 1;
    } else {
      result = TruncateToInt32(keys.delay);
      if (result == -1) result = 0;
      if (result == -2) result = DefaultFrameTime();
    }
  }
  if (keys.textureFrame != kUnset) {
    // An earlier delay has already stored the target, so that target is kept.
    if (!mDelayedJump) mDelayedIndex = next;
    next = mKeyframeIndex;
    mDelayedJump = true;
    mFrame = TruncateToInt32(keys.textureFrame);
    // A frame set without a delay is held for one default frame time.
    if (keys.delay == kUnset) result = DefaultFrameTime();
  }
  mKeyframeIndex = next;
  // A next index equal to the count, such as a last lua keyframe, ends playback.
  return EndCheck() ? 1 : result;
}

void T2dAnimationInstance::RunUntilTimed() {
  mRemaining = 0;
  for (int run = 0; run < kMaxKeyframesPerRun; ++run) {
    const int result = RunKeyframe();
    if (result != 0) {
      // mRemaining holds the wait as negative ms. -INT32_MIN does not fit in int32, so that one
      // value is stored as INT32_MAX.
      mRemaining = result == INT32_MIN ? INT32_MAX : -result;
      return;
    }
  }
  // Keyframes that jump among themselves without ever taking time would
  // run for ever: the playback ends here, showing the frame it reached.
  Log(FormatString("Animation failure: Timeline %s runs more than %d keyframes without taking time; stopped",
                   mTimeline ? mTimeline->GetName() : TString(), kMaxKeyframesPerRun));
  // The index and frame stay where the cycle left them.
  mPlaying = false;
}

void T2dAnimationInstance::Update() {
  // Lua keyframes may drop the last outside reference to this instance.
  const std::shared_ptr<TAnimationInstance> keepAlive = weak_from_this().lock();
  TAnimationInstance::Update();
  const std::int32_t now = PlaybackMs();
  // When no time has passed and playback has started, there is nothing to do.
  if (now == mLastTime && mKeyframeIndex != -1) return;
  while (mPlaying && !IsPaused()) {
    mSwitched = false;
    // This is the first run, or the first after a switch (index and frame both -1). A new timeline
    // runs from keyframe 0 before any time is counted.
    if (mKeyframeIndex == -1 || mFrame == -1) {
      if (mKeyframeIndex == -1) mKeyframeIndex = 0;
      mFrame = 0;
      RunUntilTimed();
      if (mSwitched) continue;
    }
    // Capped per call: a 1000 ms gap advances only 200 ms.
    std::int64_t elapsed = std::min<std::int64_t>(std::int64_t{now} - mLastTime, kMaxUpdateStep);
    do {
      // Elapsed plus remaining below 0 means the current keyframe still has time. For example,
      // remaining -100 with elapsed 30 stores -70.
      if (!mPlaying || elapsed + mRemaining < 0) {
        mRemaining = static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed + mRemaining, INT32_MIN, 0));
        mLastTime = now;
        return;
      }
      const T2dKeyFrame& keyframe = CurrentKeyframe();
      const bool runsAtOnce = keyframe.command == T2dKeyFrame::kJumpTo ||
                              keyframe.command == T2dKeyFrame::kSwitchToTimeline ||
                              keyframe.command == T2dKeyFrame::kLua;
      // A timed keyframe whose time is up is left for the next one. Jumps, switches and lua
      // keyframes are run again in place, which is how a lua delay's second visit happens.
      if (!runsAtOnce && keyframe.time != T2dKeyFrame::kPause &&
          keyframe.GetDuration(mFrameTimeOverride, DefaultFrameTime()) != 0) {
        ++mKeyframeIndex;
        if (EndCheck()) return;
      }
      const std::int32_t old = mRemaining;
      RunUntilTimed();
      if (IsPaused()) {
        // The time is frozen from here: what was worked through until now
        // must not count again once the playback resumes.
        mLastTime = now;
        mSwitched = false;
        return;
      }
      // old is the used-up keyframe's negative leftover. With remaining -100 and elapsed 130, the
      // next keyframe starts with 30 ms already spent.
      elapsed += old;
    } while (!mSwitched);
  }
}

void T2dAnimationInstance::SetAnimation(std::shared_ptr<TAnimation> animation) {
  // mTimeline is empty for an animation that is not keyframed.
  mTimeline = std::dynamic_pointer_cast<TKeyFramedAnimation>(T2dAnimation::Cast(animation));
  TAnimationInstance::SetAnimation(std::move(animation));
}

void T2dAnimationInstance::SetClock(std::shared_ptr<TClock> clock) {
  // The time is carried over, but SetTime also rewinds to keyframe 0, so changing the clock
  // restarts the timeline.
  const float time = GetTime();
  TAnimationInstance::SetClock(std::move(clock));
  SetTime(time);
}

void T2dAnimationInstance::SetPaused(bool paused) {
  // Read before the base call, which changes IsPaused.
  const bool resuming = !paused && IsPaused();
  TAnimationInstance::SetPaused(paused);
  // Only a resume on a pause keyframe, after playback has started, advances; other resumes go on
  // where they stopped.
  if (!resuming || CurrentKeyframe().time != T2dKeyFrame::kPause || mKeyframeIndex == -1) return;
  ++mKeyframeIndex;
  if (!EndCheck()) RunUntilTimed();
}

void T2dAnimationInstance::SetTime(float seconds) {
  TAnimationInstance::SetTime(seconds);
  mPlaying = true;
  // Playback restarts at keyframe 0 with no time left, counting from the current playback time.
  mKeyframeIndex = 0;
  mRemaining = 0;
  mLastTime = PlaybackMs();
  if (seconds != 0.0f)
    Log("Velvork doesn't support arbitrary time offsets within a keyframed animation; rewinding.");
}

}  // namespace VK50
