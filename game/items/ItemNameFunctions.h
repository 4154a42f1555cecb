// Item names, labels and texts: how an item's code name ("it_red_key_")
// becomes a string-table label and the text the player sees, and the Lua
// functions that return an item's text and the names of its parents and
// lift an item to the top of the game field.
//
// MakeItemStringLabel, MakeItemDisplayName and "GetItemString" each keep
// their working text in an object of their own, made on first use and
// released at exit; each call overwrites it and returns a copy, so none is
// re-entrant. The string table is the platform's unless one is given (null:
// no labels). Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/items/ItemLookups.h"

namespace VK50 {
class TStringTable;
}

// The name lower-cased (ASCII letters), without trailing "_"; with a prefix,
// "prefix:label" when the string table has that label. The probe never logs
// a missing label.
VK50::TString MakeItemStringLabel(const VK50::TString& name, const VK50::TString& prefix);
VK50::TString MakeItemStringLabel(VK50::TStringTable* table, const VK50::TString& name, const VK50::TString& prefix);
// The string table's text of the label; when it is missing (or holds "#"),
// the label made readable: the first "it_" dropped, trailing "_" removed,
// "_" turned into blanks, ASCII letters upper-cased.
VK50::TString MakeItemDisplayName(const VK50::TString& label);
VK50::TString MakeItemDisplayName(VK50::TStringTable* table, const VK50::TString& label);

namespace ItemApi {

// MakeItemDisplayName (MakeItemStringLabel (name, prefix)).
VK50::TString GetItemString(VK50::TString name, VK50::TString prefix);
// "a " followed by the display text of the game item's countableName.
VK50::TString GetItemText(const TItemRef& item);
VK50::TString GetItemParentName(const TItemRef& item);
// The first ancestor, from the parent up, that is a game item whose name
// ends with the suffix (an empty one matches every name).
VK50::TString GetItemParentNameWithSuffix(const TItemRef& item, VK50::TString suffix);
// Lifts the game item, keeping its screen place, until its parent is the
// window "GameField"; without such an ancestor it stops under the root.
void ToGlobalItem(const TItemRef& item);

// "Ispy_IsItemInList": whether the hidden-object scene found by a screen
// lookup has the item on its list; false without such a scene.
bool Ispy_IsItemInList(VK50::TString scene, VK50::TString item);

}  // namespace ItemApi
