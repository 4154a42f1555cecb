// The item-state and visibility functions of the game's Lua API: setting,
// clearing and testing the item-state bits, showing and hiding, fades and
// alpha, and the tests for existence, overlap, the enabled child and a full
// count. Each takes what its lookup found (ItemLookups.h; the registration
// table names the lookup); by-name forms serve the game's own callers (the
// animation starters, the tips).
//
// They act on game items (TGameItem), spline items (TGameItemEx, their own
// state word), 3D quads (script type "Window3D", through their alpha) and
// other colour windows (TWindowRGBA), each as its function says. A scene
// window (TImageWindow) whose children are not built records the changes
// aimed at them as deferred changes (TBaseDialog) instead; the tests answer
// from those records when no window of the name exists.
//
// A missing name or a window of a class a function does not handle: setters
// do nothing, tests answer false or 0. Nothing is logged or raised. Main
// thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "game/items/ItemLookups.h"

namespace VK50 {
class TWindow;
}

// The nearest ancestor that is an image window or a hidden-object scene, or
// null.
VK50::TWindow* FindParentScene(VK50::TWindow* window);

// The deepest shown window of the name below the root, the root itself
// excepted; among equals at one depth the one earliest in its parent's child
// list. Hidden windows hide their subtrees. Null when none.
VK50::TWindow* FindEnabledChild(VK50::TWindow* root, const VK50::TString& name);

namespace ItemApi {

void SetItemState(const TItemRef& item, int state);
void ResetItemState(const TItemRef& item, int state);
bool IsItemState(const TItemRef& item, int state);
void ShowItem(const TItemRef& item, bool show);
void AppearItem(const TItemRef& item, float time);
void DisappearItem(const TItemRef& item, float time);
void MorphAlpha(const TItemRef& item, float alpha, float time);
void SetItemAlpha(const TItemRef& item, float alpha);
float GetItemAlpha(const TItemRef& item);
bool IsItemHidden(const TItemRef& item);
bool IsItemShown(const TItemRef& item);
bool ItemExists(const TItemRef& item);
// The second name has the game lookup too.
bool IsItemsOverlap(const TItemRef& first, VK50::TString second);
bool IsItemEnabled(const TItemRef& item);
bool IsItemCountMax(const TItemRef& item);

// By name, with the lookup of the Lua function of the same name.
bool IsItemShownByName(const VK50::TString& name);
void AppearItemByName(const VK50::TString& name, float time);
void DisappearItemByName(const VK50::TString& name, float time);
void SetItemAlphaByName(const VK50::TString& name, float alpha);

}  // namespace ItemApi
