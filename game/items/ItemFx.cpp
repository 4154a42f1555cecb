/*
 * Makes item effect sprites through the game's shared effect-sprite factory.
 */
#include "game/items/ItemFx.h"

std::shared_ptr<TItemFxSprite> CreateItemFxSprite(const VK50::TString& script) {
  return CreateFxSprite(0, script, nullptr);
}
