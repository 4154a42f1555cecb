// The join-pieces mini-game (script type "GameJoinPieces"): an assembly
// puzzle inside a dialog scene. The pieces are the dialog's direct game
// items that carry itOnlyDrag; a piece released with its top-left corner
// less than 15 pixels from its home ("x0", "y0") snaps there, loses every
// state flag, glows through its "<name>_glow" item (or, with
// "AutoSwapImage", swaps its image) and goes behind the loose pieces. The
// puzzle is solved once no direct game item keeps a flag.
//
// Saving is the dialog's; the restore puts the loose shown pieces back in
// front of every other item. Scripts get names as Lua string values or
// quoted literals, never as bare source. Main thread only.
#pragma once

#include <vector>

#include "core/gui/TWindowSpider.h"
#include "game/base/TBaseDialog.h"

class TGameItem;

// The script creator of "GameJoinPieces"; its address is the class identity.
VK50::TWindow* GameJoinPieces();

class TGameJoinPieces : public TBaseDialog {
 public:
  // A piece snaps when its corner lies strictly closer than this to home.
  static constexpr float kSnapDistance = 15.0f;

  VK50_WINDOW_KIND("TGameJoinPieces")
  // A released piece is placed by the mini-game.
  bool PlacesHeldDragOnlyItem() const override { return true; }
  static TGameJoinPieces* Cast(VK50::TWindow* window);

  // The dialog's set-up, then "OnUpdateGame", "OnDown" and "AutoSwapImage".
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override {}
  // With a held item, its use on this window (given back when the use
  // takes it, else sent to the inventory); then "Common_WindowClick" with
  // the window's name. Not handled without a game.
  bool OnMouseDown(const VK50::TPoint& point) override;
  // Releases a held drag-only piece: the snap test, its "OnEndDrag", then
  // "OnDown".
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint&) override { return true; }
  // The dialog's restore, then the loose shown pieces in front of every
  // other direct game item, keeping their order.
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Every unfinished item snaps home with a fade-in, "OnSkipGame" runs, then
  // Done. Nothing once solved.
  void Skip();
  // Sets the done flag, hides the buttons, calls "MiniGameDone" and runs
  // "OnDoneGame"; once.
  void Done();
  bool IsDone() const { return IsSkipHeld(); }
  // Snaps the piece home when it lies close enough; false when it stays.
  bool TrySnapPiece(TGameItem* piece);

  bool IsAutoSwapImage() const { return mAutoSwapImage; }

 private:
  VK50::TString mOnUpdateGame;
  VK50::TString mOnDown;
  bool mAutoSwapImage = false;
};

// Counts the game items among the visited children and those whose flag
// word is 0 (the children's own children are visited too, their counts
// dropped). In force mode an item with flags is finished on the spot: it
// fades in at home, goes to the back when a reference window is set, shows
// its glow and, with the swap flag, swaps its image.
class CheckItemsTaskDoneSpider : public VK50::TWindowSpider {
 public:
  CheckItemsTaskDoneSpider(bool force, bool swap, VK50::TWindow* reference)
      : mForce(force), mSwap(swap), mReference(reference) {}
  bool Visit(VK50::TWindow* window) override;
  int GetItemCount() const { return mItemCount; }
  int GetFinishedCount() const { return mFinishedCount; }

 private:
  int mItemCount = 0;
  int mFinishedCount = 0;
  bool mForce;
  bool mSwap;
  VK50::TWindow* mReference;
};

// Keeps the last game item visited, passing over the items listed: the
// front-most other item when visited from the back.
class GetFrontPieceSpider : public VK50::TWindowSpider {
 public:
  explicit GetFrontPieceSpider(const std::vector<TGameItem*>* passOver = nullptr) : mPassOver(passOver) {}
  bool Visit(VK50::TWindow* window) override;
  TGameItem* GetFront() const { return mFront; }

 private:
  const std::vector<TGameItem*>* mPassOver;
  TGameItem* mFront = nullptr;
};

// Collects the visited game items that carry itOnlyDrag and are shown.
class UpdatePiecesSpider : public VK50::TWindowSpider {
 public:
  bool Visit(VK50::TWindow* window) override;
  const std::vector<TGameItem*>& GetPieces() const { return mPieces; }

 private:
  std::vector<TGameItem*> mPieces;
};
