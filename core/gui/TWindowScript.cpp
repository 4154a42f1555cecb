/*
 * Sets up the GUI script's Lua state and holds the script's small lookup and label helpers. The
 * constructor fills the state (bindings, wait functions, engine window types, the message
 * metatable, the GUI library, device constants) and then makes the script the source that
 * animation keyframes run in. The destructor unhooks that source, collects garbage while the state
 * is still open, and then clears the loaders and window records. Window lookups start from the
 * window manager's top modal window or from the script's current-window stack.
 */
#include "core/gui/TWindowScript.h"

#include <algorithm>
#include <cmath>

#include "core/gui/GuiLibrary.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TImage.h"
#include "core/gui/TSlider.h"
#include "core/gui/TText.h"
#include "core/gui/TTextEdit.h"
#include "core/gui/TTextScroller.h"
#include "core/gui/TZoomControllerWindow.h"
#include "core/script/TAssetLoader.h"
#include "core/sprite/T2dAnimationInstance.h"

namespace VK50 {

// Set by the constructor and cleared by the destructor of the script that set it.
TWindowScript* TWindowScript::sCurrent = nullptr;

namespace {

// Adapts the static current script to the plain function pointer that the animation code calls
// each time a keyframe needs a script.
TScript* CurrentGuiScript() { return TWindowScript::GetCurrent(); }

}  // namespace

TWindowScript* GetGuiScript() {
  TWindowManager* manager = TWindowManager::Get();
  return manager != nullptr ? manager->GetScript() : nullptr;
}

TWindowScript::TWindowScript(const TWindowScriptServices& services) : mServices(services) {
  RegisterBindings();
  RegisterWaitFunctions();
  RegisterEngineWindowTypes();
  TLuaMessage::RegisterMetatable(mState);
  RunGuiLibrary(*this);
  SetDeviceConstants();
  // Lua keyframes of animations run here.
  sCurrent = this;
  SetAnimationScriptSource(&CurrentGuiScript);
}

TWindowScript::~TWindowScript() {
  // The global and the animation source are reset only when this script is still the current one,
  // so deleting an older script leaves a newer one hooked.
  if (sCurrent == this) {
    sCurrent = nullptr;
    SetAnimationScriptSource(nullptr);
  }
  mMoviePlaceholder.reset();
  // A full collection runs while the state is still open, so the finalisers of message userdata
  // delete their messages before the loaders and window records go.
  lua_gc(mState, LUA_GCCOLLECT, 0);
  mWaitedLoaders.clear();
  mLoaders.clear();
  mWindowTypes.clear();
  mWindowStack.clear();
}

void TWindowScript::RunString(const TString& lua) { DoLuaString(this, lua.Data()); }

void TWindowScript::RegisterEngineWindowTypes() {
  RegisterWindowType("Slider", &Slider);
  RegisterWindowType("Bitmap", &Bitmap);
  RegisterWindowType("Button", &Button);
  RegisterWindowType("Text", &TText::Create);
  RegisterWindowType("TextEdit", &TTextEdit::Create);
  RegisterWindowType("Window", &Window);
  RegisterWindowType("ZoomControllerWindow", &ZoomControllerWindow);
  RegisterWindowType("TextScroller", &TextScroller);
  RegisterWindowType("Scroller", &Scroller);
}

void TWindowScript::SetDeviceConstants() {
  SetGlobalNumber("kDeviceWidth", mServices.deviceWidth);
  SetGlobalNumber("kDeviceHeight", mServices.deviceHeight);
  SetGlobalNumber("kDeviceTypeWindows", 0);
  SetGlobalNumber("kDeviceTypeMac", 1);
  SetGlobalNumber("kDeviceTypeiPad", 2);
  SetGlobalNumber("kDeviceTypeiPhone", 3);
  SetGlobalNumber("kDeviceTypeAndroid", 4);
  SetGlobalNumber("kDeviceType", mServices.deviceType);
}

void TWindowScript::RunQuietly(const TString& text) {
  lua_State* state = GetState();
  // Restoring the saved top drops the error message that a failed load or call leaves on the
  // stack.
  const int top = lua_gettop(state);
  if (luaL_loadbuffer(state, text.Data(), static_cast<size_t>(text.ByteLength()), text.Data()) == 0)
    lua_pcall(state, 0, 0, 0);
  lua_settop(state, top);
}

TWindow* TWindowScript::FindNamed(const TString& name) {
  TWindowManager* manager = TWindowManager::Get();
  TWindow* top = manager != nullptr ? manager->GetTopWindow() : nullptr;
  return top != nullptr ? TWindow::FindChild(top, name, -1) : nullptr;
}

TWindow* TWindowScript::FindUnderCurrent(const TString& name) const {
  TWindow* current = GetCurrentWindow();
  return current != nullptr && name.HasText() ? TWindow::FindChild(current, name, -1) : nullptr;
}

lua_State* TWindowScript::MoveTopToMain(lua_State* state) {
  if (state != mState) {
    // Reserves room on the main state before the value is popped from the coroutine's stack and
    // pushed onto it.
    lua_checkstack(mState, 3);
    lua_xmove(state, mState, 1);
  }
  return mState;
}

float TWindowScript::GetLoadProgress() {
  // For example, two waited loaders at 0.5 and 1.0 give 0.75.
  if (mWaitedLoaders.empty()) return 1.0f;
  float sum = 0;
  for (TAssetLoader* loader : mWaitedLoaders) sum += loader->GetProgress();
  return sum / static_cast<float>(mWaitedLoaders.size());
}

TString TagHotKey(const TString& hotKey, const TString& label) {
  const int keyLength = hotKey.Length();
  if (keyLength == 0) return label;
  auto lower = [](std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  // Only the key's last character counts, and only its first match in the label is tagged: hot key
  // "Ctrl+S" with label "Save" gives "<u>S</u>ave".
  const std::uint32_t key = lower(hotKey.GetChar(keyLength - 1));
  const int length = label.Length();
  for (int i = 0; i < length; ++i) {
    if (lower(label.GetChar(i)) != key) continue;
    TString tagged = i > 0 ? label.Substring(0, i) : TString();
    tagged.Append("<u>");
    tagged.AppendChar(label.GetChar(i));
    tagged.Append("</u>");
    if (i + 1 < length) tagged.Append(label.Substring(i + 1));
    return tagged;
  }
  return label;
}

void StripKeyFromLabel(const TString& label, TString& stripped, TString& key) {
  stripped = label;
  key = TString();
  const int at = label.FindChar('&', 0, 0);
  if (at < 0) return;
  key = "@";
  // A trailing "&" leaves the key as "@" alone; "&Open" gives "Open" and "@O".
  if (at + 1 < label.Length()) {
    const std::uint32_t c = label.GetChar(at + 1);
    if (c > 127) {
      key = TString();
    } else {
      key.AppendChar(c);
    }
  }
  // The "&" is erased even when a non-ASCII character after it leaves the key empty.
  stripped.Erase(at, 1);
}

}  // namespace VK50
