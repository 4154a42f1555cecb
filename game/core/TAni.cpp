/*
 * Implements animation timing, saving and the script-driven kinds. TAni::Update advances elapsed
 * time and derives a progress in [0, 1] from the duration. At the end it either wraps a looped
 * animation or stops it. Derived Updates call it first and then apply mProgress to their target.
 * Serialize and Deserialize use a fixed field order, which derived classes extend by appending
 * after the base fields. The target is written by key and name and found again by name.
 */
#include "game/core/TAni.h"

#include <lua.hpp>

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/core/TAniFactory.h"
#include "game/core/ItemSetters.h"
#include "game/core/TGame.h"
#include "game/core/TWindowRGBA.h"

using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

// The script the game's Lua texts run in: the game's, else the GUI script.
VK50::TScript* GameScript() {
  // The game's own script wins when a game exists and has one.
  if (TGame* game = TGame::Get()) {
    if (game->GetGameScript() != nullptr) return game->GetGameScript();
  }
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr ? manager->GetScript() : nullptr;
}

}  // namespace

void TAni::Load(VK50::TLuaTable& table) {
  // "pausable" defaults to true. A target name that finds no window leaves the current target as
  // it was.
  mPausable = table.GetBool("pausable", true);
  const TString target = table.GetString("target", TString());
  if (TWindow* window = FindAniTargetWindow(target)) SetTarget(window);
}

bool TAni::SetTarget(TWindow* window) {
  mTarget = window;
  return true;
}

void TAni::Reset() {
  mElapsed = 0;
  mProgress = 0;
}

void TAni::Update(float dt) {
  mElapsed += dt;
  // With a negative duration, time accumulates but progress never changes and the animation never
  // stops.
  if (mDuration < 0) return;
  if (mDuration == 0) {
    // A zero duration jumps to full progress. With any non-negative elapsed time it then stops on
    // this first update, since looping needs a positive duration.
    mProgress = 1;
  } else {
    // For example, a duration of 2 and an elapsed time of 0.5 give a progress of 0.25.
    mProgress = mElapsed / mDuration;
    if (mProgress < 0) mProgress = 0;
    if (mProgress > 1) mProgress = 1;
  }
  if (mElapsed < mDuration) return;
  if (mLooped && mDuration > 0) {
    while (mElapsed >= mDuration) mElapsed -= mDuration;
    mProgress = mElapsed / mDuration;
  } else {
    Stop();
  }
}

void TAni::Serialize(TBuffer& buffer) const {
  TWindowKey key;
  TString name;
  if (mTarget != nullptr) {
    key = GetWindowKey(mTarget);
    name = mTarget->GetName();
  }
  // The order is the key digest, a validity byte, the name, elapsed, duration, progress, then
  // looped, finished and pausable bytes. Deserialize reads exactly this order.
  buffer.AppendBytes(key.digest, sizeof key.digest);
  buffer.AppendByte(key.valid ? 1 : 0);
  buffer.AppendString(name);
  buffer.AppendFloat(mElapsed);
  buffer.AppendFloat(mDuration);
  buffer.AppendFloat(mProgress);
  buffer.AppendByte(mLooped ? 1 : 0);
  buffer.AppendByte(mFinished ? 1 : 0);
  buffer.AppendByte(mPausable ? 1 : 0);
}

bool TAni::Deserialize(TBuffer& buffer) {
  TWindowKey key;
  buffer.ReadBytes(key.digest, sizeof key.digest);
  key.valid = buffer.ReadByte() != 0;
  const TString name = buffer.ReadString();
  const float elapsed = buffer.ReadFloat();
  const float duration = buffer.ReadFloat();
  const float progress = buffer.ReadFloat();
  const bool looped = buffer.ReadByte() != 0;
  const bool finished = buffer.ReadByte() != 0;
  const bool pausable = buffer.ReadByte() != 0;
  // All fields are read into locals first, so a failed read leaves the animation unchanged.
  if (buffer.Failed()) return false;
  mElapsed = elapsed;
  mDuration = duration;
  mProgress = progress;
  mLooped = looped;
  mFinished = finished;
  mPausable = pausable;
  // The target is found again by its name.
  mTarget = FindAniTargetWindow(name);
  return true;
}

void TAniPathMove::WritePoints(TBuffer& buffer) const {
  // A count followed by the points' raw bytes; ReadPoints expects the same layout.
  buffer.AppendInt(static_cast<std::int32_t>(mPoints.size()));
  if (!mPoints.empty()) {
    buffer.AppendBytes(mPoints.data(), static_cast<std::int32_t>(mPoints.size() * sizeof(TPathPoint)));
  }
}

bool TAniPathMove::ReadPoints(TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  if (buffer.Failed() || count < 0 || count > kMaxSavedPoints) return false;
  const std::int64_t bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(TPathPoint));
  // The size is checked in 64 bits against the bytes left, before any allocation, so a corrupt
  // count cannot allocate or overflow.
  if (bytes > buffer.GetSize() - buffer.GetPosition()) return false;
  std::vector<TPathPoint> points(static_cast<std::size_t>(count));
  if (count > 0 && !buffer.ReadBytes(points.data(), static_cast<std::int32_t>(bytes))) return false;
  // mPoints is replaced only after a complete read.
  mPoints = std::move(points);
  return true;
}

void TAniPathMove::Serialize(TBuffer& buffer) const {
  TAniTransformPos::Serialize(buffer);
  WritePoints(buffer);
}

bool TAniPathMove::Deserialize(TBuffer& buffer) {
  // The base fields come first; when they fail, the points are not read.
  return TAniTransformPos::Deserialize(buffer) && ReadPoints(buffer);
}

TAniFunc::~TAniFunc() { delete mFunction; }

void TAniFunc::SetFunction(VK50::TLuaFunction* function) {
  // Takes ownership of the new function and deletes the previous one.
  delete mFunction;
  mFunction = function;
}

void TAniFunc::Update(float dt) {
  TAni::Update(dt);
  if (mFunction == nullptr) return;
  lua_State* state = mFunction->GetLuaState();
  // The name goes in as a value: it never becomes part of Lua source.
  lua_pushstring(state, mTarget != nullptr ? mTarget->GetName().Data() : "");
  lua_setglobal(state, "thisItem");
  BindItemSetters(state, mTarget);
  // The call passes no arguments and keeps no results.
  mFunction->Call(0, 0);
  UnbindItemSetters(state);
}

void TAniCommand::Update(float dt) {
  mElapsed += dt;
  // The delay is measured on this class's own mElapsed without TAni::Update, so duration and
  // looping play no part. The command runs exactly once, after Stop.
  if (mElapsed < mDelay) return;
  Stop();
  if (VK50::TScript* script = GameScript()) VK50::DoLuaString(script, mCommand.Data());
}

void TAniCommand::Serialize(TBuffer& buffer) const {
  TAni::Serialize(buffer);
  buffer.AppendFloat(mDelay);
  buffer.AppendString(mCommand);
}

bool TAniCommand::Deserialize(TBuffer& buffer) {
  if (!TAni::Deserialize(buffer)) return false;
  const float delay = buffer.ReadFloat();
  TString command = buffer.ReadString();
  if (buffer.Failed()) return false;
  SetDelay(delay);
  mCommand = command;
  return true;
}

void TAniAlpha::Update(float dt) {
  TAni::Update(dt);
  if (TWindowRGBA* window = TWindowRGBA::Cast(mTarget)) {
    // Linear blend: a start of 0, a target of 1 and a progress of 0.25 give an alpha of 0.25. A
    // target that is not an RGBA window is left untouched.
    window->SetAlpha(mStartAlpha + (mTargetAlpha - mStartAlpha) * mProgress);
  }
}
