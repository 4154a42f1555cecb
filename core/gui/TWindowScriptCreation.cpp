// Window creation from Lua description tables: the window-type registry,
// the per-type Lua constructors and the current-window stack.
#include "core/gui/TWindow.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"

namespace VK50 {

void TWindowScript::RegisterWindowType(const TString& name, TWindowCreator creator) {
  const char* n = name.Data();
  RunQuietly(TString::Printf("function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n"
                             "\treturn function() DoWindow( table ) end end;",
                             n, n, n));
  mWindowTypes[name] = creator;
}

bool TWindowScript::HasWindowType(const TString& name) const {
  auto it = mWindowTypes.find(name);
  return it != mWindowTypes.end() && it->second != nullptr;
}

void TWindowScript::GenericCreate(lua_State* state, int tableIndex) {
  lua_pushvalue(state, tableIndex);
  TLuaTable table(MoveTopToMain(state));
  TWindowStyle style(&table);
  const TString typeName = style.GetString("typename", "");
  const TWindowCreator creator = mWindowTypes[typeName];
  if (creator == nullptr) return;
  TWindow* window = creator();
  if (window == nullptr) return;
  window->SetFlag(kWindowInitPending | kWindowPostInitPending, true);
  AddWindow(window, state, tableIndex);
}

bool TWindowScript::AddWindow(TWindow* window, lua_State* state, int tableIndex) {
  TWindow* parent = GetCurrentWindow();
  if (parent == nullptr) {
    // Creation needs a parent; the screen is pushed before any script runs.
    delete window;
    return false;
  }
  if (!parent->AddChild(window, true)) {
    // AddChild has queued the refused window for deletion; a plain window
    // stands in so the description's children get a parent and the
    // later "PopWindow" pops it.
    window->SetFlag(kWindowInitPending | kWindowPostInitPending, false);
    TWindow* plain = Window();
    plain->SetFlag(kWindowInitPending | kWindowPostInitPending, true);
    AddWindow(plain, state, tableIndex);
    return false;
  }
  {
    // On the script's own state: the window may keep wrappers of the
    // table's values (a button's command) longer than this coroutine lives.
    lua_pushvalue(state, tableIndex);
    TLuaTable table(MoveTopToMain(state));
    TWindowStyle style(&table);
    window->Init(style);
  }
  mWindowStack.push_back(window);
  if (mOpenDescriptions > 0) mMadeWindows.push_back(window);
  RunQuietly(TString::Printf("gDialogWidth = %d; gDialogHeight= %d ;", window->GetWidth(), window->GetHeight()));
  return true;
}

void TWindowScript::PostCreate(lua_State* state, int tableIndex) {
  TWindow* current = GetCurrentWindow();
  if (current == nullptr) return;
  lua_pushvalue(state, tableIndex);
  TLuaTable table(MoveTopToMain(state));
  TWindowStyle style(&table);
  current->PostChildrenInit(style);
}

}  // namespace VK50
