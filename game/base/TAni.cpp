/*
 * Implements the animation commands. Each kind's Load reads its keys from a Lua table and passes
 * them to its starter (Start, Setup or LoadPath). Update advances the shared clock in TAni::Update
 * and then applies mProgress or mElapsed to the target. Serialize and Deserialize write and read
 * the common record through WriteCommon and ReadCommon, with each kind's fields placed before or
 * after it in that kind's own order. Targets go through AssignTarget, so a destroyed game window
 * reads as null from Target(). The position kinds share the origin taken by
 * TAniTransformPos::SetTarget and place their target through PlaceTarget.
 */
#include "game/base/TAni.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <lua.hpp>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/ItemSetters.h"
#include "game/base/SavedRanges.h"
#include "game/base/ScriptCalls.h"
#include "game/base/TAniFactory.h"
#include "game/base/TGameBase.h"
#include "game/base/TWindowRGBA.h"

using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

using TItemShape = TWindowRGBA::TItemShape;

// The window as a game item of the shape, or null.
TWindowRGBA* ItemOfShape(TWindow* window, TItemShape shape) {
  TWindowRGBA* rgba = TWindowRGBA::Cast(window);
  return rgba != nullptr && rgba->GetItemShape() == shape ? rgba : nullptr;
}
// Picture items are the only targets Rotate and Scale act on; path items get spline placement in
// PlaceTarget.
TWindowRGBA* PictureItem(TWindow* window) { return ItemOfShape(window, TItemShape::kPicture); }
TWindowRGBA* PathItem(TWindow* window) { return ItemOfShape(window, TItemShape::kPath); }
// Any item shape except kNone, which is what Zoom accepts.
TWindowRGBA* AnyItem(TWindow* window) {
  TWindowRGBA* rgba = TWindowRGBA::Cast(window);
  return rgba != nullptr && rgba->GetItemShape() != TItemShape::kNone ? rgba : nullptr;
}

// A NaN fails both tests and comes back unchanged.
float Clamp01(float value) { return value < 0 ? 0.0f : (value > 1 ? 1.0f : value); }

// Lua numbers are doubles; narrowing to float turns values beyond the float range into infinities.
float Number(const VK50::TLuaTable& table, const char* key, double defaultValue) {
  return static_cast<float>(table.GetNumber(key, defaultValue));
}

// The window a saved target names: among the windows of that name, the first
// whose own key equals the saved one; else the nearest of that name under the
// screen window; null when none has the name.
TWindow* FindSavedTarget(const TString& name, const TWindowKey& key) {
  // An empty name never matches, so a record saved with no target restores with none.
  if (!name.HasText()) return nullptr;
  TWindow* root = GetRootWindow();
  if (root == nullptr) return nullptr;
  VK50::TQvLinkList<TWindow*> named;
  TWindow::FindAllByName(root, name, -1, named);
  if (named.GetCount() == 0) return nullptr;
  // An invalid saved key skips the key match and falls straight to the nearest window of the name.
  if (key.valid) {
    VK50::TQvIterator<TWindow*> it(named.Begin());
    const VK50::TQvIterator<TWindow*> end(named.End());
    for (; !it.Equals(end); it.Next()) {
      TWindow* window = *it.Value();
      TSerializeEntity* entity = CastToSerializeEntity(window);
      // Both keys must be valid before SameWindowKey compares them.
      if (entity != nullptr && entity->GetStoredKey().valid && SameWindowKey(entity->GetStoredKey(), key)) return window;
    }
  }
  // Reached when no window of the name carries the saved key; answers the nearest window of that
  // name.
  return TWindow::FindChild(root, name, -1);
}

}  // namespace

bool TAni::Load(VK50::TLuaTable& table) {
  // "pausable" true gives pass 0 and false gives pass 1.
  mPassKind = table.GetBool("pausable", true) ? 0 : 1;
  const TString target = table.GetString("target", TString());
  // A missing or empty "target" leaves the current target untouched; Load itself always answers
  // true, and the kinds check for a target afterwards.
  if (target.HasText()) AssignTarget(FindAniTargetWindow(target));
  return true;
}

TWindow* TAni::Target() const {
  // A handle that now holds null means the game window was destroyed. Non-game windows have no
  // handle, and their raw pointer is answered as is.
  if (mTargetHandle != nullptr && *mTargetHandle == nullptr) return nullptr;
  return mTarget;
}

void TAni::AssignTarget(TWindow* window) {
  mTarget = window;
  TWindowRGBA* rgba = TWindowRGBA::Cast(window);
  // Only TWindowRGBA windows have a live handle; any other target is kept by raw pointer alone.
  mTargetHandle = rgba != nullptr ? rgba->GetLiveHandle() : nullptr;
}

bool TAni::SetTarget(TWindow* window) {
  AssignTarget(window);
  return true;
}

void TAni::Reset() {
  // Leaves mFinished, mDuration and the target as they are; kinds that override Reset change more.
  mElapsed = 0;
  mProgress = 0;
}

// Example: duration 2, elapsed 1.5, dt 1 gives elapsed 2.5 and progress 1. An unlooped command
// then stops; a looped one keeps 0.5 as its new elapsed. The call always answers true.
bool TAni::Update(float dt) {
  mElapsed += dt;
  // An endless command never ends by time, and its progress keeps whatever value it had.
  if (mDuration < 0) return true;
  // A zero duration reaches progress 1 on the first step and finishes in that same step.
  mProgress = mDuration == 0 ? 1.0f : Clamp01(mElapsed / mDuration);
  // Elapsed equal to the duration counts as ended.
  if (mElapsed < mDuration) return true;
  if (mLooped) {
    const float overshoot = mElapsed - mDuration;
    // Reset is virtual, so a shake picks a new segment and a new mDuration here, and the overshoot
    // is then measured against that new duration.
    Reset();
    mElapsed = overshoot;
    if (mDuration > 0) mProgress = Clamp01(overshoot / mDuration);
    return true;
  }
  // An already finished command is not stopped again.
  if (!mFinished) Stop();
  return true;
}

void TAni::WriteCommon(TBuffer& buffer) const {
  // The field order must match ReadCommon exactly.
  buffer.AppendInt(kRecordTag);
  buffer.AppendFloat(mElapsed, saved_range::kSeconds);
  buffer.AppendFloat(mDuration, saved_range::kSeconds);
  buffer.AppendFloat(mProgress, saved_range::kUnit);
  buffer.AppendByte(mLooped ? 1 : 0);
  buffer.AppendByte(mFinished ? 1 : 0);
  // A target that was destroyed saves an empty name and no key.
  const TString name = Target() != nullptr ? Target()->GetName() : TString();
  buffer.AppendString(name);
  // The key follows only a non-empty name; ReadCommon reads it under the same condition.
  if (name.HasText()) WriteWindowKey(buffer, GetWindowKey(Target()));
}

bool TAni::ReadCommon(TBuffer& buffer) {
  // The tag's value is not checked.
  buffer.ReadInt();  // the tag, read past
  const float elapsed = buffer.ReadFloat(saved_range::kSeconds);
  const float duration = buffer.ReadFloat(saved_range::kSeconds);
  const float progress = buffer.ReadFloat(saved_range::kUnit);
  const bool looped = buffer.ReadByte() != 0;
  const bool finished = buffer.ReadByte() != 0;
  const TString name = buffer.ReadString();
  TWindowKey key;
  if (name.HasText()) ReadWindowKey(buffer, key);
  // Checked before any member is assigned, so a damaged record leaves the command as it was.
  if (buffer.Failed()) return false;
  mElapsed = elapsed;
  mDuration = duration;
  mProgress = progress;
  mLooped = looped;
  mFinished = finished;
  // The target is looked up among the windows that exist now and may come back null.
  AssignTarget(FindSavedTarget(name, key));
  return true;
}

void TAni::Serialize(TBuffer& buffer) const { WriteCommon(buffer); }

bool TAni::Deserialize(TBuffer& buffer) { return ReadCommon(buffer); }

// Position kinds.

bool TAniTransformPos::SetTarget(TWindow* window) {
  // The target is assigned even when it is null; in that case the origin keeps its old value and
  // the call answers false.
  AssignTarget(window);
  if (window == nullptr) return false;
  // A path item's origin is its path origin converted by TruncateToInt32, not its window
  // rectangle.
  if (const TWindowRGBA* path = PathItem(window)) {
    const VK50::TVec2 origin = path->GetPathOrigin();
    mOriginX = VK50::TruncateToInt32(origin.x);
    mOriginY = VK50::TruncateToInt32(origin.y);
  } else {
    // Any other window takes its rectangle's top-left corner as the origin.
    mOriginX = window->GetRect().left;
    mOriginY = window->GetRect().top;
  }
  return true;
}

void TAniTransformPos::PlaceTarget(float x, float y) {
  // Needs a non-null Target(); every caller in this file checks for one before placing.
  if (TWindowRGBA* path = PathItem(Target())) {
    path->PlaceOnPath(x, y);
    return;
  }
  Target()->SetPosition(VK50::TruncateToInt32(x), VK50::TruncateToInt32(y));
}

void TAniTransformPos::WriteOrigin(TBuffer& buffer) const {
  buffer.AppendInt(mOriginX, saved_range::kIntPixels);
  // Writes x and then y; ReadOrigin reads them in the same order.
  buffer.AppendInt(mOriginY, saved_range::kIntPixels);
}

// Reads into out-parameters rather than members, so that callers can assign only after the failure
// check.
void TAniTransformPos::ReadOrigin(TBuffer& buffer, std::int32_t& x, std::int32_t& y) const {
  x = buffer.ReadInt(saved_range::kIntPixels);
  y = buffer.ReadInt(saved_range::kIntPixels);
}

// Alpha.

bool TAniAlpha::Start(TWindow* window, float alpha, float seconds) {
  // No window: nothing is assigned and the call answers false.
  if (window == nullptr) return false;
  AssignTarget(window);
  // The window is shown before fading in, so a fade from hidden becomes visible.
  if (alpha > 0) window->SetFlag(VK50::kWindowVisible, true);
  if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) {
    mStartAlpha = rgba->GetAlpha();
  } else {
    // A plain window starts from full or none according to its visible flag.
    mStartAlpha = (window->GetFlags() & VK50::kWindowVisible) != 0 ? 1.0f : 0.0f;
  }
  // Elapsed restarts, but progress keeps its previous value until the next Update; mFinished is
  // not touched.
  mElapsed = 0;
  mDuration = seconds;
  // An alpha of 1.5 becomes 1. The seconds are used as given, so a negative time makes the fade
  // endless.
  mTargetAlpha = Clamp01(alpha);
  return true;
}

bool TAniAlpha::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const float alpha = Number(table, "alpha", 0);
  const float time = Number(table, "time", 0);
  // Start answers false when TAni::Load found no target.
  return Start(Target(), alpha, time);
}

bool TAniAlpha::Update(float dt) {
  const bool result = TAni::Update(dt);
  if (TWindowRGBA* rgba = TWindowRGBA::Cast(Target())) {
    // When finished, the exact target alpha is written. Example: start 0.2, target 1, progress 0.5
    // gives 0.6.
    rgba->SetAlpha(mFinished ? mTargetAlpha : mStartAlpha + (mTargetAlpha - mStartAlpha) * mProgress);
  }
  // Only a fade ending at exactly 0 hides the window; for a non-game window the visible flag is
  // the only thing that changes.
  if (mFinished && mTargetAlpha == 0 && Target() != nullptr) Target()->SetFlag(VK50::kWindowVisible, false);
  return result;
}

void TAniAlpha::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  // These fields follow the common record; Deserialize reads them in the same order.
  buffer.AppendFloat(mStartAlpha, saved_range::kUnit);
  buffer.AppendFloat(mTargetAlpha, saved_range::kUnit);
}

bool TAniAlpha::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  const float start = buffer.ReadFloat(saved_range::kUnit);
  const float target = buffer.ReadFloat(saved_range::kUnit);
  if (buffer.Failed()) return false;
  mStartAlpha = start;
  mTargetAlpha = target;
  return true;
}

// Rotate.

bool TAniRotate::Start(TWindow* window, float degrees, float seconds) {
  // The target is assigned even when it is not a picture item, in which case the call answers
  // false.
  AssignTarget(window);
  TWindowRGBA* item = PictureItem(window);
  if (item == nullptr) return false;
  mStartAngle = item->GetItemAngle();
  mDuration = seconds;
  // Degrees become radians: 90 gives about 1.5708.
  mAngle = static_cast<float>(static_cast<double>(degrees) * VK50::kPiDouble / 180.0);
  // A negative time means an endless turn: 90 degrees with -2 gives about 0.785 radians per
  // second. The duration stays negative, so TAni::Update never ends the turn.
  if (seconds < 0) mSpeed = mAngle / std::fabs(seconds);
  return true;
}

bool TAniRotate::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const float angle = Number(table, "angle", 0);
  const float time = Number(table, "time", 0);
  // Read before Start, which does not touch mAcc.
  mAcc = table.GetBool("acc", false);
  return Start(Target(), angle, time);
}

bool TAniRotate::Update(float dt) {
  // Answers false with no target, so the list stops the command.
  if (Target() == nullptr) return false;
  TAni::Update(dt);
  TWindowRGBA* item = PictureItem(Target());
  if (item == nullptr) return true;
  if (mDuration < 0) {
    // In an endless turn the angle keeps growing with elapsed time, without bound.
    item->SetItemAngle(mStartAngle + mSpeed * mElapsed);
  } else {
    // With acc the progress is squared: at half time the item has turned a quarter of the angle.
    item->SetItemAngle(mStartAngle + mAngle * mProgress * (mAcc ? mProgress : 1.0f));
  }
  return true;
}

void TAniRotate::Serialize(TBuffer& buffer) const {
  // Rotate writes its tag and fields before the common record, and Deserialize reads them in that
  // order.
  buffer.AppendInt(kRecordTag);
  buffer.AppendFloat(mStartAngle, saved_range::kRadians);
  buffer.AppendFloat(mAngle, saved_range::kRadians);
  buffer.AppendFloat(mSpeed, saved_range::kRadians);
  WriteCommon(buffer);
}

bool TAniRotate::Deserialize(TBuffer& buffer) {
  buffer.ReadInt();
  const float start = buffer.ReadFloat(saved_range::kRadians);
  const float angle = buffer.ReadFloat(saved_range::kRadians);
  const float speed = buffer.ReadFloat(saved_range::kRadians);
  if (buffer.Failed() || !ReadCommon(buffer)) return false;
  mStartAngle = start;
  mAngle = angle;
  mSpeed = speed;
  // acc is not saved, so a restored rotation turns linearly.
  mAcc = false;
  return true;
}

// Zoom.

void TAniZoom::Start(TWindow* window, float zoom, float seconds) {
  AssignTarget(window);
  mDuration = seconds;
  mTargetZoom = zoom;
  // When the window is not an item, mSource keeps its previous value (1 by default).
  if (TWindowRGBA* item = AnyItem(window)) mSource = item->GetItemZoom();
}

bool TAniZoom::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const float time = Number(table, "time", 0);
  const float zoom = Number(table, "zoom", 0);
  // The default is the current mAcc; any value above 0 selects cubic easing in Update.
  mAcc = Number(table, "acc", mAcc);
  // The pushed field is popped at once. When the field is present, the start zoom comes from the
  // table instead of the target, and Start is not called.
  if (table.PushField("sourceZoom")) {
    lua_pop(table.GetLuaState(), 1);
    mSource = Number(table, "sourceZoom", 0);
    mDuration = time;
    mTargetZoom = zoom;
  } else {
    Start(Target(), zoom, time);
  }
  return true;
}

bool TAniZoom::Update(float dt) {
  if (Target() == nullptr) return false;
  TAni::Update(dt);
  TWindowRGBA* item = AnyItem(Target());
  if (item == nullptr) return true;
  // Cubic easing: at half progress f is 0.125, so a zoom from 1 to 2 shows 1.125.
  const float f = mAcc > 0 ? mProgress * mProgress * mProgress : mProgress;
  mCurrent = mSource + (mTargetZoom - mSource) * f;
  item->SetItemZoom(mCurrent);
  return true;
}

void TAniZoom::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  // Zoom writes the common record first, then its tag and fields.
  buffer.AppendInt(kRecordTag);
  buffer.AppendFloat(mAcc, saved_range::kFactor);
  buffer.AppendFloat(mCurrent, saved_range::kFactor);
  buffer.AppendFloat(mTargetZoom, saved_range::kFactor);
  buffer.AppendFloat(mSource, saved_range::kFactor);
}

bool TAniZoom::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  buffer.ReadInt();
  const float acc = buffer.ReadFloat(saved_range::kFactor);
  const float current = buffer.ReadFloat(saved_range::kFactor);
  const float target = buffer.ReadFloat(saved_range::kFactor);
  const float source = buffer.ReadFloat(saved_range::kFactor);
  if (buffer.Failed()) return false;
  mAcc = acc;
  mCurrent = current;
  mTargetZoom = target;
  mSource = source;
  return true;
}

// Scale.

void TAniScale::Setup(float scale, float seconds, bool acc) {
  // Leaves mBase as it is; Update scales from mBase.
  mDuration = seconds;
  mScale = scale;
  mAcc = acc;
}

bool TAniScale::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const float scale = Number(table, "scale", 0);
  const float time = Number(table, "time", 0);
  const bool acc = table.GetBool("acc", false);
  // Without a picture item target, Setup is not called and Load answers false.
  if (PictureItem(Target()) == nullptr) return false;
  Setup(scale, time, acc);
  return true;
}

bool TAniScale::Update(float dt) {
  if (Target() == nullptr) return false;
  TAni::Update(dt);
  float f = mProgress;
  // The easing keeps a factor of 4 in both halves: it reaches 1 just before
  // the middle, drops to 0 there and rises to 1 again.
  if (mAcc) f = f < 0.5f ? 4 * f * f : 1 - 4 * (1 - f) * (1 - f);
  // The scale is mBase plus mScale times f: a base of 1, a scale of 0.5 and f = 1 give 1.5.
  if (TWindowRGBA* item = PictureItem(Target())) item->SetItemScale(mBase + mScale * f);
  return true;
}

void TAniScale::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  buffer.AppendInt(kRecordTag);
  buffer.AppendFloat(mBase, saved_range::kFactor);
  buffer.AppendFloat(mScale, saved_range::kFactor);
  buffer.AppendByte(mAcc ? 1 : 0);
}

bool TAniScale::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  buffer.ReadInt();
  const float base = buffer.ReadFloat(saved_range::kFactor);
  const float scale = buffer.ReadFloat(saved_range::kFactor);
  const bool acc = buffer.ReadByte() != 0;
  if (buffer.Failed()) return false;
  mBase = base;
  mScale = scale;
  mAcc = acc;
  return true;
}

// Move.

bool TAniMove::Start(TWindow* window, float x, float y, float seconds, bool acc, bool absolute) {
  // SetTarget takes the origin that the absolute conversion below needs; for a null window it
  // answers false, but the other fields are still set.
  const bool ok = SetTarget(window);
  mDuration = seconds;
  mAcc = acc;
  // Absolute: the point is the destination, so an origin of 100 and x = 250 give a delta of 150.
  // Otherwise x is the delta itself.
  mDeltaX = absolute ? x - static_cast<float>(mOriginX) : x;
  mDeltaY = absolute ? y - static_cast<float>(mOriginY) : y;
  return ok;
}

bool TAniMove::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  // Takes the origin from the target that TAni::Load found; Start takes it again.
  SetTarget(Target());
  std::unique_ptr<VK50::TLuaTable> pos(table.GetTable("pos"));
  if (pos == nullptr) return false;
  const float x = Number(*pos, "x", 0);
  const float y = Number(*pos, "y", 0);
  // When AreScriptNumbers rejects the point, Load answers false and Start is never called.
  if (!AreScriptNumbers("StartAni (move)", {x, y})) return false;
  const float time = Number(table, "time", 0);
  const bool acc = table.GetBool("acc", false);
  const bool absolute = table.GetBool("absolute", true);
  Start(Target(), x, y, time, acc, absolute);
  return true;
}

bool TAniMove::Update(float dt) {
  TAni::Update(dt);
  if (Target() == nullptr) return false;
  // With acc the progress is squared.
  const float f = mAcc ? mProgress * mProgress : mProgress;
  // Example: delta 150, origin 100, progress 0.5 with acc gives f = 0.25 and x = 137.5.
  PlaceTarget(mDeltaX * f + static_cast<float>(mOriginX), mDeltaY * f + static_cast<float>(mOriginY));
  return true;
}

void TAniMove::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  WriteOrigin(buffer);
  buffer.AppendInt(kRecordTag);
  buffer.AppendByte(mAcc ? 1 : 0);
  buffer.AppendFloat(mDeltaX, saved_range::kPixels);
  buffer.AppendFloat(mDeltaY, saved_range::kPixels);
}

bool TAniMove::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ReadOrigin(buffer, x, y);
  buffer.ReadInt();
  const bool acc = buffer.ReadByte() != 0;
  const float dx = buffer.ReadFloat(saved_range::kPixels);
  const float dy = buffer.ReadFloat(saved_range::kPixels);
  if (buffer.Failed()) return false;
  mOriginX = x;
  mOriginY = y;
  mAcc = acc;
  mDeltaX = dx;
  mDeltaY = dy;
  return true;
}

// Shake.

void TAniShake::NextSegment() {
  // With no target the previous segment and duration stay as they were.
  if (Target() == nullptr) return;
  mFromX = static_cast<float>(Target()->GetRect().left);
  mFromY = static_cast<float>(Target()->GetRect().top);
  // Negative radii count by their size: the modulus stays positive.
  const std::int64_t spanX = std::int64_t{VK50::TruncateToInt32(std::fabs(mRx))} + 1;
  const std::int64_t spanY = std::int64_t{VK50::TruncateToInt32(std::fabs(mRy))} + 1;
  // rand() % span gives 0 to span-1, shifted by half the radius. With rx = 10 and origin 100, the
  // goal x lies between 95 and 105.
  mToX = static_cast<float>(std::rand() % spanX) + static_cast<float>(mOriginX) - mRx * 0.5f;
  mToY = static_cast<float>(std::rand() % spanY) + static_cast<float>(mOriginY) - mRy * 0.5f;
  mSegmentX = mToX - mFromX;
  mSegmentY = mToY - mFromY;
  // In doubles: the square of a huge radius has no float value.
  const float length = static_cast<float>(std::hypot(double{mSegmentX}, double{mSegmentY}));
  // No speed or no way to go: the segment ends at once and the next one
  // starts at the next step.
  mDuration = mSpeed > 0 && length > 0 ? length / mSpeed : 0.0f;
}

void TAniShake::Reset() {
  // TAni::Update calls this at the end of each segment, so every new segment starts from where the
  // window stands.
  TAni::Reset();
  NextSegment();
}

void TAniShake::Setup(float rx, float ry, float speed) {
  mRx = rx;
  mRy = ry;
  mSpeed = speed;
  // Looped, so TAni::Update restarts through Reset at each segment end instead of stopping.
  mLooped = true;
  NextSegment();
}

bool TAniShake::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  SetTarget(Target());
  const float rx = Number(table, "rx", 0);
  const float ry = Number(table, "ry", 0);
  const float speed = Number(table, "speed", 0);
  SetTarget(Target());
  Setup(rx, ry, speed);
  return true;
}

bool TAniShake::Update(float dt) {
  if (Target() == nullptr) return false;
  TAni::Update(dt);
  // A segment of no length keeps no overshoot: elapsed would only grow.
  if (mDuration == 0) mElapsed = 0;
  // At no progress the window stands where the segment starts, also when
  // the segment is endless (an infinite radius): infinity times 0 is no
  // number.
  if (mProgress == 0) PlaceTarget(mFromX, mFromY);
  else PlaceTarget(mFromX + mSegmentX * mProgress, mFromY + mSegmentY * mProgress);
  return true;
}

void TAniShake::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  // Only the common record and the origin are saved.
  WriteOrigin(buffer);
}

bool TAniShake::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ReadOrigin(buffer, x, y);
  if (buffer.Failed()) return false;
  mOriginX = x;
  mOriginY = y;
  // The radii, the speed and the segment are not saved: the restored shake
  // stands where its window is for the rest of its segment, then starts a
  // segment of no length at each step (it stands still) until stopped.
  mFromX = Target() != nullptr ? static_cast<float>(Target()->GetRect().left) : 0.0f;
  mFromY = Target() != nullptr ? static_cast<float>(Target()->GetRect().top) : 0.0f;
  mSegmentX = 0;
  mSegmentY = 0;
  return true;
}

// Path move.

void TAniPathMove::LoadPath(TWindow* window, VK50::TLuaTable& path) {
  // The origin is taken first, because absolute points below are converted relative to it.
  SetTarget(window);
  mLooped = path.GetBool("loop", false);
  const bool absolute = path.GetBool("absolute", false);
  // A negative length counts as an empty path.
  const std::int32_t n = std::max<std::int32_t>(path.GetLength(), 0);
  // Every slot is filled with the default first, so a skipped entry stays the point (0, 0) with
  // time 0.
  mPoints.assign(static_cast<std::size_t>(n), TPathPoint());
  for (std::int32_t i = 1; i <= n; ++i) {
    std::unique_ptr<VK50::TLuaTable> entry(path.GetTableAt(i));
    if (entry == nullptr) continue;
    const float time = Number(*entry, "time", 0);
    // A negative time skips the entry and leaves its default point.
    if (time < 0) continue;
    float x = Number(*entry, "x", 0);
    float y = Number(*entry, "y", 0);
    if (absolute) {
      x -= static_cast<float>(mOriginX);
      y -= static_cast<float>(mOriginY);
    }
    // i is the 1-based Lua index, so the slot is i - 1.
    mPoints[static_cast<std::size_t>(i - 1)] = {x, y, time};
    // The last point's time counts only when the path loops back to the first point. Times 1, 2
    // and 3 add 3 to the duration when open and 6 when looped, on top of whatever mDuration
    // already held.
    if (mLooped || i != n) mDuration += time;
  }
}

void TAniPathMove::Reset() {
  // Also rewinds the segment. TAni::Update calls this at a loop's end and then restores the
  // overshoot into mElapsed.
  mSegment = 0;
  mProgress = 0;
  mElapsed = 0;
  mSegmentStart = 0;
}

bool TAniPathMove::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  SetTarget(Target());
  std::unique_ptr<VK50::TLuaTable> path(table.GetTable("path"));
  if (path == nullptr) return false;
  LoadPath(Target(), *path);
  return true;
}

bool TAniPathMove::Update(float dt) {
  // An empty path answers false, so the list stops it.
  if (Target() == nullptr || mPoints.empty()) return false;
  TAni::Update(dt);
  const std::int32_t n = static_cast<std::int32_t>(mPoints.size());
  // A restored segment may lie outside a path that changed.
  if (mSegment < 0 || mSegment >= n) mSegment = 0;
  // t is the time spent in the current segment.
  float t = mElapsed - mSegmentStart;
  // Skips the segments that are over and never moves past the last point. With times 1 and 2 and
  // an elapsed of 1.5, the move is in segment 1 with t = 0.5.
  while (mSegment < n - 1 && t >= mPoints[static_cast<std::size_t>(mSegment)].time) {
    const float time = mPoints[static_cast<std::size_t>(mSegment)].time;
    mSegmentStart += time;
    t -= time;
    ++mSegment;
  }
  const TPathPoint& p = mPoints[static_cast<std::size_t>(mSegment)];
  float x = p.x;
  float y = p.y;
  // On the last point of an open path the target rests on that point; a looped path moves towards
  // the first point instead.
  if (mSegment != n - 1 || mLooped) {
    // A point with zero time jumps straight to the next point.
    const float f = p.time > 0 ? t / p.time : 1.0f;
    const TPathPoint& next = mPoints[static_cast<std::size_t>((mSegment + 1) % n)];
    x = p.x + (next.x - p.x) * f;
    y = p.y + (next.y - p.y) * f;
  }
  // The points are offsets from the origin.
  PlaceTarget(static_cast<float>(mOriginX) + x, static_cast<float>(mOriginY) + y);
  return true;
}

void TAniPathMove::Serialize(TBuffer& buffer) const {
  // The segment and the points come before the common record, and Deserialize reads them in that
  // order.
  buffer.AppendInt(mSegment);
  buffer.AppendInt(static_cast<std::int32_t>(mPoints.size()));
  for (const TPathPoint& point : mPoints) {
    buffer.AppendFloat(point.x, saved_range::kPixels);
    buffer.AppendFloat(point.y, saved_range::kPixels);
    buffer.AppendFloat(point.time, saved_range::kSeconds);
  }
  WriteCommon(buffer);
  WriteOrigin(buffer);
}

bool TAniPathMove::Deserialize(TBuffer& buffer) {
  const std::int32_t segment = buffer.ReadInt();
  const std::int32_t count = buffer.ReadInt();
  // A count larger than the remaining bytes could hold at 12 per point is refused before any
  // allocation.
  if (buffer.Failed() || count < 0 || count > (buffer.GetSize() - buffer.GetPosition()) / 12) return false;
  std::vector<TPathPoint> points(static_cast<std::size_t>(count));
  for (TPathPoint& point : points) {
    point.x = buffer.ReadFloat(saved_range::kPixels);
    point.y = buffer.ReadFloat(saved_range::kPixels);
    point.time = buffer.ReadFloat(saved_range::kSeconds);
  }
  if (buffer.Failed() || !ReadCommon(buffer)) return false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ReadOrigin(buffer, x, y);
  if (buffer.Failed()) return false;
  // The segment is not range-checked here; Update sets an out-of-range segment back to 0.
  mSegment = segment;
  mPoints = std::move(points);
  mOriginX = x;
  mOriginY = y;
  // segmentStart is not saved: the restored move counts its segment from 0.
  mSegmentStart = 0;
  return true;
}

// Function.

TAniFunc::~TAniFunc() { delete mFunction; }

void TAniFunc::SetFunction(VK50::TLuaFunction* function) {
  // Deletes the previous handle before taking the new one.
  delete mFunction;
  mFunction = function;
}

bool TAniFunc::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  // The command takes ownership of the handle it gets back.
  VK50::TLuaFunction* function = table.GetFunction("func");
  if (function == nullptr) return false;
  SetFunction(function);
  return true;
}

bool TAniFunc::Update(float dt) {
  if (Target() == nullptr) return false;
  TAni::Update(dt);
  // While the target is hidden the clock still runs, but the function is not called and the
  // command keeps going.
  if (!Target()->IsShown() || mFunction == nullptr) return true;
  lua_State* state = mFunction->GetLuaState();
  // The name goes in as a value: it never becomes part of Lua source.
  if (TGameBase* game = TGameBase::Get()) {
    // Sets the name through the game when there is one; otherwise it is set as a raw global on the
    // function's Lua state.
    game->SetLuaString("thisItem", Target()->GetName());
  } else {
    lua_pushstring(state, Target()->GetName().Data());
    VK50::LuaRawSetGlobal(state, "thisItem");
  }
  BindItemSetters(state, Target());
  // The top is recorded before the arguments, so settop drops the results and anything else left
  // on the stack.
  const int top = lua_gettop(state);
  lua_pushnumber(state, mElapsed);
  lua_pushnumber(state, dt);
  mFunction->Call(1, 2);
  bool keep = true;
  // Only a boolean result counts. A missing or non-boolean result keeps the command running; false
  // ends it.
  if (lua_gettop(state) > top && lua_isboolean(state, -1)) keep = lua_toboolean(state, -1) != 0;
  lua_settop(state, top);
  return keep;
}

void TAniFunc::Serialize(TBuffer& buffer) const {
  // The tag comes before the common record, and Deserialize reads past it first.
  buffer.AppendInt(kRecordTag);
  WriteCommon(buffer);
}

bool TAniFunc::Deserialize(TBuffer& buffer) {
  buffer.ReadInt();
  return !buffer.Failed() && ReadCommon(buffer);
}

// Delayed command.

void TAniCommand::Start(float seconds, const TString& command) {
  // A negative delay becomes 0, so the command fires on the first update after Resume.
  mDuration = seconds < 0 ? 0.0f : seconds;
  // With no target, Update never fails for the lack of one.
  AssignTarget(nullptr);
  mCommand = command;
  mHook = false;
}

void TAniCommand::StartHookCall(float seconds, const TString& hook) {
  Start(seconds, hook);
  mHook = true;
}

bool TAniCommand::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const float time = Number(table, "time", 0);
  Start(time, table.GetString("command", TString()));
  return true;
}

bool TAniCommand::Update(float dt) {
  // The command fires only in the update where it turns finished.
  const bool wasFinished = mFinished;
  TAni::Update(dt);
  // Once: a finished command updated again (outside a list) stays quiet.
  if (!wasFinished && mFinished && mCommand.HasText()) {
    VK50::TScript* script = VK50::GetGuiScript();
    if (mHook) {
      // A hook is called by name through RunIfDefined, which does nothing when the hook is absent.
      RunIfDefined(script, mCommand.Data());
    } else if (script != nullptr) {
      // Anything that is not a hook is run as Lua text in the GUI script.
      VK50::DoLuaString(script, mCommand.Data());
    }
  }
  return true;
}

void TAniCommand::Serialize(TBuffer& buffer) const {
  WriteCommon(buffer);
  // The hook flag is carried in the tag; any other value read back means a text command.
  buffer.AppendInt(mHook ? kHookTag : kRecordTag);
  buffer.AppendString(mCommand);
}

bool TAniCommand::Deserialize(TBuffer& buffer) {
  if (!ReadCommon(buffer)) return false;
  const bool hook = buffer.ReadInt() == kHookTag;
  TString command = buffer.ReadString();
  if (buffer.Failed()) return false;
  mCommand = command;
  mHook = hook;
  return true;
}

// Action.

TAction::TAction() = default;

TAction::~TAction() = default;

void TAction::ClearSteps() {
  // Resetting each step releases the functions that step held.
  for (TStep& step : mSteps) step = TStep();
  mStepCount = 0;
}

bool TAction::LoadSteps(const TString& name) {
  mTableName = name;
  VK50::TScript* script = VK50::GetGuiScript();
  // With no script or no such table, the call answers false; mTableName has already been set by
  // then.
  std::unique_ptr<VK50::TLuaTable> table(script != nullptr ? script->GetGlobalTable(name.Data()) : nullptr);
  if (table == nullptr) return false;
  TWindow* root = GetRootWindow();
  // Remembered so that Update sets the "time" global only while this window is the current game.
  mGame = root != nullptr ? TWindow::FindChild(root, "GameField", -1) : nullptr;
  mDuration = 0;
  ClearSteps();
  const std::int32_t length = table->GetLength();
  for (std::int32_t i = 1; i <= length; ++i) {
    std::unique_ptr<VK50::TLuaTable> entry(table->GetTableAt(i));
    // Entries that are not tables count with time 0.
    const float time = entry != nullptr ? Number(*entry, "time", 0) : 0.0f;
    // Entries past kMaxSteps keep no callbacks, but their time still lengthens the action.
    if (entry != nullptr && mStepCount < kMaxSteps) {
      TStep& step = mSteps[mStepCount++];
      step.time = time;
      step.onBegin.reset(entry->GetFunction("onBegin"));
      step.onEnd.reset(entry->GetFunction("onEnd"));
      step.onProcess.reset(entry->GetFunction("onProcess"));
    }
    mDuration += time;
  }
  return true;
}

bool TAction::Load(VK50::TLuaTable& table) {
  TAni::Load(table);
  const TString name = table.GetString("table", TString());
  // An empty or missing "table" answers false.
  if (!name.HasText()) return false;
  return LoadSteps(name);
}

// Walks the steps in order with running start times. With times 1 and 2 and an elapsed of 1.5,
// step 0 gets onBegin, onProcess(1, 1) and onEnd; then step 1 gets onBegin and onProcess(0.5, 2)
// before the loop breaks.
bool TAction::Update(float dt) {
  TAni::Update(dt);
  // Read after the clock update; once the action is finished, every step reached runs its onEnd.
  const bool fin = mFinished;
  float start = 0;
  for (int i = 0; i < mStepCount; ++i) {
    TStep& step = mSteps[i];
    if (mCurrentStep < i) {
      ++mCurrentStep;
      if (step.onBegin != nullptr) step.onBegin->Call(0, 0);
    }
    const float r = mElapsed - start;
    start += step.time;
    // Steps already passed are skipped, but their time still adds to start.
    if (mCurrentStep > i) continue;
    if (step.onProcess != nullptr) {
      // The time given to onProcess is capped at the step's length.
      const float t = r < step.time ? r : step.time;
      if (mGame != nullptr && TGameBase::Get() == mGame && TGameBase::Get()->GetGameScript() != nullptr) {
        TGameBase::Get()->GetGameScript()->SetGlobalNumber("time", t);
      }
      lua_State* state = step.onProcess->GetLuaState();
      lua_pushnumber(state, t);
      lua_pushnumber(state, step.time);
      step.onProcess->Call(0, 2);
    }
    // A step that is over, or any step once the action is finished, runs onEnd and lets the loop
    // move on.
    if (step.time <= r || fin) {
      if (step.onEnd != nullptr) step.onEnd->Call(0, 0);
      continue;
    }
    break;
  }
  return true;
}

void TAction::SkipCurrentStep() {
  if (mStepCount <= 0) {
    mElapsed = 0;
    return;
  }
  // The current step is clamped into range: -1 becomes step 0.
  const int c = mCurrentStep < 0 ? 0 : (mCurrentStep >= mStepCount ? mStepCount - 1 : mCurrentStep);
  float sum = 0;
  // Sums the times up to the end of step c. With times 1, 2 and 3 and current step 1, elapsed
  // becomes 3, and the next Update ends that step.
  for (int i = 0; i <= c; ++i) sum += mSteps[i].time;
  mElapsed = sum;
}

void TAction::Serialize(TBuffer& buffer) const {
  buffer.AppendInt(kRecordTag);
  buffer.AppendInt(mCurrentStep);
  buffer.AppendString(mTableName);
  WriteCommon(buffer);
}

bool TAction::Deserialize(TBuffer& buffer) {
  buffer.ReadInt();
  const std::int32_t step = buffer.ReadInt();
  const TString name = buffer.ReadString();
  if (buffer.Failed() || !ReadCommon(buffer)) return false;
  // Kept across LoadSteps, which recomputes the duration from the table's current times.
  const float elapsed = mElapsed;
  // The result is ignored: a table that no longer exists leaves no steps, yet the record still
  // answers true.
  LoadSteps(name);
  mElapsed = elapsed;
  // Restored after LoadSteps, which does not change mCurrentStep.
  mCurrentStep = step;
  return true;
}
