// Stand-ins for the game subsystems that the start-up calls before they
// exist: each is the least that lets its step run in order, under the real
// name, and records the step by name (core/app/StepRecorder.h) so that the
// order can be checked. Each is replaced when its subsystem lands.
//
// - The strategy guide reader.
//
// Main thread only.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"
// RegisterCreditsBindings, run by the start-up beside these.
#include "game/ui/TCredits.h"

namespace VK50 {
class TBuffer;
}

// The guide reader, bound as a Lua function by the start-up.
// False: no guide is read yet.
bool LoadGuideIntoTable(VK50::TString fileName);
