// The game's effect object and the task that steps every effect.
//
// TFxSprite is a sprite of the engine's sprite tree that runs one particle
// script from "fx/". It feeds the script its world position ("dLocus"), up
// direction ("dUp") and seconds stepped ("dTotalTime"), plus the game
// particle functions (FxDataSources.h), and defines two Lua functions in the
// script's state: "CreateFx" (a child effect, its spec relative to the
// creating script's folder) and "RegisterDataSource" (a named source of 1 to
// 4 floats that game scripts set from outside). The script is switched on
// and off through its global "gActive" (SetFxActive).
//
// An effect steps only on the shared TFxSpriteAnimTask, in whole 12 ms
// steps, and only once it has been drawn and while it is not paused. It
// leaves the task when it is destroyed or its script calls "Done"; a done
// effect is also taken out of its parent effect.
//
// Rules for callers:
// - Always hold a sprite through the shared pointer CreateFxSprite answers;
//   a parent holds its children, the task only weak references.
// - The Lua closures of the script point at the sprite; they live in its own
//   Lua state and die with it (the shared-script setting "lpsonescript" is
//   not supported by effect sprites).
// - Main thread only; Draw runs inside 2D drawing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/TSprite.h"
#include "game/base/TGameThread.h"
#include "game/base/TWindowRGBA.h"
#include "game/fx/FxDataSources.h"

namespace VK50 {
class TLuaScriptErrorScope;
}  // namespace VK50

class TFxSpriteAnimTask;

class TFxSprite : public VK50::TSprite, public TSerializeEntity {
 public:
  VK50_TYPE_IDENTITY(TFxSprite)

  static constexpr std::int32_t kStepMs = 12;
  static constexpr float kStepSeconds = 0.012f;

  explicit TFxSprite(std::int32_t layer);
  ~TFxSprite() override;

  const char* GetClassName() const override { return "TFxSprite"; }
  bool IsA(VK50::TTypeIdentity identity) const override {
    return identity == TypeIdentity() || VK50::TSprite::IsA(identity);
  }
  // The sprite as an effect sprite, or null.
  static TFxSprite* Cast(VK50::TSprite* sprite);

  // An empty path loads nothing and answers true (the sprite never steps).
  // Otherwise registers the data sources and game functions, loads the
  // script and, when it loaded, enters the task (null: the shared one).
  bool Load(const VK50::TString& path, TFxSpriteAnimTask* task);
  // One fixed step: first the pending skip in whole steps, then one more.
  // Nothing before the first draw or while paused.
  void Step();
  // Children of negative layer, the own drawable, the particles (world
  // positions, the record's alpha), then the other children. Records the
  // world position and up direction for the script, and starts stepping.
  void Draw(const VK50::TDrawTransform& parent, int depth) override;

  // Runs the code in this script and in each direct effect child's.
  void DoLuaString(const VK50::TString& code);
  // The truth of the script's "gActive" (nil and false are false).
  bool IsActive() const;
  // This sprite and every effect below it.
  void SetPaused(bool paused);
  bool IsPaused() const { return mPaused; }
  bool IsStarted() const { return mStarted; }
  bool IsDone() const { return mParticles.IsDone(); }

  bool HasUserData(const VK50::TString& name) const { return mUserData.count(name) != 0; }
  // This sprite's entry, else the first in the effect children, depth
  // first; null when none.
  std::shared_ptr<TExternalEmitterUserData> FindUserData(const VK50::TString& name);

  // Life time to fast-forward at the next step; the sum stops at the
  // largest count instead of wrapping to a small one.
  void AddSkip(std::uint32_t ms) { mSkip = ms > UINT32_MAX - mSkip ? UINT32_MAX : mSkip + ms; }
  std::uint32_t GetSkip() const { return mSkip; }

  // The user data sources and, after them, each direct effect child's state.
  void Serialize(VK50::TBuffer& buffer) override;
  // False, logged, at the first damaged record (a value count outside 0 to
  // 4, a count or name longer than the bytes left); what was read before it
  // stays.
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Places the sprite: the translation row of its own transform.
  void SetPosition(float x, float y);

  VK50::TLuaParticleSystem& GetParticles() { return mParticles; }
  const VK50::TString& GetScriptPath() const { return mScriptPath; }
  const VK50::TString& GetFolder() const { return mFolder; }
  float GetTotalTime() const { return mTime.seconds; }
  const VK50::TVec2& GetLocus() const { return mLocus.position; }
  const VK50::TVec2& GetUp() const { return mUp.direction; }
  const std::map<VK50::TString, std::shared_ptr<TExternalEmitterUserData>>& GetUserData() const {
    return mUserData;
  }

 private:
  friend std::shared_ptr<TFxSprite> CreateFxSprite(std::int32_t, const VK50::TString&, TFxSpriteAnimTask*);

  // The Lua functions of the script.
  int LuaCreateFx(lua_State* state);
  // LuaCreateFx's work, under the scope that raises a failed read of the
  // description once it is done.
  void CreateFxFromDescription(lua_State* state, const VK50::TLuaScriptErrorScope& scope);
  bool RegisterDataSource(VK50::TString name, std::int32_t width, float value);
  void BindCreateFx();
  bool ReadState(VK50::TBuffer& buffer);

  // The sources outlive the particle system, which keeps plain pointers.
  TEmitterLocus mLocus;
  TEmitterUp mUp;
  TEmitterTime mTime;
  std::map<VK50::TString, std::shared_ptr<TExternalEmitterUserData>> mUserData;
  VK50::TLuaParticleSystem mParticles;
  VK50::TString mScriptPath;
  VK50::TString mFolder;
  bool mPaused = false;
  bool mStarted = false;
  std::uint32_t mSkip = 0;
};

// Makes the sprite of the layer, defines "CreateFx" and "gParent" in its
// script, keeps the path's folder (up to its last "/") and loads the path
// on the task (null: the shared one). The sprite is answered whether or not
// the script loaded.
std::shared_ptr<TFxSprite> CreateFxSprite(std::int32_t layer, const VK50::TString& path,
                                          TFxSpriteAnimTask* task = nullptr);
// "gActive = true" or "gActive = false" in the effect and its direct effect
// children; nothing for a null sprite.
void SetFxActive(TFxSprite* sprite, bool active);
inline void SetFxActive(const std::shared_ptr<TFxSprite>& sprite, bool active) { SetFxActive(sprite.get(), active); }

// The one task that steps every effect sprite every 20 ms of its clock: n =
// the whole 12 ms steps in the game timer's delta (at most 4; the rest is
// dropped), n steps for each live effect. It drops effects that are gone or
// done, and ends (deleted by its task list) once it holds none; the next
// Get makes a new one.
class TFxSpriteAnimTask : public TBaseAniTask {
 public:
  static constexpr std::int32_t kPeriodMs = 20;
  static constexpr int kMaxSteps = 4;

  ~TFxSpriteAnimTask() override;

  // The task, made when there is none: entered in the platform's task list
  // (when a platform exists), on the game clock when one exists, due 20 ms
  // from now and every 20 ms from each run.
  static TFxSpriteAnimTask* Get();
  // The task when there is one, without making it.
  static TFxSpriteAnimTask* Find();

  bool Animate() override;

  void Add(const std::shared_ptr<TFxSprite>& sprite) { mSprites.insert(sprite); }
  std::size_t GetSpriteCount() const { return mSprites.size(); }
  // The whole 12 ms steps in a delta, at most 4.
  static int StepsFor(float seconds);

 private:
  TFxSpriteAnimTask() = default;

  std::set<std::weak_ptr<TFxSprite>, std::owner_less<std::weak_ptr<TFxSprite>>> mSprites;
};
