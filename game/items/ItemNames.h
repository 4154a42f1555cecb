// Item names with a scene prefix, for the developer tools: the split of a
// name into the scene and the rest. TakeNamePrefix and FindPrefixedWindow
// live with the game's window lookup (game/base/GameWindowLookup.h).
#pragma once

#include "core/foundation/TString.h"

// True with the prefix and the rest (split at the first colon, at index 1
// or later); false with an empty prefix and the name unchanged otherwise.
bool SplitNamePrefix(VK50::TString& name, VK50::TString& prefix);
