// The enlarge and hint visitors of GameSpiders.h.
#include <lua.hpp>

#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "game/base/GameLuaText.h"
#include "game/items/GameSpiders.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

namespace {

const TString kQuotes("'\"");
const TString kNone("none");

// True only when the prefix is found at position 0.
bool StartsWith(const TString& text, const char* prefix) { return text.Find(prefix, TString::kAnchored, 0) == 0; }

bool EndsWith(const TString& text, const char* suffix) {
  const TString tail(suffix);
  const int length = text.Length();
  // The length check keeps Substring's start from going negative. For example, "key_removed" (11
  // characters) and "_removed" (8) compare from position 3.
  return length >= tail.Length() && text.Substring(length - tail.Length()) == tail;
}

// Entry i of the table on top as text (empty for another type).
TString EntryText(lua_State* state, int index) {
  lua_rawgeti(state, -1, index);
  // A nil entry, including one past the table's end, gives an empty text.
  TString text = lua_isnil(state, -1) ? TString() : VK50::LuaUtils::ToString(state, -1);
  lua_pop(state, 1);
  return text;
}

}  // namespace

bool GetEnlargeName(const TString& script, TString& enlarge) {
  if (!script.HasText()) return false;
  // Takes the first quoted text after the first "(" that follows Show_Enlarge; either quote kind
  // may open and either may close. For example, Show_Enlarge('Shelf') gives Shelf. Returning false
  // leaves enlarge unchanged.
  const int call = script.Find("Show_Enlarge", 0, 0);
  if (call < 0) return false;
  const int paren = script.Find("(", 0, call + 1);
  if (paren < 0) return false;
  const int open = script.FindFirstOf(kQuotes, paren + 1);
  if (open < 0) return false;
  const int close = script.FindFirstOf(kQuotes, open + 1);
  if (close < 0) return false;
  enlarge = script.Substring(open + 1, close - open - 1);
  return true;
}

bool GetEnlargesSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr) return true;
  // A 1024x768 item with no image counts unless it is disabled. Any other item must pass
  // HasState(itAvailable | itTrigger) and have a name that starts with it_.
  if (item->GetWidth() == 1024 && item->GetHeight() == 768 && !item->GetImageName().HasText()) {
    if (item->HasState(itDisabled)) return true;
  } else if (!item->HasState(itAvailable | itTrigger) || !StartsWith(item->GetName(), "it_")) {
    return true;
  }
  // A separate spider collects the children's pairs, which are spliced in ahead of the item's own
  // pair, so inner triggers come first.
  std::list<TNamePair> below;
  GetEnlargesSpider children(below);
  window->VisitChildren(children, false);
  mOutput.splice(mOutput.end(), below);
  TString enlarge;
  // OnLocate is tried first; OnClick is read only when OnLocate names no enlarge.
  if (!GetEnlargeName(item->GetOnLocate(), enlarge)) GetEnlargeName(item->GetOnClick(), enlarge);
  if (enlarge.HasText()) mOutput.emplace_back(item->GetName(), enlarge);
  return true;
}

GetItemsToHintInEnlargeSpider::GetItemsToHintInEnlargeSpider(std::list<TString>& output, const TString& sceneName)
    : mOutput(output) {
  // UseTable is read from the GUI script once, here; Classify later uses only the pairs kept from
  // it.
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  const int top = lua_gettop(state);
  VK50::LuaRawGetGlobal(state, "UseTable");
  if (lua_istable(state, -1)) {
    const int count = static_cast<int>(lua_objlen(state, -1));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(state, -1, i);
      if (lua_istable(state, -1)) {
        TString first = EntryText(state, 1);
        TString second = EntryText(state, 2);
        // A pair is kept only when the first name's action is available and the name is at its
        // count maximum or is none. After TakeNamePrefix, a non-empty prefix of the first name
        // must equal sceneName.
        if (GetActionAvailable(first)) {
          const TString firstPrefix = TakeNamePrefix(first);
          if (IsItemCountMax(first) || first == kNone) {
            TakeNamePrefix(second);
            if (!firstPrefix.HasText() || firstPrefix == sceneName) mPairs.emplace_back(first, second);
          }
        }
      }
      lua_pop(state, 1);
    }
  }
  // Restores the stack, whatever was left on it.
  lua_settop(state, top);
}

int GetItemsToHintInEnlargeSpider::Classify(const TString& name) const {
  // The codes are: 3 for names ending in _removed; 4 for the second name of a pair whose first is
  // none; 1 for a first name whose partner is usable and at its count maximum, or is none while
  // the name is available and not disabled; 2 for a first name otherwise; 0 for a name in no pair.
  if (EndsWith(name, "_removed")) return 3;
  int result = 0;
  for (const TNamePair& pair : mPairs) {
    const TString& first = pair.first;
    const TString& second = pair.second;
    if (first == kNone) {
      if (second == name) return 4;
      continue;
    }
    if (!(first == name)) continue;
    result = 2;
    const bool secondNone = second == kNone;
    if (!IsItemState(second, itUsable) && !secondNone) continue;
    if (IsItemCountMax(second) ||
        (secondNone && IsItemState(first, itAvailable) && !IsItemState(first, itDisabled))) {
      return 1;
    }
  }
  return result;
}

bool GetItemsToHintInEnlargeSpider::Visit(TWindow* window) {
  // Children are classified before the item itself, so deeper items come first in the output.
  window->VisitChildren(*this, false);
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr) return true;
  const int answer = Classify(item->GetName());
  if (answer == 1) {
    mOutput.push_back(item->GetName());
  } else if (answer == 0 || answer == 4) {
    // Code 1 always hints. Codes 0 and 4 hint an available item, except that a trigger with code 0
    // is skipped. Codes 2 and 3 never hint.
    const bool skipTrigger = item->HasState(itTrigger) && answer == 0;
    if (!skipTrigger && item->HasState(itAvailable)) mOutput.push_back(item->GetName());
  }
  return true;
}
