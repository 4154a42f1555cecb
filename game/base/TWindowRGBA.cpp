/*
 * Implements window keys, the save-interface defaults and TWindowRGBA's tint, fade and own timer.
 * PostChildrenInit reads the description keys, stores the key once and resets the own timer. Each
 * animation step, Update advances a running TAniAlpha by the own timer's delta or the game frame
 * delta, then frees it and calls OnFadeFinished when it ends. Serialize writes the four channels
 * within the unit range, a fade flag and the fade's record. Deserialize reads into locals and a
 * fresh fade first, so a failed read leaves the window unchanged.
 */
#include "game/base/TWindowRGBA.h"

#include <cstring>

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowStyle.h"
#include "game/base/SavedRanges.h"
#include "game/base/TAni.h"
#include "game/base/TGameBase.h"

using VK50::TBuffer;
using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;

namespace {

// The animation task's period while a fade runs; ScheduleFade passes it.
constexpr std::int32_t kFadePeriodMs = 20;
// A colour channel or the alpha: a script may set more than 1 or less than 0,
// which draws as the nearest end and is saved so.
constexpr VK50::TFloatRange kChannel = saved_range::kUnit;

bool sHitShapeDebug = false;

}  // namespace

namespace {

enum TKeyText { kSerializable, kOwnTimer, kColor, kAlpha, kShapes };

// Made on first use, released at exit.
const TString& KeyText(TKeyText which) {
  // The enum value indexes this array, so its order must follow TKeyText.
  static const TString texts[] = {"serializable", "own_timer", "color", "alpha", "shapes"};
  return texts[which];
}

}  // namespace

const TString& SerializableKey() { return KeyText(kSerializable); }
const TString& OwnTimerKey() { return KeyText(kOwnTimer); }
const TString& ColorKey() { return KeyText(kColor); }
const TString& AlphaKey() { return KeyText(kAlpha); }
const TString& ShapesKey() { return KeyText(kShapes); }

bool IsHitShapeDebugOn() { return sHitShapeDebug; }
void SetHitShapeDebug(bool on) { sHitShapeDebug = on; }

bool SameWindowKey(const TWindowKey& a, const TWindowKey& b) {
  // Equal only when the validity and all digest bytes match, so two invalid keys with different
  // digests still differ.
  return a.valid == b.valid && std::memcmp(a.digest, b.digest, sizeof a.digest) == 0;
}

void WriteWindowKey(TBuffer& buffer, const TWindowKey& key) {
  // Same order as ReadWindowKey: digest bytes first, then the validity byte.
  buffer.AppendBytes(key.digest, sizeof key.digest);
  buffer.AppendByte(key.valid ? 1 : 0);
}

void ReadWindowKey(TBuffer& buffer, TWindowKey& key) {
  buffer.ReadBytes(key.digest, sizeof key.digest);
  // Any nonzero byte reads as valid.
  key.valid = buffer.ReadByte() != 0;
}

void TSerializeEntity::Serialize(TBuffer&) {}

// The base reads nothing and reports only whether the buffer has already failed.
bool TSerializeEntity::Deserialize(TBuffer& buffer) { return !buffer.Failed(); }

// dynamic_cast is needed because TSerializeEntity is a second base unrelated to TWindow; it gives
// null for other windows and for a null window.
TSerializeEntity* CastToSerializeEntity(TWindow* window) { return dynamic_cast<TSerializeEntity*>(window); }

TWindowKey MakeWindowKey(const TWindow* window) {
  VK50::TMD5 md5;
  // Hashes each name's bytes from the window up to the root, with no separator; a null window
  // hashes nothing.
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    const TString name = w->GetName();
    md5.Update(name.Data(), static_cast<std::size_t>(name.ByteLength()));
  }
  md5.Finalize();
  return md5.GetDigest();
}

TWindowKey GetWindowKey(TWindow* window) {
  if (TSerializeEntity* entity = CastToSerializeEntity(window)) {
    // A stored key is used only when valid; otherwise the chain is hashed again on every call.
    if (entity->GetStoredKey().valid) return entity->GetStoredKey();
  }
  return MakeWindowKey(window);
}

float GetGameFrameDelta() {
  TGameBase* game = TGameBase::Get();
  return game != nullptr ? game->GetFrameDelta() : 0.0f;
}

VK50_NO_ICF TWindow* WindowRGBA() { return new TWindowRGBA; }

// The handle points at this window from construction until the destructor nulls it.
TWindowRGBA::TWindowRGBA() : mLiveHandle(std::make_shared<TWindowRGBA*>(this)) {}

TWindowRGBA::~TWindowRGBA() {
  *mLiveHandle = nullptr;
  mFade.reset();
  // The timer is unregistered before it is freed.
  if (mOwnTimer != nullptr) TGameTimer::Unregister(mOwnTimer.get());
  mOwnTimer.reset();
}

bool TWindowRGBA::IsA(TTypeIdentity identity) const { return identity == GetTypeIdentity() || TWindow::IsA(identity); }

TWindowRGBA* TWindowRGBA::Cast(TWindow* window) { return VK50::CastByIdentity<TWindowRGBA>(window, GetTypeIdentity()); }

void TWindowRGBA::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // The current flag is the default, so a description without "serializable" keeps it.
  SetSerializable(style.GetBool(SerializableKey(), IsSerializable()));
  if (style.GetBool(OwnTimerKey(), false)) SetOwnTimer(true);
  // Computed after the base init, from the name chain at this moment; later renames or moves do
  // not change the stored key.
  SetStoredKey(MakeWindowKey(this));
  mColor = style.GetColor(ColorKey(), VK50::TColor(1, 1, 1, 1));
  // "alpha" overrides the colour's alpha; with neither key the window is opaque white.
  mColor.a = static_cast<float>(style.GetNumber(AlphaKey(), mColor.a));
  ResetOwnTimer();
}

void TWindowRGBA::SetOwnTimer(bool on) {
  // Turning the timer off unregisters and frees it; turning it on keeps an existing timer.
  if (!on) {
    if (mOwnTimer != nullptr) TGameTimer::Unregister(mOwnTimer.get());
    mOwnTimer.reset();
  } else if (mOwnTimer == nullptr) {
    mOwnTimer = std::make_unique<TGameTimer>();
  }
}

void TWindowRGBA::ResetOwnTimer() {
  if (mOwnTimer == nullptr) return;
  // The delta is zeroed so GetLastElapsed reads 0 until the next step.
  mOwnTimer->Restart();
  mOwnDelta = 0;
}

void TWindowRGBA::SetCovered(bool covered) {
  TWindow::SetCovered(covered);
  if (mOwnTimer == nullptr) return;
  mOwnTimer->SetPaused(covered);
  // The time base is restarted, so the next delta does not span the pause change.
  ResetOwnTimer();
}

TWindowKey TWindowRGBA::GetKey() const {
  return GetStoredKey().valid ? GetStoredKey() : MakeWindowKey(this);
}

float TWindowRGBA::GetEffectiveAlpha() const {
  const TWindowRGBA* parent = Cast(GetParent());
  // Recursive product: alpha 0.5 under a 0.5 parent under a root of 1 gives 0.25. Cast stops the
  // chain at another class.
  return parent != nullptr ? mColor.a * parent->GetEffectiveAlpha() : mColor.a;
}

VK50::TColor TWindowRGBA::GetEffectiveColor() const {
  return VK50::TColor(mColor.r, mColor.g, mColor.b, GetEffectiveAlpha());
}

void TWindowRGBA::ScheduleFade() {
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kFadePeriodMs);
}

void TWindowRGBA::FadeTo(float alpha, float seconds) {
  // Only exactly 0 takes this path; negative seconds go to the TAniAlpha.
  if (seconds == 0) {
    CancelFade();
    SetFlag(VK50::kWindowVisible, alpha > 0);
    mColor.a = alpha;
    OnFadeFinished();
    return;
  }
  // An existing fade object is reused; Start restarts it from the current alpha.
  if (mFade == nullptr) mFade = std::make_unique<TAniAlpha>();
  mFade->Start(this, alpha, seconds);
  mFade->Resume();
  ScheduleFade();
}

void TWindowRGBA::CancelFade() { mFade.reset(); }

bool TWindowRGBA::Update() {
  if (mOwnTimer != nullptr) mOwnDelta = mOwnTimer->GetDelta();
  if (mFade == nullptr) return true;
  const float dt = mOwnTimer != nullptr ? mOwnDelta : GetGameFrameDelta();
  const bool going = mFade->Update(dt);
  // The fade is freed before OnFadeFinished, so an override sees GetFade null and can start a new
  // fade without it being deleted here.
  if (!going || mFade->IsFinished()) {
    mFade.reset();
    OnFadeFinished();
  }
  // Always true, so the animation task is kept.
  return true;
}

void TWindowRGBA::Serialize(TBuffer& buffer) {
  // Written in the order r, g, b, a, which Deserialize reads back.
  for (const float channel : {mColor.r, mColor.g, mColor.b, mColor.a}) buffer.AppendFloat(channel, kChannel);
  buffer.AppendByte(mFade != nullptr ? 1 : 0);
  if (mFade != nullptr) mFade->Serialize(buffer);
}

bool TWindowRGBA::Deserialize(TBuffer& buffer) {
  float words[4] = {};
  for (float& channel : words) channel = buffer.ReadFloat(kChannel);
  const bool fading = buffer.ReadByte() != 0;
  // Checked before anything is built, so a short buffer changes nothing.
  if (buffer.Failed()) return false;
  std::unique_ptr<TAniAlpha> fade;
  if (fading) {
    // Read into a fresh fade so that a damaged record changes nothing.
    fade = std::make_unique<TAniAlpha>();
    if (!fade->Deserialize(buffer)) return false;
  }
  // The colour is assigned only after every read has succeeded.
  mColor = VK50::TColor(words[0], words[1], words[2], words[3]);
  if (fade != nullptr) {
    // The fresh fade is bound to this window and the task is scheduled, so it continues from the
    // saved state.
    fade->SetTarget(this);
    mFade = std::move(fade);
    ScheduleFade();
  }
  ResetOwnTimer();
  return true;
}
