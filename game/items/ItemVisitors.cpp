/*
 * Both visitors recurse through children themselves. AppearItemSpider fades colour windows of the
 * name and toggles the visible flag on other windows of the name. FindSparkleItemSpider skips
 * hidden subtrees, visits children before their parent, and keeps the last candidate it meets.
 */
#include "game/items/ItemVisitors.h"

#include <string>

#include "core/gui/TWindow.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"
#include "platform/win32_system.h"

using VK50::TWindow;

bool AppearItemSpider::Visit(TWindow* window) {
  if (window->GetName() == mName) {
    if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) {
      // Disappear gives 0, appear gives 1, and set-alpha gives the stored alpha, for example 0.4.
      const float alpha = mMode == kDisappear ? 0.0f : mMode == kAppear ? 1.0f : mAlpha;
      rgba->FadeTo(alpha, mTime);
      // A faded window's children are not visited, so windows of the same name below it are not
      // reached.
      return true;
    }
    // A non-colour window is made visible only for appear, or for set-alpha with an alpha above 0.
    window->SetFlag(VK50::kWindowVisible, mMode == kAppear || (mMode == kSetAlpha && mAlpha > 0));
  }
  window->VisitChildren(*this, false);
  return true;
}

bool FindSparkleItemSpider::IsCandidate(TGameItem* item) const {
  // Only a strictly later sparkle time rejects the item, so an equal time replaces the current
  // best.
  if (mBest != nullptr && mBest->GetLastSparkleTime() < item->GetLastSparkleTime()) return false;
  // Unsigned difference: survives the 32-bit wrap of the clock.
  if (timeGetTime() - item->GetLastSparkleTime() < mMinimumInterval) return false;
  if (item->GetAlpha() < 1.0f) return false;
  if (!item->HasState(itAvailable) || item->HasAnyFlag(itDontSparkle | itIspyEffect)) return false;
  const TWindow* parent = item->GetParent();
  // Under a hidden-object scene, the item needs the trigger or sparkle flag, and then must be a
  // click trigger or have the sparkle state.
  if (parent != nullptr && parent->IsA(VK50::TypeIdentityOf(&ISpyWindow))) {
    if (!item->HasAnyFlag(itTrigger | itSparkle)) return false;
    return item->IsClickTrigger() || item->HasState(itSparkle);
  }
  const std::string cursor = item->GetOnSetCursor().Data();
  // Elsewhere, the item qualifies only with no cursor text or with one containing "CurMirror" or
  // "CurHand".
  return cursor.empty() || cursor.find("CurMirror") != std::string::npos ||
         cursor.find("CurHand") != std::string::npos;
}

bool FindSparkleItemSpider::Visit(TWindow* window) {
  if (!window->IsShown()) return true;
  window->VisitChildren(*this, false);
  if (TGameItem* item = TGameItem::Cast(window); item != nullptr && IsCandidate(item)) mBest = item;
  return true;
}
