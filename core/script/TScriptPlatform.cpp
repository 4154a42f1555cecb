/*
 * Checks the names and links scripts pass to the two calls that reach the system, and binds
 * platform methods as Lua functions on a state. OpenBrowser forwards only http or https links to
 * OpenURL. InstallScreenSaver checks the name's form, resolves it, and calls SetScreenSaver only
 * for a path under "assets".
 */
#include "core/script/TScriptPlatform.h"

#include "core/script/LuaBinding.h"

namespace VK50 {

namespace {

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
  // The prefix must be lower case. A shorter text stops at its NUL, which never equals a prefix
  // character.
  for (; *prefix != '\0'; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

bool IsWebLink(const TString& url) {
  const char* text = url.Data();
  return StartsWithIgnoringCase(text, "http://") || StartsWithIgnoringCase(text, "https://");
}

bool IsPlainAssetName(const TString& name) {
  const char* text = name.Data();
  if (*text == '\0' || IsSeparator(*text)) return false;
  const char* component = text;
  for (const char* c = text;; ++c) {
    // A colon starts every prefixed name ("user:", "::", "C:").
    if (*c == ':') return false;
    if (*c == '\0' || IsSeparator(*c)) {
      // Only a component that is exactly ".." is rejected: "a/../b" fails, while "..." or "..x"
      // passes.
      if (c - component == 2 && component[0] == '.' && component[1] == '.') return false;
      if (*c == '\0') return true;
      component = c + 1;
    }
  }
}

void TScriptPlatform::OpenBrowser(TString url) {
  if (IsWebLink(url)) OpenURL(url);
}

bool TScriptPlatform::InstallScreenSaver(TString name) {
  if (!IsPlainAssetName(name)) return false;
  const TString path = ResolvePath(name);
  // Resolution may also answer a slice of a package, which no system call
  // can register; only a file of its own under the assets folder will do.
  const char* text = path.Data();
  // The prefix check runs first, so text[6] is read only once six characters exist. For example,
  // "assets/x.scr" passes and "assetsX/y" fails.
  if (!StartsWithIgnoringCase(text, "assets") || !IsSeparator(text[6])) return false;
  return SetScreenSaver(path);
}

void RegisterPlatformScriptFunctions(lua_State* state, TScriptPlatform* platform) {
  TLuaBinder bind(state);
  bind("GetTimer", platform, &TScriptPlatform::GetTime);
  bind("RandRange", platform, &TScriptPlatform::RandRange);
  bind("RandFloat", platform, &TScriptPlatform::RandFloat);
  bind("GetLocale", platform, &TScriptPlatform::GetLocale);
  bind("StringToClipboard", platform, &TScriptPlatform::SetClipboardText);
}

void RegisterPlatformGameFunctions(lua_State* state, TScriptPlatform* platform) {
  TLuaBinder bind(state);
  bind("OpenBrowser", platform, &TScriptPlatform::OpenBrowser);
  bind("InstallScreenSaver", platform, &TScriptPlatform::InstallScreenSaver);
}

}  // namespace VK50
