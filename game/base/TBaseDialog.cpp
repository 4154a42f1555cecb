/*
 * Implements a dialog window whose children are built on demand from a Lua description text and
 * torn down again, with faded show and hide, a timed skip button and a queue of changes kept for
 * children that do not exist yet. PostChildrenInit reads the style keys and must run before
 * LoadChildren, which wraps the children text in one MakeDialog call run against this window. The
 * buttons are plain windows found by name below the screen and cached against the window tree's
 * revision, so every button method refreshes that cache first. Update counts the skip time only
 * once the children are loaded and the dialog shows. Deferred changes are queued only while the
 * children are unbuilt, applied once they exist, and saved and read back in one fixed layout.
 */
#include "game/base/TBaseDialog.h"

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/GameInfoHooks.h"
#include "game/base/GameLuaText.h"
#include "game/base/SavedRanges.h"
#include "game/base/TGameBase.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TWindowRGBA.h"

using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

constexpr std::int32_t kUpdatePeriodMs = 20;
// A saved entry holds at least its name length, kind, two bit words and the
// flag byte.
constexpr std::int32_t kMinDeferredBytes = 4 + 4 + 4 + 4 + 1;

// Tests only this window's own visible flag.
bool IsVisible(const TWindow* window) { return (window->GetFlags() & VK50::kWindowVisible) != 0; }

// Tolerates null because a button looked up by name may not exist.
void SetVisible(TWindow* window, bool on) {
  if (window != nullptr) window->SetFlag(VK50::kWindowVisible, on);
}

void SetEnabled(TWindow* window, bool on) {
  if (window != nullptr) window->SetFlag(VK50::kWindowEnabled, on);
}

std::int32_t BytesLeft(const TBuffer& buffer) { return buffer.GetSize() - buffer.GetPosition(); }

// One observer shared by every dialog; setting it replaces the previous one.
TBaseDialog::TChildrenBuiltObserver gChildrenBuiltObserver = nullptr;

// Detaches every window it visits, children first, and hands it to the
// window manager's deferred deletion.
class DestroyChildrenSpider : public VK50::TWindowSpider {
 public:
  explicit DestroyChildrenSpider(VK50::TWindowManager* manager) : mManager(manager) {}
  // Descends first, so each subtree is emptied bottom-up before its root is detached and queued;
  // without a manager the window is only detached.
  bool Visit(TWindow* window) override {
    window->VisitChildren(*this, false);
    if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
    if (mManager != nullptr) mManager->SafeDestroyWindow(window);
    return true;
  }

 private:
  VK50::TWindowManager* mManager;
};

// Reloads the images of the items it visits, descending into the items only.
class ReloadSceneImagesSpider : public VK50::TWindowSpider {
 public:
  bool Visit(TWindow* window) override {
    TWindowRGBA* rgba = TWindowRGBA::Cast(window);
    // A window that is not a TWindowRGBA, or whose reload reports false, is skipped without
    // descending, but true keeps the walk going over its siblings.
    if (rgba == nullptr || !rgba->ReloadSceneImage()) return true;
    window->VisitChildren(*this, false);
    return true;
  }
};

}  // namespace

// Its address is the type identity used by IsA and Cast, so it must stay distinct from any other
// factory's address.
VK50_NO_ICF TWindow* BaseDialog() { return new TBaseDialog; }

TBaseDialog::TBaseDialog() = default;
TBaseDialog::~TBaseDialog() = default;

bool TBaseDialog::IsA(VK50::TTypeIdentity identity) const {
  // Falling through to TWindowRGBA::IsA lets a dialog pass every cast its base accepts.
  return identity == VK50::TypeIdentityOf(&BaseDialog) || TWindowRGBA::IsA(identity);
}

TBaseDialog* TBaseDialog::Cast(TWindow* window) {
  return VK50::CastByIdentity<TBaseDialog>(window, VK50::TypeIdentityOf(&BaseDialog));
}

void TBaseDialog::RunText(const TString& text) {
  if (!text.HasText()) return;
  // Without a GUI script the text is silently dropped.
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) script->RunString(text);
}

void TBaseDialog::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) {
    // Registered on each init; a later init overwrites the same global.
    VK50::LuaPushClosure(script->GetState(), &LoadSceneImages);
    VK50::LuaRawSetGlobal(script->GetState(), "LoadSceneImages");
  }
  mImage = style.GetString("image", "");
  // A missing size gives a 1 by 1 window.
  const std::int32_t w = style.GetInt("w", 1);
  const std::int32_t h = style.GetInt("h", 1);
  mChildrenText = style.GetString("childrenItems", "");
  // Reset so that a re-initialised dialog builds its children again.
  mChildrenLoaded = false;
  SetSize(w, h);
  mOnLocate = style.GetString("OnLocate", "");
  mShowTime = static_cast<float>(style.GetNumber("showTime", 0.25));
  mOnSkip = style.GetString("OnSkipGame", "");
  mOnDone = style.GetString("OnDoneGame", "");
  mOnLoaded.reset(style.GetFunction("OnLoaded"));
  mOnShow = style.GetString("OnShow", "");
  mOnHide = style.GetString("OnHide", "");
  // The window is hidden unless "show" or "enabled" is true; when either is set the flag is left
  // as it was.
  if (!style.GetBool("show", false) && !style.GetBool("enabled", false)) SetFlag(VK50::kWindowVisible, false);
  ResetButtons();
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kUpdatePeriodMs);
}

void TBaseDialog::FindButtons() {
  // Asked on every update: the lookups stand while no window was made,
  // destroyed, renamed (this one too), added or removed.
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  // Revision 0 marks an empty cache, so the first call always looks up even if the tree's revision
  // is also 0. For a dialog named "Cellar" the names below are "skip_Cellar", "skip_dis_Cellar",
  // "skip_prog_Cellar", "GameInfo_Cellar" and "GameInfo_dis_Cellar".
  if (mButtonsRevision != 0 && mButtonsRevision == TWindow::GetTreeRevision() && mButtonsScreen == screen) return;
  mButtonsRevision = TWindow::GetTreeRevision();
  mButtonsScreen = screen;
  const TString name = GetName();
  mSkipButton = FindBelowScreen(TString("skip_") + name);
  mSkipDisabled = FindBelowScreen(TString("skip_dis_") + name);
  mSkipProgress = FindBelowScreen(TString("skip_prog_") + name);
  mGameInfo = FindBelowScreen(TString("GameInfo_") + name);
  mGameInfoDisabled = FindBelowScreen(TString("GameInfo_dis_") + name);
}

void TBaseDialog::ResetButtons() {
  FindButtons();
  // Both active buttons start disabled and all five windows start hidden.
  SetEnabled(mSkipButton, false);
  SetEnabled(mGameInfo, false);
  HideButtons();
  SetVisible(mGameInfo, false);
  SetVisible(mGameInfoDisabled, false);
}

void TBaseDialog::HideButtons() {
  FindButtons();
  SetVisible(mSkipButton, false);
  SetVisible(mSkipDisabled, false);
  SetVisible(mSkipProgress, false);
}

void TBaseDialog::ShowButtons() {
  FindButtons();
  SetVisible(mSkipButton, true);
  SetVisible(mSkipDisabled, true);
  SetVisible(mSkipProgress, true);
}

void TBaseDialog::EnableSkipButton(bool enable) {
  FindButtons();
  SetEnabled(mSkipButton, enable);
}

bool TBaseDialog::IsSkipButtonShown() {
  FindButtons();
  // Without the skip button itself the disabled twin alone does not count as shown.
  if (mSkipButton == nullptr) return false;
  return IsVisible(mSkipButton) || (mSkipDisabled != nullptr && IsVisible(mSkipDisabled));
}

void TBaseDialog::ShowGameInfoButtons(bool show) {
  FindButtons();
  SetVisible(mGameInfo, show);
  SetVisible(mGameInfoDisabled, show);
}

void TBaseDialog::EnableGameInfoButton(bool enable) {
  FindButtons();
  SetEnabled(mGameInfo, enable);
}

bool TBaseDialog::Update() {
  TWindowRGBA::Update();
  TGameBase* game = TGameBase::Get();
  // While any of these holds the skip timer neither starts nor advances.
  if (game == nullptr || GetAlpha() <= 0 || !IsShown() || !mChildrenLoaded) return true;
  FindButtons();
  // Runs once per dialog object, on its first counted update; "skipTime" is read only then.
  if (!mSkipTimerStarted) {
    SetEnabled(mSkipButton, false);
    mSkipElapsed = 0;
    mSkipTimerStarted = true;
    VK50::TWindowScript* script = VK50::GetGuiScript();
    // Without a GUI script the delay is 0, which counts as done at once.
    mSkipDelay = script != nullptr ? static_cast<float>(script->GetGlobalNumber("skipTime")) : 0.0f;
  }
  // Time counts only while the disabled twin is on screen and the skip is not held.
  if (!mSkipHeld && mSkipDisabled != nullptr && mSkipDisabled->IsShown()) mSkipElapsed += game->GetFrameDelta();
  // With skipTime 5, 2.5 s counted give 0.5; 6 s give 1.2, clamped to 1 below.
  float progress = mSkipElapsed / mSkipDelay;
  // A zero delay gives infinity or NaN: both count as done.
  if (!(progress < 1)) progress = 1;
  // The skip button's own visibility decides the swap, not whether it is
  // enabled: a button disabled while available gives way to its twin.
  if (mSkipButton != nullptr) {
    // A held skip keeps the disabled twin in place even after the time has run out.
    if (progress == 1 && !mSkipHeld) {
      if (!IsVisible(mSkipButton)) {
        SetVisible(mSkipDisabled, false);
        SetVisible(mSkipButton, true);
      }
    } else if (IsVisible(mSkipButton)) {
      SetVisible(mSkipDisabled, true);
      SetVisible(mSkipButton, false);
    }
  }
  // The bar is drawn only when the progress window is a TWindowRGBA.
  if (TWindowRGBA* bar = TWindowRGBA::Cast(mSkipProgress)) bar->ShowSkipProgress(progress);
  return true;
}

bool TBaseDialog::OnMouseDown(const VK50::TPoint&) {
  // A press with an item on the cursor drops it on the items it overlaps;
  // when none takes it, it goes back and the press goes on as a click.
  TGameBase* game = TGameBase::Get();
  if (game != nullptr && game->GetCapturedItem() != nullptr) {
    // A true result means the item was dropped somewhere, so the press ends here with no scripts
    // run.
    if (game->CheckItemOverlap(nullptr)) return true;
    game->ReturnCapturedItem();
  }
  // The four texts run in this order, each skipped when empty; the name is escaped so a quote in
  // it cannot end the Lua string.
  RunText(kGameInfoPostClickText);
  RunText(mOnLocate);
  RunText(FormatString("Common_WindowClick(\"%s\")", EscapeLuaString(GetName())));
  RunText(kGameInfoPreClickText);
  return true;
}

bool TBaseDialog::OnMouseUp(const VK50::TPoint&) { return true; }

// Not consumed, so movement passes on to other windows.
bool TBaseDialog::OnMouseMove(const VK50::TPoint&) { return false; }

void TBaseDialog::FadeTo(float alpha, float seconds) {
  // A timed fade up runs OnShown at its start; a fade down runs OnHidden only when it finishes, in
  // OnFadeFinished.
  if (seconds != 0) {
    const bool wasVisible = IsVisible(this);
    TWindowRGBA::FadeTo(alpha, seconds);
    if (alpha > 0 && !wasVisible) OnShown();
    return;
  }
  // Any running fade is cancelled first so it cannot overwrite the alpha set below.
  CancelFade();
  if (alpha > 0) {
    if (!IsVisible(this)) {
      SetFlag(VK50::kWindowVisible, true);
      OnShown();
    }
  } else if (IsVisible(this)) {
    // OnHidden runs before the flag clears, so the hide text still sees the dialog visible.
    OnHidden();
    SetFlag(VK50::kWindowVisible, false);
  }
  SetAlpha(alpha);
}

void TBaseDialog::CancelFade() { TWindowRGBA::CancelFade(); }

void TBaseDialog::OnFadeFinished() {
  // A fade that ends at 0.5 does not run the hide text.
  if (GetAlpha() == 0) OnHidden();
}

void TBaseDialog::ShowDialog(bool show) {
  TGameBase* game = TGameBase::Get();
  // While saving or loading the change is applied at once, with alpha set explicitly and no fade.
  if (game != nullptr && game->GetSaveState() != 0) {
    CancelFade();
    if (show) {
      if (!IsVisible(this)) {
        SetFlag(VK50::kWindowVisible, true);
        SetAlpha(1);
        OnShown();
      }
    } else if (IsVisible(this)) {
      OnHidden();
      SetAlpha(0);
      SetFlag(VK50::kWindowVisible, false);
    }
    return;
  }
  // Without a running fade the alpha starts at the opposite end, so a show goes 0 to 1 over
  // mShowTime; with one running it continues from the current alpha.
  if (GetFade() == nullptr) SetAlpha(show ? 0.0f : 1.0f);
  FadeTo(show ? 1.0f : 0.0f, mShowTime);
}

void TBaseDialog::OnShown() { RunText(mOnShow); }

void TBaseDialog::OnHidden() { RunText(mOnHide); }

void TBaseDialog::RunOnLoaded() {
  if (mOnLoaded != nullptr) mOnLoaded->Call(0, 0);
}

void TBaseDialog::LoadChildren() {
  if (!mChildrenText.HasText() || mChildrenLoaded) return;
  TString extra;
  // The first extension with an existing file adds the image, and the name is passed without the
  // extension.
  for (const char* extension : {".jpg", ".png", ".pvr"}) {
    if (mImage.HasText() && VK50::FileExists(mImage + extension)) {
      extra = FormatString(", image = \"%s\"", EscapeLuaString(mImage));
      break;
    }
  }
  // For an 800 by 600 dialog with "bg.png" present the text starts MakeDialog{ GameItem{
  // name='background_fake', x=0, y=0, w=800, h=600, image = "bg", serializable=false}, followed by
  // the children text.
  const TString text = FormatString(
      "MakeDialog{ GameItem{ name='background_fake', x=0, y=0, w=%d, h=%d%s, serializable=false}, %s}", GetWidth(),
      GetHeight(), extra, mChildrenText);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->RunLuaWithWindow(this, text);
  // Marked loaded even when no manager ran the text.
  mChildrenLoaded = true;
  // The new children may include the buttons; the tree changed, so this looks them up again and
  // hides them.
  ResetButtons();
  if (gChildrenBuiltObserver != nullptr) gChildrenBuiltObserver(this);
}

void TBaseDialog::SetChildrenBuiltObserver(TChildrenBuiltObserver observer) { gChildrenBuiltObserver = observer; }

void TBaseDialog::UnloadChildren() {
  DestroyChildrenSpider destroy(VK50::TWindowManager::Get());
  VisitChildren(destroy, false);
  // Clearing the flag lets LoadChildren build again and QueueDeferredChange queue again.
  mChildrenLoaded = false;
}

bool TBaseDialog::QueueDeferredChange(const TString& child, std::int32_t kind, std::int32_t bits, bool flag) {
  if (!mChildrenText.HasText() || mChildrenLoaded) return false;
  TDeferredChange change;
  change.child = child;
  change.kind = kind;
  // flag chooses the side: bits 4 with flag true give set 4 and clear 0; with flag false, set 0
  // and clear 4.
  change.setBits = flag ? bits : 0;
  change.clearBits = flag ? 0 : bits;
  change.flag = flag;
  mDeferred.push_back(std::move(change));
  return true;
}

bool TBaseDialog::FindDeferredChange(const TString& child, std::int32_t kind, std::int32_t bits, bool flag) const {
  // Scans newest first and the first entry matching child, kind and flag decides; for state, bits
  // 6 against stored 4 gives true.
  for (auto it = mDeferred.rbegin(); it != mDeferred.rend(); ++it) {
    if (it->child != child || it->kind != kind || it->flag != flag) continue;
    const std::int32_t own = flag ? it->setBits : it->clearBits;
    return kind == kDeferState ? (bits & own) != 0 : bits == own;
  }
  return false;
}

void TBaseDialog::ApplyDeferredChanges() {
  // Applying may run scripts that queue again: work on a copy.
  const std::vector<TDeferredChange> changes = std::move(mDeferred);
  mDeferred.clear();
  for (const TDeferredChange& change : changes) {
    TWindow* window = TWindow::FindChild(this, change.child, -1);
    // A child still missing is dropped, not queued again.
    if (window == nullptr) continue;
    switch (change.kind) {
      case kDeferState:
        if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) {
          rgba->ApplyDeferredState(static_cast<std::uint32_t>(change.setBits),
                                   static_cast<std::uint32_t>(change.clearBits));
        }
        break;
      case kDeferVisibility:
        if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) {
          rgba->ApplyDeferredVisibility(change.flag);
        } else {
          window->SetFlag(VK50::kWindowVisible, change.flag);
        }
        break;
      case kDeferAppearance:
        if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) {
          rgba->ApplyDeferredAppearance(change.flag);
        } else {
          window->SetFlag(VK50::kWindowVisible, change.flag);
        }
        break;
      default:
        break;
    }
  }
}

void TBaseDialog::SaveDeferredChanges(TBuffer& buffer) const {
  // Same field order as LoadDeferredChanges reads.
  buffer.AppendInt(static_cast<std::int32_t>(mDeferred.size()));
  for (const TDeferredChange& change : mDeferred) {
    buffer.AppendString(change.child);
    buffer.AppendInt(change.kind);
    buffer.AppendInt(change.setBits);
    buffer.AppendInt(change.clearBits);
    buffer.AppendByte(change.flag ? 1 : 0);
  }
}

bool TBaseDialog::LoadDeferredChanges(TBuffer& buffer) {
  mDeferred.clear();
  const std::int32_t count = buffer.ReadInt();
  // Each entry needs at least 17 bytes, so 170 bytes left allow at most 10 entries; this refuses a
  // huge count before reserve.
  bool ok = !buffer.Failed() && count >= 0 && count <= BytesLeft(buffer) / kMinDeferredBytes;
  std::vector<TDeferredChange> read;
  if (ok) read.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; ok && i < count; ++i) {
    const std::int32_t length = buffer.ReadInt();
    // After the length, the string bytes plus 13 bytes for kind, both bit words and the flag must
    // remain: with 30 bytes left a length above 17 is refused.
    if (buffer.Failed() || length < 0 || length > BytesLeft(buffer) - (kMinDeferredBytes - 4)) {
      ok = false;
      break;
    }
    // Rewinds over the length so ReadString reads its own length prefix.
    buffer.SetPosition(buffer.GetPosition() - 4);
    TDeferredChange change;
    change.child = buffer.ReadString();
    change.kind = buffer.ReadInt();
    change.setBits = buffer.ReadInt();
    change.clearBits = buffer.ReadInt();
    change.flag = buffer.ReadByte() != 0;
    ok = !buffer.Failed();
    read.push_back(std::move(change));
  }
  // On failure the partial list is discarded and mDeferred stays empty from the clear above.
  if (!ok) {
    VK50::Log(FormatString("ERROR: TBaseDialog: damaged deferred changes of %s", GetName()));
    return false;
  }
  mDeferred = std::move(read);
  return true;
}

void TBaseDialog::Serialize(TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  // Deserialize makes the same check, so both sides agree on whether the skip fields are present.
  if (!IsSerializable()) return;
  buffer.AppendByte(mSkipHeld ? 1 : 0);
  buffer.AppendFloat(mSkipElapsed, saved_range::kSeconds);
}

bool TBaseDialog::Deserialize(TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  if (!IsSerializable()) return true;
  const bool held = buffer.ReadByte() != 0;
  const float elapsed = buffer.ReadFloat(saved_range::kSeconds);
  // Assigned only after a successful read, so a failed read keeps the current skip state.
  if (buffer.Failed()) return false;
  mSkipHeld = held;
  mSkipElapsed = elapsed;
  return true;
}

void LoadSceneImages(TString name) {
  TWindow* window = FindBelowScreen(name);
  if (window == nullptr) return;
  ReloadSceneImagesSpider loader;
  // Only the named window's children are visited; the window itself is not reloaded, and an
  // unknown name does nothing.
  window->VisitChildren(loader, false);
}
