/*
 * Implements the item-state, visibility and alpha functions. They either act on the looked-up
 * window or walk the subtree below the lookup root with spiders that match windows by name. The
 * state, show, appear and disappear setters first offer the change to the item's scene through
 * QueueDeferredChange. When the scene accepts it, nothing else happens. The tests read those
 * records back through FindDeferredChange when no window of the name exists. The fourth argument
 * of a record is true for setting and false for clearing.
 */
#include "game/items/ItemStateFunctions.h"

#include <cmath>

#include "core/foundation/TRect.h"
#include "core/gui/TWindow.h"
#include "game/items/GameSpiders.h"
#include "game/base/ItemSetters.h"
#include "game/base/TBaseDialog.h"
#include "game/base/TImageWindow.h"
#include "game/items/ItemVisitors.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TWindow;

TWindow* FindParentScene(TWindow* window) {
  // The walk starts at the parent, so the window itself never counts, even when it is a scene.
  for (TWindow* w = window != nullptr ? window->GetParent() : nullptr; w != nullptr; w = w->GetParent()) {
    if (TImageWindow::Cast(w) != nullptr || TISpyWindow::Cast(w) != nullptr) return w;
  }
  return nullptr;
}

TWindow* FindEnabledChild(TWindow* root, const TString& name) {
  if (root == nullptr) return nullptr;
  GetEnabledChildSpider spider(true, name);
  root->VisitChildren(spider, true);
  return spider.GetBest();
}

namespace {

// Visits every window below the root (the root itself is no candidate).
void VisitBelow(TWindow* root, VK50::TWindowSpider& spider, bool backToFront = false) {
  // A null root visits nothing, so the state and fade helpers do nothing without a root.
  if (root != nullptr) root->VisitChildren(spider, backToFront);
}

void ApplyStateBelow(const TItemRef& item, std::uint32_t state, std::uint8_t mode) {
  // Mode 1 sets the bits on every window of the name and mode 0 clears them; ShowItem uses these
  // modes for hiding and showing.
  SetItemStateSpider spider(state, mode, item.name);
  VisitBelow(item.root, spider);
}

void Fade(const TItemRef& item, float time, float alpha, int mode) {
  AppearItemSpider spider(item.name, time, alpha, mode);
  VisitBelow(item.root, spider);
}

// Appear and disappear: recorded for a scene not built yet, else faded.
void AppearOrDisappear(const TItemRef& item, float time, bool appear) {
  TImageWindow* scene = item.GetScene();
  if (scene != nullptr && scene->QueueDeferredChange(item.name, TBaseDialog::kDeferAppearance, 0, appear)) return;
  // The alpha of 0 is ignored in these two modes: the spider fades to 0 for disappear and to 1 for
  // appear.
  Fade(item, time, 0.0f, appear ? AppearItemSpider::kAppear : AppearItemSpider::kDisappear);
}

}  // namespace

namespace ItemApi {

void SetItemState(const TItemRef& item, int stateArgument) {
  std::uint32_t state = static_cast<std::uint32_t>(stateArgument);
  TImageWindow* scene = item.GetScene();
  // Availability is told to the scene before the deferred queue is tried, so it reaches the scene
  // even when the rest of the state is deferred. Without a window the item's scene is told
  // directly. With a trigger game item, the scene is found by walking up from the trigger. Any
  // other window changes nothing here.
  if ((state & itAvailable) != 0) {
    if (item.window == nullptr) {
      if (scene != nullptr) scene->SetTriggerAvailability(item.name, true);
    } else if (TGameItem* trigger = TGameItem::Cast(item.window); trigger != nullptr && trigger->HasState(itTrigger)) {
      if (TImageWindow* owner = TImageWindow::Cast(FindParentScene(trigger))) {
        owner->SetTriggerAvailability(item.name, true);
      }
    }
  }
  const auto bits = static_cast<std::int32_t>(state);
  if (scene != nullptr && scene->QueueDeferredChange(item.name, TBaseDialog::kDeferState, bits, true)) return;
  // Exact equality: a state that combines itGoInventory with other bits skips the flight and is
  // applied as plain bits.
  if (state == itGoInventory) {
    // One shown, available item flies into the inventory; every window of
    // the name, that item included, is then disabled.
    TGameItem* flier = TGameItem::Cast(FindEnabledChild(item.root, item.name));
    if (flier != nullptr && flier->HasState(itAvailable) && !flier->HasState(itTrigger)) {
      flier->ApplyState(itGoInventory, 1);
      // After a flight, the spider sets itDisabled on every window of the name instead of
      // itGoInventory. Without an eligible flier, itGoInventory itself is set on them.
      state = itDisabled;
    }
  }
  ApplyStateBelow(item, state, 1);
}

void ResetItemState(const TItemRef& item, int state) {
  TImageWindow* scene = item.GetScene();
  // A false record means clearing, which IsItemShown reads back for itHidden.
  if (scene != nullptr && scene->QueueDeferredChange(item.name, TBaseDialog::kDeferState, state, false)) return;
  ApplyStateBelow(item, static_cast<std::uint32_t>(state), 0);
}

bool IsItemState(const TItemRef& item, int state) {
  // For a game item only the window's flags answer; deferred records are not consulted.
  if (TGameItem* found = TGameItem::Cast(item.window)) return found->HasAnyFlag(static_cast<std::uint32_t>(state));
  TImageWindow* scene = item.GetScene();
  return scene != nullptr && scene->FindDeferredChange(item.name, TBaseDialog::kDeferState, state, true);
}

void ShowItem(const TItemRef& item, bool show) {
  if (TImageWindow* scene = item.GetScene()) {
    // Both records or none: the second is made only when the first was.
    if (scene->QueueDeferredChange(item.name, TBaseDialog::kDeferVisibility, 0, show) &&
        scene->QueueDeferredChange(item.name, TBaseDialog::kDeferState, itHidden, !show)) {
      return;
    }
  }
  // Hiding sets itHidden and showing clears it, on every window of the name.
  ApplyStateBelow(item, itHidden, show ? 0 : 1);
}

void AppearItem(const TItemRef& item, float time) { AppearOrDisappear(item, time, true); }

void DisappearItem(const TItemRef& item, float time) { AppearOrDisappear(item, time, false); }

void MorphAlpha(const TItemRef& item, float alpha, float time) { Fade(item, time, alpha, AppearItemSpider::kSetAlpha); }

void SetItemAlpha(const TItemRef& item, float alpha) {
  // Nothing changes when the window is not a colour window or when the alpha fails
  // AreScriptNumbers.
  if (TWindowRGBA::Cast(item.window) == nullptr || !AreScriptNumbers("SetItemAlpha", {alpha})) return;
  if (TGameItem::Cast(item.window) != nullptr || TGameItemEx::Cast(item.window) != nullptr) {
    // Game and spline items take the absolute value, so -0.5 becomes 0.5; other colour windows get
    // the alpha as passed.
    TWindowRGBA::Cast(item.window)->SetAlpha(std::fabs(alpha));
  } else if (TWindowRGBA* window = TWindowRGBA::Cast(item.window)) {
    window->SetAlpha(alpha);
  }
}

float GetItemAlpha(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  // Only game items answer; spline items and other colour windows give 0.
  return found != nullptr ? found->GetAlpha() : 0.0f;
}

bool IsItemHidden(const TItemRef& item) {
  if (TGameItem* found = TGameItem::Cast(item.window)) return found->HasState(itHidden);
  if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) return (spline->GetState() & itHidden) != 0;
  TImageWindow* scene = item.GetScene();
  return scene != nullptr && scene->FindDeferredChange(item.name, TBaseDialog::kDeferState, itHidden, true);
}

bool IsItemShown(const TItemRef& item) {
  if (TGameItem* found = TGameItem::Cast(item.window)) return found->IsItemShown();
  if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    return spline->IsShown() && (spline->GetState() & itHidden) == 0;
  }
  TImageWindow* scene = item.GetScene();
  // Without a window, the item counts as shown when there is a record clearing itHidden or a
  // record of an appearance.
  return scene != nullptr && (scene->FindDeferredChange(item.name, TBaseDialog::kDeferState, itHidden, false) ||
                              scene->FindDeferredChange(item.name, TBaseDialog::kDeferAppearance, 0, true));
}

bool ItemExists(const TItemRef& item) { return item.window != nullptr; }

bool IsItemsOverlap(const TItemRef& first, TString second) {
  // The second name always uses the game lookup, whatever lookup found the first item.
  const TItemRef other = LookUpItem(kGameLookup, second);
  if (first.window == nullptr || other.window == nullptr) return false;
  // Edges are inclusive: a spanning x 0..10 and b spanning x 10..20 overlap when their y ranges
  // also meet.
  const VK50::TRect a = first.window->GetScreenRect();
  const VK50::TRect b = other.window->GetScreenRect();
  // Rectangles that only share an edge count as overlapping.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool IsItemEnabled(const TItemRef& item) { return FindEnabledChild(item.root, item.name) != nullptr; }

bool IsItemCountMax(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  // Plain equality: a count of 5 with a maximum of 5 answers true, and so does a count of 0 with a
  // maximum of 0.
  return found != nullptr && found->GetCount() == found->GetMaxCount();
}

bool IsItemShownByName(const TString& name) { return IsItemShown(LookUpItem(kSceneOrGameRoot, name)); }

void AppearItemByName(const TString& name, float time) { AppearItem(LookUpItem(kSceneOrGameRoot, name), time); }

void DisappearItemByName(const TString& name, float time) { DisappearItem(LookUpItem(kSceneOrGameRoot, name), time); }

// Alpha by name looks up from the scene or the screen root, while the other by-name forms use the
// scene or the game root.
void SetItemAlphaByName(const TString& name, float alpha) { SetItemAlpha(LookUpItem(kSceneOrScreenRoot, name), alpha); }

}  // namespace ItemApi
