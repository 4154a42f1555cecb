/*
 * Builds the two name-keyed factories, one for animation commands and one for predicates, and
 * defines how predicates read their Lua table and test a command. Each Get constructs its factory
 * on the first call, and the constructor registers every kind. A caller then creates a predicate
 * by name and calls Load, which fills the window or name that Matches compares against. The
 * explicit instantiations give the window-predicate code for the same nine kinds the predicate
 * factory registers.
 */
#include "game/base/TAniFactory.h"

#include "core/script/TLuaObjectWrapper.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"

using VK50::TString;
using VK50::TWindow;

// Lookup below the game object comes first. Only when TGameBase::Get yields null is the root
// window searched, and a missing root gives null.
TWindow* FindAniTargetWindow(const TString& name) {
  if (TGameBase* game = TGameBase::Get()) return FindWindowInGame(game, name);
  TWindow* root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

TWindow* GetAniTargetFromTable(TGameBase* game, VK50::TLuaTable& table) {
  const TString name = table.GetString("target", TString());
  // HasText keeps an empty or missing "target" from causing a search: it yields null instead.
  return name.HasText() ? FindWindowInGame(game, name) : nullptr;
}

template <typename T>
void TWindowAniPredicate<T>::Load(VK50::TLuaTable& table) {
  // An unresolved or missing target leaves mWindow null, and Matches then rejects every command.
  mWindow = FindAniTargetWindow(table.GetString("target", TString()));
}

template <>
void TNamedAniPredicate<TAction>::Load(VK50::TLuaTable& table) {
  // Actions read the "table" entry, not "target", so this predicate never looks at windows.
  mName = table.GetString("table", TString());
}

template <>
void TNamedAniPredicate<TAniCommand>::Load(VK50::TLuaTable& table) {
  mName = table.GetString("command", TString());
}

template <>
bool TNamedAniPredicate<TAction>::Matches(const TAni* ani) const {
  const TAction* action = dynamic_cast<const TAction*>(ani);
  // The dynamic_cast turns a null or non-action command into null, so both fail the match.
  return action != nullptr && action->GetTableName() == mName;
}

template <>
bool TNamedAniPredicate<TAniCommand>::Matches(const TAni* ani) const {
  const TAniCommand* command = dynamic_cast<const TAniCommand*>(ani);
  return command != nullptr && command->GetCommand() == mName;
}

template class TWindowAniPredicate<TAni>;
template class TWindowAniPredicate<TAniTransform>;
template class TWindowAniPredicate<TAniMove>;
template class TWindowAniPredicate<TAniShake>;
template class TWindowAniPredicate<TAniScale>;
template class TWindowAniPredicate<TAniRotate>;
template class TWindowAniPredicate<TAniZoom>;
template class TWindowAniPredicate<TAniFunc>;
template class TWindowAniPredicate<TAniPathMove>;

TAniFactory& TAniFactory::Get() {
  static TAniFactory factory;
  return factory;
}

TAniFactory::TAniFactory() {
  // Each class is registered twice. The "class ..." form is what TAniList::Save writes and Load
  // reads, and the short form is for scripts. For example, "move" and "class TAniMove" both create
  // a TAniMove.
  Register<TAniMove>("class TAniMove");
  Register<TAniShake>("class TAniShake");
  Register<TAniScale>("class TAniScale");
  Register<TAniRotate>("class TAniRotate");
  Register<TAniZoom>("class TAniZoom");
  Register<TAniFunc>("class TAniFunc");
  Register<TAction>("class TAction");
  Register<TAniCommand>("class TAniCommand");
  Register<TAniPathMove>("class TAniPathMove");
  Register<TAniMove>("move");
  Register<TAniShake>("shake");
  Register<TAniScale>("scale");
  Register<TAniRotate>("rotate");
  Register<TAniZoom>("zoom");
  Register<TAniFunc>("func");
  Register<TAction>("action");
  Register<TAniCommand>("command");
  Register<TAniPathMove>("pathMove");
}

TAniPredicateFactory& TAniPredicateFactory::Get() {
  static TAniPredicateFactory factory;
  return factory;
}

TAniPredicateFactory::TAniPredicateFactory() {
  // The empty type accepts every command kind, because each command is a TAni. It still requires
  // the loaded target window.
  Register<TWindowAniPredicate<TAni>>("");
  Register<TWindowAniPredicate<TAniTransform>>("transform");
  Register<TWindowAniPredicate<TAniMove>>("move");
  Register<TWindowAniPredicate<TAniShake>>("shake");
  Register<TWindowAniPredicate<TAniScale>>("scale");
  Register<TWindowAniPredicate<TAniRotate>>("rotate");
  Register<TWindowAniPredicate<TAniZoom>>("zoom");
  Register<TWindowAniPredicate<TAniFunc>>("func");
  Register<TNamedAniPredicate<TAction>>("action");
  Register<TNamedAniPredicate<TAniCommand>>("command");
  Register<TWindowAniPredicate<TAniPathMove>>("pathMove");
}
