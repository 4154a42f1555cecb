// The two window visitors over game items: AppearItemSpider (the Lua
// functions "AppearItem" and "DisappearItem" fill and run it) fades or shows
// the windows of a name, and FindSparkleItemSpider (the game's periodic
// sparkle search) picks the available item that sparkled longest ago.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "core/gui/TWindowSpider.h"

class TGameItem;

class AppearItemSpider : public VK50::TWindowSpider {
 public:
  enum { kDisappear = 0, kAppear = 1, kSetAlpha = 2 };

  AppearItemSpider(const VK50::TString& name, float time, float alpha, int mode)
      : mName(name), mTime(time), mAlpha(alpha), mMode(mode) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  VK50::TString mName;
  float mTime;
  float mAlpha;
  int mMode;
};

// The search runs every 10 seconds of game time, which already spaces the
// sparkles: no further minimum interval.
inline constexpr std::uint32_t kSparkleMinimumIntervalMs = 0;

class FindSparkleItemSpider : public VK50::TWindowSpider {
 public:
  explicit FindSparkleItemSpider(std::uint32_t minimumIntervalMs = kSparkleMinimumIntervalMs)
      : mMinimumInterval(minimumIntervalMs) {}
  bool Visit(VK50::TWindow* window) override;
  TGameItem* GetBest() const { return mBest; }

 private:
  bool IsCandidate(TGameItem* item) const;

  std::uint32_t mMinimumInterval;
  TGameItem* mBest = nullptr;
};
