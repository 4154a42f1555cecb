// The player's hand on a game item: press, release, move and leave, the
// click path, the drag, the use of the held item, and the Lua hooks.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/gui/TWindowManager.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "core/sprite/TSprite.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TBaseDialog.h"
#include "game/base/TGameBase.h"
#include "game/base/TGameTimer.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

bool InHiddenObjectScene(const TWindow* window) {
  const TWindow* parent = window->GetParent();
  return parent != nullptr && parent->IsA(VK50::TypeIdentityOf(&ISpyWindow));
}

// The text between the two quotes after "Switch_SceneTo", or false.
bool SceneOfSwitch(const TString& text, TString& scene) {
  const std::string s = text.Data();
  const std::size_t at = s.find("Switch_SceneTo");
  if (at == std::string::npos) return false;
  const std::size_t open = s.find('\'', at);
  if (open == std::string::npos) return false;
  const std::size_t close = s.find('\'', open + 1);
  if (close == std::string::npos) return false;
  scene = TString(s.substr(open + 1, close - open - 1).c_str());
  return true;
}

}  // namespace

// --- hooks ---

void TGameItem::SetScriptItems() {
  SetItemLuaString("thisItem", GetName());
  TWindow* held = GetHeldItem();
  SetItemLuaString("capturedItem", held != nullptr ? held->GetName() : TString());
}

bool TGameItem::RunHook(const TString& text) {
  if (!text.HasText()) return false;
  SetScriptItems();
  RunItemText(text);
  return true;
}

bool TGameItem::RunOnClick() { return RunHook(mOnClick); }

bool TGameItem::RunOnLocate() {
  if (!mOnLocate.HasText()) return false;
  SetItemLuaString("clickItem", GetName());
  return RunHook(mOnLocate);
}

bool TGameItem::RunOnUse() { return RunHook(mOnUse); }
bool TGameItem::RunOnDrag() { return RunHook(mOnDrag); }
bool TGameItem::RunOnEndDrag() { return RunHook(mOnEndDrag); }
bool TGameItem::RunOnSetCursor() { return RunHook(mOnSetCursor); }

bool TGameItem::RunOnMouseEnter() {
  if (mOnMouseEnter.HasText() && !mMouseInside) {
    SetMouseTracking(true);
    mMouseInside = true;
    SetItemLuaString("thisItem", GetName());
    RunItemText(mOnMouseEnter);
  }
  return mMouseInside;
}

bool TGameItem::RunOnMouseMove(const TPoint& point) {
  if (mOnMouseMove == nullptr) return false;
  SetItemLuaString("thisItem", GetName());
  lua_State* state = mOnMouseMove->GetLuaState();
  VK50::TLuaStackGuard guard(state);
  std::unique_ptr<VK50::TLuaTable> vector(VK50::TLuaTable::Create(state, point.x, point.y));
  vector->Push();
  mOnMouseMove->Call(0, 1);
  return true;
}

void TGameItem::SetSparkleActive(bool on) {
  mSparkleOn = on;
  if (mSparkleFx == nullptr) mSparkleFx = CreateItemFxSprite("fx/sparkling.lua");
  SetFxActive(mSparkleFx, on);
}

// --- hit test ---

bool TGameItem::HitTest(const TPoint& point) {
  // Points outside the item's own rectangle miss before any shape or pixel test, so past this line
  // the width and height are at least 1 and the divisions below are never by zero.
  if (point.x < 0 || point.x >= GetWidth() || point.y < 0 || point.y >= GetHeight()) return false;
  // Shapes take priority: an item with any shape is tested only against them, and its texture is
  // ignored.
  if (GetShapeCount() > 0) return TShapeHitTestEntity::HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
  // With no texture, or without itPixelMap, the whole rectangle counts as a hit.
  if (mTexture == nullptr || !HasState(itPixelMap)) return true;
  // The trace texture is used only when one is set and its width is non-zero; otherwise the drawn
  // texture is tested.
  std::shared_ptr<VK50::TTexture> texture =
      mTraceTexture != nullptr && mTraceTexture->GetWidth() != 0 ? mTraceTexture : mTexture;
  const float tw = static_cast<float>(texture->GetWidth());
  const float th = static_cast<float>(texture->GetHeight());
  // A texture with no pixels in either direction never hits.
  if (tw <= 0 || th <= 0) return false;
  // The point in texture pixels: undo the rotation about the pivot, then the
  // scale from the item's size to the texture's.
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  const float px = w / 2 + mOriginOffset.x;
  const float py = h / 2 + mOriginOffset.y;
  const float dx = static_cast<float>(point.x) - px;
  const float dy = static_cast<float>(point.y) - py;
  const float c = std::cos(-mAngle);
  const float s = std::sin(-mAngle);
  // Example with angle 0 and no origin offset: for an item 100x50 drawn from a texture 200x100,
  // the point (10,20) gives a pivot of (50,25) and a difference of (-40,-5), so lx = (10)*2 = 20
  // and ly = (20)*2 = 40.
  const float lx = (dx * c - dy * s + px) * tw / w;
  const float ly = (dx * s + dy * c + py) * th / h;
  auto sprite = VK50::TSprite::Create();
  sprite->SetTexture(texture);
  // The sprite places its texture about its registration point: the texture
  // pixel is found from the bounds' corner.
  const VK50::TRect bounds = sprite->GetBounds(VK50::TDrawTransform(), 0);
  return sprite->HitTest({lx + static_cast<float>(bounds.left), ly + static_cast<float>(bounds.top)},
                         VK50::TDrawTransform(), 1, 0);
}

// --- press, release, move, leave ---

bool TGameItem::OnMouseDown(const TPoint& point) {
  // Returning true consumes the press, so nothing under the item reacts while input is locked.
  if (IsScreenInputLocked()) return true;
  // While an item is held, a press is a use of it: a press with drops disabled is swallowed, and
  // only itGoEliminate items fall through to the normal click path.
  if (TGameBase* game = TGameBase::Get(); game != nullptr && game->GetCapturedItem() != nullptr) {
    if (!game->IsItemDropEnabled()) return true;
    if (!HasState(itGoEliminate)) return UseHeldItemOn(point);
  }
  if (!HitTest(point)) return false;
  // The enter hook runs on the press itself, so it also fires when no mouse move came first.
  RunOnMouseEnter();
  if (HasState(itOnlyDrag)) return StartDrag(point);
  return Locate();
}

// Locate is the click path. Items that are unavailable, already flying to the inventory or already
// eliminated in a hidden-object scene refuse it, so a second click does nothing.
bool TGameItem::Locate() {
  if (!HasState(itAvailable) || HasState(itGoInventory) || HasState(itIspyEliminate)) return false;
  VK50::TScript* script = VK50::GetGuiScript();
  // Inside a hidden-object scene, non-trigger items take the list path; triggers use the general
  // path below.
  if (TISpyWindow* scene = TISpyWindow::Cast(GetParent()); scene != nullptr && !HasState(itTrigger)) {
    // An item not on the scene's list ignores the click and reports it unhandled.
    if (!scene->IsOnList(this)) return false;
    RunPreClickHook();
    scene->SetBackAreaEnabled(false);
    RunOnClick();
    RunOnLocate();
    CallLuaWithItemName(script, "ISpy_ItemLocate", GetName());
    // The item is marked eliminated only after the hooks and "ISpy_ItemLocate" have run, and from
    // then on the check at the top refuses it.
    ApplyState(itIspyEliminate, 1);
    RunPostClickHook();
    return true;
  }
  RunPreClickHook();
  // Inactive items still consume the click but run only the pre- and post-click hooks.
  if (HasState(itInactive)) {
    RunPostClickHook();
    return true;
  }
  if (TGameBase* game = TGameBase::Get()) game->HideHintFx();
  RunOnClick();
  RunOnLocate();
  RunPostClickHook();
  // "ItemFound" runs after the post-click hook, and the lock-screen click count is then reset.
  CallLuaWithItemName(script, "ItemFound", GetName());
  ResetLockScreenClicks();
  return true;
}

bool TGameItem::UseHeldItemOn(const TPoint&) {
  TGameBase* game = TGameBase::Get();
  // A held item cannot be used on itself.
  if (game == nullptr || game->GetCapturedItem() == this) return false;
  // The use counts only when this item has a click hook to run, because RunOnClick reports false
  // for empty text.
  if (HasState(itAvailable | itTrigger) && RunOnClick()) {
    // The wrong-use reaction runs only when the game refuses the use and CallItemInUseTable also
    // returns true.
    if (!game->TryUseCapturedItem(this) && game->CallItemInUseTable(this)) game->CallItemWrongUse();
    return true;
  }
  if (HasState(itReturnZone)) {
    // A return zone sends the held item back unless CheckItemOverlap reports true for this zone;
    // the press is consumed either way.
    if (!game->CheckItemOverlap(this)) game->ReturnCapturedItem();
    return true;
  }
  return false;
}

bool TGameItem::OnMouseMove(const TPoint& point) {
  TGameBase* game = TGameBase::Get();
  if (game != nullptr) {
    game->ApplyCursor(false);
    // The tip follows the cursor in screen coordinates only while UpdateTip reports that a tip
    // text was set.
    if (UpdateTip()) game->SetTipPosition(LocalToScreen(point));
    // The held item follows the mouse without any hit test, so a fast move that leaves its shape
    // does not drop it.
    if (GetHeldItem() == this) {
      DragMove(point);
      return true;
    }
  }
  if (!HitTest(point)) {
    OnMouseLeave();
    return false;
  }
  RunOnMouseMove(point);
  // An item that is inside and has an enter hook returns here, before any cursor is chosen.
  if (RunOnMouseEnter()) return true;
  // The cursor kind is the game's (its cursor numbering).
  auto setCursor = [game](int kind) {
    if (game != nullptr) game->SetCursorId(kind);
  };
  bool cursorSet = false;
  // Kind 1 set here can still be replaced by a later case, because cursorSet stays false.
  if (game != nullptr && game->IsMouseClickLocked()) {
    setCursor(1);
  } else if (HasState(itAvailable) || HasState(itOnlyDrag)) {
    cursorSet = RunOnSetCursor();
  }
  const bool hasClick = mOnClick.HasText() || mOnLocate.HasText();
  if (HasState(itAvailable | itTrigger)) {
    // A go-area item with a click or locate hook shows kind 2; other items not marked
    // itNotZoomArea show kind 8. A cursor already set by the script hook is kept in both cases.
    if (HasState(itGoArea)) {
      if (hasClick) {
        if (!cursorSet) setCursor(2);
        return true;
      }
    } else if (!HasState(itNotZoomArea) && hasClick) {
      if (!cursorSet) setCursor(8);
      return true;
    }
  }
  // Available non-trigger items outside a hidden-object scene fall back to kind 9 when the script
  // set no cursor.
  if (HasState(itAvailable) && !HasState(itTrigger) && !InHiddenObjectScene(this) && !cursorSet) {
    setCursor(9);
    return true;
  }
  const bool handled = (HasState(itAvailable) || HasState(itOnlyDrag)) && cursorSet;
  if (!handled) setCursor(1);
  // Kind 1 is the default. The move counts as handled for available or trigger items, or when the
  // script set the cursor.
  return HasState(itAvailable | itTrigger) || handled;
}

bool TGameItem::UpdateTip() {
  TGameBase* game = TGameBase::Get();
  auto clearTip = [game] {
    if (game != nullptr) game->SetTip(TString(), 0, 0, 0, 0);
  };
  // UpdateTip returns true only when a tip text was set; callers then position the tip.
  if (!HasState(itAvailable | itTrigger)) {
    clearTip();
    return false;
  }
  if (mTip.HasText()) {
    if (game != nullptr) game->SetTip(GetStringLabel(mTip), mTipColour.r, mTipColour.g, mTipColour.b, mTipColour.a);
    return true;
  }
  TString scene;
  // Example: a locate text of "Switch_SceneTo('ISpyHall')" clears the tip, while
  // "Switch_SceneTo('Hall')" leaves the current one in place.
  if (SceneOfSwitch(mOnLocate, scene)) {
    if (std::string(scene.Data()).find("ISpy") != std::string::npos) clearTip();
    return false;
  }
  // A locate text that names the marker without a quoted scene keeps the tip; any other text
  // clears it.
  if (std::string(mOnLocate.Data()).find("Switch_SceneTo") == std::string::npos) clearTip();
  return false;
}

bool TGameItem::OnMouseUp(const TPoint& point) {
  // Releasing the mouse over any item ends the drag of a held drag-only item, unless its mini-game
  // parent places it; then false lets the release go on.
  if (TGameItem* held = GetHeldItem(); held != nullptr && held->HasState(itOnlyDrag)) {
    // A mini-game parent places the piece or wheel itself.
    const TBaseDialog* parent = TBaseDialog::Cast(held->GetParent());
    if (parent != nullptr && parent->PlacesHeldDragOnlyItem()) return false;
    held->CancelDrag();
    return true;
  }
  // The mouse-up hook runs only for available or trigger items that are not leaving and are still
  // under the cursor.
  if ((HasState(itAvailable) || HasState(itTrigger)) && !HasState(itGoInventory) && !HasState(itIspyEliminate) &&
      mOnMouseUp.HasText() && HitTest(point)) {
    SetScriptItems();
    RunItemText(mOnMouseUp);
  }
  return true;
}

bool TGameItem::OnMouseLeave() {
  // Leave acts only after an enter hook marked the item inside, so the leave hook pairs with
  // exactly one enter.
  if (!mMouseInside) return false;
  mMouseInside = false;
  SetMouseTracking(false);
  if (mOnMouseLeave.HasText()) {
    SetItemLuaString("thisItem", GetName());
    RunItemText(mOnMouseLeave);
  }
  return true;
}

// --- drag ---

TGameItem* TGameItem::MakeDragCopy() {
  // An existing window named by the drag image is reused; otherwise a GameItem with that name and
  // animation is built at the item's initial position.
  TWindow* found = FindBelowGameWindow(mDragImage);
  if (found == nullptr) {
    found = MakeItemFromScript(this, {"GameItem"}, {{"name", mDragImage}, {"animation", mDragImage}},
                               {{"x", mInitialX}, {"y", mInitialY}});
    if (TGameItem* made = Cast(found)) made->LoadImage();
  }
  TGameItem* copy = Cast(found);
  // A missing copy or the item itself comes back unchanged, with nothing copied into it.
  if (copy == nullptr || copy == this) return copy;
  copy->StandInFor(*this);
  if (std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::GetTexture(mDragImage)) copy->mTexture = texture;
  copy->TakeSizeOf(*this);
  copy->LiftToGameField();
  return copy;
}

bool TGameItem::StartDrag(const TPoint& point) {
  SetItemLuaString("thisItem", GetName());
  // The begin-drag hook runs first, even when the drag is refused below.
  RunItemText(mOnBeginDrag);
  TGameItem* copy = nullptr;
  if (mDragImage.HasText()) {
    copy = MakeDragCopy();
    if (copy == this) copy = nullptr;
    if (copy != nullptr) {
      // A copy that is fading or being eliminated refuses the drag, and nothing is held.
      if (copy->GetFade() != nullptr || copy->HasState(itGoEliminate)) return false;
      // The position is relative to the parent, so the copy is moved under the same parent to
      // appear exactly over the original.
      copy->SetPosition(GetRect().left, GetRect().top);
      if (copy->GetParent() != GetParent() && GetParent() != nullptr) {
        if (TWindow* old = copy->GetParent()) old->RemoveChild(copy);
        GetParent()->AddChild(copy, false);
      }
      copy->mState &= ~itHidden;
      copy->mState |= itTemporal;
      copy->SetFlag(VK50::kWindowVisible, true);
    }
  }
  TGameItem* dragged = copy != nullptr ? copy : this;
  // Without a copy, the item comes to the front unless it is radial or its state is zero.
  if (copy == nullptr && mState != 0 && !HasState(itRadial)) BringItemToFront();
  if (!dragged->HasState(itOnlyDrag)) dragged->LiftToGameField();
  const VK50::TRect rect = dragged->GetRect();
  dragged->UpdateCenter();
  if (dragged->HasState(itOnlyDrag)) {
    // Drag-only items anchor on the press point in parent coordinates; others anchor on their
    // centre minus the offsets.
    dragged->mDragAnchor = {point.x + rect.left, point.y + rect.top};
  } else {
    dragged->mDragAnchor = {dragged->mCenter.x - mOffsetX, dragged->mCenter.y - mOffsetY};
  }
  // The angle at drag start is the base that RadialDrag adds to, so rotation is measured from the
  // start and not accumulated move by move.
  dragged->mDragBaseAngle = dragged->mAngle;
  dragged->mAttachLookedUp = false;
  SetHeldItem(dragged);
  dragged->SetMouseTracking(true);
  // Returns true only when the item drags itself, and false when a copy is dragged.
  return dragged == this;
}

bool TGameItem::RadialDrag(const TPoint& point) {
  if (!HasState(itRadial)) return false;
  const float px = static_cast<float>(GetWidth()) / 2 + mOriginOffset.x;
  const float py = static_cast<float>(GetHeight()) / 2 + mOriginOffset.y;
  // The anchor is in parent coordinates and becomes item-local here; the point is already
  // item-local.
  float ex = static_cast<float>(mDragAnchor.x - GetRect().left) - px;
  float ey = static_cast<float>(mDragAnchor.y - GetRect().top) - py;
  float gx = static_cast<float>(point.x) - px;
  float gy = static_cast<float>(point.y) - py;
  const float el = std::sqrt(ex * ex + ey * ey);
  const float gl = std::sqrt(gx * gx + gy * gy);
  // A point within 0.1 pixel of the pivot gives no direction, so the angle is kept; true still
  // stops DragMove from translating the item.
  if (el <= 0.1f || gl <= 0.1f) return true;
  ex /= el;
  ey /= el;
  gx /= gl;
  gy /= gl;
  const float dot = ex * gx + ey * gy;
  // When the two directions are almost perpendicular (|dot| ≤ 0.01), the angle is left unchanged.
  if (std::fabs(dot) <= 0.01f) return true;
  const float cross = ex * gy - ey * gx;
  const float sign = cross < 0 ? -1.0f : 1.0f;
  // Example: an anchor direction of (1,0) and a point direction of (0.707,0.707) give dot ≈ 0.707
  // and a positive cross, so the angle becomes base + π/4.
  mAngle = NormalizeAngle(mDragBaseAngle + sign * std::acos(std::clamp(dot, -1.0f, 1.0f)));
  return true;
}

void TGameItem::DragMove(const TPoint& point) {
  if (RadialDrag(point)) return;
  const VK50::TRect rect = GetRect();
  // Example: with rect.left 100 and point.x 15, the anchor is 115; after a previous anchor of 110,
  // dx is 5 and the item moves to 105.
  const TPoint anchor{point.x + rect.left, point.y + rect.top};
  const int dx = anchor.x - mDragAnchor.x;
  const int dy = anchor.y - mDragAnchor.y;
  mDragAnchor = anchor;
  SetPosition(rect.left + dx, rect.top + dy);
  UpdateCenter();
  // Attached windows are found by name from the root once per drag, and at most kMaxAttach of them
  // are kept.
  if (!mAttachLookedUp) {
    mAttachLookedUp = true;
    mAttachedCount = 0;
    for (int i = 0; i < mAttachCount && mAttachedCount < kMaxAttach; ++i) {
      if (TWindow* found = TWindow::FindChild(GetRootWindow(), mAttachNames[i], -1)) mAttached[mAttachedCount++] = found;
    }
  }
  for (int i = 0; i < mAttachedCount; ++i) {
    TWindow* attached = mAttached[i];
    // Each attached window moves by the same delta, so it keeps its place relative to the item.
    attached->SetPosition(attached->GetRect().left + dx, attached->GetRect().top + dy);
    if (TGameItem* item = Cast(attached)) item->UpdateCenter();
  }
  RunOnDrag();
}

void TGameItem::CancelDrag() {
  // The end-drag hook runs while the item is still held, so capturedItem still names it.
  RunOnEndDrag();
  SetMouseTracking(false);
  SetHeldItem(nullptr);
}
