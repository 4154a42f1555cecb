// Script files: every read of a script file by Lua ("dofile", "loadfile",
// "require" through the package path) goes through ReadScriptFile, which
// reads an engine file name. The Lua state functions here replace Lua's own
// file readers, which would open system paths directly.
//
// Rules for callers: main thread; names are engine file names (a plain name
// lies under the assets folder, "::" starts a raw path).
#pragma once

#include <string>

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {

// The whole file into bytes; false (bytes empty) when it cannot be read.
bool ReadScriptFile(const TString& name, std::string& bytes);

// Compiles the file as a chunk named "@" + name and pushes the function;
// on failure pushes the message and answers Lua's error status (LUA_ERRFILE
// when the file cannot be read).
int LoadScriptFile(lua_State* state, const TString& name);

// Sets "package.path" of the state to the text, unchanged, through the Lua
// API; nothing when the package library is not open.
void ApplyPackagePath(lua_State* state, const TString& path);

// Replaces "dofile" and "loadfile" in the globals and the file loader of
// "package.loaders" (its second entry) by readers over ReadScriptFile. The
// base and package libraries must be open.
void RegisterScriptFileFunctions(lua_State* state);

}  // namespace VK50
