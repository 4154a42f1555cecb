// Animation commands: timed changes of a target window that the game runs
// from animation lists (TAniList.h). A command is made by kind name through
// TAniFactory (TAniFactory.h), loaded from a Lua table, resumed, then updated
// with the frame's seconds until it finishes.
//
// A new command is finished until Resume; its elapsed time, duration and
// progress are 0 and it has no target. Kinds:
//   TAniTransform   base of the commands that move, turn or scale the target:
//                   TAniTransformPos (TAniMove, TAniPathMove), TAniShake,
//                   TAniScale, TAniRotate, TAniZoom;
//   TAniFunc        calls a Lua function every update (endless by default);
//   TAction         an entry of the game's action table, by table name;
//   TAniCommand     a Lua text run in the game's Lua state after a delay;
//   TAniAlpha       the colour fade of a game window (TWindowRGBA).
// Each kind names its class (GetClassName); saved lists store "class " and
// that name.
//
// These are the forms the list operations, the factories and the saved
// state need; the kinds' own motion belongs to the animation commands and
// grows here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TLuaTable;
class TWindow;
}  // namespace VK50

class TAni {
 public:
  TAni() = default;
  virtual ~TAni() = default;
  TAni(const TAni&) = delete;
  TAni& operator=(const TAni&) = delete;

  virtual const char* GetClassName() const { return "TAni"; }
  // "pausable" (default true) and the target window by its "target" name.
  virtual void Load(VK50::TLuaTable& table);
  virtual bool SetTarget(VK50::TWindow* window);
  virtual void Resume() { mFinished = false; }
  virtual void Stop() { mFinished = true; }
  virtual void Reset();
  // elapsed += dt; progress = elapsed / duration in [0, 1] (1 for duration
  // 0); at the end it loops, keeping the overshoot, or stops. Endless
  // (negative duration) commands keep progress 0.
  virtual void Update(float dt);
  // The common fields and the target's window key and name.
  virtual void Serialize(VK50::TBuffer& buffer) const;
  // False when the buffer is damaged.
  virtual bool Deserialize(VK50::TBuffer& buffer);

  VK50::TWindow* GetTarget() const { return mTarget; }
  bool IsFinished() const { return mFinished; }
  bool IsPausable() const { return mPausable; }
  bool IsLooped() const { return mLooped; }
  void SetLooped(bool looped) { mLooped = looped; }
  float GetElapsed() const { return mElapsed; }
  float GetDuration() const { return mDuration; }
  void SetDuration(float seconds) { mDuration = seconds; }
  float GetProgress() const { return mProgress; }

 protected:
  VK50::TWindow* mTarget = nullptr;
  float mElapsed = 0;
  float mDuration = 0;
  float mProgress = 0;
  bool mLooped = false;
  bool mFinished = true;
  bool mPausable = true;
};

class TAniTransform : public TAni {
 public:
  const char* GetClassName() const override { return "TAniTransform"; }
};

class TAniTransformPos : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniTransformPos"; }
};

class TAniMove : public TAniTransformPos {
 public:
  const char* GetClassName() const override { return "TAniMove"; }
};

class TAniShake : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniShake"; }
};

class TAniScale : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniScale"; }
  float GetFactor(int index) const { return mFactors[index]; }

 private:
  float mFactors[2] = {1.0f, 1.0f};
};

class TAniRotate : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniRotate"; }
};

class TAniZoom : public TAniTransform {
 public:
  const char* GetClassName() const override { return "TAniZoom"; }
  float GetFactor(int index) const { return mFactors[index]; }

 private:
  float mFactors[3] = {1.0f, 1.0f, 1.0f};
};

// A point of a path: x, y and the time it is reached.
struct TPathPoint {
  float x = 0;
  float y = 0;
  float time = 0;
};
static_assert(sizeof(TPathPoint) == 12, "path points are saved as 12 raw bytes");

class TAniPathMove : public TAniTransformPos {
 public:
  // The most points a saved path may hold; a larger count is damage.
  static constexpr std::int32_t kMaxSavedPoints = 1 << 16;

  const char* GetClassName() const override { return "TAniPathMove"; }
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // The point block: a 32-bit count, then x, y, time per point.
  void WritePoints(VK50::TBuffer& buffer) const;
  // Resizes the path to the count read (new points are zeros) and copies
  // the points; false, with the path unchanged, for a count that is negative,
  // too large or longer than the bytes left.
  bool ReadPoints(VK50::TBuffer& buffer);

  std::vector<TPathPoint>& GetPoints() { return mPoints; }

 private:
  std::vector<TPathPoint> mPoints;
};

class TAniFunc : public TAni {
 public:
  TAniFunc() { mDuration = -1; }
  ~TAniFunc() override;
  const char* GetClassName() const override { return "TAniFunc"; }
  // Names the target in "thisItem", binds the item setters to it
  // (ItemSetters.h) and calls the function.
  void Update(float dt) override;
  // Takes the handle (deleted with the command).
  void SetFunction(VK50::TLuaFunction* function);

 private:
  VK50::TLuaFunction* mFunction = nullptr;
};

class TAction : public TAni {
 public:
  const char* GetClassName() const override { return "TAction"; }
  const VK50::TString& GetTableName() const { return mTableName; }
  void SetTableName(const VK50::TString& name) { mTableName = name; }

 private:
  VK50::TString mTableName;
};

class TAniCommand : public TAni {
 public:
  const char* GetClassName() const override { return "TAniCommand"; }
  // Once the delay has run out, runs the text in the game's Lua state and
  // finishes.
  void Update(float dt) override;
  void Serialize(VK50::TBuffer& buffer) const override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // A negative delay counts as 0.
  void SetDelay(float seconds) { mDelay = seconds < 0 ? 0.0f : seconds; }
  float GetDelay() const { return mDelay; }
  void SetCommand(const VK50::TString& text) { mCommand = text; }
  const VK50::TString& GetCommand() const { return mCommand; }

 private:
  float mDelay = 0;
  VK50::TString mCommand;
};

class TAniAlpha : public TAni {
 public:
  const char* GetClassName() const override { return "TAniAlpha"; }
  // Moves the target's alpha from the start to the target alpha.
  void Update(float dt) override;
  void SetAlphas(float start, float target) {
    mStartAlpha = start;
    mTargetAlpha = target;
  }
  float GetTargetAlpha() const { return mTargetAlpha; }

 private:
  float mStartAlpha = 0;
  float mTargetAlpha = 0;
};
