/*
 * Implements the item property functions that Lua calls with a looked-up TItemRef: position,
 * centre and size, origin and shift, angle, scale, zoom, skew, flips, colour, images, animation
 * frames and counts. Most functions cast the window to the kinds they support: spline item
 * (TGameItemEx), game item or colour window (TWindowRGBA). They act on the first kind that matches
 * and otherwise do nothing or return 0, empty text, -1 or false. Several setters pass their script
 * numbers through AreScriptNumbers and stop when it refuses them. Angles cross Lua in degrees and
 * are kept in radians.
 */
#include "game/items/ItemPropertyFunctions.h"

#include <string>

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindow.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/sprite/TAnimatedSprite.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/base/ItemSetters.h"
#include "game/base/TWindowRGBA.h"

using VK50::TString;
using VK50::TWindow;

namespace {


// The spline item's own position, truncated toward zero.
int SplineAxis(const TGameItemEx* spline, int axis) {
  const VK50::TVec2& position = spline->GetPosition();
  // Spline items report their own position instead of the window rect; for example, x 12.9 gives
  // 12 and -3.7 gives -3.
  return VK50::TruncateToInt32(axis == 0 ? position.x : position.y);
}

// Centre of the screen rect in floating point, so odd sizes keep the half: left 10, right 31 gives
// 20.5.
float ScreenCenter(const TWindow* window, int axis) {
  const VK50::TRect screen = window->GetScreenRect();
  return axis == 0 ? static_cast<float>(screen.left) + static_cast<float>(screen.right - screen.left) * 0.5f
                   : static_cast<float>(screen.top) + static_cast<float>(screen.bottom - screen.top) * 0.5f;
}

void SetPoint(VK50::TLuaTable* point, double x, double y) {
  // A null table is skipped.
  if (point == nullptr) return;
  point->SetNumber("x", x);
  point->SetNumber("y", y);
}

// The count lives on the game window whose name is the item's countable name, looked up as given.
// Without such a game item, the item itself holds its count.
TGameItem* Counter(TGameItem* item) {
  if (item == nullptr) return nullptr;
  TGameItem* counter = TGameItem::Cast(LookUpItem(kGameWindowLookup, item->GetCountableName()).window);
  return counter != nullptr ? counter : item;
}

// Only game items that have a sprite pass, so the frame and stop calls always have a sprite to act
// on.
TGameItem* ItemWithSprite(const TItemRef& item) {
  TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr && found->GetSprite() != nullptr ? found : nullptr;
}

}  // namespace

float DegreesToRadians(float degrees) { return degrees * VK50::kPi / 180.0f; }

float RadiansToDegrees(float radians) { return radians * 180.0f / VK50::kPi; }

// Spline items are placed by PlaceAt and game items keep the float position. Other windows get it
// truncated toward zero to whole pixels, and null does nothing.
void PlaceItemAt(TWindow* window, float x, float y) {
  if (window == nullptr) return;
  if (TGameItemEx* spline = TGameItemEx::Cast(window)) {
    spline->PlaceAt(x, y);
  } else if (TGameItem* item = TGameItem::Cast(window)) {
    item->SetItemPosition(x, y);
  } else {
    window->SetPosition(VK50::TruncateToInt32(x), VK50::TruncateToInt32(y));
  }
}

// Shrinks the item, never enlarges it, to fit maxW by maxH with its aspect kept, then centres it
// on cx, cy. When useHud is set and a HUD texture exists, the HUD draw size is fitted as well.
void FitItemInto(TGameItem* item, int maxW, int maxH, int cx, int cy, bool useHud) {
  if (item == nullptr) return;
  const std::shared_ptr<VK50::TTexture>& hud = item->GetHudTexture();
  useHud = useHud && hud != nullptr;
  int w = useHud ? hud->GetWidth() : item->GetWidth();
  int h = useHud ? hud->GetHeight() : item->GetHeight();
  // Sizes and the centre come from scripts: the arithmetic is in floating
  // point, so that no product or difference overflows.
  if (w > maxW && h > maxH) {
    // Both sides too big: the tighter side wins. Example: 400x200 into 100x80 has ratio 2, the box
    // ratio 1.25 is smaller, so h = 100/2 = 50 and w = 100.
    const float ratio = static_cast<float>(w) / static_cast<float>(h);
    if (static_cast<float>(maxW) / static_cast<float>(maxH) < ratio) {
      h = VK50::TruncateToInt32(static_cast<float>(maxW) / ratio);
      w = maxW;
    } else {
      w = VK50::TruncateToInt32(ratio * static_cast<float>(maxH));
      h = maxH;
    }
  } else if (w > maxW) {
    // Only the width is too big: 200x100 into 100x100 gives h = 100*100/200 = 50 and w = 100.
    h = VK50::TruncateToInt32(static_cast<float>(h) * static_cast<float>(maxW) / static_cast<float>(w));
    w = maxW;
  } else if (h > maxH) {
    w = VK50::TruncateToInt32(static_cast<float>(w) * static_cast<float>(maxH) / static_cast<float>(h));
    h = maxH;
  }
  if (useHud) item->SetHudDrawSize(w, h);
  item->SetSize(w, h);
  // The top-left is the centre minus half the fitted size; 100x50 at (300, 200) lands at (250,
  // 175).
  item->SetPosition(ClampedDifference(cx, w / 2), ClampedDifference(cy, h / 2));
}

// Keeps the folder and the extension of the current path around the new name: "items/key.png" with
// "lock" gives "items/lock.png". A dot before the last slash is not an extension, so "a.b/key"
// gives "a.b/lock".
TString BuildImagePath(const TString& currentPath, const TString& name) {
  const std::string current = currentPath.Data();
  const std::size_t slash = current.rfind('/');
  const std::size_t dot = current.rfind('.');
  const std::string folder = slash != std::string::npos ? current.substr(0, slash + 1) : std::string();
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string extension = hasExtension ? current.substr(dot) : std::string();
  return TString((folder + name.Data() + extension).c_str());
}

// File name without folder or extension: "items/key.png" gives "key". A dot before the name's
// start, as in "a.b/key", is ignored, giving "key".
TString GetImageFileName(const TString& path) {
  const std::string text = path.Data();
  const std::size_t slash = text.rfind('/');
  const std::size_t start = slash != std::string::npos ? slash + 1 : 0;
  const std::size_t dot = text.rfind('.');
  const std::size_t end = dot != std::string::npos && dot >= start ? dot : text.size();
  return TString(text.substr(start, end - start).c_str());
}

namespace ItemApi {

// Non-spline windows answer their rect's left or top, while centre and size use the screen rect; a
// missing window gives 0.
float GetItemPos(const TItemRef& item, int axis) {
  if (item.window == nullptr) return 0;
  if (const TGameItemEx* spline = TGameItemEx::Cast(item.window)) return static_cast<float>(SplineAxis(spline, axis));
  return static_cast<float>(axis == 0 ? item.window->GetRect().left : item.window->GetRect().top);
}

float GetItemCenter(const TItemRef& item, int axis) {
  if (item.window == nullptr) return 0;
  // For a spline item the centre is the same point as its position.
  if (const TGameItemEx* spline = TGameItemEx::Cast(item.window)) return static_cast<float>(SplineAxis(spline, axis));
  return ScreenCenter(item.window, axis);
}

int GetItemSize(const TItemRef& item, int axis) {
  if (item.window == nullptr) return 0;
  const VK50::TRect screen = item.window->GetScreenRect();
  return axis == 0 ? screen.right - screen.left : screen.bottom - screen.top;
}

void GetItemPosPoint(const TItemRef& item, VK50::TLuaTable* point) {
  SetPoint(point, GetItemPos(item, 0), GetItemPos(item, 1));
}

void GetItemCenterPoint(const TItemRef& item, VK50::TLuaTable* point) {
  SetPoint(point, GetItemCenter(item, 0), GetItemCenter(item, 1));
}

void GetItemSizePoint(const TItemRef& item, VK50::TLuaTable* point) {
  SetPoint(point, GetItemSize(item, 0), GetItemSize(item, 1));
}

// Game items report where they started, other windows their current rect corner, and a missing
// window (0, 0).
void GetItemOriginalPos(const TItemRef& item, VK50::TLuaTable* point) {
  if (const TGameItem* found = TGameItem::Cast(item.window)) {
    SetPoint(point, found->GetInitialX(), found->GetInitialY());
  } else if (item.window != nullptr) {
    SetPoint(point, item.window->GetRect().left, item.window->GetRect().top);
  } else {
    SetPoint(point, 0, 0);
  }
}

void GetItemHintPos(const TItemRef& item, VK50::TLuaTable* point) {
  // Missing windows and spline items give their position. Others give the screen centre, moved by
  // the sparkle offset for game items.
  if (item.window == nullptr || TGameItemEx::Cast(item.window) != nullptr) {
    GetItemPosPoint(item, point);
    return;
  }
  float x = ScreenCenter(item.window, 0);
  float y = ScreenCenter(item.window, 1);
  if (const TGameItem* found = TGameItem::Cast(item.window)) {
    x += found->GetSparkleOffset().x;
    y += found->GetSparkleOffset().y;
  }
  SetPoint(point, x, y);
}

void SetItemPos(const TItemRef& item, float x, float y) {
  if (AreScriptNumbers("SetItemPos", {x, y})) PlaceItemAt(item.window, x, y);
}

void SetItemPosDelta(const TItemRef& item, float dx, float dy) {
  if (item.window == nullptr || !AreScriptNumbers("SetItemPosDelta", {dx, dy})) return;
  // The delta is added to the rect corner, so for spline items it starts from the rect, not from
  // the spline position.
  const VK50::TRect rect = item.window->GetRect();
  PlaceItemAt(item.window, static_cast<float>(rect.left) + dx, static_cast<float>(rect.top) + dy);
}

void SetItemCenter(const TItemRef& item, float cx, float cy) {
  if (item.window == nullptr || !AreScriptNumbers("SetItemCenter", {cx, cy})) return;
  // Uses the window's own width and height: a 40x20 window centred at (100, 100) goes to (80, 90).
  PlaceItemAt(item.window, cx - static_cast<float>(item.window->GetWidth()) * 0.5f,
              cy - static_cast<float>(item.window->GetHeight()) * 0.5f);
}

void SetItemShift(const TItemRef& item, float dx, float dy) {
  TGameItem* found = TGameItem::Cast(item.window);
  if (found != nullptr && AreScriptNumbers("SetItemShift", {dx, dy})) found->SetShift(dx, dy);
}

void SetItemOrigin(const TItemRef& item, float x, float y) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetOriginOffset({x, y});
}

// Adds to the current origin offset, so repeated calls accumulate.
void MoveItemOrigin(const TItemRef& item, float dx, float dy) {
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    const VK50::TVec2 origin = found->GetOriginOffset();
    found->SetOriginOffset({origin.x + dx, origin.y + dy});
  }
}

void SetItemMaxSize(const TItemRef& item, int maxW, int maxH, int cx, int cy, bool useHud) {
  FitItemInto(TGameItem::Cast(item.window), maxW, maxH, cx, cy, useHud);
}

// Only the first matching kind is set; windows of none of the three kinds ignore the angle.
void SetItemAngle(const TItemRef& item, float degrees) {
  const float radians = DegreesToRadians(degrees);
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    found->SetAngle(radians);
  } else if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->SetAngle(radians);
  } else if (TWindowRGBA* other = TWindowRGBA::Cast(item.window)) {
    other->SetScriptAngle(radians);
  }
}

void SetItemSpline(const TItemRef& item, VK50::TString spline) {
  if (TGameItemEx* found = TGameItemEx::Cast(item.window)) found->SetSpline(spline);
}

void StartSplineMove(const TItemRef& item) {
  if (TGameItemEx* found = TGameItemEx::Cast(item.window)) found->StartSplineMove();
}

float GetSplineMaxTime(const TItemRef& item) {
  const TGameItemEx* found = TGameItemEx::Cast(item.window);
  return found != nullptr ? found->GetMaxTime() : 0.0f;
}

bool GetItemSplineState(const TItemRef& item, float seconds, VK50::TLuaTable* state) {
  const TGameItemEx* found = TGameItemEx::Cast(item.window);
  TSplineState at;
  // False leaves the table untouched; on success it receives x, y and the angle in degrees.
  if (found == nullptr || !found->GetSplineState(seconds, at)) return false;
  if (state != nullptr) {
    SetPoint(state, at.position.x, at.position.y);
    state->SetNumber("angle", RadiansToDegrees(at.angle));
  }
  return true;
}

float GetItemAngle(const TItemRef& item) {
  if (const TGameItem* found = TGameItem::Cast(item.window)) return RadiansToDegrees(found->GetAngle());
  if (const TGameItemEx* spline = TGameItemEx::Cast(item.window)) return RadiansToDegrees(spline->GetAngle());
  return 0;
}

void SetItemScale(const TItemRef& item, float scale) {
  TGameItem* found = TGameItem::Cast(item.window);
  if (found != nullptr && AreScriptNumbers("SetItemScale", {scale})) found->SetScale(scale);
}

void SetItemScaleXY(const TItemRef& item, float sx, float sy) {
  TGameItem* found = TGameItem::Cast(item.window);
  if (found != nullptr && AreScriptNumbers("SetItemScaleXY", {sx, sy})) found->SetScaleXY(sx, sy);
}

float GetItemScale(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? found->GetScale() : 0.0f;
}

// Spline items take the zoom first, and windows of neither kind ignore it.
void SetItemZoom(const TItemRef& item, float zoom) {
  if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->SetZoom(zoom);
  } else if (TGameItem* found = TGameItem::Cast(item.window)) {
    found->SetZoom(zoom);
  }
}

void SetItemZoomXY(const TItemRef& item, float zx, float zy) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetZoomXY(zx, zy);
}

// Skew arrives in degrees per axis and is converted like the angle.
void SetItemSkew(const TItemRef& item, float sx, float sy) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetSkew(DegreesToRadians(sx), DegreesToRadians(sy));
}

// Each flip setter passes the other axis's current flip, so only one flip changes.
void SetItemHFlip(const TItemRef& item, bool flip) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetFlips(flip, found->GetVFlip());
}

void SetItemVFlip(const TItemRef& item, bool flip) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetFlips(found->GetHFlip(), flip);
}

void SetItemColor(const TItemRef& item, float r, float g, float b) {
  TWindowRGBA* window = TWindowRGBA::Cast(item.window);
  if (window != nullptr && AreScriptNumbers("SetItemColor", {r, g, b})) {
    // Only RGB changes; the window's current alpha is kept.
    window->SetColor({r, g, b, window->GetAlpha()});
  }
}

void SetItemHudFactor(const TItemRef& item, float factor) {
  TGameItem* found = TGameItem::Cast(item.window);
  // Without a HUD texture the factor is dropped.
  if (found != nullptr && found->GetHudTexture() != nullptr) found->SetHudImageFactor(factor);
}

void SetItemImage(const TItemRef& item, TString image) {
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    // Game items get the name inside the current image's folder and extension; colour windows get
    // the bare name.
    found->SetImagePath(BuildImagePath(found->GetImageName(), image));
  } else if (TWindowRGBA* other = TWindowRGBA::Cast(item.window)) {
    other->SetScriptImage(image);
  }
}

void SetItemImageFullPath(const TItemRef& item, TString path) {
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    found->SetImagePath(path);
  } else if (TWindowRGBA* other = TWindowRGBA::Cast(item.window)) {
    other->SetScriptImage(path);
  }
}

void SetItemImagePath(const TItemRef& item, TString path) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetImagePath(path);
}

TString GetItemImagePath(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? found->GetImageName() : TString();
}

TString GetItemImageName(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? GetImageFileName(found->GetImageName()) : TString();
}

TString GetItemHudImage(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  if (found == nullptr) return TString();
  // An empty HUD image name falls back to the main image, which GetISpyIcon relies on.
  return found->GetHudImageName().HasText() ? found->GetHudImageName() : found->GetImageName();
}

TString GetItemAnimationImagePath(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? found->GetAnimationName() : TString();
}

// The second argument is read from Lua, but only time reaches StartBrighten.
void MorphItemTexture(const TItemRef& item, float, float time) {
  // The class name, not the identity: classes derived from the item keep
  // their texture.
  TGameItem* found = TGameItem::Cast(item.window);
  if (found != nullptr && found->GetClassName() == TString("TGameItem")) found->StartBrighten(time);
}

int GetItemCurrentFrame(const TItemRef& item) {
  const TGameItemEx* spline = TGameItemEx::Cast(item.window);
  // -1 for any window that is not a spline item, game items with sprites included.
  return spline != nullptr ? spline->GetFrame() : -1;
}

void SetItemCurrentFrame(const TItemRef& item, int frame) {
  if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->SetFrame(frame);
  } else if (TGameItem* found = ItemWithSprite(item)) {
    found->GetSprite()->SetFrame(frame);
  }
}

// Starts the animation named "main", the slot SetItemAnimation also fills for game items.
void StartItemAnimation(const TItemRef& item) { StartItemAnimationName(item, "main"); }

void StartItemAnimationName(const TItemRef& item, TString animation) {
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    found->StartAnimation(animation);
  } else if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->StartAnimation(animation);
  }
}

void StopItemAnimation(const TItemRef& item) {
  if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->StopFrames();
  } else if (TGameItem* found = ItemWithSprite(item)) {
    // Game items also get SetStarted(false) after their sprite stops.
    found->GetSprite()->StopAnimation();
    found->SetStarted(false);
  }
}

void SetItemAnimation(const TItemRef& item, TString path, int morphTime, bool looped) {
  if (TGameItem* found = TGameItem::Cast(item.window)) {
    // Game items take the loop flag and the "main" slot; spline items take only the path and morph
    // time.
    found->SetAnimationAsset(path, morphTime, looped, "main");
  } else if (TGameItemEx* spline = TGameItemEx::Cast(item.window)) {
    spline->SetAnimationAsset(path, morphTime);
  }
}

// False only when the window is not a game item; otherwise the count goes to the counter window.
bool SetItemCount(const TItemRef& item, int count) {
  TGameItem* counter = Counter(TGameItem::Cast(item.window));
  if (counter == nullptr) return false;
  counter->SetCount(count);
  return true;
}

bool SetItemMaxCount(const TItemRef& item, int maxCount) {
  TGameItem* counter = Counter(TGameItem::Cast(item.window));
  if (counter == nullptr) return false;
  counter->SetMaxCount(maxCount);
  return true;
}

int GetItemCount(const TItemRef& item) {
  const TGameItem* counter = Counter(TGameItem::Cast(item.window));
  return counter != nullptr ? counter->GetCount() : 0;
}

int GetItemMaxCount(const TItemRef& item) {
  const TGameItem* counter = Counter(TGameItem::Cast(item.window));
  return counter != nullptr ? counter->GetMaxCount() : 0;
}

// The use count stays on the item itself, not on the counter.
void SetItemUseCount(const TItemRef& item, int useCount) {
  if (TGameItem* found = TGameItem::Cast(item.window)) found->SetUseCount(useCount);
}

int GetItemUseCount(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? found->GetUseCount() : 0;
}

TString GetItemCountableName(const TItemRef& item) {
  const TGameItem* found = TGameItem::Cast(item.window);
  return found != nullptr ? found->GetCountableName() : TString();
}

// Convenience forms that look the name up with kGameLookup.
float GetItemPosByName(const TString& name, int axis) { return GetItemPos(LookUpItem(kGameLookup, name), axis); }

void SetItemPosByName(const TString& name, float x, float y) { SetItemPos(LookUpItem(kGameLookup, name), x, y); }

}  // namespace ItemApi
