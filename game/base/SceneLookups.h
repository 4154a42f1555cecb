// Scene access: the lookups by which the game finds its current scenes and
// their animation lists.
//
// The Lua globals "ActiveGameScene" and "ActiveGameEnlarge" of the GUI
// script name the current scene and close-up view (empty: none); the main
// scene is the image window "MainGameScene". Every lookup searches by name
// at any depth and answers null for an unknown name. Main thread only.
#pragma once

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
