/*
 * Implements the save interface, window keys and the RGBA window base. A window's key is its
 * serialise entity's stored key when that key is valid, and otherwise an MD5 over its names up the
 * parent chain. Each frame, Update takes its time step from the window's own timer or the game's
 * frame delta, advances any alpha fade, and drops the fade once it finishes. A window's saved data
 * is only its alpha, as one float.
 */
#include "game/core/TWindowRGBA.h"

#include <cstring>

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowStyle.h"
#include "game/core/TAni.h"
#include "game/core/TGame.h"

using VK50::TBuffer;
using VK50::TTypeIdentity;
using VK50::TWindow;

bool SameWindowKey(const TWindowKey& a, const TWindowKey& b) {
  // Two keys match only when both validity flags agree and every digest byte is equal.
  return a.valid == b.valid && std::memcmp(a.digest, b.digest, sizeof a.digest) == 0;
}

void TSerializeEntity::Serialize(TBuffer&) {}

bool TSerializeEntity::Deserialize(TBuffer& buffer) { return !buffer.Failed(); }

TSerializeEntity* CastToSerializeEntity(TWindow* window) { return dynamic_cast<TSerializeEntity*>(window); }

TWindowKey MakeWindowKey(const TWindow* window) {
  VK50::TMD5 md5;
  // Hashes the window's own name first and then each ancestor's name, so the same name under
  // different parents gives different keys.
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    const VK50::TString name = w->GetName();
    md5.Update(name.Data(), static_cast<std::size_t>(name.ByteLength()));
  }
  md5.Finalize();
  return md5.GetDigest();
}

TWindowKey GetWindowKey(TWindow* window) {
  if (TSerializeEntity* entity = CastToSerializeEntity(window)) {
    // A stored key that is not valid falls through to hashing the name path.
    if (entity->GetStoredKey().valid) return entity->GetStoredKey();
  }
  return MakeWindowKey(window);
}

float GetGameFrameDelta() {
  TGame* game = TGame::Get();
  return game != nullptr ? game->GetFrameDelta() : 0.0f;
}

TWindowRGBA::TWindowRGBA() = default;

TWindowRGBA::~TWindowRGBA() = default;

bool TWindowRGBA::IsA(TTypeIdentity identity) const { return identity == TypeIdentity() || TWindow::IsA(identity); }

TWindowRGBA* TWindowRGBA::Cast(TWindow* window) {
  return CastGameWindow<TWindowRGBA>(window, TypeIdentity());
}

void TWindowRGBA::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // Runs after the children init so that the style can create or drop the own timer; the default
  // of false removes it.
  SetOwnTimer(style.GetBool("own_timer", false));
}

void TWindowRGBA::SetOwnTimer(bool on) {
  if (!on) {
    mOwnTimer.reset();
  } else if (mOwnTimer == nullptr) {
    mOwnTimer = std::make_unique<TGameTimer>();
  }
}

bool TWindowRGBA::Update() {
  float dt = GetGameFrameDelta();
  if (mOwnTimer != nullptr) {
    // The own timer's delta replaces the game's frame delta and is kept for GetLastElapsed.
    mLastElapsed = mOwnTimer->GetDelta();
    dt = mLastElapsed;
  }
  if (mFade != nullptr) {
    mFade->Update(dt);
    // A finished fade is freed at once, so the return below stops asking for updates unless the
    // base still wants them.
    if (mFade->IsFinished()) mFade.reset();
  }
  // A fade keeps the window's animation task.
  return mFade != nullptr || TWindow::Update();
}

void TWindowRGBA::ResetOwnTimer() {
  if (mOwnTimer != nullptr) mOwnTimer->Restart();
}

void TWindowRGBA::SetCovered(bool covered) { TWindow::SetCovered(covered); }

void TWindowRGBA::StartAlphaFade(float target, float seconds) {
  mFade = std::make_unique<TAniAlpha>();
  mFade->SetTarget(this);
  mFade->SetAlphas(mAlpha, target);
  mFade->SetDuration(seconds);
  mFade->Resume();
}

void TWindowRGBA::CancelFade() { mFade.reset(); }

void TWindowRGBA::Serialize(TBuffer& buffer) { buffer.AppendFloat(mAlpha); }

bool TWindowRGBA::Deserialize(TBuffer& buffer) {
  const float alpha = buffer.ReadFloat();
  // The alpha stays unchanged when the read fails.
  if (buffer.Failed()) return false;
  mAlpha = alpha;
  return true;
}
