/*
 * Implements the process's loading screen and its looping animation window. The constructor
 * records the first screen in a file-level pointer. When the window manager has a GUI script, it
 * also registers the animation window type and the two Lua show/hide functions. Those functions
 * and GetExisting read that pointer, Get creates a screen when it is null, and the destructor
 * clears it. Draw runs a whole renderer frame of its own, throttled by the platform clock, and
 * Show resets the throttle so its frame is drawn at once.
 */
#include "core/gui/TLoadingScreen.h"

#include <string>

#include "core/foundation/Log.h"
#include "core/foundation/PlatformTime.h"
#include "core/foundation/TFile.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaScriptAccess.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"

namespace VK50 {

namespace {

// The platform's device size.
constexpr std::int32_t kScreenWidth = 1024;
constexpr std::int32_t kScreenHeight = 768;
// A frame of its own at most this often (about sixty a second).
constexpr std::int32_t kMinFrameMs = 15;

// Set by the first screen constructed and cleared only by that screen's destructor; a second
// screen made directly never becomes the one returned.
TLoadingScreen* sLoadingScreen = nullptr;

// Its address is TLoadingScreen's type identity; the type has no Lua name.
TWindow* LoadingScreenIdentity() { return nullptr; }

// These never create a screen: with none made, a script's call does nothing.
int LuaShowLoadingScreen(lua_State*) {
  if (TLoadingScreen* screen = TLoadingScreen::GetExisting()) screen->Show();
  return 0;
}

int LuaHideLoadingScreen(lua_State*) {
  if (TLoadingScreen* screen = TLoadingScreen::GetExisting()) screen->Hide();
  return 0;
}

}  // namespace

TLoadingScreen::TLoadingScreen() {
  SetPosition(0, 0);
  SetSize(kScreenWidth, kScreenHeight);
  SetFlags(mFlags & ~kWindowVisible);
  SetName("LoadingScreen");
  if (sLoadingScreen == nullptr) sLoadingScreen = this;
  TWindowManager* manager = TWindowManager::Get();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script == nullptr) return;
  manager->RegisterWindowType("LoadingScreenAnimation", &TLoadingScreenAnimation::Create);
  lua_State* state = script->GetState();
  lua_pushcfunction(state, &LuaShowLoadingScreen);
  LuaRawSetGlobal(state, "ShowLoadingScreen");
  lua_pushcfunction(state, &LuaHideLoadingScreen);
  LuaRawSetGlobal(state, "HideLoadingScreen");
}

TLoadingScreen::~TLoadingScreen() {
  if (sLoadingScreen == this) sLoadingScreen = nullptr;
}

TLoadingScreen* TLoadingScreen::Get() {
  // The constructor stores the new object in sLoadingScreen, so that is what is returned; no
  // window tree owns it.
  if (sLoadingScreen == nullptr) new TLoadingScreen;
  return sLoadingScreen;
}

TLoadingScreen* TLoadingScreen::GetExisting() { return sLoadingScreen; }

bool TLoadingScreen::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&LoadingScreenIdentity) || TWindow::IsA(identity);
}

void TLoadingScreen::Draw() {
  if ((mFlags & kWindowVisible) == 0) return;
  const std::uint32_t now = GetPlatformTime();
  // The difference is taken unsigned and read as signed, so a clock wrap still gives a small
  // elapsed time: a last time of 4294967290 and now 10 give 16 ms, which draws.
  if (static_cast<std::int32_t>(now - mLastDrawTime) <= kMinFrameMs) return;
  // Updated before the renderer checks, so a refused BeginDraw still starts a new 15 ms wait.
  mLastDrawTime = now;
  TRenderer* renderer = TRenderer::GetInstance();
  if (renderer->IsDrawing() || !renderer->BeginDraw()) return;
  const TRect rect = GetScreenRect();
  renderer->SetViewport(rect);
  renderer->SetClipRect(rect);
  renderer->FillRect(rect, TColor(0, 0, 0, 1), nullptr);
  DrawTree();
  renderer->EndDraw();
}

// While shown, mouse events are consumed so nothing under the screen reacts to them.
bool TLoadingScreen::OnMouseDown(const TPoint&) { return (mFlags & kWindowVisible) != 0; }
bool TLoadingScreen::OnMouseUp(const TPoint&) { return (mFlags & kWindowVisible) != 0; }
bool TLoadingScreen::OnMouseMove(const TPoint&) { return (mFlags & kWindowVisible) != 0; }

void TLoadingScreen::RunScript(const TString& fileName) {
  TFile* file = OpenFile(fileName, 0);
  if (file == nullptr) return;
  const int length = file->GetLength();
  // A zero or negative length gives an empty buffer and no read. The text is then cut to the bytes
  // actually read, so only what arrived is run.
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  const unsigned read = text.empty() ? 0 : file->Read(text.data(), static_cast<unsigned>(text.size()));
  CloseFile(file);
  text.resize(read);
  if (TWindowManager* manager = TWindowManager::Get()) manager->RunLuaWithWindow(this, TString(text.data(), static_cast<int>(text.size())));
}

void TLoadingScreen::Show() {
  SetFlags(mFlags | kWindowVisible);
  mLastDrawTime = 0;
  Draw();
}

void TLoadingScreen::Hide() { SetFlags(mFlags & ~kWindowVisible); }

TWindow* LoadingScreenAnimation() { return new TLoadingScreenAnimation; }

TLoadingScreenAnimation::~TLoadingScreenAnimation() { mSprite.reset(); }

bool TLoadingScreenAnimation::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&LoadingScreenAnimation) || TWindow::IsA(identity);
}

void TLoadingScreenAnimation::Init(TWindowStyle& style) {
  TWindow::Init(style);
  const TString name = style.GetString("animation", TString());
  if (name.ByteLength() == 0) return;
  std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name, true);
  if (!texture) return;
  const TRect frames = texture->GetAllFramesRect();
  // The window takes the width and height of the rectangle that covers all frames.
  SetSize(frames.right - frames.left, frames.bottom - frames.top);
  mSprite = TAnimatedSprite::Create();
  mSprite->SetTexture(texture);
  // An explicit origin, left at (0, 0).
  mSprite->GetTransform().flags |= 8;
  mSprite->PlayAnimation("main");
}

void TLoadingScreenAnimation::Draw() {
  if (!mSprite) return;
  T2dDrawScope scope;
  mSprite->Draw(TDrawTransform(TVec2(0, 0), 1, 1), -1);
  // Restarting "main" whenever it is not playing makes the timeline loop for as long as the window
  // draws.
  if (!mSprite->IsAnimationPlaying(-1)) mSprite->PlayAnimation("main");
}

}  // namespace VK50
