// The settings map: the process-wide table of engine configuration, text keys
// (case-sensitive, ordered bytewise) to text values. Filled from
// "::assets/settings.xml" at the very start, then by the game's defaults, the
// application initialisation and the command line; read by every subsystem.
//
// Rules:
// - Writes come from the main thread; reads may come from any thread (the
//   loader thread reads while the main thread may still insert). Every call
//   takes the map's lock, so concurrent reads and writes are safe; a value is
//   handed out as a copy of its text handle.
// - The change hook is called after every write, outside the lock, on the
//   writing thread; it may read or write settings itself.
// - The value of "encryptionkey" is a secret: never log it.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {

// The stored value when the key is present (even when empty), else the default.
TString GetSetting(const TString& key, const TString& defaultValue);
// True when the value's leading integer (C atoi rules) is not 0; an absent
// key is false.
bool GetSettingBool(const TString& key);
// Inserts the key or replaces its value; a write of "encryptionkey",
// "cheatcode" or "computerid" recomputes the cheat mode; then the change hook
// hears of it.
void SetSetting(const TString& key, const TString& value);
// Empties the map (the application's teardown).
void ClearSettings();

// Sets "cheatmode" to "1" when "cheatcode" and "encryptionkey" are both set
// and the cheat code, transformed with the key, equals "computerid"; else "0".
void EvaluateCheatMode();

// The first step of the process: registers the calling thread as the main
// thread, makes the executable's folder the current folder and reads
// "::assets/settings.xml" into the map (through ParseXmlDocument, any root
// element). A missing file changes nothing and is not reported; a file that
// fails the document checks changes nothing and logs one line.
void LoadSettingsFile();
// Whether the last LoadSettingsFile found the file and it failed the checks.
bool SettingsFileDamaged();

// Told of every write with the new value and its key. The platform object
// installs it while it exists (a "windowtitle" write re-titles the host
// window); null removes it.
using TSettingChangedHook = void (*)(const TString& value, const TString& key);
void SetSettingChangedHook(TSettingChangedHook hook);

}  // namespace VK50
