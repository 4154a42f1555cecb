// The GUI functions of the GUI script, registered as Lua globals in one
// order by TWindowScript::RegisterBindings.
#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"
#include "core/gui/TButton.h"
#include "core/gui/TImage.h"
#include "core/gui/TLayeredWindow.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/GameStateScript.h"
#include "core/script/LuaBinding.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/TAssetLoader.h"
#include "core/script/TScriptPlatform.h"
#include "core/sound/TSound.h"
#include "core/text/TStringTable.h"

namespace VK50 {

namespace {

TString GetConfig(TString key, TString defaultValue) { return GetSetting(key, defaultValue); }
bool IsEnabled(TString key) { return GetSettingBool(key); }

// A raw Lua function. It reads argument 1 as a label and returns two results, the stripped label
// and then the key, so a script writes local text, key = StripKeyFromLabel(label).
int LuaStripKeyFromLabel(lua_State* state) {
  TString stripped;
  TString key;
  StripKeyFromLabel(LuaUtils::ToString(state, 1), stripped, key);
  LuaUtils::PushString(state, stripped);
  LuaUtils::PushString(state, key);
  return 2;
}

TString LuaTagHotKey(TString hotKey, TString label) { return TagHotKey(hotKey, label); }

}  // namespace

// Platform functions are registered only when a platform service is given, and game-state
// functions only when a game-state instance exists. Every GUI function after them becomes a Lua
// global under its quoted name and reaches the member function of this script, or a free function.
void TWindowScript::RegisterBindings() {
  lua_State* state = mState;
  if (mServices.platform != nullptr) RegisterPlatformScriptFunctions(state, mServices.platform);
  if (TGameState* gameState = TGameState::Instance()) RegisterGameStateFunctions(state, gameState);
  TLuaBinder bind(state);
  bind("LoaderReset", this, &TWindowScript::LoaderReset);
  bind("_Load", this, &TWindowScript::Load);
  bind("_Unload", this, &TWindowScript::Unload);
  bind("PostCreate", this, &TWindowScript::LuaPostCreate);
  bind("GetLabel", this, &TWindowScript::GetLabel);
  bind("_RegisterHotkey", this, &TWindowScript::RegisterHotkey);
  bind("SetLabel", this, &TWindowScript::SetLabel);
  bind("TagHotKey", &LuaTagHotKey);
  bind("_SetBitmap", this, &TWindowScript::SetBitmap);
  bind("SetPosition", this, &TWindowScript::SetWindowPosition);
  bind("PlaySound", this, &TWindowScript::PlaySound);
  bind("SetCommand", this, &TWindowScript::LuaSetCommand);
  bind("StripKeyFromLabel", &LuaStripKeyFromLabel);
  bind("SetWindowName", this, &TWindowScript::SetWindowName);
  bind("FillRect", this, &TWindowScript::LuaFillRect);
  bind("GetConfig", &GetConfig);
  bind("IsEnabled", &IsEnabled);
  bind("DoSelectLayer", this, &TWindowScript::DoSelectLayer);
  bind("SetWindowVisible", this, &TWindowScript::SetWindowVisible);
  bind("GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
  bind("SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
  bind("PopWindow", this, &TWindowScript::LuaPopWindow);
  bind("RealSetFocus", this, &TWindowScript::RealSetFocus);
  bind("UpdateWindow", this, &TWindowScript::UpdateWindow);
  bind("PushModal", this, &TWindowScript::PushModal);
  bind("ClearModalChildren", this, &TWindowScript::ClearModalChildren);
  bind("GetWindowDepth", this, &TWindowScript::GetWindowDepth);
  bind("DoPopModal", this, &TWindowScript::DoPopModal);
  bind("GenericCreate", this, &TWindowScript::LuaGenericCreate);
  bind("_WindowStackSize", this, &TWindowScript::WindowStackSize);
  bind("_BeginDescription", this, &TWindowScript::BeginDescription);
  bind("_EndDescription", this, &TWindowScript::EndDescription);
  bind("CreateNamedMessage", this, &TWindowScript::LuaCreateNamedMessage);
  bind("CreateCloseMessage", this, &TWindowScript::LuaCreateCloseMessage);
  bind("PostMessage", this, &TWindowScript::LuaPostMessage);
  bind("PostMessageToParent", this, &TWindowScript::LuaPostMessageToParent);
  bind("_GetString", this, &TWindowScript::GetString);
  bind("_StartMovie", this, &TWindowScript::StartMovie);
  bind("_IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
  bind("IsMovieReady", this, &TWindowScript::IsMovieReady);
  bind("StopMovie", this, &TWindowScript::StopMovie);
  bind("_GetMovieVariable", this, &TWindowScript::GetMovieVariable);
  bind("_SetMovieVariable", this, &TWindowScript::SetMovieVariable);
  bind("ImageLoaded", this, &TWindowScript::ImageLoaded);
  bind("DestroyWindow", this, &TWindowScript::DestroyWindow);
  bind("DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

// Only the waited list is cleared. The loaders stay in mLoaders, so a later Load of the same key
// reuses the existing loader without adding it to the waited list again.
void TWindowScript::LoaderReset() { mWaitedLoaders.clear(); }

// The key joins group and table, for example "ui" and "icons" give "ui:icons". Only a new key
// creates a loader and adds it to the waited list. An existing key registers and starts its loader
// again.
void TWindowScript::Load(TString group, TString tableName) {
  const TString key = group + ":" + tableName;
  auto it = mLoaders.find(key);
  if (it == mLoaders.end()) {
    it = mLoaders.emplace(key, std::make_unique<TAssetLoader>()).first;
    mWaitedLoaders.push_back(it->second.get());
  }
  it->second->RegisterLua(group, tableName);
  it->second->Start();
}

// The raw pointer leaves the waited list before the map entry is erased, because erasing destroys
// the loader and the list would keep a dangling pointer. An unknown key does nothing.
void TWindowScript::Unload(TString group, TString tableName) {
  auto it = mLoaders.find(group + ":" + tableName);
  if (it == mLoaders.end()) return;
  mWaitedLoaders.erase(std::remove(mWaitedLoaders.begin(), mWaitedLoaders.end(), it->second.get()),
                       mWaitedLoaders.end());
  mLoaders.erase(it);
}

// Returns an empty string when there is no manager or no top window. A missing name gives, for
// example, "OkButton_is_not_found". Buttons are checked before text windows, and any other type
// gives the "_is_not_a_TText_window_or_TButton" suffix.
TString TWindowScript::GetLabel(TString name) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr || manager->GetTopWindow() == nullptr) return TString();
  TWindow* window = FindNamed(name);
  if (window == nullptr) return name + "_is_not_found";
  if (TButton* button = CastToButton(window)) return button->GetLabel();
  if (TText* text = CastToText(window)) return text->GetText();
  return name + "_is_not_a_TText_window_or_TButton";
}

// The hotkey goes only to the top modal window. An empty hotkey, or no modal window, is ignored
// without a log.
void TWindowScript::RegisterHotkey(TString hotKey, TString buttonName) {
  TWindowManager* manager = TWindowManager::Get();
  TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  if (hotKey.HasText() && top != nullptr) top->AddHotKey(hotKey, buttonName);
}

// A window that is neither a button nor a text window keeps its label. Buttons are tried first.
void TWindowScript::SetLabel(TString name, TString label) {
  TWindow* window = FindNamed(name);
  if (TButton* button = CastToButton(window)) {
    button->SetLabel(label);
  } else if (TText* text = CastToText(window)) {
    text->SetText(label);
  }
}

// The IsA check on the Bitmap type is what makes the static_cast to TImage valid. Other window
// types and unknown names are left unchanged.
void TWindowScript::SetBitmap(TString name, TString image, float scale) {
  TWindow* window = FindNamed(name);
  if (window != nullptr && window->IsA(TypeIdentityOf(&Bitmap))) {
    static_cast<TImage*>(window)->SetImage(scale, TTexture::GetTexture(image));
  }
}

void TWindowScript::SetWindowPosition(TString name, int x, int y) {
  TWindow* window = FindNamed(name);
  if (window == nullptr) return;
  std::int32_t width = window->GetWidth();
  std::int32_t height = window->GetHeight();
  // Both coordinates pass through ResolveAxis with the window's current size before SetPosition.
  // The x call passes true and the y call passes false.
  window->ResolveAxis(x, width, 0, 0, 0, true);
  window->ResolveAxis(y, height, 0, 0, 0, false);
  window->SetPosition(x, y);
}

void TWindowScript::PlaySound(TString name) {
  // Looks the sound up with GetSound(name, false). A name that yields no sound plays nothing.
  if (std::shared_ptr<TSound> sound = TSound::GetSound(name, false)) sound->Play(false, 0.0f);
}

void TWindowScript::SetWindowName(TString name) {
  if (TWindow* current = GetCurrentWindow()) current->SetName(name);
}

// Acts only on the current window, and only when it is a layered window.
void TWindowScript::DoSelectLayer(int layer) {
  TWindow* current = GetCurrentWindow();
  if (current != nullptr && current->IsA(TypeIdentityOf(&LayeredWindow)))
    static_cast<TLayeredWindow*>(current)->SelectLayer(layer);
}

// The search starts at the top window and walks down through the parents. The first level whose
// FindChild finds the name wins, so a name in a higher modal hides the same name lower down.
// Returns false when there is no manager or no level has the name.
bool TWindowScript::SetWindowVisible(TString name, bool visible) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return false;
  for (TWindow* level = manager->GetTopWindow(); level != nullptr; level = level->GetParent()) {
    TWindow* window = TWindow::FindChild(level, name, -1);
    if (window == nullptr) continue;
    window->SetFlag(kWindowVisible, visible);
    // A hidden button drops its pressed or rollover look.
    if (!visible && CastToButton(window) != nullptr) window->OnMouseLeave();
    manager->SetLayoutChanged();
    return true;
  }
  return false;
}

// Uses the same top-down search as SetWindowVisible. When the first window found is not a button,
// the answer is false and lower levels are not searched.
bool TWindowScript::GetButtonToggleState(TString name) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return false;
  for (TWindow* level = manager->GetTopWindow(); level != nullptr; level = level->GetParent()) {
    TWindow* window = TWindow::FindChild(level, name, -1);
    if (window == nullptr) continue;
    TButton* button = CastToButton(window);
    return button != nullptr && button->IsOn();
  }
  return false;
}

void TWindowScript::SetButtonToggleState(TString name, bool on) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return;
  // Every level's find, down to the root: a button found again from a lower
  // level gets the same state again.
  for (TWindow* level = manager->GetTopWindow(); level != nullptr; level = level->GetParent())
    if (TButton* button = CastToButton(TWindow::FindChild(level, name, -1))) button->SetOn(on);
}

void TWindowScript::LuaPopWindow() { PopWindow(); }

void TWindowScript::RealSetFocus(TString name) {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetFocus(FindUnderCurrent(name));
}

void TWindowScript::UpdateWindow() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

// A new modal window is created, named, and given to the manager's PushModal, with no delete here.
// Returns its ID, or an empty string when there is no manager.
TString TWindowScript::PushModal(TString name) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return TString();
  auto* modal = new TModalWindow;
  modal->SetName(name);
  manager->PushModal(modal);
  return modal->GetID();
}

// Tasks are deleted before children. The emptied modal then goes back to size 0,0 at 0,0 and the
// layout is marked changed. Nothing happens without a top modal.
void TWindowScript::ClearModalChildren() {
  TWindowManager* manager = TWindowManager::Get();
  TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  if (top == nullptr) return;
  top->DeleteTasks();
  top->DeleteChildren();
  top->SetSize(0, 0);
  top->SetPosition(0, 0);
  manager->SetLayoutChanged();
}

// Counts the top window and each of its parents: a top window with two ancestors gives 3. No
// manager or no top window gives 0.
int TWindowScript::GetWindowDepth() {
  TWindowManager* manager = TWindowManager::Get();
  int depth = 0;
  for (TWindow* w = manager != nullptr ? manager->GetTopWindow() : nullptr; w != nullptr; w = w->GetParent()) ++depth;
  return depth;
}

void TWindowScript::DoPopModal(TString name) {
  if (TWindowManager* manager = TWindowManager::Get()) manager->DoPopModal(name);
}

TString TWindowScript::GetString(TString id, TString p1, TString p2, TString p3, TString p4, TString p5) {
  // A leading '#' returns the rest of the id literally and ignores the parameters, for example
  // "#Quit" gives "Quit".
  if (id.GetChar(0) == '#') return id.Substring(1);
  // Until a string table is given, a label reads as itself.
  if (mServices.strings == nullptr) return id;
  // Otherwise the string table resolves the id with up to five parameters.
  return mServices.strings->GetString(id, p1, p2, p3, p4, p5);
}

// No movie plays in the GUI script (movies play in movie windows): the
// movie functions keep only a placeholder so scripts see a started movie.
bool TWindowScript::StartMovie(TString movie, bool /*translate*/, bool /*allowInput*/) {
  // An empty movie name returns false and keeps any earlier placeholder.
  if (!movie.HasText()) return false;
  mMoviePlaceholder = std::make_unique<TMoviePlaceholder>();
  return true;
}

// Never reports playing. Only IsMovieReady reflects the placeholder, which is true from a
// successful StartMovie until StopMovie.
bool TWindowScript::IsMoviePlaying() { return false; }
bool TWindowScript::IsMovieReady() { return mMoviePlaceholder != nullptr; }
void TWindowScript::StopMovie() { mMoviePlaceholder.reset(); }
TString TWindowScript::GetMovieVariable(TString /*name*/, TString defaultValue) { return defaultValue; }
bool TWindowScript::SetMovieVariable(TString /*name*/, TString /*value*/) { return false; }

// True only for a Bitmap window that already has a texture. Unknown names and other types give
// false.
bool TWindowScript::ImageLoaded(TString name) {
  TWindow* window = FindNamed(name);
  return window != nullptr && window->IsA(TypeIdentityOf(&Bitmap)) &&
         static_cast<TImage*>(window)->GetTexture() != nullptr;
}

// Returns quietly when there is no manager or the window has no parent, so a window without a
// parent is never destroyed here.
void TWindowScript::DiscardWindow(TWindow* window, const char* caller) {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* parent = window->GetParent();
  if (manager == nullptr || parent == nullptr) return;
  // Each modal window is the parent of the one above it: deleting one of
  // them here would leave the modal stack holding it. They are popped.
  for (TWindow* modal = manager->GetTopWindow(); modal != nullptr; modal = modal->GetParent()) {
    if (modal == window) {
      Log(FormatString("%s: %s is on the modal stack; not destroyed", caller, TextForLog(window->GetName())));
      return;
    }
  }
  // The window is detached before SafeDestroyWindow, so the parent no longer lists a window that
  // is queued for destruction.
  parent->RemoveChild(window);
  manager->SafeDestroyWindow(window);
}

// Looks the name up with FindUnderCurrent, below the current window, unlike the top-down searches
// above.
void TWindowScript::DestroyWindow(TString name) {
  if (TWindow* window = FindUnderCurrent(name)) DiscardWindow(window, "DestroyWindow");
}

// Nested descriptions each add to the counter. The returned mark is how many made windows were
// recorded before this description.
int TWindowScript::BeginDescription() {
  ++mOpenDescriptions;
  return static_cast<int>(mMadeWindows.size());
}

// Expects the stack size and the mark taken at the start of the description. On failure the window
// stack is cut back only when 1 <= stackSize < its current size.
void TWindowScript::EndDescription(int stackSize, int mark, bool succeeded) {
  if (mOpenDescriptions > 0) --mOpenDescriptions;
  if (!succeeded) {
    // The first entry is where creation starts (the screen): never popped.
    if (stackSize >= 1 && stackSize < WindowStackSize()) mWindowStack.resize(static_cast<std::size_t>(stackSize));
    if (mark >= 0 && mark < static_cast<int>(mMadeWindows.size())) {
      // The failed windows are copied out before mMadeWindows is cut back to the mark.
      std::vector<TWindow*> made(mMadeWindows.begin() + mark, mMadeWindows.end());
      mMadeWindows.resize(static_cast<std::size_t>(mark));
      // Outermost first: a window under one already discarded goes with it.
      std::vector<TWindow*> discarded;
      // Example: with mark 2, made windows A B C D, and C a child of B. B is discarded, C is
      // skipped because its ancestor B is in the discarded list, and D is checked on its own.
      for (TWindow* window : made) {
        if (window == nullptr) continue;
        bool under = false;
        for (TWindow* above = window->GetParent(); above != nullptr && !under; above = above->GetParent()) {
          under = std::find(discarded.begin(), discarded.end(), above) != discarded.end();
        }
        if (under) continue;
        discarded.push_back(window);
        DiscardWindow(window, "a failed window description");
      }
    }
  }
  // The list is cleared only when the outermost description ends, so the marks of enclosing
  // descriptions stay valid.
  if (mOpenDescriptions == 0) mMadeWindows.clear();
}

void TWindowScript::DoFitToChildren() {
  if (TWindow* current = GetCurrentWindow()) current->FitToChildren();
}

// An argument that is not a table is ignored. Otherwise PostCreate finishes the current window
// with the table as its style.
int TWindowScript::LuaPostCreate(lua_State* state) {
  return LuaCallRaisingScriptErrors(state, [this, state](const TLuaScriptErrorScope&) {
    if (lua_istable(state, 1)) PostCreate(state, 1);
    return 0;
  });
}

int TWindowScript::LuaGenericCreate(lua_State* state) {
  return LuaCallRaisingScriptErrors(state, [this, state](const TLuaScriptErrorScope& scope) {
    if (!lua_istable(state, 1)) return 0;
    // AddWindow pushes at most one window per call, so any growth past this depth is the window
    // this call made.
    const std::size_t depth = mWindowStack.size();
    GenericCreate(state, 1);
    // A description that could not be read makes no window: the error ends
    // the script's DoWindow before its PopWindow.
    if (scope.Failed() && mWindowStack.size() > depth) {
      TWindow* window = mWindowStack.back();
      mWindowStack.resize(depth);
      if (window != nullptr) DiscardWindow(window, "a failed window description");
    }
    return 0;
  });
}

// Argument 1 names the button and argument 2 is the command. A copy of the command is moved to the
// main state before it is wrapped, so it outlives the calling coroutine. An unknown or non-button
// name leaves the action unchanged.
int TWindowScript::LuaSetCommand(lua_State* state) {
  TButton* button = CastToButton(FindNamed(LuaUtils::ToString(state, 1)));
  if (button == nullptr) return 0;
  lua_pushvalue(state, 2);
  button->SetAction(new TButton::LuaAction(new TLuaFunction(MoveTopToMain(state))));
  return 0;
}

int TWindowScript::LuaCreateNamedMessage(lua_State* state) {
  // The type is read from argument 1 and the second field from argument 2. One message object is
  // pushed as the single result.
  const std::int32_t type = TLuaValue<std::int32_t>::Read(state, 1);
  TLuaMessage::Push(state, new TMessage(type, LuaUtils::ToString(state, 2), nullptr));
  return 1;
}

int TWindowScript::LuaCreateCloseMessage(lua_State* state) {
  TWindow* current = GetCurrentWindow();
  // The close message carries the current window's ID, or an empty ID when there is no current
  // window.
  TLuaMessage::Push(state, new TMessage(kCloseWindow, current != nullptr ? current->GetID() : TString(), nullptr));
  return 1;
}

// A non-message argument is logged with its Lua type name and gives null. Otherwise argument 1 is
// copied to the main state, the wrapper is built from that copy, and the copy is popped
// afterwards.
TMessage* TWindowScript::WrapMessageArgument(lua_State* state, const char* binding) {
  if (TLuaMessage::Get(state, 1) == nullptr) {
    Log(FormatString("%s: the argument is not a message (%s); nothing posted", binding, luaL_typename(state, 1)));
    return nullptr;
  }
  lua_pushvalue(state, 1);
  lua_State* main = MoveTopToMain(state);
  auto* wrapper = new TLuaMessageWrapper(main);
  lua_pop(main, 1);
  return wrapper;
}

int TWindowScript::LuaPostMessage(lua_State* state) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return 0;
  if (TMessage* message = WrapMessageArgument(state, "PostMessage")) manager->PostMessage(message);
  return 0;
}

int TWindowScript::LuaPostMessageToParent(lua_State* state) {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return 0;
  TMessage* message = WrapMessageArgument(state, "PostMessageToParent");
  if (message == nullptr) return 0;
  TWindow* top = manager->GetTopWindow();
  // The target is the top window's parent, that is the window below it, or null when there is no
  // top window.
  message->SetTarget(top != nullptr ? top->GetParent() : nullptr);
  manager->PostMessage(message);
  return 0;
}

// Argument 1 gives left, top, right, bottom and argument 2 gives r, g, b, a. Each table is pushed
// on top for GetFloat4Args. The arguments are read before the manager and renderer are checked.
int TWindowScript::LuaFillRect(lua_State* state) {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  lua_pushvalue(state, 1);
  VK50::GetFloat4Args(state, left, top, right, bottom);
  TColor color;
  lua_pushvalue(state, 2);
  VK50::GetFloat4Args(state, color.r, color.g, color.b, color.a);
  TWindowManager* manager = TWindowManager::Get();
  TRenderer* renderer = TRenderer::PeekInstance();
  if (manager == nullptr || manager->GetScreen() == nullptr || renderer == nullptr) return 0;
  const TRect screen = manager->GetScreen()->GetScreenRect();
  // The rect is clamped to the screen: a left of -10 on a screen starting at 0 becomes 0, and a
  // right of 2000 on a screen ending at 1280 becomes 1280.
  const TRect rect(std::max(TruncateToInt32(left), screen.left), std::max(TruncateToInt32(top), screen.top),
                   std::min(TruncateToInt32(right), screen.right), std::min(TruncateToInt32(bottom), screen.bottom));
  // Flushing before the clip keeps earlier queued drawing out of this clip. Flushing again before
  // PopClipRect draws the fill while the clip still holds.
  renderer->Flush();
  renderer->PushClipRect(rect);
  renderer->FillRect(rect, color, nullptr);
  renderer->Flush();
  renderer->PopClipRect();
  return 0;
}

}  // namespace VK50
