// Texts the game hands to Lua: the escaping of a text for a Lua string
// literal, the string-table label test and the game's action table.
// Main thread only.
#pragma once

#include <map>

#include "core/foundation/TString.h"

// The text escaped for a Lua string literal in double quotes: backslash,
// double quote, CR ("\r"), LF ("\n") and every other control byte ("\ddd"),
// so that the literal reads back as the text.
VK50::TString EscapeLuaString(const VK50::TString& text);

namespace VK50 {
class TStringTable;
}

// Whether the string table (the platform's by default) holds the label,
// whatever its text.
bool IsStringLabelDefined(const VK50::TString& label);
bool IsStringLabelDefined(const VK50::TStringTable* table, const VK50::TString& label);

// The game's action table: whether an action is available (false for an
// action never set).
bool GetActionAvailable(const VK50::TString& name);
// Whether the action was ever set.
bool HasAction(const VK50::TString& name);
void SetActionAvailable(const VK50::TString& name, bool available);
// Empties the action table.
void ClearActions();
// The whole table, in ascending name order.
const std::map<VK50::TString, bool>& GetActions();
// "SetActionAvailable" and "SetActionUnavailable".
void SetActionAvailableBinding(VK50::TString name);
void SetActionUnavailableBinding(VK50::TString name);
