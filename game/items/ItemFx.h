// The effect sprites the items place: the game's shared sparkle
// ("fx/sparkle.lua") and an item's own sparkle ("fx/sparkling.lua"). They
// are the game's effect sprites (game/fx/TFxSprite.h): placed with
// TFxSprite::SetPosition, switched with SetFxActive. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/TString.h"
#include "game/fx/TFxSprite.h"

using TItemFxSprite = TFxSprite;

// An effect sprite of layer 0 running the script, on the shared effect task.
std::shared_ptr<TItemFxSprite> CreateItemFxSprite(const VK50::TString& script);
