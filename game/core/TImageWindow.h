// The image window (script type "ImageWindow"): a dialog that renders a scene
// into an image. This is the form the saved state needs: the serialisable
// flag (TSerializeEntity), the common state written to and read from a save
// buffer, and a name-to-flag map that the save visitors store after it. The
// rendering belongs to the game dialogs and grows here. Main thread only.
#pragma once

#include <map>

#include "game/core/TAniList.h"
#include "game/core/TWindowRGBA.h"

VK50::TWindow* ImageWindow();

class TImageWindow : public TWindowRGBA {
 public:
  VK50::TString GetClassName() const override { return "TImageWindow"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

  static TImageWindow* Cast(VK50::TWindow* window);

  // The common state: nothing of its own yet.
  void SaveCommon(VK50::TBuffer& buffer);
  bool LoadCommon(VK50::TBuffer& buffer);

  std::map<VK50::TString, bool>& GetFlagMap() { return mFlags; }
  // The scene's animation list.
  TAniList& GetAniList() { return mAniList; }

 private:
  TAniList mAniList;
  std::map<VK50::TString, bool> mFlags;
};
