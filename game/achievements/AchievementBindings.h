// The achievements' Lua API: twelve global functions ("Achievement_GetText",
// "Achievement_SendEvent" ...), the event-kind and action constants and the
// constructors Achievement(t) and TimedAchievement(t), which set t.type.
//
// RegisterAchievementBindings installs them once into the script that holds
// the game's global functions and makes that script the one in which the
// manager runs achievement files. The functions reach the manager through
// TAchievementsManager::Get() at each call, so a call made after the manager
// is gone (or before one exists) gives the neutral result of an unknown id:
// "", false or 0, and changes nothing. Main thread only.
#pragma once

namespace VK50 {
class TScript;
}

class TAchievementsManager;

void RegisterAchievementBindings(VK50::TScript* script, TAchievementsManager* manager);
