// The hidden-object scene uncovered region by region (script type
// "ISpyWindowBW"): up to ten convex polygons, read from the GUI script's
// global table "<scene name>Polygons" when the window is initialised, each
// hidden under a cover item "it_back_<k>" (k counted from 1). When an item of
// the scene starts its swap, the scene reveals every polygon that contains
// the item's centre: the cover fades out and the items inside start their own
// swaps, which can reveal neighbouring polygons in turn; each polygon is
// revealed once. Everything else is TISpyWindow's. Polygons and revealed
// flags are not saved. Main thread only.
#pragma once

#include <cstdint>

#include "core/gui/TPoint.h"
#include "game/items/TISpyWindow.h"

VK50::TWindow* ISpyWindowBW();

class TISpyWindowBW : public TISpyWindow {
 public:
  static constexpr int kMaxPolygons = 10;
  static constexpr int kMaxPoints = 8;
  // The cover's fade and the items' swaps.
  static constexpr float kRevealSeconds = 1.5f;

  struct TPolygon {
    VK50::TPoint points[kMaxPoints];
    std::int32_t count = 0;
  };

  VK50_WINDOW_KIND("TISpyWindowBW")
  static TISpyWindowBW* Cast(VK50::TWindow* window);

  // TISpyWindow's keys, then the polygons. A missing table, or an entry that
  // is not a table, gives no polygon for what is missing.
  void PostChildrenInit(VK50::TWindowStyle& style) override;

  void RevealAt(VK50::TPoint point);
  void Reveal(int index);
  // Strictly inside: every edge has the point on its left as seen on the
  // screen. A polygon without points contains every point.
  bool ContainsPoint(int index, VK50::TPoint point) const;

  int GetPolygonCount() const { return mPolygonCount; }
  const TPolygon& GetPolygon(int index) const { return mPolygons[index]; }
  bool IsRevealed(int index) const { return mRevealed[index] != 0; }

 private:
  void ReadPolygons();

  TPolygon mPolygons[kMaxPolygons];
  std::int32_t mPolygonCount = 0;
  std::int32_t mRevealed[kMaxPolygons] = {};
};
