/*
 * Keeps the game-state table, the handler list, the platform flag and the mute target. The list
 * and the flag are file-level globals, so handlers added before any instance exists are kept and
 * later owned by it. Reads pass the stored text through every handler in turn. Writes store the
 * value first, then offer the change to the handlers, and only when none takes it over does a
 * "mute" change act on the volume target.
 */
#include "core/foundation/TGameState.h"

#include <cstdlib>

namespace VK50 {

namespace {

TGameState* gInstance = nullptr;
bool gPlatformExists = false;
TMasterVolume* gMuteTarget = nullptr;
// Registration order is the order of every pass: lookups chain through all handlers, while queries
// and writes stop at the first handler that answers true.
std::vector<TGameStateHandler*> gHandlers;

// The runtime library's decimal conversion: leading digits, 0 for other text.
int IntegerOf(const TString& text) { return std::atoi(text.Data()); }

}  // namespace

TGameState::~TGameState() {
  for (TGameStateHandler* handler : gHandlers) {
    handler->SetFinished();
    delete handler;
  }
  gHandlers.clear();
  mValues.clear();
  // Clearing the pointer lets Instance make a fresh state on a later call while the platform
  // exists.
  if (gInstance == this) gInstance = nullptr;
}

TGameState* TGameState::Instance() {
  if (gInstance == nullptr && gPlatformExists) gInstance = new TGameState();
  return gInstance;
}

void TGameState::SetPlatformExists(bool exists) { gPlatformExists = exists; }

void TGameState::SetMuteTarget(TMasterVolume* target) { gMuteTarget = target; }

TMasterVolume* TGameState::GetMuteTarget() { return gMuteTarget; }

void TGameState::AddHandler(TGameStateHandler* handler) {
  if (handler != nullptr) gHandlers.push_back(handler);
}

void TGameState::Destroy() {
  if (gInstance != nullptr) {
    delete gInstance;
    return;
  }
  // Handlers registered while no state was ever made still finish and go.
  for (TGameStateHandler* handler : gHandlers) {
    handler->SetFinished();
    delete handler;
  }
  gHandlers.clear();
}

TString TGameState::GetState(const TString& key) {
  // std::map's operator[] adds an empty entry for an unknown key; each handler then receives the
  // previous handler's answer.
  TString value = mValues[key];
  for (TGameStateHandler* handler : gHandlers) value = handler->GetState(key, value);
  return value;
}

void TGameState::SetState(const TString& key, const TString& value) {
  TString name = key;
  TString newValue = value;
  if (key.ByteLength() >= 2 && key.Data()[0] == '+' && key.Data()[1] == '+') {
    name = TString(key.Data() + 2);
    // Wraps at the largest integer instead of overflowing.
    newValue = TString::Printf("%d", static_cast<int>(static_cast<unsigned>(IntegerOf(GetState(name))) + 1u));
  }
  // The value is stored before the handlers are asked, so a handler that takes the change over
  // still leaves the table updated and only the mute step is skipped. previous is copied first for
  // that step's comparison.
  TString& stored = mValues[name];
  const TString previous = stored;
  stored = newValue;
  for (TGameStateHandler* handler : gHandlers)
    if (handler->SetState(name, newValue)) return;
  if (!(name == "mute")) return;
  const bool on = IntegerOf(newValue) != 0;
  const bool was = IntegerOf(previous) != 0;
  TMasterVolume* sound = gMuteTarget;
  // Comparing on with was keeps a repeated "mute" of "1" from replacing the saved volume with 0.
  if (sound == nullptr || on == was) return;
  if (on) {
    mSavedVolume = sound->GetMasterVolume();
    sound->SetMasterVolume(0.0f);
    sound->UpdateVolumes();
  } else {
    sound->SetMasterVolume(mSavedVolume);
    sound->UpdateVolumes();
    mSavedVolume = 0.0f;
  }
}

void TGameState::SetState(const TString& key, int value) { SetState(key, TString::Printf("%d", value)); }

bool TGameState::QueryMuteGame() {
  for (TGameStateHandler* handler : gHandlers)
    if (handler->QueryMuteGame()) return true;
  return IntegerOf(GetState("mute")) != 0;
}

bool TGameState::QueryRestartMode() {
  for (TGameStateHandler* handler : gHandlers)
    if (handler->QueryRestartMode()) return true;
  return false;
}

bool TGameState::QueryJumpToMenu() {
  for (TGameStateHandler* handler : gHandlers)
    if (handler->QueryJumpToMenu()) return true;
  return false;
}

}  // namespace VK50
