/*
 * Implements the emitter window and the Lua functions that reach it by name. PostChildrenInit
 * stores the description in fields and the transform, and nothing makes the effect until LoadFx
 * runs. LoadFx is reached from Draw, the switches, Deserialize and the dialog's deferred changes.
 * LoadFx then applies the stored active flag and hands over any pending age, so values set before
 * loading still take effect. The Lua helpers find the emitter through Find, or through Switch,
 * which lets a scene not yet built queue the change instead. Serialize and Deserialize write and
 * read the same field order.
 */
#include "game/fx/TFxEmitter.h"

#include <cmath>

#include "core/app/StepRecorder.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaBinding.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TBaseDialog.h"
#include "game/base/TGameBase.h"
#include "game/base/TImageWindow.h"
#include "game/base/MotionState.h"
#include "game/fx/TFxSprite.h"

using VK50::TString;
using VK50::TWindow;

// Its address is the emitter's type identity (TypeIdentity takes &FxEmitter), so this factory must
// stay a function of its own.
VK50_NO_ICF TWindow* FxEmitter() { return new TFxEmitter; }

namespace {

constexpr float kDegreesToRadians = VK50::kPi / 180.0f;

}  // namespace

TFxEmitter::TFxEmitter() = default;

TFxEmitter::~TFxEmitter() = default;

bool TFxEmitter::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TFxEmitter* TFxEmitter::Cast(TWindow* window) { return VK50::CastByIdentity<TFxEmitter>(window, TypeIdentity()); }

TFxEmitter* TFxEmitter::Find(const TString& name) { return Cast(FindWindowInGame(TGameBase::Get(), name)); }

void TFxEmitter::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  mFxName = style.GetString("fx", TString());
  mVisible = style.GetBool("visible", true);
  mActive = style.GetBool("active", false);
  mPendingAge = static_cast<float>(style.GetNumber("startAge", 0));
  // The effect's place goes into the translation slots 6 and 7 of its transform, while the window
  // itself is pinned at the parent's origin with a 1024x768 size.
  mTransform.transform[6] = static_cast<float>(style.GetNumber("x", 0));
  mTransform.transform[7] = static_cast<float>(style.GetNumber("y", 0));
  SetPosition(0, 0);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
  SetSize(1024, 768);
}

void TFxEmitter::LoadFx() {
  // Guarded so the effect is made once; later calls change nothing, and the effect lives as long
  // as the window.
  if (mFx != nullptr) return;
  mFx = CreateFxSprite(0, TString("fx/") + mFxName + TString(".lua"), nullptr);
  SetFxActive(mFx, mActive);
  // Flushes the age collected before loading: a startAge of 1.5 becomes a 1500 ms skip, which the
  // first step runs as 125 steps of 12 ms.
  SkipLifeTime(0);
}

void TFxEmitter::ActivateFx() {
  // Loading first lets the flag reach the script. mActive is left alone, so IsActive reads the
  // script from here on.
  LoadFx();
  SetFxActive(mFx, true);
}

void TFxEmitter::DeactivateFx() {
  LoadFx();
  SetFxActive(mFx, false);
}

void TFxEmitter::SkipLifeTime(float seconds) {
  // A negative total stays pending and offsets later skips: -1 then 3 seconds hands over 2000 ms
  // once the effect exists.
  mPendingAge += seconds;
  if (mPendingAge > 0 && mFx != nullptr) {
    // Truncated toward zero; an age no 32-bit count holds is capped.
    mFx->AddSkip(VK50::TruncateToInteger<std::uint32_t>(static_cast<double>(mPendingAge) * 1000.0));
    mPendingAge = 0;
  }
}

bool TFxEmitter::IsActive() const { return mFx != nullptr ? mFx->IsActive() : mActive; }

void TFxEmitter::SetShown(bool shown) {
  SetFlag(VK50::kWindowVisible, shown);
  mVisible = shown;
}

void TFxEmitter::SetFxPosition(float x, float y) {
  mTransform.transform[6] = x;
  mTransform.transform[7] = y;
}

void TFxEmitter::Draw() {
  // A hidden emitter never loads its effect, and an effect that is never drawn never starts
  // stepping.
  if (!mVisible) return;
  LoadFx();
  if (VK50::TRenderer::GetInstance() == nullptr) return;
  VK50::T2dDrawScope scope;
  // The window's effective alpha is stored as the transform's factor, which the sprite passes to
  // its particles.
  mTransform.factor = GetEffectiveAlpha();
  mFx->Draw(mTransform, -1);
}

void TFxEmitter::SetCovered(bool covered) {
  // Before the effect loads this does nothing, so an effect loaded later starts unpaused.
  if (mFx != nullptr) mFx->SetPaused(covered);
}

float TFxEmitter::GetBoundCenter(float axis) {
  if (mFx == nullptr) return 0;
  const VK50::TRect r = mFx->GetBounds(mTransform, -1);
  // Integer midpoint: left 10 and right 21 give 10 + 11 / 2 = 15. Any axis other than exactly 1
  // gives the x centre.
  if (axis == 1.0f) return static_cast<float>(r.top + (r.bottom - r.top) / 2);
  return static_cast<float>(r.left + (r.right - r.left) / 2);
}

void TFxEmitter::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  buffer.AppendByte(mVisible ? 1 : 0);
  WriteMotionState(mTransform, buffer);
  // Once the effect is loaded, this writes the script's gActive rather than the stored flag.
  buffer.AppendByte(IsActive() ? 1 : 0);
  buffer.AppendByte(mFx != nullptr ? 1 : 0);
  if (mFx != nullptr) mFx->Serialize(buffer);
}

bool TFxEmitter::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  // Everything is read into locals and checked before anything is stored, so a short buffer leaves
  // the emitter as it was.
  const bool visible = buffer.ReadByte() != 0;
  VK50::TDrawTransform transform;
  if (!ReadMotionState(buffer, transform)) return false;
  const bool active = buffer.ReadByte() != 0;
  const bool hasFx = buffer.ReadByte() != 0;
  if (buffer.Failed()) return false;
  mVisible = visible;
  mTransform = transform;
  mActive = active;
  if (!hasFx) return true;
  // The restored flag is applied before the effect reads its own state. With no saved effect,
  // loading waits for the next draw, which uses the restored flag.
  LoadFx();
  SetFxActive(mFx, mActive);
  return mFx->Deserialize(buffer);
}

namespace {

// Enable, Disable, Show and Hide: queued on a scene not built yet, else
// applied to the emitter below the scene or the game window.
void Switch(TString name, std::int32_t kind, bool on) {
  TWindow* root = FindPrefixedWindow(name);
  if (root == nullptr) root = TGameBase::Get();
  if (root == nullptr) return;
  // When the scene queues the change, it is applied later through ApplyDeferredVisibility or
  // ApplyDeferredAppearance.
  if (TImageWindow* scene = TImageWindow::Cast(root)) {
    if (scene->QueueDeferredChange(name, kind, 0, on)) return;
  }
  TFxEmitter* emitter = TFxEmitter::Cast(TWindow::FindChild(root, name, -1));
  if (emitter == nullptr) return;
  if (kind == TBaseDialog::kDeferVisibility) {
    on ? emitter->ActivateFx() : emitter->DeactivateFx();
  } else {
    emitter->SetShown(on);
  }
}

void EnableEmitterFx(TString name) { Switch(name, TBaseDialog::kDeferVisibility, true); }
void DisableEmitterFx(TString name) { Switch(name, TBaseDialog::kDeferVisibility, false); }
void ShowEmitterFx(TString name) { Switch(name, TBaseDialog::kDeferAppearance, true); }
void HideEmitterFx(TString name) { Switch(name, TBaseDialog::kDeferAppearance, false); }

void RotateEmitterFx(TString name, float degrees) {
  TFxEmitter* emitter = TFxEmitter::Find(name);
  // Composes onto the current matrix, so repeated calls add up.
  if (emitter != nullptr) emitter->GetFxTransform().transform.Rotate(degrees * kDegreesToRadians);
}

void SetEmitterFxAngle(TString name, float degrees) {
  TFxEmitter* emitter = TFxEmitter::Find(name);
  if (emitter == nullptr) return;
  // Overwrites only the four rotation slots with an absolute angle and keeps the translation: 90
  // degrees gives m[1] = 1 and m[3] = -1.
  const float a = degrees * kDegreesToRadians;
  VK50::TMat3& m = emitter->GetFxTransform().transform;
  m[0] = std::cos(a);
  m[1] = std::sin(a);
  m[3] = -std::sin(a);
  m[4] = std::cos(a);
}

void GetEmitterFxPos(TString name, VK50::TLuaTable* table) {
  if (table == nullptr) return;
  TFxEmitter* emitter = TFxEmitter::Find(name);
  // A missing emitter fills the table with 0 and 0.
  const VK50::TVec2 position = emitter != nullptr ? emitter->GetFxPosition() : VK50::TVec2(0, 0);
  table->SetNumber("x", position.x);
  table->SetNumber("y", position.y);
}

void SetEmitterFxPos(TString name, float x, float y) {
  if (TFxEmitter* emitter = TFxEmitter::Find(name)) emitter->SetFxPosition(x, y);
}

float GetEmitterFxBoundCenter(TString name, float axis) {
  TFxEmitter* emitter = TFxEmitter::Find(name);
  return emitter != nullptr ? emitter->GetBoundCenter(axis) : 0.0f;
}

void SkipEmitterFxLifeTime(TString name, float seconds) {
  if (TFxEmitter* emitter = TFxEmitter::Find(name)) emitter->SkipLifeTime(seconds);
}

void EmitterFxDoLuaString(TString name, TString code) {
  TFxEmitter* emitter = TFxEmitter::Find(name);
  if (emitter != nullptr && emitter->GetFx() != nullptr) emitter->GetFx()->DoLuaString(code);
}

void SetEmitterFxUserDataIndexed(TString name, TString dataName, float index, float value) {
  TFxEmitter* emitter = TFxEmitter::Find(name);
  if (emitter == nullptr || emitter->GetFx() == nullptr) return;
  std::shared_ptr<TExternalEmitterUserData> data = emitter->GetFx()->FindUserData(dataName);
  std::int32_t at = 0;
  // An index outside 1 to the source's width is ignored.
  if (data != nullptr && VK50::ParticleFloatToInt(index, at)) data->SetValue(at, value);
}

}  // namespace

void RegisterEmitterFxFunctions(lua_State* state) {
  // Each name below becomes a global of the state.
  VK50::RecordStep("RegisterEmitterFxFunctions");
  VK50::TLuaBinder bind(state);
  bind("EnableEmitterFx", &EnableEmitterFx);
  bind("DisableEmitterFx", &DisableEmitterFx);
  bind("RotateEmitterFx", &RotateEmitterFx);
  bind("GetEmitterFxPos", &GetEmitterFxPos);
  bind("SetEmitterFxPos", &SetEmitterFxPos);
  bind("SetEmitterFxAngle", &SetEmitterFxAngle);
  bind("GetEmitterFxBoundCenter", &GetEmitterFxBoundCenter);
  bind("ShowEmitterFx", &ShowEmitterFx);
  bind("HideEmitterFx", &HideEmitterFx);
  bind("SkipEmitterFxLifeTime", &SkipEmitterFxLifeTime);
  bind("EmitterFxDoLuaString", &EmitterFxDoLuaString);
  bind("SetEmitterFxUserDataIndexed", &SetEmitterFxUserDataIndexed);
}
