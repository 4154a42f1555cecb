// What scripts may ask of the platform object: time, random numbers, the
// locale, the clipboard, opening links and installing the game's screen
// saver. The platform object implements the primitives; the Lua functions
// ("GetTimer", "RandRange", "RandFloat", "GetLocale", "StringToClipboard",
// "OpenBrowser", "InstallScreenSaver") are bound to it here.
//
// Rules for callers:
// - Main thread. The platform object outlives every state it is registered in.
// - Scripts are outside input for the two calls that reach the system:
//   "OpenBrowser" opens only http and https links, and "InstallScreenSaver"
//   registers only a file shipped in the assets folder, named by a plain
//   asset name (no "user:" or other prefixed names, no "::" raw paths, no
//   absolute paths, no ".." components).
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {

class TScriptPlatform {
 public:
  virtual ~TScriptPlatform() = default;

  // Milliseconds since the platform started (wraps).
  virtual std::uint32_t GetTime() = 0;
  // Uniform in [low, high].
  virtual int RandRange(int low, int high) = 0;
  // In [0, 1).
  virtual float RandFloat() = 0;
  virtual TString GetLocale() = 0;
  virtual bool SetClipboardText(TString text) = 0;
  // Opens a link with the system; the caller has checked it.
  virtual void OpenURL(TString url) = 0;
  // Registers the file at the path as the screen saver.
  virtual bool SetScreenSaver(TString path) = 0;
  // The file layer's checked resolution of an engine file name to a path;
  // empty when it does not resolve.
  virtual TString ResolvePath(TString name) = 0;

  // "OpenBrowser": OpenURL for an http or https link, nothing otherwise.
  void OpenBrowser(TString url);
  // "InstallScreenSaver": false unless the name is a plain asset name that
  // resolves to a file under the assets folder.
  bool InstallScreenSaver(TString name);
};

// Whether the text is an http:// or https:// link (scheme in any case).
bool IsWebLink(const TString& url);
// Whether the engine file name is a plain asset name (see above).
bool IsPlainAssetName(const TString& name);

// The GUI script's five: "GetTimer", "RandRange", "RandFloat", "GetLocale",
// "StringToClipboard".
void RegisterPlatformScriptFunctions(lua_State* state, TScriptPlatform* platform);
// The game start-up's two: "OpenBrowser", "InstallScreenSaver".
void RegisterPlatformGameFunctions(lua_State* state, TScriptPlatform* platform);

}  // namespace VK50
