// The hidden-object scene window (script type "ISpyWindow"). This is the form
// the game core's saved state needs: the scene's five name texts (trigger,
// world item, icon, list and local item), written to and read from a save
// buffer. The scene itself belongs to the hidden-object scenes and grows
// here. Main thread only.
#pragma once

#include "game/core/TAniList.h"
#include "game/core/TWindowRGBA.h"

VK50::TWindow* ISpyWindow();

class TISpyWindow : public TWindowRGBA {
 public:
  enum { kTriggerName, kWorldItemName, kIconName, kListName, kLocalItemName, kNameCount };

  VK50::TString GetClassName() const override { return "TISpyWindow"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

  static TISpyWindow* Cast(VK50::TWindow* window);

  void SaveNames(VK50::TBuffer& buffer) const;
  // False, with the names unchanged, when the buffer is damaged.
  bool LoadNames(VK50::TBuffer& buffer);

  const VK50::TString& GetNameText(int which) const { return mNames[which]; }
  void SetNameText(int which, const VK50::TString& text) { mNames[which] = text; }
  // The scene's animation list.
  TAniList& GetAniList() { return mAniList; }

 private:
  TAniList mAniList;
  VK50::TString mNames[kNameCount];
};
