// The game controller's guiding effects and their Lua functions: the hint
// animations that fly to a hinted point, the sparkle on a findable item, the
// sparkle over the opaque pixels of an item, the flight of a named effect
// emitter, and small queries of sky windows, hidden-object scenes and the
// game's own animation list.
//
// Lookups: "screen" searches below the window manager's root, "game" below
// the game window (a scene prefix allowed). A name that finds nothing, or a
// window of another class, does nothing and answers false or 0.
//
// The emitter flight ("MoveAbilityFx", advanced by the game update): the
// emitter waits 0.5 s at its start, flies to the target until 0.25 s before
// the end with a sideways wobble whose amplitude shrinks linearly to 0, then
// holds the target; at the end the flight is over and the effect switched
// off. A name that finds no emitter is kept, so an emitter made later still
// flies from the stored start.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TLuaTable;
class TTexture;
class TWindow;
}  // namespace VK50

class TGame;

// The flight of a named effect emitter; an empty name means no flight.
struct TNamedEmitter {
  VK50::TString name;
  float start[3] = {0, 0, 0};
  float target[3] = {0, 0, 1};
  float elapsed = 0;
  float duration = 0;
};

// Seconds of the flight's phases.
inline constexpr float kEmitterWaitSeconds = 0.5f;
inline constexpr float kEmitterHoldSeconds = 0.25f;
inline constexpr float kEmitterWobbleRate = 20.0f;
inline constexpr float kEmitterWobblePixels = 40.0f;

// The sparkle search below the root: the chosen item gets its sparkle
// request and is answered; null when none qualifies.
VK50::TWindow* FindSparkleItemBelow(TGame& game, VK50::TWindow* root);

// The opaque-pixel mask of a texture: one byte per pixel, the texture's
// width to a row (whatever its surface's row length), 1 where all four
// bytes of the pixel are above 10. Empty when the texture cannot be read.
std::vector<std::uint8_t> MakeOpaqueMask(VK50::TTexture& texture, int& width, int& height);

namespace HintApi {

// Starts hint animation index from (x1, y1) toward (x2, y2); nothing for an
// index outside the animations.
void Hint_MoveFx(int index, float x1, float y1, float x2, float y2);
void MoveHintFx(float x1, float y1, float x2, float y2);
// Stops the first hint animation and switches its effect off.
void HideHintFx();
// Sparkles over the opaque pixels of a game item (screen lookup) for the
// seconds; an item without an opaque pixel ends the effect at once.
void AnimateFxOpaque(VK50::TString name, float seconds);
void MoveAbilityFx(VK50::TString name, float x, float y, float seconds);
// The alpha of a game-window lookup that is a TWindowRGBA, else 0.
float GetSkyAlpha(VK50::TString name);
bool IsISpyContoursInHud(VK50::TString name);
// Only the scene's local item text changes.
void InitISpy(VK50::TString name, VK50::TString item);
bool ISpy_GetHintItem(VK50::TString name, VK50::TLuaTable* table);
// Deprecated: logs so on every call; the scene's hint point, y when
// coordinate is not 0, else x.
float GetISpyHint(VK50::TString name, int coordinate);
// Stops the command of the name in the game's own animation list; true.
bool StopGlobalAction(VK50::TString name);

}  // namespace HintApi
