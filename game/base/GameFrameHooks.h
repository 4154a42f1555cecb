// The calls the game's frame makes into neighbouring parts of the game,
// gathered in one table of replaceable functions so that the frame can be
// checked step by step:
//
// - processList (list, delta, pass): runs an animation list's commands with
//   the delta; pass 1 runs the commands that also run while the game is
//   paused, pass 0 the pausable ones. Default: TAniList::Process.
// - activeSceneAniList, mainSceneAniList: the animation list of the active
//   scene and of the main scene below the game window, or null. Default:
//   GetActiveSceneAniList and GetMainSceneAniList (SceneLookups.h).
// - findSparkleItem (game, window): searches the window (the active enlarge
//   window or the active scene) for an item to sparkle, sets its sparkle
//   request and answers it, or null. Default: the live controller's
//   FindSparkleItem (FindSparkleItemBelow).
// - updateHint (hint, delta): advances one hint animation. Default: the live
//   controller's UpdateHint (THintAnimation::Update).
// - updateNamedEmitter (delta): advances the named effect emitter. Default:
//   the live controller's UpdateNamedEmitter.
//
// Tests replace single entries and put the defaults back with
// ResetGameFrameHooks. Main thread only.
#pragma once

#include <functional>

class TAniList;
class TGame;
class THintAnimation;

namespace VK50 {
class TWindow;
}

struct TGameFrameHooks {
  std::function<void(TAniList& list, float delta, int pass)> processList;
  std::function<TAniList*()> activeSceneAniList;
  std::function<TAniList*()> mainSceneAniList;
  std::function<VK50::TWindow*(TGame& game, VK50::TWindow* window)> findSparkleItem;
  std::function<void(THintAnimation& hint, float delta)> updateHint;
  std::function<void(float delta)> updateNamedEmitter;
};

// The process-wide table, with every entry set (made on first use).
TGameFrameHooks& GetGameFrameHooks();
void ResetGameFrameHooks();

// The pass kinds of an animation list's run.
constexpr int kPausablePass = 0;
constexpr int kNonPausablePass = 1;

// Runs the active scene's animation list, then the main scene's, through the
// hooks. When the active scene is the main scene the two are one list, which
// then runs once: run twice, its delays and moves would take half their time.
void ProcessSceneAniLists(TGameFrameHooks& hooks, float delta, int pass);
