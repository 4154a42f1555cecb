/*
 * Implements the game controller window and the process-wide state behind it: the game clock, the
 * screen-input lock and the host event hook. The constructor seeds the random generator, publishes
 * the game pointer, locks screen input and reads the inventory height from the script. Init then
 * schedules the frame task, creates the clock, reads the style keys, defines the scene constants
 * and registers the Lua API. PostChildrenInit calls "BeginGame" and starts the game time. The
 * destructor records the end-of-game state, removes the frame task and clears the game pointer.
 */
#include "game/core/TGame.h"

#include <algorithm>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TGameState.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "core/script/TScript.h"
#include "game/core/GameStartup.h"
#include "game/core/THintAnimation.h"
#include "game/core/TGameThread.h"

using VK50::TString;
using VK50::TTypeIdentity;

namespace {

// The fixed key of the game's own random generator.
constexpr std::uint32_t kRandomSeed[4] = {0x2f6b1d93u, 0xa4c07e15u, 0x5e39f2c8u, 0x81d4a6b7u};

constexpr std::uint8_t kEscape = 27;

// The holder is allocated once and never deleted, so it stays usable during process shutdown in
// whatever order other statics are destroyed.
std::shared_ptr<VK50::TClock>& GameClock() {
  static std::shared_ptr<VK50::TClock>* clock = new std::shared_ptr<VK50::TClock>;
  return *clock;
}

bool sScreenInputLocked = false;

// Allocated and never deleted, like the clock holder.
std::function<bool(const VK50::TInputEvent&)>& EventHook() {
  static auto* hook = new std::function<bool(const VK50::TInputEvent&)>;
  return *hook;
}

// Null when there is no platform; callers then skip adding or removing tasks.
VK50::TTaskList* PlatformTasks() {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  return platform != nullptr ? &platform->GetTaskList() : nullptr;
}

void SetGameState(const char* key, const TString& value) {
  if (VK50::TGameState* state = VK50::TGameState::Instance()) state->SetState(key, value);
}

}  // namespace

TGame* TGame::sGame = nullptr;

VK50_NO_ICF VK50::TWindow* GameWindow() { return new TGame; }

std::shared_ptr<VK50::TClock> GetGameClock() { return GameClock(); }

bool IsScreenInputLocked() { return sScreenInputLocked; }
void SetScreenInputLocked(bool locked) { sScreenInputLocked = locked; }

TString GetEditionSuffix(bool collectorsEdition) { return collectorsEdition ? "ce" : "se"; }

TGame::TGame() {
  // A fixed seed gives every game the same random sequence from its start.
  mRandom.SeedByArray(kRandomSeed, 4);
  sGame = this;
  // Presses stay without effect until some other code clears the lock.
  sScreenInputLocked = true;
  if (VK50::TGameState* state = VK50::TGameState::Instance()) state->SetState("++PlayedSimpleGame", 0);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) mGameScript = manager->GetScript();
  if (mGameScript != nullptr) mInventoryHeight = mGameScript->GetGlobalNumber("InventoryHeight");
  // Makes sure one hint animation exists from the start.
  SetHintFxCount(1);
}

TGame::~TGame() {
  SetGameState("begin-status", "SimpleGameComplete");
  SetGameState("add-state", "LastGameHiScore");
  SetGameState("end-status", "SimpleGameComplete");
  if (mGameThread != nullptr) {
    // The task is taken out of the platform list before it is deleted, so the list never holds a
    // deleted task.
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
  mGameThread = new TGameThread(this);
  mGameThread->SetPeriod(20);
  // The first run comes one period after Init.
  mGameThread->SetNextDueTime(mGameThread->GetCurrentTime() + 20);
  if (VK50::TTaskList* tasks = PlatformTasks()) tasks->AddTask(mGameThread);

  // Each Init replaces the clock. The earlier clock lives on only while something else still holds
  // it.
  GameClock() = VK50::TClock::Create();
  // The effect animation task joins the game clock once effects exist.
  if (VK50::TWindowAnim* anim = GetAnim()) {
    anim->SetClock(GameClock());
    // When the game is not yet active, the clock is started later, in PostChildrenInit.
    if (IsGameActive()) GameClock()->Start();
    anim->Schedule(20);
  }
  if (VK50::TModalWindow* modal = GetModalWindow()) modal->SetFocusChild(this);

  VK50::TWindow::Init(style);
  SetName("GameField");

  // "runCE" falls back to the current value when the style lacks the key.
  mIsCollectorsEdition = style.GetBool("runCE", mIsCollectorsEdition);
  mOnClickText = style.GetString("OnClick", TString());
  const TString image = style.GetString("image", TString());
  // The texture is loaded only for a non-empty name; Draw skips a null overlay.
  if (image.HasText()) mOverlayImage = VK50::TTexture::GetTexture(image);

  // The constants are defined before RegisterBindings, so the registered functions and later
  // scripts can read them.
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
  // The inventory effect is made here once effects exist.
  if (mGameScript != nullptr) {
    lua_State* state = mGameScript->GetState();
    // "BeginGame" runs only after the base PostChildrenInit has initialised the children.
    lua_getglobal(state, "BeginGame");
    mGameScript->RunFunction(0, 0);
  }
  SetWelcomeName();
  if (IsGameActive()) {
    // Restarting the timer and zeroing the delta keep the setup time out of the first frame's
    // delta.
    mGameTimer.Restart();
    mFrameDelta = 0.0f;
    if (GameClock() != nullptr) GameClock()->Start();
  }
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetFocus(this);
}

void TGame::Draw() {
  if (mOverlayImage != nullptr) {
    VK50::TDraw2d::GetInstance().DrawImage(GetLocalRect(), mOverlayImage, VK50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
  }
  // The cursor and the tip are drawn here once they exist.
}

bool TGame::Update() {
  mFrameDelta = mGameTimer.GetDelta();
  return true;
}

void TGame::SetCovered(bool covered) {
  VK50::TWindow::SetCovered(covered);
  // Hint animations pause while the window is covered and resume when it is uncovered.
  for (const std::unique_ptr<THintAnimation>& hint : mHintAnimations) hint->SetPaused(covered);
}

bool TGame::OnMouseDown(const VK50::TPoint&) {
  if (sScreenInputLocked) return true;
  if (mOnClickText.HasText() && mGameScript != nullptr) {
    // "thisItem" is set first so the click text can see this window's name.
    SetLuaString("thisItem", GetName());
    VK50::DoLuaString(mGameScript, mOnClickText.Data());
  }
  // Held items and the lock screen take the press here once they exist.
  return true;
}

bool TGame::OnMouseUp(const VK50::TPoint&) { return true; }

bool TGame::OnMouseMove(const VK50::TPoint&) {
  mCursorId = 1;
  return true;
}

bool TGame::OnKeyDown(std::uint8_t key, int) { return key == kEscape; }

bool TGame::OnAppMessage(VK50::TInputEvent& event) {
  // Without a hook, only the close request (type 0) gets false. The window manager receives the
  // event whatever the answer is.
  const bool keep = EventHook() ? EventHook()(event) : event.type != 0;
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->HandleInput(event);
  return keep;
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
  // The loop above already grew the vector to at least this size, so resize can only delete
  // animations from the end here.
  mHintAnimations.resize(wanted);
}

THintAnimation* TGame::GetHintAnimation(int index) const {
  // An index out of range gives null rather than touching the vector.
  if (index < 0 || index >= GetHintAnimationCount()) return nullptr;
  return mHintAnimations[static_cast<std::size_t>(index)].get();
}

bool TGame::TryUseCapturedItem(VK50::TWindow*) { return false; }

bool TGame::CallItemInUseTable(VK50::TWindow* item) {
  if (mGameScript == nullptr || item == nullptr) return false;
  lua_State* state = mGameScript->GetState();
  // The stack is remembered so that it can be restored on every path. "_ALERT" is pushed as the
  // error handler, so the function sits one slot above it.
  const int top = lua_gettop(state);
  lua_getglobal(state, "_ALERT");
  const int handler = lua_gettop(state);
  lua_getglobal(state, "Common_ItemInUseTable");
  bool answer = false;
  if (lua_isfunction(state, -1)) {
    lua_pushstring(state, item->GetName().Data());
    // One argument and one result. On an error the answer stays false.
    if (lua_pcall(state, 1, 1, handler) == 0) answer = lua_toboolean(state, -1) != 0;
  }
  // Drops the handler, the function and its result or error.
  lua_settop(state, top);
  return answer;
}
