/*
 * Reads the scene's reveal polygons from the GUI script and uncovers them. ReadPolygons fills the
 * fixed polygon array once, after the base class's keys. ContainsPoint tests a point against one
 * polygon, and RevealAt and Reveal use it to mark a polygon, fade its cover and start the
 * swap-back of the items inside. Only the polygon array and the mRevealed flags are shared.
 * SwapImageSpider applies the polygon filter only to the scene's direct children and swaps back
 * every swapped item below them.
 */
#include "game/items/TISpyWindowBW.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/TGameItem.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// Answers lua_objlen of the pushed value, or 0 when the value is not a table, so a non-table entry
// yields no points or polygons.
std::int32_t LengthOf(const VK50::TLuaTable& table) {
  lua_State* state = table.GetLuaState();
  VK50::TLuaStackGuard guard(state);
  table.Push();
  return lua_istable(state, -1) ? static_cast<std::int32_t>(lua_objlen(state, -1)) : 0;
}

// Uses integer halves, so left 10 and right 15 give x = 10 + 5/2 = 12.
TPoint Centre(const TWindow* window) {
  const VK50::TRect r = window->GetRect();
  return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

// Starts the swaps of a reveal: the scene's game items inside the polygon,
// and every game item deeper down whatever its place.
class SwapImageSpider : public VK50::TWindowSpider {
 public:
  // A null scene means no polygon filter; the deeper levels are built that way.
  SwapImageSpider(bool swap, float seconds, TISpyWindowBW* scene = nullptr, int polygon = -1)
      : mSwap(swap), mSeconds(seconds), mScene(scene), mPolygon(polygon) {}
  // Every window goes on to its children with an unfiltered spider, even one whose centre lies
  // outside the polygon, so nested items swap wherever they are.
  bool Visit(TWindow* window) override {
    if (TGameItem* item = TGameItem::Cast(window); item != nullptr && mSwap && item->IsSwapped()) {
      if (mScene == nullptr || mScene->ContainsPoint(mPolygon, Centre(item))) item->StartSwapBack(mSeconds);
    }
    SwapImageSpider deeper(mSwap, mSeconds);
    window->VisitChildren(deeper, false);
    return true;
  }

 private:
  bool mSwap;
  float mSeconds;
  TISpyWindowBW* mScene;
  int mPolygon;
};

}  // namespace

VK50_NO_ICF TWindow* ISpyWindowBW() { return new TISpyWindowBW; }

bool TISpyWindowBW::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ISpyWindowBW) || TISpyWindow::IsA(identity);
}

TISpyWindowBW* TISpyWindowBW::Cast(TWindow* window) {
  return VK50::CastByIdentity<TISpyWindowBW>(window, VK50::TypeIdentityOf(&ISpyWindowBW));
}

void TISpyWindowBW::PostChildrenInit(VK50::TWindowStyle& style) {
  TISpyWindow::PostChildrenInit(style);
  ReadPolygons();
}

// Each entry is a flat list x1, y1, x2, y2, … read in pairs, so {0,0, 0,10, 10,0} gives three
// points. An odd count pairs the last x with y 0. Entries past kMaxPolygons and points past
// kMaxPoints are ignored.
void TISpyWindowBW::ReadPolygons() {
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  const TString name = GetName() + "Polygons";
  std::unique_ptr<VK50::TLuaTable> table(script->GetGlobalTable(name.Data()));
  if (table == nullptr) return;
  const std::int32_t entries = LengthOf(*table);
  for (std::int32_t k = 1; k <= entries && mPolygonCount < kMaxPolygons; ++k) {
    std::unique_ptr<VK50::TLuaTable> entry(table->GetTableAt(k));
    if (entry == nullptr) continue;
    // An entry with no numbers still takes a slot, with count 0.
    TPolygon& polygon = mPolygons[mPolygonCount++];
    // Clears the slot so no earlier points or count remain.
    polygon = TPolygon();
    const std::int32_t numbers = LengthOf(*entry);
    for (std::int32_t i = 1; i <= numbers && polygon.count < kMaxPoints; i += 2) {
      polygon.points[polygon.count++] = {VK50::TruncateToInt32(entry->GetNumberAt(i, 0)),
                                         VK50::TruncateToInt32(entry->GetNumberAt(i + 1, 0))};
    }
  }
}

// Every edge's cross product must be negative; zero, meaning on the edge's line, counts as
// outside. Example: for (0,0),(0,10),(10,0) the point (2,2) gives -20, -60 and -20, so it is
// inside. The doubles keep the products from overflowing int.
bool TISpyWindowBW::ContainsPoint(int index, TPoint point) const {
  if (index < 0 || index >= mPolygonCount) return false;
  const TPolygon& polygon = mPolygons[index];
  const double px = point.x, py = point.y;
  for (int j = 0; j < polygon.count; ++j) {
    const TPoint& a = polygon.points[j];
    const TPoint& b = polygon.points[(j + 1) % polygon.count];
    const double side = (double(b.x) - a.x) * (py - a.y) - (px - a.x) * (double(b.y) - a.y);
    if (!(side < 0)) return false;
  }
  return true;
}

// One point can reveal several overlapping polygons; polygons already revealed are skipped.
void TISpyWindowBW::RevealAt(TPoint point) {
  for (int k = 0; k < mPolygonCount; ++k) {
    if (mRevealed[k] == 0 && ContainsPoint(k, point)) Reveal(k);
  }
}

// Does not check mRevealed itself; the flag is set before the swaps start, so a RevealAt they lead
// to skips this polygon. Index 0 fades the cover "it_back_1".
void TISpyWindowBW::Reveal(int index) {
  if (index < 0 || index >= mPolygonCount) return;
  mRevealed[index] = 1;
  // A missing cover, or one that is not a game item, is left alone.
  if (TGameItem* cover = TGameItem::Cast(TWindow::FindChild(this, TString::Printf("it_back_%d", index + 1), 1))) {
    cover->SetAlpha(0.0f, kRevealSeconds);
  }
  // Uses the same kRevealSeconds as the cover's fade.
  SwapImageSpider swaps(true, kRevealSeconds, this, index);
  VisitChildren(swaps, false);
}
