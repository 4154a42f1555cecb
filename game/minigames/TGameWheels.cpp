/*
 * Runs the gear-train puzzle. FindWheels builds the pegs, slots, rest points and neighbour
 * distances once, after the dialog's set-up. Each frame, Update runs the scene's process text.
 * CheckWheels then empties the slots whose wheels left their peg centre, turns the chain from the
 * driving wheel, and calls Done once every pair meshes. NoteRestingWheels then records where each
 * unheld wheel lies. A released wheel goes to a free middle peg, or back to its rest point when it
 * covers a taken peg. Skip clears the middle slots and sends the wheels home through
 * SetWheelsDoneSpider before Done.
 */
#include "game/minigames/TGameWheels.h"

#include <cmath>
#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TWindowStyle.h"
#include "game/base/GameSoundFunctions.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"
#include "game/minigames/MiniGameDrag.h"
#include "game/minigames/MiniGameScript.h"

using VK50::FormatString;
using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// How long a wheel that Skip moves home takes to fade back in.
constexpr float kSkipFadeSeconds = 0.5f;

// Integer halves, as the pegs are placed.
TPoint CentreOf(const TWindow* window) {
  const VK50::TRect r = window->GetRect();
  return {r.left + window->GetWidth() / 2, r.top + window->GetHeight() / 2};
}

// Exact integer comparison: a wheel one pixel off its peg centre counts as moved.
bool SamePoint(TPoint a, TPoint b) { return a.x == b.x && a.y == b.y; }

// Only the width is used, so every wheel is treated as round.
float Radius(const TWindow* wheel) { return static_cast<float>(wheel->GetWidth()) / 2.0f; }

}  // namespace

VK50_NO_ICF TWindow* GameWheels() { return new TGameWheels; }

bool TGameWheels::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameWheels) || TBaseDialog::IsA(identity);
}

TGameWheels* TGameWheels::Cast(TWindow* window) {
  return VK50::CastByIdentity<TGameWheels>(window, VK50::TypeIdentityOf(&GameWheels));
}

TGameItem* TGameWheels::GetSlot(int index) const {
  if (index < 0 || index >= mSlotCount) return nullptr;
  const TLiveHandle& handle = mSlots[static_cast<std::size_t>(index)];
  // A destroyed wheel leaves a handle whose target is null, and that reads as an empty slot.
  return handle != nullptr && *handle != nullptr ? TGameItem::Cast(*handle) : nullptr;
}

void TGameWheels::SetSlot(int index, TGameItem* wheel) {
  if (index < 0 || index >= mSlotCount) return;
  mSlots[static_cast<std::size_t>(index)] = wheel != nullptr ? wheel->GetLiveHandle() : nullptr;
}

void TGameWheels::PostChildrenInit(VK50::TWindowStyle& style) {
  TBaseDialog::PostChildrenInit(style);
  // Every frame: the scene's script turns the driving wheel in "mProcess".
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(0);
  mProcess = style.GetString("mProcess", "");
  mOnDone = style.GetString("OnDone", "");
  FindWheels();
}

void TGameWheels::FindWheels() {
  mPegCount = 0;
  mSlotCount = 0;
  // Wheels are numbered from 1 with no gaps: with it_wheel1, it_wheel2 and it_wheel4, the search
  // stops at the missing 3 and finds two wheels.
  for (;;) {
    TGameItem* wheel = TGameItem::Cast(FindChild(this, FormatString("it_wheel%d", mPegCount + 1), -1));
    if (wheel == nullptr) break;
    // A 33rd wheel is logged and ignored, so the arrays never overflow.
    if (mPegCount == kMaxWheels) {
      VK50::Log(FormatString("Warning: TGameWheels \"%s\": only the first %d wheels are used", GetName(), kMaxWheels));
      break;
    }
    const TPoint home{wheel->GetInitialX(), wheel->GetInitialY()};
    const VK50::TRect r = wheel->GetRect();
    mWheels[static_cast<std::size_t>(mPegCount)] = wheel->GetLiveHandle();
    mRests[static_cast<std::size_t>(mPegCount)] = {r.left, r.top};
    ++mSlotCount;
    // Only a wheel lying exactly at its home starts in its slot; one placed elsewhere starts
    // loose. Slot count and peg count stay equal.
    SetSlot(mSlotCount - 1, r.left == home.x && r.top == home.y ? wheel : nullptr);
    // Home (100, 40) with size 81 x 80 gives the peg (140, 80), using integer halves.
    mPegs[static_cast<std::size_t>(mPegCount++)] = {home.x + wheel->GetWidth() / 2, home.y + wheel->GetHeight() / 2};
  }
  // mDistances[i] is the gap from peg i to peg i + 1; pegs (0, 0) and (30, 40) give 50.
  for (int i = 0; i + 1 < mPegCount; ++i) {
    const float dx = static_cast<float>(mPegs[static_cast<std::size_t>(i + 1)].x - mPegs[static_cast<std::size_t>(i)].x);
    const float dy = static_cast<float>(mPegs[static_cast<std::size_t>(i + 1)].y - mPegs[static_cast<std::size_t>(i)].y);
    mDistances[static_cast<std::size_t>(i)] = std::sqrt(dx * dx + dy * dy);
  }
}

bool TGameWheels::Update() {
  TBaseDialog::Update();
  // The script turns the driving wheel first, so CheckWheels passes this frame's angle down the
  // chain.
  RunText(mProcess);
  CheckWheels();
  NoteRestingWheels();
  return true;
}

void TGameWheels::NoteRestingWheels() {
  TGameBase* game = TGameBase::Get();
  // The held wheel is skipped, so its rest point stays where the drag began.
  const TGameItem* held = game != nullptr ? game->GetCapturedItem() : nullptr;
  for (int i = 0; i < mPegCount; ++i) {
    const TLiveHandle& handle = mWheels[static_cast<std::size_t>(i)];
    TWindow* wheel = handle != nullptr ? *handle : nullptr;
    if (wheel == nullptr || wheel == held) continue;
    mRests[static_cast<std::size_t>(i)] = {wheel->GetRect().left, wheel->GetRect().top};
  }
}

bool TGameWheels::ReturnWheel(TGameItem* wheel) {
  for (int i = 0; i < mPegCount; ++i) {
    const TLiveHandle& handle = mWheels[static_cast<std::size_t>(i)];
    if (handle == nullptr || *handle != wheel) continue;
    const TPoint rest = mRests[static_cast<std::size_t>(i)];
    wheel->SetPosition(rest.x, rest.y);
    return true;
  }
  return false;
}

int TGameWheels::FindPeg(TGameItem* wheel) const {
  // With fewer than three pegs there is no middle peg to drop on.
  if (wheel == nullptr || mPegCount < 3) return -1;
  // The peg centres are in the wheels' parent's coordinates and are compared
  // unchanged: the two agree while that parent sits at the screen origin.
  const VK50::TRect r = wheel->GetScreenRect();
  // The first and last pegs are excluded, and the first middle peg found wins.
  for (int i = 1; i <= mPegCount - 2; ++i) {
    const TPoint peg = mPegs[static_cast<std::size_t>(i)];
    if (r.Contains(peg.x, peg.y)) return i;
  }
  return -1;
}

bool TGameWheels::CoversTakenPeg(TGameItem* wheel) const {
  if (wheel == nullptr) return false;
  const VK50::TRect r = wheel->GetScreenRect();
  for (int i = 0; i < mPegCount; ++i) {
    const TPoint peg = mPegs[static_cast<std::size_t>(i)];
    const TGameItem* other = GetSlot(i);
    if (other != nullptr && other != wheel && r.Contains(peg.x, peg.y)) return true;
  }
  return false;
}

bool TGameWheels::PlaceOnPeg(TGameItem* wheel) {
  const int peg = FindPeg(wheel);
  // A wheel's own slot counts as free, so dropping it near its own peg centres it again.
  if (peg < 0 || (GetSlot(peg) != nullptr && GetSlot(peg) != wheel)) return false;
  SetSlot(peg, wheel);
  const TPoint centre = mPegs[static_cast<std::size_t>(peg)];
  // Centre minus the integer half size cancels exactly in CentreOf, so CheckWheels sees the wheel
  // on its peg.
  wheel->SetPosition(centre.x - wheel->GetWidth() / 2, centre.y - wheel->GetHeight() / 2);
  return true;
}

bool TGameWheels::OnMouseDown(const VK50::TPoint&) {
  TGameBase* game = TGameBase::Get();
  if (game == nullptr) return false;
  if (game->GetCapturedItem() != nullptr) game->CallItemUse(GetName());
  CallLuaWithName("Common_WindowClick", GetName());
  return true;
}

bool TGameWheels::OnMouseUp(const VK50::TPoint&) {
  TGameItem* held = GetHeldDragItem();
  if (held == nullptr) return true;
  // A wheel that finds no free middle peg and covers no taken one stays where it was dropped.
  if (!PlaceOnPeg(held) && CoversTakenPeg(held)) ReturnWheel(held);
  EndHeldDrag(held);
  SoundApi::PlayRandomSound("audio/common/apply_item%d", 1);
  return true;
}

void TGameWheels::OnHidden() {
  TBaseDialog::OnHidden();
  TGameItem* held = GetHeldDragItem();
  // ReturnWheel is false for an item that is not one of these wheels, and such an item stays held.
  if (held != nullptr && ReturnWheel(held)) EndHeldDrag(held);
}

void TGameWheels::CheckWheels() {
  TGameBase* game = TGameBase::Get();
  // While the game's save state is nonzero, slots and angles are left untouched.
  if (game != nullptr && game->GetSaveState() != 0) return;
  // Slot 0, the driving wheel, is never emptied by this pass.
  for (int i = 1; i < mPegCount; ++i) {
    TGameItem* wheel = GetSlot(i);
    if (wheel != nullptr && !SamePoint(CentreOf(wheel), mPegs[static_cast<std::size_t>(i)])) SetSlot(i, nullptr);
  }
  // Without the driving wheel in its slot, nothing turns and the puzzle cannot finish.
  if (GetSlot(0) == nullptr) return;
  int meshed = 0;
  for (int j = 1; j < mPegCount; ++j) {
    TGameItem* previous = GetSlot(j - 1);
    TGameItem* wheel = GetSlot(j);
    if (wheel == nullptr) break;
    if (!SamePoint(CentreOf(wheel), mPegs[static_cast<std::size_t>(j)])) {
      SetSlot(j, nullptr);
      break;
    }
    // Radii 30 and 25 at a distance of 50 overlap by 5 and mesh. At a distance of 60 the overlap
    // is -5, and at 40 it is 15; both end the chain.
    const float overlap = Radius(wheel) + Radius(previous) - mDistances[static_cast<std::size_t>(j - 1)];
    if (overlap > kMaxOverlap || overlap < 0) break;
    // A wheel without teeth has no ratio: it meshes but keeps its angle.
    if (wheel->GetUserData() != 0) {
      // A previous wheel with 20 teeth at 90 degrees turns a 10-tooth wheel to -180 degrees.
      wheel->SetAngle(-(static_cast<float>(previous->GetUserData()) / static_cast<float>(wheel->GetUserData())) *
                      previous->GetAngle());
    }
    ++meshed;
  }
  // Every pair from the second wheel to the last must mesh. With a single wheel resting in its
  // slot, the puzzle finishes at once.
  if (meshed == mPegCount - 1 && !IsDone()) Done();
}

void TGameWheels::Done() {
  if (IsDone()) return;
  HideButtons();
  // The done flag is the dialog's skip-held flag, which IsDone reads; it blocks any second run.
  SetSkipHeld(true);
  for (int i = 0; i < mSlotCount; ++i) {
    if (TGameItem* wheel = GetSlot(i)) wheel->ApplyState(itOnlyDrag, 0);
  }
  RunText(mOnDone);
}

void TGameWheels::Skip() {
  if (IsDone()) return;
  // The middle slots are emptied first, so each wheel's PlaceOnPeg in SkipWheel finds its slot
  // free even when another wheel sat there.
  for (int i = 1; i <= mSlotCount - 2; ++i) SetSlot(i, nullptr);
  SetWheelsDoneSpider spider(this);
  VisitChildren(spider, false);
  Done();
}

void TGameWheels::SkipWheel(TGameItem* wheel) {
  const VK50::TRect r = wheel->GetRect();
  // A wheel already at home is not faded, only placed.
  if (r.left != wheel->GetInitialX() || r.top != wheel->GetInitialY()) {
    wheel->SetAlpha(0.0f);
    wheel->SetPosition(wheel->GetInitialX(), wheel->GetInitialY());
    wheel->FadeTo(1.0f, kSkipFadeSeconds);
  }
  // At home, the first and last wheels find no middle peg and stay where they are.
  PlaceOnPeg(wheel);
}

bool SetWheelsDoneSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  // Any game item whose name contains "wheel" is moved, not only the numbered ones.
  if (item != nullptr && std::strstr(item->GetName().Data(), "wheel") != nullptr) mWheels->SkipWheel(item);
  return true;
}
