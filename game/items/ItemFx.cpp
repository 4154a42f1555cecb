#include "game/items/ItemFx.h"

std::shared_ptr<TItemFxSprite> CreateItemFxSprite(const VK50::TString& script) {
  auto sprite = std::make_shared<TItemFxSprite>();
  sprite->script = script;
  return sprite;
}
