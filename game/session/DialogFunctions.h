// The game's Lua functions for the skip and game-info buttons of scene
// windows, and for skipping. The button functions find the scene by name at
// any depth below the game window and act only on an image window; other
// windows and missing names are ignored. Main thread only.
#pragma once

#include "core/foundation/TString.h"

class TAniList;

// Holds the skip state, then shows the skip button, its twin and progress.
void ShowSkipButton(VK50::TString scene);
// Holds the skip state, then hides the three ("RemoveSkipButton" and
// "HideSkipButton").
void RemoveSkipButton(VK50::TString scene);
// Holds the skip state while disabled; counting resumes when enabled.
void EnableSkipButton(VK50::TString scene, bool enable);
bool IsSkipButtonShown(VK50::TString scene);
void ShowGameInfoButton(VK50::TString scene);
void HideGameInfoButton(VK50::TString scene);
void EnableGameInfoButton(VK50::TString scene, bool enable);
// Moves the running action of the Lua table of that name, in the active
// scene's list (else the main scene's), to the end of its current step.
// False without that table or without a scene list; true otherwise, found
// or not.
bool SkipSection(VK50::TString name);
// Solves a mini-game or skips a scene window at once.
void SkipGame(VK50::TString name);

// The animation list of the scene the GUI script's "ActiveGameScene" names,
// or else of the scene window "MainGameScene" below the game; null when
// neither exists.
TAniList* FindSkippableSceneAniList();
