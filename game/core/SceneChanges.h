// Scene access: the lookups by which the game finds its current scenes and
// their animation lists, and the scene utilities bound to Lua. The change
// of scene itself is TGame::ShowWindow (SceneChanges.cpp): showing a scene
// builds its children before its saved state is restored, hiding it saves
// the state while the children exist and destroys them afterwards.
//
// The Lua globals "ActiveGameScene" and "ActiveGameEnlarge" of the GUI
// script name the current scene and close-up view (empty: none); the main
// scene is the image window "MainGameScene". Every lookup searches by name
// at any depth and answers null for an unknown name. Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {
class TWindow;
}

class TAniList;
class TImageWindow;

// The window "ActiveGameScene" names below the screen window (any class).
VK50::TWindow* GetActiveScene();
// The window "ActiveGameEnlarge" names below the screen window.
VK50::TWindow* GetActiveEnlarge();
// The active scene's list when it is an image window or a hidden-object
// scene.
TAniList* GetActiveSceneAniList();
// The image window "MainGameScene" below the screen window.
TImageWindow* GetMainScene();
// The list of the image window "MainGameScene" below root.
TAniList* GetMainSceneAniList(VK50::TWindow* root);

// The Lua functions.
void RestartISpy(VK50::TString name);
void RemoveSceneChildren(VK50::TString name);
void RemoveGameSceneChildren(VK50::TString name);
void LoadGameSceneChildren(VK50::TString name);
void DisableRenderScene(VK50::TString name);
// The main scene's image-window children except "LockLayer" and
// "WindowLayer", each followed by a blank; empty without a main scene.
VK50::TString GetScenesNames();
