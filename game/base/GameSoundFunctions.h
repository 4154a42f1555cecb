// The game controller's Lua functions for sounds, voice-overs, musics, scene
// ambients and movie windows. They build a sound's asset name and hand the
// work to the sound controller (TSoundContoller), to the engine's sounds or
// to a movie window (VK50::TVideoWindow) found below the game window.
//
// The group option: every function that takes a sound name (the plays and
// stops of sounds and voice-overs, "GetSoundLength", "PlayRandomSound")
// appends "?group=0" or "?group=1" as the GUI script's "PlaySoundType" asks,
// and sets that global back to 0, so a script's setting lasts for one call.
// Musics always play in group 1.
//
// An empty name, a name that finds nothing, or no sound controller does
// nothing and answers false or 0. Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace SoundApi {

void PlaySound(VK50::TString name, bool loop);
void PlaySoundFaded(VK50::TString name, bool loop, float fade);
void StopSound(VK50::TString name);
void StopSoundFaded(VK50::TString name, float fade);
// Plays the voice-over once and lowers the other sounds to the GUI script's
// "VolumeFactorOnVoiceOver" for the voice-over's length.
void PlayVoiceOver(VK50::TString name);
// Stops the voice-over; when it was playing the other sounds come back.
void StopVoiceOver(VK50::TString name);
float GetSoundLength(VK50::TString name);
// Plays, once and without fade, the format with one integer directive given
// a number drawn uniformly from 1 to count by the game controller's
// generator (1 without a game controller). The format is outside text: it
// is filled by the typed formatter, so no directive can read a wrong value.
void PlayRandomSound(VK50::TString format, int count);

// The game's current music: the sound of name + "?group=1".
bool PlayMusic(VK50::TString name);
void StopMusic(VK50::TString name);
// "ReleaseResources": every playing instance of the current music stops at
// once; the music itself stays the current one.
void ReleaseResources();

void AddSceneMusic(VK50::TString name);
bool AddSceneAmbient(VK50::TString name, float period, float volume);
// False for a group outside 0 to 2.
bool AddSceneAmbientEx(VK50::TString name, float period, float volume, int group, float phase);
bool PlaySceneAmbient(VK50::TString name, float fade);
void SetSceneAmbientVolume(VK50::TString name, float volume);
void RemoveSceneAmbient(VK50::TString name, float fade);

// Movie windows. An empty movie name plays the window's own "moviename".
void Video_Play(VK50::TString window, VK50::TString movie, bool loop);
// True once the window shows its movie's first picture, until the movie
// ends or stops.
bool Video_IsPlaying(VK50::TString window);
void Video_Pause(VK50::TString window, bool pause);
void Video_Stop(VK50::TString window);
void Video_SetLoop(VK50::TString window, bool loop);

}  // namespace SoundApi
