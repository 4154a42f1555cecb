-- The demo game's achievements, loaded for the current player by
-- InitAchievements("scripts/achievements.lua"). The hidden-object scenes
-- drive them: each scene sends its started, entered, exited, finished and
-- item-found events with its window name; the room's chest completes
-- "locksmith" when it opens (scripts/base/game.lua). Texts are string-table
-- labels (strings/achievements.xml). A completed achievement shows its alert
-- through the game window's Game_AchievementWon, when the game defines it.

local function Won(id)
  if Game_AchievementWon ~= nil then
    Game_AchievementWon(id)
  end
end

Achievements =
{
  -- The first hidden-object scene played to its end.
  Achievement
  {
    id = "first_lantern",
    defaultTextId = "ach_first_lantern",
    completedTextId = "ach_first_lantern_done",
    alertCompletedTextId = "ach_first_lantern_alert",
    onComplete = Won,
    events = { ISpyFinished = kGameEventActionDefault },
  },
  -- Items found over the whole game.
  Achievement
  {
    id = "keen_eye",
    maxCount = 25,
    defaultTextId = "ach_keen_eye",
    progressTextId = "ach_keen_eye_progress",
    completedTextId = "ach_keen_eye_done",
    alertCompletedTextId = "ach_keen_eye_alert",
    onComplete = Won,
    events = { ISpyItemFound = kGameEventActionDefault },
  },
  -- A scene finished within its time on screen; each scene counts alone,
  -- and time away from the scene does not count.
  TimedAchievement
  {
    id = "swift_search",
    maxTime = 180,
    maxEventsCount = 2,
    globalLogic = false,
    defaultTextId = "ach_swift_search",
    completedTextId = "ach_swift_search_done",
    alertCompletedTextId = "ach_swift_search_alert",
    onComplete = Won,
    events =
    {
      ISpyStarted = kGameEventActionStart,
      ISpyExited = kGameEventActionPause,
      ISpyEntered = kGameEventActionUnpause,
      ISpyFinished = kGameEventActionFinish,
    },
  },
  -- Three items found within a few seconds in one visit to a scene: leaving
  -- the scene ends the series.
  TimedAchievement
  {
    id = "quick_hands",
    maxTime = 6,
    maxEventsCount = 3,
    defaultTextId = "ach_quick_hands",
    completedTextId = "ach_quick_hands_done",
    alertCompletedTextId = "ach_quick_hands_alert",
    onComplete = Won,
    events = { ISpyItemFound = kGameEventActionDefault, ISpyExited = kGameEventActionFail },
  },
  -- The room's chest opened: completed by the game itself, on no event.
  Achievement
  {
    id = "locksmith",
    defaultTextId = "ach_locksmith",
    completedTextId = "ach_locksmith_done",
    alertCompletedTextId = "ach_locksmith_alert",
    onComplete = Won,
  },
}
