/*
 * Implements the game-field window controller. It owns the game's random generator, frame timer,
 * clock, hint animations and screen effects, and bridges them to the game's Lua script. The
 * constructor registers the object in sGame, Init adds a periodic TGameThread task and a clock
 * before the base window initialises, and PostChildrenInit runs the script's BeginGame once the
 * children exist. Each Update measures the frame delta, runs the timed sparkle search and the
 * effect steps, and honours a jump-to-menu request, while activation events pause or resume the
 * clock and the script together. The destructor removes the task and clears sGame.
 */
#include "game/session/TGame.h"

#include <algorithm>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TPrefsDB.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TLuaConsole.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "game/base/DeveloperFlags.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/GameLuaText.h"
#include "game/base/ItemSetters.h"
#include "game/session/GameStartup.h"
#include "game/base/ScriptCalls.h"
#include "game/base/TGameThread.h"
#include "game/base/TSettings.h"
#include "game/base/TSoundContoller.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/THintAnimation.h"
#include "game/items/TGameItem.h"
#include "game/ui/TLockScreen.h"

using VK50::TString;
using VK50::TTypeIdentity;

namespace {

// The fixed key of the game's own random generator.
constexpr std::uint32_t kRandomSeed[4] = {0x2f6b1d93u, 0xa4c07e15u, 0x5e39f2c8u, 0x81d4a6b7u};

// ASCII Escape, the only key OnKeyDown claims.
constexpr std::uint8_t kEscape = 27;

// Input event types the hook looks at.
constexpr int kEventClose = 0;
constexpr int kEventActivate = 12;
constexpr int kEventDisplayChange = 13;
constexpr int kEventUnsupportedMode = 18;

constexpr const char* kQuitVerifyScript = "scripts/base/quitverify.lua";

// Shared by every instance and kept across games; Update counts it down by the frame delta, and
// UpdateSparklesDelay and SetSparkleCountdown overwrite it.
float sSparkleCountdown = TGame::kFirstSparkleDelay;

// The standard 53-bit real in [0, 1) from two draws.
double NextReal53(VK50::TMersenneTwister& random) {
  // a keeps 27 bits and b keeps 26; a*2^26+b is a 53-bit integer, and dividing by 2^53 keeps the
  // result below 1. Example: both draws at their largest give (2^53-1)/2^53.
  const std::uint32_t a = random.Next() >> 5;
  const std::uint32_t b = random.Next() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

std::function<bool(const VK50::TInputEvent&)>& EventHook() {
  // Allocated once and never deleted; it stays empty until SetEventHook stores a function, and
  // OnAppMessage tests it before calling.
  static auto* hook = new std::function<bool(const VK50::TInputEvent&)>;
  return *hook;
}

VK50::TTaskList* PlatformTasks() {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  // Without a platform the list is null, and callers then skip adding or removing the task.
  return platform != nullptr ? &platform->GetTaskList() : nullptr;
}

void SetGameState(const char* key, const TString& value) {
  if (VK50::TGameState* state = VK50::TGameState::Instance()) state->SetState(key, value);
}

}  // namespace

TGame* TGame::sGame = nullptr;

// The function's address serves as the type identity that IsA checks for TGame.
VK50_NO_ICF VK50::TWindow* GameWindow() { return new TGame; }


VK50::TWindow* FindNestedWindow(VK50::TWindow* root, const TString& outer, const TString& inner) {
  // Two-level lookup by name; a missing root or outer window yields null.
  VK50::TWindow* found = root != nullptr ? VK50::TWindow::FindChild(root, outer, -1) : nullptr;
  return found != nullptr ? VK50::TWindow::FindChild(found, inner, -1) : nullptr;
}

TGame::TGame() {
  // The fixed seed makes the opaque effect's pixel choices repeat the same sequence in every run.
  mRandom.SeedByArray(kRandomSeed, 4);
  // OnAppMessage and OnActivation reach the game through sGame rather than this.
  sGame = this;
  SetScreenInputLocked(true);
  ClearDeveloperFlags();
  if (VK50::TGameState* state = VK50::TGameState::Instance()) state->SetState("++PlayedSimpleGame", 0);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) mGameScript = manager->GetScript();
  // Read once from the script global at construction.
  if (mGameScript != nullptr) mInventoryHeight = mGameScript->GetGlobalNumber("InventoryHeight");
  // Starts with one hint animation; SetHintFxCount resizes the set later.
  SetHintFxCount(1);
}

TGame::~TGame() {
  SetGameState("begin-status", "SimpleGameComplete");
  SetGameState("add-state", "LastGameHiScore");
  SetGameState("end-status", "SimpleGameComplete");
  if (mGameThread != nullptr) {
    // The task is removed from the platform list before it is deleted, so the list never holds a
    // freed task.
    if (VK50::TTaskList* tasks = PlatformTasks()) tasks->RemoveTask(mGameThread);
    delete mGameThread;
    mGameThread = nullptr;
  }
  // Nothing may reach a destroyed controller through the game pointer.
  if (sGame == this) sGame = nullptr;
}

bool TGame::IsA(TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameWindow) || VK50::TWindow::IsA(identity);
}

void TGame::Init(VK50::TWindowStyle& style) {
  // The game thread task ticks with period 20 and is first due 20 after the current time; the
  // destructor removes and deletes it.
  mGameThread = new TGameThread(this);
  mGameThread->SetPeriod(20);
  mGameThread->SetNextDueTime(mGameThread->GetCurrentTime() + 20);
  if (VK50::TTaskList* tasks = PlatformTasks()) tasks->AddTask(mGameThread);

  SetGameClock(VK50::TClock::Create());
  if (VK50::TWindowAnim* anim = GetAnim()) {
    anim->SetClock(GetGameClock());
    // The clock starts here only when the game is active; otherwise PostChildrenInit or an
    // activation event starts it.
    if (IsGameActive()) GetGameClock()->Start();
    anim->Schedule(20);
  }
  // The effect task joins the game clock; one made later takes it itself.
  if (TFxSpriteAnimTask* effects = TFxSpriteAnimTask::Find()) effects->SetClock(GetGameClock());
  if (VK50::TModalWindow* modal = GetModalWindow()) modal->SetFocusChild(this);

  VK50::TWindow::Init(style);
  SetName("GameField");

  // The current value is the default when the style has no runCE.
  mIsCollectorsEdition = style.GetBool("runCE", mIsCollectorsEdition);
  mOnClickText = style.GetString("OnClick", TString());
  const TString image = style.GetString("image", TString());
  if (image.HasText()) mOverlayImage = VK50::TTexture::GetTexture(image);

  // Constants and bindings are registered here, before PostChildrenInit calls BeginGame, so the
  // script's start sees them.
  if (mGameScript != nullptr) {
    mGameScript->SetGlobalNumber("kParentGameScene", kParentGameScene);
    mGameScript->SetGlobalNumber("kActiveGameScene", kActiveGameScene);
    mGameScript->SetGlobalNumber("kMainGameScene", kMainGameScene);
    mGameScript->SetGlobalNumber("kGlobal", kGlobal);
    RegisterBindings(mGameScript->GetState());
  }
}

void TGame::PostChildrenInit(VK50::TWindowStyle& style) {
  VK50::TWindow::PostChildrenInit(style);
  CreateInventoryFx();
  if (mGameScript != nullptr) {
    lua_State* state = mGameScript->GetState();
    VK50::LuaRawGetGlobal(state, "BeginGame");
    mGameScript->RunFunction(0, 0);
  }
  SetWelcomeName();
  if (IsGameActive()) {
    // Restarting the timer with the delta at zero makes the first Update measure from this point,
    // not from construction.
    mGameTimer.Restart();
    mFrameDelta = 0.0f;
    if (GetGameClock() != nullptr) GetGameClock()->Start();
  }
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetFocus(this);
}

void TGame::Draw() {
  if (mOverlayImage != nullptr) {
    // The style's image is drawn untinted over the whole local rect.
    VK50::TDraw2d::GetInstance().DrawImage(GetLocalRect(), mOverlayImage, VK50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
  }
  ApplyCursor(true);
  DrawTip();
}

bool TGame::Update() {
  // Set by ResetTimer: the timer is restarted once more at the start of the next frame.
  if (mResyncTimer) {
    mResyncTimer = false;
    mGameTimer.Restart();
  }
  mFrameDelta = mGameTimer.GetDelta();
  TGameFrameHooks& hooks = GetGameFrameHooks();

  sSparkleCountdown -= mFrameDelta;
  // Example: with 0.5 left and a delta of 0.6 the countdown reaches -0.1, the search runs, and the
  // countdown restarts at kSparkleSearchDelay without carrying the overshoot.
  if (sSparkleCountdown <= 0.0f) {
    sSparkleCountdown = kSparkleSearchDelay;
    VK50::TWindow* searched = nullptr;
    if (VK50::TWindowManager* manager = VK50::TWindowManager::Get(); manager != nullptr && mGameScript != nullptr) {
      // ActiveGameEnlarge is tried before ActiveGameScene, so an enlargement window that is found
      // wins over the scene.
      for (const char* global : {"ActiveGameEnlarge", "ActiveGameScene"}) {
        const TString name = mGameScript->GetGlobalString(global);
        if (name.HasText()) searched = VK50::TWindow::FindChild(manager->GetScreen(), name, -1);
        if (searched != nullptr) break;
      }
    }
    if (searched != nullptr) {
      // A null answer keeps the previous sparkle item.
      if (VK50::TWindow* item = hooks.findSparkleItem(*this, searched)) mSparkleItem = item;
    }
  }

  ProcessSceneAniLists(hooks, mFrameDelta, kPausablePass);
  UpdateInventoryFx();
  for (const std::unique_ptr<THintAnimation>& hint : mHintAnimations) hooks.updateHint(*hint, mFrameDelta);
  hooks.updateNamedEmitter(mFrameDelta);
  StepOpaqueFx();
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();

  if (VK50::TGameState* state = VK50::TGameState::Instance(); state != nullptr && state->QueryJumpToMenu()) {
    // The game message "quit".
    Audio_KillSounds();
    QuitToMainMenu();
  }
  // The effects above have already stepped with this frame's delta; only readers after Update see
  // zero while the clock is paused.
  if (GetGameClock() != nullptr && GetGameClock()->IsPaused()) mFrameDelta = 0.0f;
  return true;
}

void TGame::UpdateInventoryFx() {
  // Nothing to follow once the flying item has been cleared below.
  if (mInventoryFlyItem == nullptr) return;
  VK50::TWindow* parent = mInventoryFlyItem->GetParent();
  if (mInventoryFlyItem->IsMoving() && parent != nullptr) {
    mInventoryFxActive = true;
    const VK50::TRect item = mInventoryFlyItem->GetRect();
    const VK50::TRect area = parent->GetRect();
    // In doubles, held in range: the parent and the item may lie at the far
    // ends of the 32-bit range.
    const std::int32_t x = ClampedSum(static_cast<double>(area.left) + item.left, HalfSpan(item.left, item.right));
    const std::int32_t y = ClampedSum(static_cast<double>(area.top) + item.top, HalfSpan(item.top, item.bottom));
    mInventoryFx.SetPosition(static_cast<float>(x), static_cast<float>(y), 1.0f);
    mInventoryFx.RunScript("gActive = true;");
    return;
  }
  mInventoryFxActive = false;
  // When the item stops moving or loses its parent, the effect is parked at -1000,-1000 and
  // switched off, and the item is forgotten so later frames return at once.
  mInventoryFx.SetPosition(-1000.0f, -1000.0f, 1.0f);
  mInventoryFx.RunScript("gActive = false;");
  mInventoryFlyItem = nullptr;
}

void TGame::StartOpaqueFx(VK50::TWindow* window, std::vector<std::uint8_t> mask, int maskWidth, float seconds) {
  mOpaqueFxWindow = window;
  // Takes ownership of the mask: bytes row by row, maskWidth per row, non-zero where a pixel may
  // be drawn. A negative width is treated as 0, which lists no pixels.
  mOpaqueFxMask = std::move(mask);
  mOpaqueFxMaskWidth = std::max(maskWidth, 0);
  mOpaqueFxDuration = seconds;
  mOpaqueFxElapsed = 0.0f;
  // -1 makes the next step rebuild the pixel list.
  mOpaqueFxListedWidth = -1;
  mOpaqueFxListedHeight = -1;
  mOpaqueFx.RunScript("gActive = true;");
}

void TGame::StepOpaqueFx() {
  if (mOpaqueFxWindow == nullptr) return;
  const VK50::TRect rect = mOpaqueFxWindow->GetScreenRect();
  const std::int32_t w = rect.right - rect.left;
  const std::int32_t h = rect.bottom - rect.top;
  // Only pixels inside both the window and the mask can be drawn, so the
  // search always ends; they are listed once per window size.
  if (w != mOpaqueFxListedWidth || h != mOpaqueFxListedHeight) {
    mOpaqueFxPixels.clear();
    const std::int32_t maskWidth = mOpaqueFxMaskWidth;
    // Example: a 100-byte mask of width 30 has 3 full rows; its last 10 bytes are never read.
    const std::int32_t maskHeight =
        maskWidth > 0 ? static_cast<std::int32_t>(mOpaqueFxMask.size() / static_cast<std::size_t>(maskWidth)) : 0;
    for (std::int32_t y = 0; y < std::min(h, maskHeight); ++y) {
      for (std::int32_t x = 0; x < std::min(w, maskWidth); ++x) {
        if (mOpaqueFxMask[static_cast<std::size_t>(y) * maskWidth + x] != 0) mOpaqueFxPixels.push_back({x, y});
      }
    }
    mOpaqueFxListedWidth = w;
    mOpaqueFxListedHeight = h;
  }
  // An empty list, from a window or mask of no size or a mask with no non-zero byte, ends the
  // effect at once.
  bool ended = mOpaqueFxPixels.empty();
  if (!ended) {
    const double r = NextReal53(mRandom);
    // A uniform pick: index = floor(r * n), clamped to n-1 against rounding. Example: n = 5 and r
    // = 0.99 give index 4.
    const std::size_t index =
        std::min(VK50::TruncateToInteger<std::size_t>(r * static_cast<double>(mOpaqueFxPixels.size())),
                 mOpaqueFxPixels.size() - 1);
    const VK50::TPoint pixel = mOpaqueFxPixels[index];
    mOpaqueFx.SetPosition(static_cast<float>(rect.left + pixel.x), static_cast<float>(rect.top + pixel.y), 1.0f);
    mOpaqueFxElapsed += mFrameDelta;
    // A duration of zero or less ends the effect after its first placement.
    ended = mOpaqueFxElapsed >= mOpaqueFxDuration;
  }
  if (!ended) return;
  // Ending clears the window, so StepOpaqueFx returns at once until StartOpaqueFx is called again.
  mOpaqueFxElapsed = 0.0f;
  mOpaqueFxDuration = 0.0f;
  mOpaqueFxWindow = nullptr;
  mOpaqueFxMaskWidth = 0;
  mOpaqueFxMask.clear();
  mOpaqueFxPixels.clear();
  mOpaqueFx.RunScript("gActive = false;");
}

void TGame::SetCovered(bool covered) {
  VK50::TWindow::SetCovered(covered);
  // Hint animations pause while the window is covered and resume when it is uncovered.
  for (const std::unique_ptr<THintAnimation>& hint : mHintAnimations) hint->SetPaused(covered);
}

bool TGame::OnMouseDown(const VK50::TPoint& point) {
  // Locked input or an overlapping item swallows the press without running the OnClick script.
  if (IsScreenInputLocked() || CheckItemOverlap(nullptr)) return true;
  RunOnClick();
  // When an item is held, the press returns it and goes no further.
  if (mCapturedItem != nullptr) {
    ReturnCapturedItem();
    return true;
  }
  // A press on the bare field counts towards the lock screen.
  if (TLockScreen* lock = TLockScreen::Find()) lock->OnClick(point);
  return true;
}

bool TGame::RunOnClick() {
  if (!mOnClickText.HasText() || mGameScript == nullptr) return false;
  // The script sees this window's own name as thisItem.
  SetLuaString("thisItem", GetName());
  VK50::DoLuaString(mGameScript, mOnClickText.Data());
  return true;
}

bool TGame::OnMouseUp(const VK50::TPoint&) { return true; }

bool TGame::OnMouseMove(const VK50::TPoint&) {
  // Any mouse move resets the cursor id to 1.
  mCursorId = 1;
  return true;
}

bool TGame::OnKeyDown(std::uint8_t key, int) { return key == kEscape; }

bool TGame::OnAppMessage(VK50::TInputEvent& event) {
  const bool hooked = static_cast<bool>(EventHook());
  // Without a hook the answer is true; the hook's answer is returned whatever happens below.
  const bool answer = hooked ? EventHook()(event) : true;
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;

  // Every message reapplies the cursor through the game pointer, not through this.
  if (TGame* game = sGame) game->ApplyCursor(false);
  if (event.type == kEventClose && script != nullptr) {
    // A change of screen already under way (the posted close of a dialog, as
    // a movie's end posts it) goes first: the question then stands over the
    // screen that stays, instead of going with the one that closes.
    manager->DispatchMessages();
    script->RunFile(kQuitVerifyScript);
  }
  if (event.type == kEventDisplayChange) {
    if (TSettings* settings = TSettings::Get()) settings->OnDisplayModeChanged();
  }
  if (event.type == kEventUnsupportedMode) RunIfDefined(script, "OnUnsupportedDisplayMode");
  // Events the Lua console takes skip activation handling and the window manager.
  if (VK50::TLuaConsole::Get().HandleEvent(event)) return answer;
  if (event.type == kEventActivate) OnActivation(event.code);
  if (manager != nullptr) manager->HandleInput(event);
  return answer;
}

bool TGame::OnStopRequest() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  RunIfDefined(script, "OnStopRequest");
  // The save just made, or the latest one when it had nothing to write.
  TSettings* settings = TSettings::Get();
  VK50::TPrefsDB* prefs = settings != nullptr ? settings->GetPrefsDB() : nullptr;
  return prefs == nullptr || !prefs->LastCommitFailed();
}

void TGame::OnActivation(int code) {
  // Game timers pause for code 0 and resume for any other code, before the checks below.
  TGameTimer::PauseAll(code == 0);
  TGame* game = sGame;
  const std::shared_ptr<VK50::TClock>& clock = GetGameClock();
  // Only code 0, which pauses, and code 1, which resumes, go further.
  if (game == nullptr || clock == nullptr || (code != 0 && code != 1)) return;
  VK50::TScript* script = game->mGameScript;
  const auto callPause = [script](bool pause) {
    if (script == nullptr) return;
    lua_State* state = script->GetState();
    if (!PushGlobalFunction(state, "Common_PauseGame")) return;
    lua_pushboolean(state, pause ? 1 : 0);
    script->RunFunction(1, 0);
  };
  // In both directions the script hears of the change while the clock is running: before Pause,
  // and after Start.
  if (code == 0) {
    callPause(true);
    clock->Pause();
    game->mFrameDelta = 0.0f;
    SetGameActive(false);
  } else {
    SetGameActive(true);
    game->mGameTimer.Restart();
    game->mFrameDelta = 0.0f;
    clock->Start();
    callPause(false);
  }
}

void TGame::Process(float delta) {
  if (mGameScript == nullptr) return;
  lua_State* state = mGameScript->GetState();
  // A missing function is reported by the script's error handler.
  VK50::LuaRawGetGlobal(state, "Common_GameProcess");
  lua_pushnumber(state, delta);
  mGameScript->RunFunction(1, 0);
}

bool TGame::NotifyMiniGameDone(const TString& name) {
  if (mGameScript == nullptr) return true;
  lua_State* state = mGameScript->GetState();
  VK50::LuaRawGetGlobal(state, "MiniGameDone");
  lua_pushstring(state, name.Data());
  mGameScript->RunFunction(1, 0);
  // Always true; with no script nothing is called.
  return true;
}

void TGame::SetActionAvailability(const TString& name, bool available) {
  // Only names that HasAction knows are changed, while AddActionAvailable sets any name.
  if (HasAction(name)) ::SetActionAvailable(name, available);
}

void TGame::AddActionAvailable(TString name, bool available) { ::SetActionAvailable(name, available); }

bool TGame::GetActionAvailable(TString name) { return ::GetActionAvailable(name); }

void TGame::SetGamePause(bool pause) {
  const std::shared_ptr<VK50::TClock>& clock = GetGameClock();
  if (pause) {
    if (clock != nullptr) clock->Pause();
    mFrameDelta = 0.0f;
  } else if (IsGameActive()) {
    mGameTimer.Restart();
    mFrameDelta = 0.0f;
    if (clock != nullptr) clock->Start();
  }
}

void TGame::OnGameActivate() { mGameTimer.Restart(); }

void TGame::ResetTimer() {
  // Also makes the next Update restart the timer again.
  mResyncTimer = true;
  mGameTimer.Restart();
  mFrameDelta = mGameTimer.GetDelta();
}

void TGame::UpdateSparklesDelay() { sSparkleCountdown = kUpdatedSparkleDelay; }
float TGame::GetSparkleCountdown() { return sSparkleCountdown; }
void TGame::SetSparkleCountdown(float seconds) { sSparkleCountdown = seconds; }

// Any non-zero fadeIn passes true, and zero passes false.
void TGame::MorphVolume(float fadeIn, float seconds) { TSoundContoller::StartMasterFade(fadeIn != 0.0f, seconds); }

void TGame::RunDebugSwitch() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) {
    manager->RunLuaWithWindow(this, "DoModal('scripts/base/debug/debugswitch.lua')");
  }
}

void TGame::LockMouseClick() {
  if (!mClickLockForced) ++mClickLockCount;
}

void TGame::UnlockMouseClick() {
  if (!mClickLockForced) --mClickLockCount;
  // Example: at count 0 with no force, an unlock gives -1, clamped back to 0, so extra unlocks
  // never build up credit.
  if (mClickLockCount < 0) mClickLockCount = 0;
}

void TGame::SetEventHook(std::function<bool(const VK50::TInputEvent&)> hook) { EventHook() = std::move(hook); }

bool TGame::SetLuaString(const TString& name, const TString& value) {
  if (mGameScript != nullptr) mGameScript->SetGlobalString(name.Data(), value);
  return true;
}

void TGame::SetHintFxCount(int count) {
  // A negative count reads as a very large unsigned one.
  const unsigned wanted = std::clamp(static_cast<unsigned>(count), 1u, static_cast<unsigned>(kMaxHintAnimations));
  while (mHintAnimations.size() < wanted) mHintAnimations.push_back(std::make_unique<THintAnimation>());
  mHintAnimations.resize(wanted);
}

THintAnimation* TGame::GetHintAnimation(int index) const {
  if (index < 0 || index >= GetHintAnimationCount()) return nullptr;
  return mHintAnimations[static_cast<std::size_t>(index)].get();
}

bool TGame::CallItemInUseTable(VK50::TWindow* item) {
  if (mGameScript == nullptr || item == nullptr) return false;
  lua_State* state = mGameScript->GetState();
  const int top = lua_gettop(state);
  // _ALERT is left on the stack as the message handler for lua_pcall; if the call fails, its
  // result is ignored and the answer stays false.
  VK50::LuaRawGetGlobal(state, "_ALERT");
  const int handler = lua_gettop(state);
  VK50::LuaRawGetGlobal(state, "Common_ItemInUseTable");
  bool answer = false;
  // A missing Common_ItemInUseTable answers false without any call.
  if (lua_isfunction(state, -1)) {
    lua_pushstring(state, item->GetName().Data());
    if (lua_pcall(state, 1, 1, handler) == 0) answer = lua_toboolean(state, -1) != 0;
  }
  // Restoring the saved top removes the handler, the function or its result on every path.
  lua_settop(state, top);
  return answer;
}
