// The game's metrics session: the state changes through which the game
// describes, once at start-up, its session record and its timed progress
// blocks to the engine's metrics handler (a game-state handler that reads
// certain keys as commands). The played and finished games are reported by
// the game controller's construction and destruction. Main thread only.
#pragma once

// Creates the global game state when needed, sets "SessionTime" to 1, then
// defines the block "SessionData" (the setting "version", the timer
// "SessionTime", the states "LastGameHiScore" and "HighestSwarmLevel") and
// the progress blocks at 15, 30, 45 and 59 minutes of play, each holding
// "PlayedSimpleGame".
void DefineGameMetricsSession();
