// Animation commands: small objects that change one window over game time
// (fade, rotate, zoom, scale, move, shake, path move), call a Lua function
// every step, run a Lua text after a delay, or step through a Lua table of
// timed callbacks. They live in animation lists (TAniList.h), are made by
// kind name through TAniFactory (TAniFactory.h), loaded from a Lua table or
// set up by a starter, resumed, then updated with the step's game seconds.
//
// A new command is finished until Resume. Update answers false when the
// command cannot go on (its target is gone); the list then stops it. A
// finished command is deleted by the list at the end of the pass.
//
// Saved form (little-endian, TBuffer): the common record (tag 100, elapsed,
// duration, progress, looped, finished, target name and, for a name, the
// target's 17-byte window key), then each kind's own fields in the kind's
// order. Reads check the buffer's failure flag and every count against the
// bytes left: a damaged record answers false and leaves the command as it
// was. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TLuaTable;
class TWindow;
}  // namespace VK50

class TWindowRGBA;

class TAni {
 public:
  // The tag that opens every saved record.
  static constexpr std::int32_t kRecordTag = 100;

  TAni() = default;
  virtual ~TAni() = default;
  TAni(const TAni&) = delete;
  TAni& operator=(const TAni&) = delete;

  virtual const char* GetClassName() const { return "TAni"; }
  // "pausable" (default true; false runs the command in the non-pausable
  // pass) and "target" (a window name under the game). False when a kind's
  // required key or target is missing; the caller then deletes the command.
  virtual bool Load(VK50::TLuaTable& table);
  virtual bool SetTarget(VK50::TWindow* window);
  virtual void Resume() { mFinished = false; }
  virtual void Stop() { mFinished = true; }
  virtual void Reset();
  // elapsed += dt; progress = elapsed / duration clamped to 0..1 (1 for
  // duration 0; untouched while endless, duration < 0); at the end a looped
  // command restarts through Reset keeping the overshoot, another stops.
  virtual bool Update(float dt);
  virtual void Serialize(VK50::TBuffer& buffer) const;
  virtual bool Deserialize(VK50::TBuffer& buffer);

  // Null once a game window target (TWindowRGBA) has been destroyed.
  VK50::TWindow* GetTarget() const { return Target(); }
  bool IsFinished() const { return mFinished; }
  // 0: runs in the pausable pass; 1: in the non-pausable one.
  int GetPassKind() const { return mPassKind; }
  void SetPassKind(int kind) { mPassKind = kind; }
  bool IsLooped() const { return mLooped; }
  void SetLooped(bool looped) { mLooped = looped; }
  float GetElapsed() const { return mElapsed; }
  void SetElapsed(float seconds) { mElapsed = seconds; }
  float GetDuration() const { return mDuration; }
  void SetDuration(float seconds) { mDuration = seconds; }
  float GetProgress() const { return mProgress; }

 protected:
  void WriteCommon(VK50::TBuffer& buffer) const;
  bool ReadCommon(VK50::TBuffer& buffer);
  VK50::TWindow* Target() const;
  // Game windows are held through their live handle, so that a command
  // whose target was destroyed sees no target instead of a freed window.
  void AssignTarget(VK50::TWindow* window);

  float mElapsed = 0;
  float mDuration = 0;
  float mProgress = 0;
  bool mLooped = false;
  bool mFinished = true;
  int mPassKind = 0;

 private:
  VK50::TWindow* mTarget = nullptr;
  std::shared_ptr<TWindowRGBA*> mTargetHandle;
};

// The commands that transform their target.
class TAniTransform : public TAni {
 public:
  const char* GetClassName() const override { return "TAniTransform"; }
};

// Transforms that move the target from an origin: the target's left and top,
// or a spline item's drawing position.
class TAniTransformPos : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniTransformPos"; }
  // False for no window; the origin is taken from the window.
  bool SetTarget(VK50::TWindow* window) override;
  std::int32_t GetOriginX() const { return mOriginX; }
  std::int32_t GetOriginY() const { return mOriginY; }

 protected:
  // Places the target at (x, y): a spline item's position and transforms, or
  // any other window's left and top, truncated towards zero.
  void PlaceTarget(float x, float y);
  void WriteOrigin(VK50::TBuffer& buffer) const;
  void ReadOrigin(VK50::TBuffer& buffer, std::int32_t& x, std::int32_t& y) const;

  std::int32_t mOriginX = 0;
  std::int32_t mOriginY = 0;
};

// The alpha fade of a window; made by TWindowRGBA::FadeTo, never by name.
class TAniAlpha : public TAni {
 public:
  const char* GetClassName() const override { return "TAniAlpha"; }
  // "alpha", "time"; a target is required.
  bool Load(VK50::TLuaTable& table) override;
  // Sets the alpha of a TWindowRGBA target; a fade that ends at 0 hides it.
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // From the window's alpha (or 1 / 0 by its visible flag) to the alpha
  // clamped to 0..1 over the seconds; a target alpha above 0 shows the
  // window at once. False for no window.
  bool Start(VK50::TWindow* window, float alpha, float seconds);

  float GetStartAlpha() const { return mStartAlpha; }
  float GetTargetAlpha() const { return mTargetAlpha; }

 private:
  float mStartAlpha = 0;
  float mTargetAlpha = 0;
};

// Turns a game item by an angle over the time (an endless turn at a speed
// for a negative time).
class TAniRotate : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniRotate"; }
  // "angle" (degrees), "time", "acc"; the target must be a game item.
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  bool Start(VK50::TWindow* window, float degrees, float seconds);
  void SetAcc(bool acc) { mAcc = acc; }
  float GetSpeed() const { return mSpeed; }

 private:
  float mStartAngle = 0;
  float mAngle = 0;
  float mSpeed = 0;
  bool mAcc = false;
};

// Zooms a game item or a spline item from its zoom to a target zoom.
class TAniZoom : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniZoom"; }
  // "time", "zoom", "acc", and "sourceZoom" (optional).
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  void Start(VK50::TWindow* window, float zoom, float seconds);
  void SetAcc(float acc) { mAcc = acc; }
  // The zoom the command starts from, in place of the target's own.
  void SetSource(float zoom) { mSource = zoom; }
  float GetCurrent() const { return mCurrent; }

 private:
  float mAcc = 0;
  float mCurrent = 1.0f;
  float mTargetZoom = 1.0f;
  float mSource = 1.0f;
};

// Scales a game item about its centre.
class TAniScale : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniScale"; }
  // "scale", "time", "acc"; the target must be a game item.
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  void Setup(float scale, float seconds, bool acc);

 private:
  float mBase = 1.0f;
  float mScale = 1.0f;
  bool mAcc = false;
};

// Moves a window or item from its origin by a delta.
class TAniMove : public TAniTransformPos {
 public:
  const char* GetClassName() const override { return "TAniMove"; }
  // "pos" {x, y} (required), "time", "acc", "absolute" (default true).
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // An absolute point is taken relative to the origin.
  bool Start(VK50::TWindow* window, float x, float y, float seconds, bool acc, bool absolute);

 private:
  bool mAcc = false;
  float mDeltaX = 0;
  float mDeltaY = 0;
};

// Shakes a window around its origin in random straight segments, for ever.
class TAniShake : public TAniTransformPos {
 public:
  const char* GetClassName() const override { return "TAniShake"; }
  // "rx", "ry", "speed"; looped.
  bool Load(VK50::TLuaTable& table) override;
  // Starts the next segment from where the window is.
  void Reset() override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  void Setup(float rx, float ry, float speed);

 private:
  void NextSegment();

  float mRx = 0;
  float mRy = 0;
  float mSpeed = 0;
  float mSegmentX = 0;
  float mSegmentY = 0;
  float mFromX = 0;
  float mFromY = 0;
  float mToX = 0;
  float mToY = 0;
};

// A point of a path: x, y and the travel time to the next point.
struct TPathPoint {
  float x = 0;
  float y = 0;
  float time = 0;
};

// Moves a window or spline item along the points of a path.
class TAniPathMove : public TAniTransformPos {
 public:
  const char* GetClassName() const override { return "TAniPathMove"; }
  // "path" (required): "loop", "absolute" and the points {x, y, time}.
  bool Load(VK50::TLuaTable& table) override;
  void Reset() override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  void LoadPath(VK50::TWindow* window, VK50::TLuaTable& path);

  std::vector<TPathPoint>& GetPoints() { return mPoints; }
  std::int32_t GetSegment() const { return mSegment; }

 private:
  float mSegmentStart = 0;
  std::int32_t mSegment = 0;
  std::vector<TPathPoint> mPoints;
};

// Calls a Lua function every step with (elapsed, dt) while its target is
// shown; endless until the function answers false or the target is gone.
class TAniFunc : public TAni {
 public:
  TAniFunc() { mDuration = -1; }
  ~TAniFunc() override;
  const char* GetClassName() const override { return "TAniFunc"; }
  // "func" (required).
  bool Load(VK50::TLuaTable& table) override;
  // Sets "thisItem" to the target's name and the item functions to the
  // target (ItemSetters.h), then calls the function.
  bool Update(float dt) override;
  // Tag 100 and the common record; lists save a function command by its
  // kind name only.
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // Takes the handle (deleted with the command).
  void SetFunction(VK50::TLuaFunction* function);

 private:
  VK50::TLuaFunction* mFunction = nullptr;
};

// Runs a Lua text once its delay of game time has passed, or a hook the
// game may leave out, by name (RunIfDefined).
class TAniCommand : public TAni {
 public:
  const char* GetClassName() const override { return "TAniCommand"; }
  // "time", "command".
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // A negative delay counts as 0; no target.
  void Start(float seconds, const VK50::TString& command);
  // The same, calling the global function hook when the game defines it.
  void StartHookCall(float seconds, const VK50::TString& hook);
  const VK50::TString& GetCommand() const { return mCommand; }

 private:
  // A hook call's record is tagged apart from a text's.
  static constexpr std::int32_t kHookTag = kRecordTag + 1;

  VK50::TString mCommand;
  bool mHook = false;
};

// Steps through a global Lua table of timed callbacks: each entry has "time"
// and the functions "onBegin", "onEnd" and "onProcess" (each optional).
class TAction : public TAni {
 public:
  static constexpr int kMaxSteps = 64;

  TAction();
  ~TAction() override;
  const char* GetClassName() const override { return "TAction"; }
  // "table" (required, not empty).
  bool Load(VK50::TLuaTable& table) override;
  bool Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  // Reads the record, then rebuilds the steps from the current Lua table.
  bool Deserialize(VK50::TBuffer& buffer) override;
  // The steps of the global table of that name; false when there is none.
  // Entries past the 64th only lengthen the action.
  bool LoadSteps(const VK50::TString& name);
  // Jumps to the end of the current step.
  void SkipCurrentStep();

  const VK50::TString& GetTableName() const { return mTableName; }
  int GetStepCount() const { return mStepCount; }
  int GetCurrentStep() const { return mCurrentStep; }

 private:
  struct TStep {
    float time = 0;
    std::unique_ptr<VK50::TLuaFunction> onBegin;
    std::unique_ptr<VK50::TLuaFunction> onEnd;
    std::unique_ptr<VK50::TLuaFunction> onProcess;
  };
  void ClearSteps();

  VK50::TString mTableName;
  TStep mSteps[kMaxSteps];
  int mStepCount = 0;
  int mCurrentStep = -1;
  VK50::TWindow* mGame = nullptr;
};
