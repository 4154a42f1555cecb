// Stand-in forms of windows whose own subsystems come later, with only the
// operations the game's dialogs and window functions call on them:
// - TGameJoinPieces, TGameWheels ("GameJoinPieces", "GameWheels"): the
//   mini-games, dialogs that a skip solves at once;
// Their creators (GameWindowTypes.h) are their type identities. Main thread
// only.
#pragma once

#include <vector>

#include "core/gui/TWindowSpider.h"
#include "game/core/TBaseDialog.h"
#include "game/core/TWindowRGBA.h"
// The progress bar, which the dialogs and window functions reach through here.
#include "game/ui/TProgress.h"
// The 3D scene window and its enumeration after a dialog build.
#include "game/scene3d/TScene3D.h"

// A mini-game: Skip solves it at once, holds the skip state and hides the
// skip windows; a second skip does nothing.
class TMiniGameDialog : public TBaseDialog {
 public:
  void Skip();
  bool IsSolved() const { return mSolved; }

 private:
  bool mSolved = false;
};

class TGameJoinPieces : public TMiniGameDialog {
 public:
  VK50::TString GetClassName() const override { return "TGameJoinPieces"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TGameJoinPieces* Cast(VK50::TWindow* window);
};

class TGameWheels : public TMiniGameDialog {
 public:
  VK50::TString GetClassName() const override { return "TGameWheels"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TGameWheels* Cast(VK50::TWindow* window);
};
