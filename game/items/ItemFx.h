// The effect sprites the items place: the game's shared sparkle
// ("fx/sparkle.lua") and an item's own sparkle ("fx/sparkling.lua"). This is
// the least form the items need until the effect emitters exist: the
// script's name, the screen position the effect is placed at and its
// "gActive" switch. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"

struct TItemFxSprite {
  VK50::TString script;
  VK50::TVec2 position;
  bool active = false;
};

std::shared_ptr<TItemFxSprite> CreateItemFxSprite(const VK50::TString& script);
