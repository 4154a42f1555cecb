/*
 * Splits a name's scene prefix off through the game's window lookup.
 */
#include "game/items/ItemNames.h"

#include "game/base/GameWindowLookup.h"

bool SplitNamePrefix(VK50::TString& name, VK50::TString& prefix) {
  prefix = TakeNamePrefix(name);
  return prefix.HasText();
}
