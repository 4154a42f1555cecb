#include "core/gui/TLuaConsole.h"

#include <optional>

#include "core/foundation/Log.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/Settings.h"
#include "core/gui/TTextEdit.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TVertexList.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"

namespace VK50 {

namespace {

constexpr int kEventMouseDown = 1;
constexpr int kEventLeftUp = 3;
constexpr int kEventMouseMove = 4;
constexpr int kEventKeyDown = 7;
constexpr int kEventChar = 9;
constexpr int kKeyF4 = -97;
constexpr int kModifierAlt = 4;
constexpr int kCharEnter = 13;
constexpr int kTriangleFan = 6;
constexpr int kVertexFormat2d = 2;

// The edit field along the bottom edge, 20 units high.
constexpr const char kEditFieldLua[] =
    "MakeDialog{\tTextEdit{\t\tx=0;y=kMax-20;w=kMax;h=kMax;\t\tutf8=true;\t\tlength=128;\t\tname='editfield';"
    "\t\tfont={ '__DEFAULT', 18, Color(255,255,255,255) };\t};};";

// The edit field's name; a line typed in the console may delete or rename
// the field, after which the console has none.
constexpr const char kEditFieldName[] = "editfield";

// Alerts are shown with the prefix the log gives them, so that an error in
// a typed line reads as one in the console.
constexpr const char kWrapOutputLua[] =
    "local oldDebugOut = DebugOut; function DebugOut( out ) p(out); oldDebugOut(out); end;"
    "local oldALERT = _ALERT; function _ALERT( out ) p(\"Lua error: \" .. tostring(out)); oldALERT(out); end;"
    "local oldLEM= LuaErrorMessage; function LuaErrorMessage( out ) p(out); if oldLEM then oldLEM(out); end; end;";

TLuaConsole* sConsole = nullptr;

// Whether a window remembered with its name still exists: the name index
// lists every live window, and the remembered address is only compared.
bool StillExists(const TWindow* window, const TString& name) {
  if (window == nullptr) return false;
  TQvLinkList<TWindow*> listed;
  TWindow::FindAllByName(window, name, 0, listed);
  return !listed.IsEmpty();
}

// "DumpTable" of the argument. Run protected: the line being built must be
// released before an error of the dump goes on.
int DumpTableArgument(lua_State* state) {
  LuaRawGetGlobal(state, "DumpTable");
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, 0);
  return 0;
}

}  // namespace

TLuaConsole& TLuaConsole::Get() {
  if (sConsole == nullptr) sConsole = new TLuaConsole;
  return *sConsole;
}

void TLuaConsole::Destroy() {
  delete sConsole;
  sConsole = nullptr;
}

TLuaConsole::TLuaConsole() : mRecord(std::make_unique<TRecord>()) {}

TLuaConsole::~TLuaConsole() {
  // The scripts outlive the console: their "print" and "p" must not reach it
  // any more. Latest first, so that a second installation in one script
  // gives way to the print that was there before the first.
  for (auto it = mInstalls.rbegin(); it != mInstalls.rend(); ++it) {
    if (it->alive == nullptr || !*it->alive) continue;
    lua_State* state = it->script->GetState();
    // Raw sets: a metatable on the globals must not raise in a destructor.
    for (const char* name : {"print", "p"}) {
      lua_rawgeti(state, LUA_REGISTRYINDEX, it->previousPrint);
      LuaRawSetGlobal(state, name);
    }
    luaL_unref(state, LUA_REGISTRYINDEX, it->previousPrint);
  }
}

bool TLuaConsole::IsEnabledForOpen() {
  if (mEnabledForOpen < 0) mEnabledForOpen = GetSettingBool("cheatmode") ? 1 : 0;
  return mEnabledForOpen != 0;
}

void TLuaConsole::Install(TScript* script, const TString& name) {
  mRecord->scriptName = name;
  mRecord->script = script;
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  LuaRawGetGlobal(state, "print");
  mInstalls.push_back({script, script->GetAliveFlag(), luaL_ref(state, LUA_REGISTRYINDEX)});
  TLuaBinder bind(state);
  bind("print", this, &TLuaConsole::Print);
  bind("p", this, &TLuaConsole::Print);
  DoLuaString(script, kWrapOutputLua);
}

int TLuaConsole::Print(lua_State* state) {
  // An error of "DumpTable" goes on to print's caller, raised here where no
  // C++ object is alive.
  if (!PrintLine(state)) lua_error(state);
  return 0;
}

bool TLuaConsole::PrintLine(lua_State* state) {
  const int count = lua_gettop(state);
  TString line("\n");
  for (int i = 1; i <= count; ++i) {
    const int type = lua_type(state, i);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      // A copy, so that a number argument keeps its type.
      lua_pushvalue(state, i);
      std::size_t length = 0;
      const char* text = lua_tolstring(state, -1, &length);
      line.Append(text, static_cast<int>(length));
      lua_pop(state, 1);
      if (i < count) line.Append(" ");
    } else if (type == LUA_TTABLE) {
      lua_pushcfunction(state, &DumpTableArgument);
      lua_pushvalue(state, i);
      if (lua_pcall(state, 1, 0, 0) != 0) return false;
    }
  }
  Append(line);
  return true;
}

void TLuaConsole::Append(const TString& text) {
  if (mRecord->window == nullptr) return;
  TTextGraphic* graphic = mRecord->window->GetTextGraphic();
  graphic->SetText(graphic->GetText() + text);
  // The last lines fill the box.
  graphic->SetFirstLine(static_cast<float>(graphic->GetScrollLimit(1.0f)));
}

bool TLuaConsole::HandleEvent(const TInputEvent& event) {
  if (mEnabledForEvents < 0) mEnabledForEvents = GetSettingBool("cheatmode") ? 1 : 0;
  if (mEnabledForEvents == 0) return false;
  if (event.type == kEventKeyDown && event.code == kKeyF4 && (event.modifiers & kModifierAlt) == 0) {
    Toggle();
    return true;
  }
  if (!mRecord->visible) return false;
  switch (event.type) {
    case kEventMouseDown:
    case kEventLeftUp:
    case kEventMouseMove:
      return true;
    case kEventChar:
      if (event.code != kCharEnter) return false;
      RunEditLine();
      return true;
    default:
      return false;
  }
}

void TLuaConsole::Toggle() {
  TRecord& record = *mRecord;
  record.visible = !record.visible;
  TWindowManager* manager = TWindowManager::Get();
  if (record.visible) {
    record.previousFocus = manager != nullptr ? manager->GetFocus() : nullptr;
    mPreviousFocusName = record.previousFocus != nullptr ? record.previousFocus->GetName() : TString();
    if (manager != nullptr) manager->SetFocus(EditField());
  } else {
    // A line typed meanwhile may have deleted the window.
    const bool exists = StillExists(record.previousFocus, mPreviousFocusName);
    if (manager != nullptr) manager->SetFocus(exists ? record.previousFocus : nullptr);
    record.previousFocus = nullptr;
  }
  if (record.window != nullptr) record.window->SetFlag(kWindowVisible, record.visible);
}

TTextEdit* TLuaConsole::EditField() {
  TRecord& record = *mRecord;
  if (!StillExists(record.editField, kEditFieldName)) record.editField = nullptr;
  return record.editField;
}

void TLuaConsole::RunEditLine() {
  TTextEdit* field = EditField();
  if (field == nullptr) return;
  TString line = field->GetText();
  Append(TString("\n") + line);
  field->SetText(TString());
  TRecord& record = *mRecord;
  if (line.GetChar(0) == '=') line = TString("p(") + line.Substring(1) + TString(")");
  if (record.script != nullptr) DoLuaString(record.script, line.Data());
}

void TLuaConsole::Forget() {
  TRecord& record = *mRecord;
  record.window = nullptr;
  record.editField = nullptr;
  record.previousFocus = nullptr;
  record.script = nullptr;
  record.visible = false;
}

void TLuaConsoleWindow::Open() {
  TLuaConsole& console = TLuaConsole::Get();
  if (!console.IsEnabledForOpen()) return;
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) {
    Log("[TLuaConsoleWindow::Open] No window manager: the console is not opened");
    return;
  }
  auto* window = new TLuaConsoleWindow;
  console.mRecord->window = window;
  manager->AddOverlay(window);
  window->mText->SetText("test");
  window->SetFlag(kWindowVisible, false);
  window->SetSize(static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight));
  manager->RunLuaWithWindow(window, kEditFieldLua);
  TWindow* field = TWindow::FindChild(window, kEditFieldName, -1);
  TTextEdit* edit =
      field != nullptr && field->IsA(TypeIdentityOf(&TTextEdit::Create)) ? static_cast<TTextEdit*>(field) : nullptr;
  console.mRecord->editField = edit;
  window->SetFocusChild(edit);
  console.Install(manager->GetScript(), "GUI Thread");
}

TLuaConsoleWindow::TLuaConsoleWindow()
    : mText(TTextGraphic::Create("Lua Console", static_cast<int>(kWidth), static_cast<int>(kHeight), 0, TString(),
                                 18, TColor(1, 1, 1, 1))) {}

TLuaConsoleWindow::~TLuaConsoleWindow() {
  if (sConsole != nullptr && sConsole->mRecord->window == this) sConsole->Forget();
}

void TLuaConsoleWindow::Draw() {
  TRenderer* renderer = TRenderer::GetInstance();
  std::optional<T2dDrawScope> scope;
  if (!renderer->IsIn2d()) scope.emplace();
  if (const std::shared_ptr<T2dEffect> effect = renderer->GetDefaultEffect()) {
    const std::shared_ptr<TTexture> previous = effect->GetTexture();
    effect->SetTexture(nullptr);
    effect->SetBlendMode(0);
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    float corners[8] = {0, 0, w, 0, w, h, 0, h};
    const float uv[4] = {0, 0, 1, 1};
    TVertex2d quad[4];
    TRenderer::BuildQuadVertices(quad, corners, TColor(0, 0, 0, 1), TVec2(0, 0), uv, TMat3(), 0.5f);
    renderer->DrawVertices(kTriangleFan, TVertexList(kVertexFormat2d, quad, 4));
    effect->SetTexture(previous);
  }
  mText->Draw(0, 0, static_cast<int>(mHeight), 1.0f, 1.0f, false);
}

}  // namespace VK50
