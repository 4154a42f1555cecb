/*
 * Sets command keys on the global game state, in an order that matters. Each begin key opens a
 * block, the add keys fill it, and the matching end key closes it. Nothing is set when there is no
 * game state.
 */
#include "game/session/GameMetrics.h"

#include "core/app/StepRecorder.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"

using VK50::TString;

void DefineGameMetricsSession() {
  VK50::RecordStep("DefineGameMetricsSession");
  VK50::TGameState* state = VK50::TGameState::Instance();
  if (state == nullptr) return;
  state->SetState("SessionTime", 1);

  state->SetState("begin-session", "SessionData");
  state->SetState("add-value", VK50::GetSetting("version", ""));
  state->SetState("add-timer", "SessionTime");
  state->SetState("add-state", "LastGameHiScore");
  state->SetState("add-state", "HighestSwarmLevel");
  state->SetState("end-session", "SessionData");

  for (int minutes : {15, 30, 45, 59}) {
    const TString block = TString::Printf("Progress-%d", minutes);
    // For 15 minutes, "begin-elapsed(15)" opens the block "Progress-15", and "end-elapsed(15)"
    // closes it.
    state->SetState(TString::Printf("begin-elapsed(%d)", minutes), block);
    state->SetState("add-state", "PlayedSimpleGame");
    state->SetState(TString::Printf("end-elapsed(%d)", minutes), block);
  }
}
