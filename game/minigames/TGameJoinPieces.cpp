/*
 * Runs the join-pieces dialog. Dropping a held drag-only piece near its starting position snaps it
 * home, sets its state to 0, plays effects and runs the update script; then a spider counts the
 * items in state 0 to decide whether the game is done. Skip forces every piece home through the
 * same spider. Restoring a save moves the loose pieces back in front of the others. Done hides the
 * buttons, tells the game and runs the done text.
 */
#include "game/minigames/TGameJoinPieces.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/FormatString.h"
#include "core/gui/TWindowStyle.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/GameLuaText.h"
#include "game/base/GameSoundFunctions.h"
#include "game/items/ItemStateFunctions.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"
#include "game/minigames/MiniGameDrag.h"
#include "game/minigames/MiniGameScript.h"

using VK50::FormatString;
using VK50::TString;
using VK50::TWindow;

namespace {

constexpr float kTintSeconds = 1.5f;
constexpr float kGlowSeconds = 0.3f;
constexpr float kSkipFadeSeconds = 0.5f;
constexpr float kSkipGlowSeconds = 0.5f;
// Reorder's mode for "just in front of the reference; to the back when it
// is not a sibling".
constexpr int kBeforeReference = 4;

// The glow item of a piece is found by the piece's name followed by "_glow".
TString GlowName(const TGameItem* piece) { return piece->GetName() + "_glow"; }

void GoHome(TGameItem* item) { item->SetPosition(item->GetInitialX(), item->GetInitialY()); }

}  // namespace

VK50_NO_ICF TWindow* GameJoinPieces() { return new TGameJoinPieces; }

bool TGameJoinPieces::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameJoinPieces) || TBaseDialog::IsA(identity);
}

TGameJoinPieces* TGameJoinPieces::Cast(TWindow* window) {
  return VK50::CastByIdentity<TGameJoinPieces>(window, VK50::TypeIdentityOf(&GameJoinPieces));
}

void TGameJoinPieces::PostChildrenInit(VK50::TWindowStyle& style) {
  TBaseDialog::PostChildrenInit(style);
  mOnUpdateGame = style.GetString("OnUpdateGame", "");
  mOnDown = style.GetString("OnDown", "");
  mAutoSwapImage = style.GetBool("AutoSwapImage", false);
}

bool TGameJoinPieces::OnMouseDown(const VK50::TPoint&) {
  TGameBase* game = TGameBase::Get();
  // Without a game the press is not handled.
  if (game == nullptr) return false;
  if (TGameItem* held = game->GetCapturedItem()) {
    // A held item is first offered as a use on this window, and it is returned when the game
    // accepts it. Otherwise it is sent back to the inventory by script, and the click script still
    // runs.
    if (game->CallItemUse(GetName())) {
      game->ReturnCapturedItem();
      return true;
    }
    // EscapeLuaString keeps the item name inside the quoted Lua string literal.
    RunText(FormatString("GoInventory(\"%s\")", EscapeLuaString(held->GetName())));
  }
  CallLuaWithName("Common_WindowClick", GetName());
  return true;
}

bool TGameJoinPieces::OnMouseUp(const VK50::TPoint&) {
  TGameItem* held = GetHeldDragItem();
  // Without a drag-only held item, the release is still consumed.
  if (held == nullptr) return true;
  TrySnapPiece(held);
  EndHeldDrag(held);
  // mOnDown runs after every drop, whether the piece snapped or not.
  RunText(mOnDown);
  return true;
}

bool TGameJoinPieces::TrySnapPiece(TGameItem* piece) {
  const VK50::TRect r = piece->GetRect();
  const float dx = static_cast<float>(r.left - piece->GetInitialX());
  const float dy = static_cast<float>(r.top - piece->GetInitialY());
  // The distance is measured from the piece's initial top-left; a drop 3 across and 4 down is 5
  // away. The negated < makes a NaN distance fail.
  if (!(std::sqrt(dx * dx + dy * dy) < kSnapDistance)) return false;
  // The apply sound plays only when no update script is set.
  if (!mOnUpdateGame.HasText()) SoundApi::PlayRandomSound("audio/common/apply_item%d", 1);
  GoHome(piece);
  // State 0 is what the spiders count as finished.
  piece->ApplyState(0, 1);
  if (mAutoSwapImage) {
    // With AutoSwapImage set, the piece swaps its images. Otherwise it tints, and its glow appears
    // and is made to disappear after kGlowSeconds.
    piece->ApplyState(itSwapImages, 1);
  } else {
    piece->StartTintMorph(kTintSeconds);
    const TString glow = GlowName(piece);
    ItemApi::AppearItemByName(glow, kGlowSeconds);
    AniApi::DelayedCommand(kGlowSeconds, FormatString("DisappearItem(\"%s\", 0.3);", EscapeLuaString(glow)));
  }
  // Snapped pieces lie under the loose ones.
  piece->Reorder(kBeforeReference, this);
  RunText(mOnUpdateGame);
  // A non-forcing spider counts the dialog's items; Done runs once all of them are in state 0.
  CheckItemsTaskDoneSpider count(false, false, nullptr);
  VisitChildren(count, false);
  if (count.GetFinishedCount() == count.GetItemCount()) Done();
  return true;
}

void TGameJoinPieces::Done() {
  // Returns at once when the game is already done, so the done text runs once.
  if (IsDone()) return;
  SetSkipHeld(true);
  HideButtons();
  if (TGameBase* game = TGameBase::Get()) game->NotifyMiniGameDone(GetName());
  RunText(GetOnDoneText());
}

void TGameJoinPieces::Skip() {
  if (IsDone()) return;
  // Forces every unfinished piece home, in front of this dialog as the reference, which is not a
  // sibling and so sends the pieces to the back. The pieces swap their images when AutoSwapImage
  // is set.
  CheckItemsTaskDoneSpider force(true, mAutoSwapImage, this);
  VisitChildren(force, false);
  RunText(GetOnSkipText());
  // The skip text runs before Done and its done text.
  Done();
}

bool TGameJoinPieces::Deserialize(VK50::TBuffer& buffer) {
  if (!TBaseDialog::Deserialize(buffer)) return false;
  UpdatePiecesSpider loose;
  // Collects the loose pieces: shown items that are still drag-only.
  VisitChildren(loose, false);
  // The reference is the front-most item that is not itself loose: moving
  // the loose pieces just in front of it puts them in front of every other
  // item, also when the front-most item of all is a loose piece.
  GetFrontPieceSpider front(&loose.GetPieces());
  VisitChildren(front, true);
  // Without a reference item, the stacking order is left as restored.
  if (front.GetFront() == nullptr) return true;
  for (TGameItem* piece : loose.GetPieces()) piece->Reorder(kBeforeReference, front.GetFront());
  return true;
}

bool CheckItemsTaskDoneSpider::Visit(TWindow* window) {
  // The window's children are visited with a fresh spider that carries only the force flag.
  CheckItemsTaskDoneSpider below(mForce, false, nullptr);
  window->VisitChildren(below, false);
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr) return true;
  ++mItemCount;
  // Forcing an unfinished item sets state 0, makes it transparent at its home position and fades
  // it in, reorders it, shows its glow and optionally swaps its images.
  if (mForce && item->GetState() != 0) {
    item->ApplyState(0, 1);
    item->SetAlpha(0.0f);
    GoHome(item);
    item->FadeTo(1.0f, kSkipFadeSeconds);
    if (mReference != nullptr) item->Reorder(kBeforeReference, mReference);
    ItemApi::AppearItemByName(GlowName(item), kSkipGlowSeconds);
    if (mSwap) item->ApplyState(itSwapImages, 1);
  }
  // Counted after any forcing, so a forced item counts as finished.
  if (item->GetState() == 0) ++mFinishedCount;
  return true;
}

bool GetFrontPieceSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr) return true;
  // Loose pieces are passed over, so the last other item visited becomes the front reference.
  if (mPassOver != nullptr && std::find(mPassOver->begin(), mPassOver->end(), item) != mPassOver->end()) return true;
  mFront = item;
  return true;
}

bool UpdatePiecesSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  if (item != nullptr && item->HasState(itOnlyDrag) && item->IsShown()) mPieces.push_back(item);
  return true;
}
