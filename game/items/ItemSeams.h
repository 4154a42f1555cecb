// The calls a game item makes into parts of the game that do not have their
// final form yet: the game's sounds. Each call is recorded by name (Calls)
// and answered by the handler a caller
// installed, else by a neutral answer. The held item, the inventory and the
// list of items moving to the inventory are the game's and the inventory's.
//
// Rules: main thread only. Reset drops handlers and records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/TString.h"
#include "game/items/ItemFx.h"

namespace VK50 {
class TWindow;
}

class TGameItem;

struct TItemSeams {
  std::vector<std::string> calls;
};

TItemSeams& ItemSeams();
void ResetItemSeams();

// Records "name" or "name(arg)".
void RecordSeamCall(const char* name, const VK50::TString& arg = VK50::TString());
