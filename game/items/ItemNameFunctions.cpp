/*
 * Turns item code names into string-table labels and readable display texts, and implements the
 * item-name Lua functions. MakeItemStringLabel lowers and trims the name and probes the table for
 * a prefixed label. MakeItemDisplayName turns that label into its table text or a readable
 * fallback, and GetItemString chains the two. Each stage overwrites its own static working text
 * before returning it.
 */
#include "game/items/ItemNameFunctions.h"

#include <string>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/text/TStringTable.h"
#include "core/gui/TWindow.h"
#include "game/base/GameLuaText.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TStringTable;
using VK50::TWindow;

namespace {

// Null when there is no platform, which turns off prefixed labels and table texts.
TStringTable* PlatformStrings() {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  return platform != nullptr ? platform->GetStringTable() : nullptr;
}

// The working texts: each lives from its first use to the end of the run.
TString& LabelText() {
  static TString text;
  return text;
}

TString& DisplayText() {
  static TString text;
  return text;
}

TString& ItemStringText() {
  static TString text;
  return text;
}

void TrimTrailingUnderscores(std::string& text) {
  while (!text.empty() && text.back() == '_') text.pop_back();
}

}  // namespace

TString MakeItemStringLabel(const TString& name, const TString& prefix) {
  return MakeItemStringLabel(PlatformStrings(), name, prefix);
}

TString MakeItemStringLabel(TStringTable* table, const TString& name, const TString& prefix) {
  std::string label = name.Data();
  for (char& c : label) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  TrimTrailingUnderscores(label);
  LabelText() = label.c_str();
  // The probe runs with the table quiet so a missing label is not logged, and the caller's quiet
  // flag is put back afterwards. Example: "It_Red_Key__" with prefix "hall" gives
  // "hall:it_red_key" when that label exists, else "it_red_key".
  if (prefix.HasText() && table != nullptr) {
    const bool quiet = table->IsQuiet();
    table->SetQuiet(true);
    const TString candidate = prefix + TString(":") + LabelText();
    if (IsStringLabelDefined(table, candidate)) LabelText() = candidate;
    table->SetQuiet(quiet);
  }
  return LabelText();
}

TString MakeItemDisplayName(const TString& label) { return MakeItemDisplayName(PlatformStrings(), label); }

TString MakeItemDisplayName(TStringTable* table, const TString& label) {
  // Without a table the text "#####" holds a '#', which forces the readable fallback below.
  DisplayText() = table != nullptr ? table->GetString(label) : TString("#####");
  if (DisplayText().FindChar('#') < 0) return DisplayText();
  std::string text = label.Data();
  // find locates the first "it_" anywhere, not only at the start. Example: "it_red_key_" becomes
  // "red_key", then "RED KEY".
  const std::size_t article = text.find("it_");
  if (article != std::string::npos) text.erase(article, 3);
  TrimTrailingUnderscores(text);
  for (char& c : text) {
    if (c == '_') c = ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  DisplayText() = text.c_str();
  return DisplayText();
}

namespace ItemApi {

TString GetItemString(TString name, TString prefix) {
  ItemStringText() = MakeItemDisplayName(MakeItemStringLabel(name, prefix));
  return ItemStringText();
}

TString GetItemText(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  if (found == nullptr) return TString();
  // The countable name goes in with no prefix, so only the plain label is probed.
  return TString("a ") + GetItemString(found->GetCountableName(), TString());
}

TString GetItemParentName(const TItemRef& item) {
  TWindow* parent = item.window != nullptr ? item.window->GetParent() : nullptr;
  return parent != nullptr ? parent->GetName() : TString();
}

TString GetItemParentNameWithSuffix(const TItemRef& item, TString suffix) {
  const std::string wanted = suffix.Data();
  for (TWindow* w = item.window != nullptr ? item.window->GetParent() : nullptr; w != nullptr; w = w->GetParent()) {
    // Ancestors that are not game items are passed over even when their name matches.
    if (TGameItem::Cast(w) == nullptr) continue;
    const std::string name = w->GetName().Data();
    if (name.size() >= wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0) {
      return w->GetName();
    }
  }
  return TString();
}

void ToGlobalItem(const TItemRef& item) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->LiftToGameField();
}

bool Ispy_IsItemInList(TString scene, TString item) {
  const TISpyWindow* found = TISpyWindow::Cast(FindBelowScreen(scene));
  return found != nullptr && found->IsItemInList(item);
}

}  // namespace ItemApi
