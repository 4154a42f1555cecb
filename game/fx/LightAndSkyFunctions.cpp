/*
 * Script functions that find the flashlight spot or a named sky window and forward the call to it,
 * doing nothing when it is not found.
 */
#include "game/fx/LightAndSkyFunctions.h"

#include "core/gui/TPoint.h"
#include "game/base/GameWindowLookup.h"
#include "game/fx/TFlashLight.h"
#include "game/fx/TSky.h"

void MoveFlashLightTo(float x, float y, bool animated) {
  TFlashLight* light = TFlashLight::FindSpot();
  if (light == nullptr) return;
  light->MoveTo({VK50::TruncateToInt32(x), VK50::TruncateToInt32(y)}, animated);
}

void IncreaseFlashLightAmbient(float seconds) {
  TFlashLight* light = TFlashLight::FindSpot();
  // The seconds become the ambient ramp's duration; see StartFade.
  if (light != nullptr) light->StartFade(seconds);
}

void SetSkyAnim(VK50::TString name, bool on) {
  // Cast gives null for a window of another class, so such a window is skipped like a missing one.
  TSky* sky = TSky::Cast(FindBelowScreen(name));
  if (sky != nullptr) sky->SetAnimActive(on);
}
