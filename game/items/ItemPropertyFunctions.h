// The item-property functions of the game's Lua API: position, size, centre
// and reference points, pivot, angle, scale and zoom, flips, skew, colour,
// images, frame animations and counts. Each takes what its lookup found
// (ItemLookups.h; the registration table names the lookup).
//
// Coordinates are pixels of the logical screen; left and top are relative
// to the parent, centres and sizes come from the screen rectangle. A spline
// item (TGameItemEx) reports its own position truncated toward zero. Angles
// are degrees in Lua and radians in the items, converted with the
// single-precision pi (3.1415927).
//
// The point functions fill "x" and "y" of the table the script passes (0 and
// 0 when nothing is found) and return nothing. The counter of an item is the
// game item its countableName names (game-window lookup) when one exists,
// else the item itself.
//
// A missing name or a window of another class: setters do nothing, getters
// answer 0, an empty text or false. Nothing is logged. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/items/ItemLookups.h"

namespace VK50 {
class TLuaTable;
class TWindow;
}  // namespace VK50

class TGameItem;

// Radians from degrees and back, with the single-precision pi.
float DegreesToRadians(float degrees);
float RadiansToDegrees(float radians);

// A spline item goes exactly to (x, y); any other window to (x, y)
// truncated, a game item with its stored centre recomputed.
void PlaceItemAt(VK50::TWindow* window, float x, float y);

// Fits the item into maxW x maxH keeping its aspect ratio (the HUD picture's
// size when useHud and it has one, which then gets the new size as its
// drawing size) and centres it on (cx, cy).
void FitItemInto(TGameItem* item, int maxW, int maxH, int cx, int cy, bool useHud);

// The path of the image name in the folder and with the extension of the
// current path: "images/a/door.png" and "key" give "images/a/key.png".
VK50::TString BuildImagePath(const VK50::TString& currentPath, const VK50::TString& name);
// The file name between the last "/" and the last ".".
VK50::TString GetImageFileName(const VK50::TString& path);

namespace ItemApi {

float GetItemPos(const TItemRef& item, int axis);
float GetItemCenter(const TItemRef& item, int axis);
int GetItemSize(const TItemRef& item, int axis);
void GetItemPosPoint(const TItemRef& item, VK50::TLuaTable* point);
void GetItemCenterPoint(const TItemRef& item, VK50::TLuaTable* point);
void GetItemSizePoint(const TItemRef& item, VK50::TLuaTable* point);
void GetItemOriginalPos(const TItemRef& item, VK50::TLuaTable* point);
void GetItemHintPos(const TItemRef& item, VK50::TLuaTable* point);
void SetItemPos(const TItemRef& item, float x, float y);
void SetItemPosDelta(const TItemRef& item, float dx, float dy);
void SetItemCenter(const TItemRef& item, float cx, float cy);
void SetItemShift(const TItemRef& item, float dx, float dy);
void SetItemOrigin(const TItemRef& item, float x, float y);
void MoveItemOrigin(const TItemRef& item, float dx, float dy);
void SetItemMaxSize(const TItemRef& item, int maxW, int maxH, int cx, int cy, bool useHud);

void SetItemAngle(const TItemRef& item, float degrees);
float GetItemAngle(const TItemRef& item);
void SetItemScale(const TItemRef& item, float scale);
void SetItemScaleXY(const TItemRef& item, float sx, float sy);
float GetItemScale(const TItemRef& item);
void SetItemZoom(const TItemRef& item, float zoom);
void SetItemZoomXY(const TItemRef& item, float zx, float zy);
void SetItemSkew(const TItemRef& item, float sx, float sy);
void SetItemHFlip(const TItemRef& item, bool flip);
void SetItemVFlip(const TItemRef& item, bool flip);
void SetItemColor(const TItemRef& item, float r, float g, float b);
void SetItemHudFactor(const TItemRef& item, float factor);

void SetItemImage(const TItemRef& item, VK50::TString image);
void SetItemImageFullPath(const TItemRef& item, VK50::TString path);
void SetItemImagePath(const TItemRef& item, VK50::TString path);
VK50::TString GetItemImagePath(const TItemRef& item);
VK50::TString GetItemImageName(const TItemRef& item);
VK50::TString GetItemHudImage(const TItemRef& item);
VK50::TString GetItemAnimationImagePath(const TItemRef& item);
// Only a window whose class name is exactly "TGameItem"; the target changes
// nothing.
void MorphItemTexture(const TItemRef& item, float target, float time);

// A spline item's sprite frame; -1 for any other window.
int GetItemCurrentFrame(const TItemRef& item);
void SetItemCurrentFrame(const TItemRef& item, int frame);
void StartItemAnimation(const TItemRef& item);
void StartItemAnimationName(const TItemRef& item, VK50::TString animation);
void StopItemAnimation(const TItemRef& item);
void SetItemAnimation(const TItemRef& item, VK50::TString path, int morphTime, bool looped);

bool SetItemCount(const TItemRef& item, int count);
bool SetItemMaxCount(const TItemRef& item, int maxCount);
int GetItemCount(const TItemRef& item);
int GetItemMaxCount(const TItemRef& item);
void SetItemUseCount(const TItemRef& item, int useCount);
int GetItemUseCount(const TItemRef& item);
VK50::TString GetItemCountableName(const TItemRef& item);

// Spline items: their path by name, the move along it, its length in
// seconds (0 without a path) and where it puts the item at a time (x, y and
// the angle in degrees into the table; false, the table untouched, when
// there is no path).
void SetItemSpline(const TItemRef& item, VK50::TString spline);
void StartSplineMove(const TItemRef& item);
float GetSplineMaxTime(const TItemRef& item);
bool GetItemSplineState(const TItemRef& item, float seconds, VK50::TLuaTable* state);

// By name, with the lookup of the Lua function of the same name.
float GetItemPosByName(const VK50::TString& name, int axis);
void SetItemPosByName(const VK50::TString& name, float x, float y);

}  // namespace ItemApi
