/*
 * Implements the effect sprite and its shared stepping task. CreateFxSprite makes the sprite
 * through make_shared, binds the Lua globals, sets the folder and then calls Load, so the script
 * can already call CreateFx while it loads. Draw records where the effect stands and marks it
 * started. After that, the task's Animate calls Step a whole number of times per run, spending any
 * skip first. Child effects made by a script's CreateFx are owned by their parent sprite, while
 * the task keeps only weak references. Serialize and ReadState walk the same order (own data
 * sources, then each effect child), so the child tree must match when the state is read back.
 */
#include "game/fx/TFxSprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "game/base/TGameBase.h"

using VK50::TString;

namespace {

// The single live task. Its destructor clears this, so after the task list deletes an empty task
// the next Get makes a fresh one.
TFxSpriteAnimTask* sTask = nullptr;

// The script's table: its metamethods run as LuaScriptAccess.h says.
float NumberField(lua_State* state, int table, const char* key) {
  VK50::LuaProtectedGetField(state, table, key);
  // A missing or non-numeric field reads as 0, and the pop leaves the stack as it was.
  const float value = lua_isnumber(state, -1) ? static_cast<float>(lua_tonumber(state, -1)) : 0.0f;
  lua_pop(state, 1);
  return value;
}

std::int32_t BytesLeft(const VK50::TBuffer& buffer) { return buffer.GetSize() - buffer.GetPosition(); }

}  // namespace

TFxSprite::TFxSprite(std::int32_t layer) : VK50::TSprite(layer) {}

TFxSprite::~TFxSprite() = default;

TFxSprite* TFxSprite::Cast(VK50::TSprite* sprite) {
  if (sprite == nullptr || !sprite->IsA(TypeIdentity())) return nullptr;
  return static_cast<TFxSprite*>(sprite);
}

void TFxSprite::SetPosition(float x, float y) {
  VK50::TMat3& m = GetTransform().transform;
  m[6] = x;
  m[7] = y;
  // Sets the homogeneous slot so the translation applies when transforms are composed.
  m[8] = 1;
}

void TFxSprite::BindCreateFx() {
  lua_State* state = mParticles.GetScript()->GetState();
  VK50::LuaPushClosure(state, this, &TFxSprite::LuaCreateFx);
  VK50::LuaRawSetGlobal(state, "CreateFx");
  // gParent marks this sprite as the one that owns children made through CreateFx;
  // CreateFxFromDescription checks it.
  lua_pushlightuserdata(state, this);
  VK50::LuaRawSetGlobal(state, "gParent");
}

bool TFxSprite::Load(const TString& path, TFxSpriteAnimTask* task) {
  if (!path.HasText()) return true;
  mParticles.RegisterDataSource("dLocus", &mLocus);
  mParticles.RegisterDataSource("dUp", &mUp);
  mParticles.RegisterDataSource("dTotalTime", &mTime);
  RegisterGameParticleFunctions(mParticles);
  lua_State* state = mParticles.GetScript()->GetState();
  VK50::LuaPushClosure(state, this, &TFxSprite::RegisterDataSource);
  VK50::LuaRawSetGlobal(state, "RegisterDataSource");
  if (!mParticles.Load(path)) return false;
  mScriptPath = path;
  // Only a sprite owned by a shared pointer enters the task. Any other sprite loads but never
  // steps, which is why CreateFxSprite uses make_shared.
  const std::shared_ptr<TFxSprite> self = std::static_pointer_cast<TFxSprite>(weak_from_this().lock());
  if (self != nullptr) (task != nullptr ? task : TFxSpriteAnimTask::Get())->Add(self);
  return true;
}

void TFxSprite::Step() {
  if (!mStarted || mPaused) return;
  if (mSkip != 0) {
    const std::uint32_t steps = mSkip / kStepMs;
    // Cleared before stepping, so a skip that Lua adds during these updates waits for the next
    // Step. Example: 100 ms gives 8 steps, and the 4 ms remainder is dropped.
    mSkip = 0;
    for (std::uint32_t i = 0; i < steps; ++i) {
      mParticles.Update(kStepMs);
      mTime.seconds += kStepSeconds;
    }
  }
  mParticles.Update(kStepMs);
  mTime.seconds += kStepSeconds;
}

void TFxSprite::Draw(const VK50::TDrawTransform& parent, int depth) {
  if (!IsVisible()) return;
  const VK50::TDrawTransform world = ComposeTransform(GetTransform(), parent);
  // Drawing runs Lua that may drop the last outside owner of this sprite.
  const std::shared_ptr<VK50::TSprite> self = weak_from_this().lock();
  // The script's locus is the world translation, which is recomputed on every draw.
  mLocus.position = {world.transform[6], world.transform[7]};
  mUp.direction = {world.transform[3], -world.transform[4]};
  // Stepping begins only after the first draw, because the locus and up direction are meaningless
  // before it.
  mStarted = true;
  DrawChildren(world, depth, true);
  DrawSelf(world);
  mParticles.SetAlpha(world.factor);
  // Particle positions are world positions: no offset.
  mParticles.Draw(VK50::TVec3(0, 0, 0));
  DrawChildren(world, depth, false);
}

void TFxSprite::DoLuaString(const TString& code) {
  VK50::DoLuaString(mParticles.GetScript(), code.Data());
  // Copied: the code may change the children.
  const std::vector<std::shared_ptr<VK50::TSprite>> children = GetChildren();
  for (const std::shared_ptr<VK50::TSprite>& child : children) {
    if (TFxSprite* fx = Cast(child.get())) VK50::DoLuaString(fx->mParticles.GetScript(), code.Data());
  }
}

bool TFxSprite::IsActive() const {
  // const_cast because GetScript is not const. The read pops what it pushes.
  lua_State* state = const_cast<VK50::TLuaParticleSystem&>(mParticles).GetScript()->GetState();
  VK50::LuaRawGetGlobal(state, "gActive");
  const bool active = lua_toboolean(state, -1) != 0;
  lua_pop(state, 1);
  return active;
}

void TFxSprite::SetPaused(bool paused) {
  mPaused = paused;
  for (const std::shared_ptr<VK50::TSprite>& child : GetChildren()) {
    if (TFxSprite* fx = Cast(child.get())) fx->SetPaused(paused);
  }
}

std::shared_ptr<TExternalEmitterUserData> TFxSprite::FindUserData(const TString& name) {
  // This sprite's own entry wins over any child's entry of the same name.
  const auto found = mUserData.find(name);
  if (found != mUserData.end()) return found->second;
  for (const std::shared_ptr<VK50::TSprite>& child : GetChildren()) {
    TFxSprite* fx = Cast(child.get());
    if (fx == nullptr) continue;
    if (std::shared_ptr<TExternalEmitterUserData> data = fx->FindUserData(name)) return data;
  }
  return nullptr;
}

bool TFxSprite::RegisterDataSource(TString name, std::int32_t width, float value) {
  // A name already taken keeps its first source.
  if (HasUserData(name)) return false;
  std::shared_ptr<TExternalEmitterUserData> data = MakeUserData(static_cast<std::uint8_t>(width), value);
  if (data == nullptr) return false;
  mUserData[name] = data;
  // The particle system gets a plain pointer, so the entry must stay in the map as long as the
  // system.
  mParticles.RegisterDataSource(name, data.get());
  return true;
}

int TFxSprite::LuaCreateFx(lua_State* state) {
  return VK50::LuaCallRaisingScriptErrors(state, [this, state](const VK50::TLuaScriptErrorScope& scope) {
    CreateFxFromDescription(state, scope);
    return 0;
  });
}

void TFxSprite::CreateFxFromDescription(lua_State* state, const VK50::TLuaScriptErrorScope& scope) {
  // The stack top is saved so that every exit restores it. A call without a table makes a child at
  // 0,0 on layer 0 with an empty spec.
  const int top = lua_gettop(state);
  float x = 0, y = 0;
  std::int32_t layer = 0;
  TString spec;
  if (lua_istable(state, 1)) {
    x = NumberField(state, 1, "x");
    y = NumberField(state, 1, "y");
    const float layerValue = NumberField(state, 1, "layer");
    if (!VK50::ParticleFloatToInt(layerValue, layer)) layer = 0;
    VK50::LuaProtectedGetField(state, 1, "spec");
    if (lua_isstring(state, -1)) spec = TString(lua_tostring(state, -1));
    lua_pop(state, 1);
  }
  // Only this sprite's own handle is honoured: a light userdata a script
  // made could point anywhere.
  VK50::LuaRawGetGlobal(state, "gParent");
  // A nil gParent also counts as own.
  const bool ownParent = lua_touserdata(state, -1) == this || lua_isnil(state, -1);
  lua_pop(state, 1);
  // A description that could not be read makes no effect.
  if (scope.Failed()) {
    lua_settop(state, top);
    return;
  }
  // Example: folder "fx/smoke" and spec "spark.lua" give "fx/smoke/spark.lua".
  if (mFolder.HasText()) spec = mFolder + TString("/") + spec;
  std::shared_ptr<TFxSprite> child = CreateFxSprite(layer, spec, nullptr);
  child->SetPosition(x, y);
  // A child whose parent check failed is held only by the local pointer, so it is destroyed when
  // this returns.
  if (ownParent) AddChild(false, child);
  lua_settop(state, top);
}

void TFxSprite::Serialize(VK50::TBuffer& buffer) {
  // Format: count, then a name and values for each entry. The children's records follow in child
  // order.
  buffer.AppendInt(static_cast<std::int32_t>(mUserData.size()));
  for (const auto& [name, data] : mUserData) {
    buffer.AppendString(name);
    data->Serialize(buffer);
  }
  for (const std::shared_ptr<VK50::TSprite>& child : GetChildren()) {
    if (TFxSprite* fx = Cast(child.get())) fx->Serialize(buffer);
  }
}

bool TFxSprite::Deserialize(VK50::TBuffer& buffer) {
  if (ReadState(buffer)) return true;
  VK50::Log(VK50::FormatString("ERROR: TFxSprite: the saved state of %s is damaged", mScriptPath));
  return false;
}

bool TFxSprite::ReadState(VK50::TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  // An entry is at least a name length and a value count.
  if (buffer.Failed() || count < 0 || count > BytesLeft(buffer) / 8) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t length = buffer.ReadInt();
    if (buffer.Failed() || length < 0 || length > BytesLeft(buffer)) return false;
    TString name;
    if (length > 0) {
      name = TString(reinterpret_cast<const char*>(buffer.GetData() + buffer.GetPosition()), length);
      buffer.SetPosition(buffer.GetPosition() + length);
    }
    const auto found = mUserData.find(name);
    // An existing source is updated in place, so the particle system's pointer to it stays valid.
    if (found != mUserData.end()) {
      if (!found->second->Deserialize(buffer)) return false;
      continue;
    }
    auto data = std::make_shared<TExternalEmitterUserData>();
    if (!data->Deserialize(buffer)) return false;
    // A new entry without values would be a source of no width: skipped.
    if (data->GetWidth() == 0) continue;
    mUserData[name] = data;
    mParticles.RegisterDataSource(name, data.get());
  }
  // Children are read in the order Serialize wrote them. A child tree that differs misreads the
  // rest.
  for (const std::shared_ptr<VK50::TSprite>& child : GetChildren()) {
    TFxSprite* fx = Cast(child.get());
    if (fx != nullptr && !fx->ReadState(buffer)) return false;
  }
  return true;
}

std::shared_ptr<TFxSprite> CreateFxSprite(std::int32_t layer, const TString& path, TFxSpriteAnimTask* task) {
  auto sprite = std::make_shared<TFxSprite>(layer);
  // Bound and given its folder before Load, so CreateFx calls made during loading resolve against
  // the right folder.
  sprite->BindCreateFx();
  const int slash = path.FindChar('/', 4);
  sprite->mFolder = slash >= 0 ? path.Substring(0, slash) : TString();
  sprite->Load(path, task);
  return sprite;
}

void SetFxActive(TFxSprite* sprite, bool active) {
  if (sprite != nullptr) sprite->DoLuaString(active ? "gActive = true" : "gActive = false");
}

TFxSpriteAnimTask::~TFxSpriteAnimTask() {
  if (sTask == this) sTask = nullptr;
}

TFxSpriteAnimTask* TFxSpriteAnimTask::Find() { return sTask; }

TFxSpriteAnimTask* TFxSpriteAnimTask::Get() {
  if (sTask != nullptr) return sTask;
  // Made with new. The header says the platform's task list deletes it once Animate reports no
  // sprites.
  sTask = new TFxSpriteAnimTask;
  if (std::shared_ptr<VK50::TClock> clock = GetGameClock()) sTask->SetClock(clock);
  sTask->SetPeriod(kPeriodMs);
  if (VK50::TPlatform* platform = VK50::TApplication::GetPlatform()) platform->AddTask(sTask);
  return sTask;
}

int TFxSpriteAnimTask::StepsFor(float seconds) {
  // The delta comes from whole milliseconds; rounding to them first keeps a
  // float just under a whole step (0.036 -> 35.99 ms) from losing it.
  const long ms = VK50::TruncateToInteger<long>(std::round(static_cast<double>(seconds) * 1000.0));
  if (ms <= 0) return 0;
  // Example: 0.036 s gives 36 ms and 3 steps, and 0.1 s gives 8 steps capped to 4.
  return static_cast<int>(std::min<long>(ms / TFxSprite::kStepMs, kMaxSteps));
}

bool TFxSpriteAnimTask::Animate() {
  TBaseAniTask::Animate();
  const int steps = StepsFor(GetLastDelta());
  // Stepping runs Lua that may add effects or drop them: walk a copy.
  const std::vector<std::weak_ptr<TFxSprite>> sprites(mSprites.begin(), mSprites.end());
  for (const std::weak_ptr<TFxSprite>& weak : sprites) {
    const std::shared_ptr<TFxSprite> sprite = weak.lock();
    if (sprite == nullptr || sprite->IsDone()) {
      // owner_less lets an expired weak pointer still find and erase its entry.
      mSprites.erase(weak);
      // Removing a done sprite from its parent drops the parent's ownership of it.
      if (sprite != nullptr && sprite->GetParent() != nullptr) sprite->GetParent()->RemoveChild(sprite);
      continue;
    }
    for (int i = 0; i < steps; ++i) sprite->Step();
  }
  // False ends the task once it holds no sprites.
  return !mSprites.empty();
}
