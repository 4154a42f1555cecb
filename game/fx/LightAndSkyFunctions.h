// The game controller's Lua functions over the flashlight and sky windows:
// the flashlight is the screen's window "it_flashlight_spot", a sky any
// window of the given name; a missing window, or one of another class, is
// left alone. Main thread only.
#pragma once

#include "core/foundation/TString.h"

// "MoveFlashLightTo": x and y truncated toward zero; animated glides the
// spot there and holds it.
void MoveFlashLightTo(float x, float y, bool animated);
// "IncreaseFlashLightAmbient": raises the ambient light over the seconds.
void IncreaseFlashLightAmbient(float seconds);
// "SetSkyAnim": the sky's animation flag.
void SetSkyAnim(VK50::TString name, bool on);
