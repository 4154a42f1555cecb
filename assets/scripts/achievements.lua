-- The demo game's achievements, loaded for the current player by
-- InitAchievements("scripts/achievements.lua"). The hidden-object scenes
-- drive them: each scene sends its started, entered, exited, finished and
-- item-found events with its window name. Texts are string-table labels
-- (strings/achievements.xml).
Achievements =
{
  -- The first hidden-object scene played to its end.
  Achievement
  {
    id = "first_lantern",
    defaultTextId = "ach_first_lantern",
    completedTextId = "ach_first_lantern_done",
    alertCompletedTextId = "ach_first_lantern_alert",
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
    events = { ISpyItemFound = kGameEventActionDefault, ISpyExited = kGameEventActionFail },
  },
}
