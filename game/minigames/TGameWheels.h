// The wheels mini-game (script type "GameWheels"): a gear train inside a
// dialog scene. The dialog's descendant game items "it_wheel1",
// "it_wheel2", ... each belong to the peg at their home position ("x0",
// "y0" plus half their size); "it_wheel1" drives the train, and the player
// drags the loose wheels onto the middle pegs. A wheel turns with the one
// before it while both sit on their pegs and mesh (their radii, half their
// widths, overlap the peg distance by 0 to 10 pixels), at the ratio of their
// tooth counts ("userdata") and the other way round. The puzzle is solved
// when every wheel from the second to the last meshes.
//
// A wheel dropped where it covers a peg that holds another wheel goes back
// to where it lay before the drag.
//
// Pegs and slots are built once, in PostChildrenInit, from the wheels that
// exist then; they are not saved. The done flag is the dialog's (saved with
// it). A slot refers to its wheel through the wheel's live handle, so a
// wheel destroyed meanwhile reads as an empty slot. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/gui/TPoint.h"
#include "core/gui/TWindowSpider.h"
#include "game/base/TBaseDialog.h"

class TGameItem;

// The script creator of "GameWheels"; its address is TGameWheels' identity.
VK50::TWindow* GameWheels();

class TGameWheels : public TBaseDialog {
 public:
  static constexpr int kMaxWheels = 32;
  // Two neighbours mesh while their radii overlap the peg distance by 0 to
  // this many pixels.
  static constexpr float kMaxOverlap = 10.0f;

  VK50_WINDOW_KIND("TGameWheels")
  // A released piece is placed by the mini-game.
  bool PlacesHeldDragOnlyItem() const override { return true; }
  static TGameWheels* Cast(VK50::TWindow* window);

  // The dialog's set-up, an update on every frame, "mProcess" and "OnDone",
  // then the pegs and slots from the wheels found.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override {}
  // The dialog's update, "mProcess", then CheckWheels.
  bool Update() override;
  // With a held item, the item use on this window; then "Common_WindowClick"
  // with the window's name. Not handled without a game.
  bool OnMouseDown(const VK50::TPoint& point) override;
  // Drops a held drag-only wheel on a free middle peg it covers; one that
  // covers a peg holding another wheel goes back to where it lay.
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint&) override { return true; }
  // The dialog's hide text; a wheel still held (the lock left by Escape in
  // the middle of a drag) goes back to where it lay and the drag ends.
  void OnHidden() override;

  // Solves the puzzle at once: the middle wheels go home (fading in when
  // they were elsewhere) onto their pegs. Nothing once solved.
  void Skip();
  // Hides the buttons, sets the done flag, fixes the wheels and runs
  // "OnDone"; once.
  void Done();
  bool IsDone() const { return IsSkipHeld(); }

  // Follows the wheels: slots of wheels dragged away empty, and the chain
  // turns from the driving wheel up to its first gap or non-meshing pair.
  void CheckWheels();
  // The middle peg (1 to count - 2) whose centre lies inside the wheel's
  // screen rectangle, or -1.
  int FindPeg(TGameItem* wheel) const;
  // Puts the wheel on the peg FindPeg gives when that slot is free (or is
  // the wheel's own); false when it stays where it is.
  bool PlaceOnPeg(TGameItem* wheel);
  // Whether the wheel's screen rectangle holds the centre of a peg (any of
  // them) whose slot holds another wheel.
  bool CoversTakenPeg(TGameItem* wheel) const;
  // Skip's step for one child: a wheel away from home fades in at home,
  // then goes onto its peg.
  void SkipWheel(TGameItem* wheel);

  int GetPegCount() const { return mPegCount; }
  VK50::TPoint GetPeg(int index) const { return mPegs[static_cast<std::size_t>(index)]; }
  float GetDistance(int index) const { return mDistances[static_cast<std::size_t>(index)]; }
  // The wheel in the slot, or null.
  TGameItem* GetSlot(int index) const;

 private:
  void SetSlot(int index, TGameItem* wheel);
  void FindWheels();
  // Notes where each wheel lies while it is not held.
  void NoteRestingWheels();
  // Puts a wheel of this lock back where it lay before the drag; false for
  // any other item.
  bool ReturnWheel(TGameItem* wheel);

  VK50::TString mProcess;
  VK50::TString mOnDone;
  std::array<VK50::TPoint, kMaxWheels> mPegs{};
  int mPegCount = 0;
  std::array<TWindowRGBA::TLiveHandle, kMaxWheels> mSlots{};
  int mSlotCount = 0;
  std::array<float, kMaxWheels> mDistances{};
  // Every wheel by number, and where each lay when last not held.
  std::array<TWindowRGBA::TLiveHandle, kMaxWheels> mWheels{};
  std::array<VK50::TPoint, kMaxWheels> mRests{};
};

// Skip's visitor over the dialog's direct children: each game item whose
// name contains "wheel" goes home and onto its peg.
class SetWheelsDoneSpider : public VK50::TWindowSpider {
 public:
  explicit SetWheelsDoneSpider(TGameWheels* wheels) : mWheels(wheels) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  TGameWheels* mWheels;
};
