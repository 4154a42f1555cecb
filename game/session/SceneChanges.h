// The scene utilities bound to Lua. The change of scene itself is
// TGame::ShowWindow (SceneChanges.cpp): showing a scene builds its children
// before its saved state is restored, hiding it saves the state while the
// children exist and destroys them afterwards. The lookups of the current
// scenes are SceneLookups.h. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/base/SceneLookups.h"

// The Lua functions.
void RestartISpy(VK50::TString name);
void RemoveSceneChildren(VK50::TString name);
void RemoveGameSceneChildren(VK50::TString name);
void LoadGameSceneChildren(VK50::TString name);
void DisableRenderScene(VK50::TString name);
// The main scene's image-window children except "LockLayer" and
// "WindowLayer", each followed by a blank; empty without a main scene.
VK50::TString GetScenesNames();
