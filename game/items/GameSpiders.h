// The game's window visitors over scenes (VK50::TWindowSpider, run by
// TWindow::VisitChildren). Each recurses by itself. Names are compared
// exactly. Main thread only.
//
// - SetItemStateSpider: every window of the subtree bearing the name gets
//   the state, children before parents (TWindowRGBA::ApplyItemStateBits:
//   game items through ApplyState, extended items on their state word, 3D
//   windows through their alpha for itHidden).
// - CheckOverlapItemSpider: where a held item is dropped: the shown trigger
//   items overlapping its screen rectangle, back to front, up to the window
//   layer ("WindowLayer").
// - GetEnabledChildSpider: the deepest shown window of a name (the last one
//   met among equals); nothing below a window that matched or is hidden.
// - LoadChildImagesSpider: (re)loads the images of game items and of game
//   items below them.
// - DestroyWindowSpider: detaches the subtree bottom up and queues each
//   window for the window manager's deferred deletion.
// - GetEnlargesSpider, GetItemsToHintInEnlargeSpider: the hint system's
//   questions (HintSpiders.cpp).
#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/gui/TWindowSpider.h"

namespace VK50 {
class TWindowManager;
}

class TGameBase;
class TGameItem;

class SetItemStateSpider : public VK50::TWindowSpider {
 public:
  // Mode 1 sets, 0 clears, any other value performs the bits' transitions.
  SetItemStateSpider(std::uint32_t bits, std::uint8_t mode, const VK50::TString& name)
      : mBits(bits), mMode(mode), mName(name) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  std::uint32_t mBits;
  std::uint8_t mMode;
  VK50::TString mName;
};

class CheckOverlapItemSpider : public VK50::TWindowSpider {
 public:
  CheckOverlapItemSpider(const VK50::TRect& heldRect, TGameBase* game, VK50::TWindow* held)
      : mRect(heldRect), mGame(game), mHeld(held) {}
  bool Visit(VK50::TWindow* window) override;
  TGameItem* GetFound() const { return mFound; }
  bool IsInUseTable() const { return mInUseTable; }

 private:
  VK50::TRect mRect;
  TGameBase* mGame;
  VK50::TWindow* mHeld;
  TGameItem* mFound = nullptr;
  bool mInUseTable = false;
};

class GetEnabledChildSpider : public VK50::TWindowSpider {
 public:
  GetEnabledChildSpider(bool backToFront, const VK50::TString& name, std::int32_t depth = 0,
                        VK50::TWindow* best = nullptr, std::int32_t bestDepth = 0)
      : mBackToFront(backToFront), mName(name), mDepth(depth), mBest(best), mBestDepth(bestDepth) {}
  bool Visit(VK50::TWindow* window) override;
  VK50::TWindow* GetBest() const { return mBest; }

 private:
  bool mBackToFront;
  VK50::TString mName;
  std::int32_t mDepth;
  VK50::TWindow* mBest;
  std::int32_t mBestDepth;
};

class LoadChildImagesSpider : public VK50::TWindowSpider {
 public:
  bool Visit(VK50::TWindow* window) override;
};

class DestroyWindowSpider : public VK50::TWindowSpider {
 public:
  explicit DestroyWindowSpider(VK50::TWindowManager* manager) : mManager(manager) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  VK50::TWindowManager* mManager;
};

using TNamePair = std::pair<VK50::TString, VK50::TString>;

// The enlarge named in the first call of Show_Enlarge in a script text: the
// text between the first two quotes (either kind) after its parenthesis;
// false when there is none.
bool GetEnlargeName(const VK50::TString& script, VK50::TString& enlarge);

// Pairs (item name, enlarge name) of the qualifying items, an item's
// descendants before the item.
class GetEnlargesSpider : public VK50::TWindowSpider {
 public:
  explicit GetEnlargesSpider(std::list<TNamePair>& output) : mOutput(output) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  std::list<TNamePair>& mOutput;
};

// Names of the items of an enlarge worth a hint now, judged against the GUI
// script's "UseTable" for the scene.
class GetItemsToHintInEnlargeSpider : public VK50::TWindowSpider {
 public:
  GetItemsToHintInEnlargeSpider(std::list<VK50::TString>& output, const VK50::TString& sceneName);
  bool Visit(VK50::TWindow* window) override;
  // 0 not named by a pair, 1 hint, 2 named but nothing to do, 3 removed,
  // 4 named as the target of a "none" pair.
  int Classify(const VK50::TString& name) const;
  const std::vector<TNamePair>& GetPairs() const { return mPairs; }

 private:
  std::list<VK50::TString>& mOutput;
  std::vector<TNamePair> mPairs;
};
