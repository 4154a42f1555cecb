// The factories of animation commands and of the predicates that pick
// commands out of animation lists, and the predicate classes.
//
// TAniFactory knows each command class under its saved kind name ("class "
// and the class name; part of the save format) and under the short name
// scripts use ("move", "shake", "scale", "rotate", "zoom", "func", "action",
// "command", "pathMove"). TAniAlpha and TAniTransform are not made by name.
//
// TAniPredicateFactory knows "" (any command of the target), "transform"
// (the commands derived from TAniTransform), the short names of the window
// commands, and "action" and "command", which match by table name and by
// command text. A caller creates a predicate by the table's "type" entry,
// loads it from the same table, matches, then deletes it.
//
// Both factories are made on first use and destroyed at process exit.
// Main thread only.
#pragma once

#include "game/base/TAbstractFactory.h"
#include "game/base/TAni.h"

namespace VK50 {
class TLuaTable;
class TWindow;
}  // namespace VK50

class TGame;

class TAniPredicate {
 public:
  virtual ~TAniPredicate() = default;
  virtual void Load(VK50::TLuaTable& table) = 0;
  virtual bool Matches(const TAni* ani) const = 0;
};

// The window of a "target" name: below the game when there is one, else
// below the window manager's root window.
VK50::TWindow* FindAniTargetWindow(const VK50::TString& name);
// The window the table's "target" names below the game; null for an empty
// or missing name.
VK50::TWindow* GetAniTargetFromTable(TGame* game, VK50::TLuaTable& table);

// Commands of kind T whose target is the loaded window ("target").
template <typename T>
class TWindowAniPredicate : public TAniPredicate {
 public:
  void Load(VK50::TLuaTable& table) override;
  bool Matches(const TAni* ani) const override {
    if (ani == nullptr || dynamic_cast<const T*>(ani) == nullptr) return false;
    return mWindow != nullptr && ani->GetTarget() != nullptr && ani->GetTarget() == mWindow;
  }
  void SetWindow(VK50::TWindow* window) { mWindow = window; }
  VK50::TWindow* GetWindow() const { return mWindow; }

 private:
  VK50::TWindow* mWindow = nullptr;
};

// Actions by table name ("table") or delayed commands by text ("command").
template <typename T>
class TNamedAniPredicate : public TAniPredicate {
 public:
  void Load(VK50::TLuaTable& table) override;
  bool Matches(const TAni* ani) const override;
  void SetName(const VK50::TString& name) { mName = name; }

 private:
  VK50::TString mName;
};

template <>
void TNamedAniPredicate<TAction>::Load(VK50::TLuaTable& table);
template <>
void TNamedAniPredicate<TAniCommand>::Load(VK50::TLuaTable& table);
template <>
bool TNamedAniPredicate<TAction>::Matches(const TAni* ani) const;
template <>
bool TNamedAniPredicate<TAniCommand>::Matches(const TAni* ani) const;

extern template class TWindowAniPredicate<TAni>;
extern template class TWindowAniPredicate<TAniTransform>;
extern template class TWindowAniPredicate<TAniMove>;
extern template class TWindowAniPredicate<TAniShake>;
extern template class TWindowAniPredicate<TAniScale>;
extern template class TWindowAniPredicate<TAniRotate>;
extern template class TWindowAniPredicate<TAniZoom>;
extern template class TWindowAniPredicate<TAniFunc>;
extern template class TWindowAniPredicate<TAniPathMove>;

class TAniFactory : public TAbstractFactory<TAni> {
 public:
  static TAniFactory& Get();
  TAniFactory();
};

class TAniPredicateFactory : public TAbstractFactory<TAniPredicate> {
 public:
  static TAniPredicateFactory& Get();
  TAniPredicateFactory();
};
