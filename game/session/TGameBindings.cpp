// The game controller's Lua API: every name TGame::Init registers in the game
// script, in registration order, in one table. Functions whose subsystems
// have not landed yet answer their neutral value (nothing, false, 0, -1, ""
// or a zero vector) and change nothing; the comment beside each names the
// area that builds it. An item function's row names the lookup of its first
// argument (Item<lookup, function>, ItemLookups.h).
#include <iterator>

#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaUtils.h"
#include "game/session/DialogFunctions.h"
#include "game/session/GameFileFunctions.h"
#include "game/base/GameSoundFunctions.h"
#include "game/items/GameAniFunctions.h"
#include "game/session/GameHints.h"
#include "game/base/GameLuaText.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemNameFunctions.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/items/ItemStateFunctions.h"
#include "game/base/LuaVariables.h"
#include "game/session/SceneChanges.h"
#include "game/session/StrategyGuide.h"
#include "game/session/TGame.h"
#include "game/base/TSoundContoller.h"
#include "game/session/WindowFunctions.h"
#include "game/items/WindowTreeState.h"
#include "game/fx/LightAndSkyFunctions.h"
#include "game/minigames/MiniGameFunctions.h"
#include "game/items/TGameItem.h"
#include "game/scene3d/Scene3DFunctions.h"

namespace {

enum TNeutral { kNone, kFalse, kZero, kMinusOne, kEmpty, kZeroVector };

template <TNeutral N>
int NeutralBody(lua_State* state) {
  switch (N) {
    case kNone:
      return 0;
    case kFalse:
      lua_pushboolean(state, 0);
      return 1;
    case kZero:
      lua_pushnumber(state, 0);
      return 1;
    case kMinusOne:
      lua_pushnumber(state, -1);
      return 1;
    case kEmpty:
      lua_pushstring(state, "");
      return 1;
    case kZeroVector:
      lua_createtable(state, 0, 3);
      for (const char* axis : {"x", "y", "z"}) {
        lua_pushnumber(state, 0);
        VK50::LuaRawSetField(state, -2, axis);
      }
      return 1;
  }
  return 0;
}

using TPush = void (*)(lua_State* state, const char* name);

template <TNeutral N>
void Neutral(lua_State* state, const char*) {
  VK50::LuaPushClosure(state, &NeutralBody<N>);
}

template <auto Function>
void Bind(lua_State* state, const char*) {
  VK50::LuaPushClosure(state, Function);
}

// An item function: the first Lua argument is a name, looked up by L.
template <TItemLookup L, auto Function>
void Item(lua_State* state, const char*) {
  lua_pushcfunction(state, (&ItemFunctionBody<L, Function>));
}

// A member of the controller: the script keeps its functions after the game
// window is gone, so each call asks for the current controller; with none it
// logs and answers the neutral value.
template <auto Method>
void Member(lua_State* state, const char* name) {
  VK50::LuaPushResolvedClosure(state, name, "game window", &TGame::Get, Method);
}

// "GetCursorPosPoint" (table): its "x" and "y" become the custom cursor's
// position, 0 and 0 without one. The table is the script's: a failed
// assignment is raised to it once both are done.
int GetCursorPosPoint(lua_State* state) {
  if (!lua_istable(state, 1)) return 0;
  TGame* game = TGame::Get();
  const float x = game != nullptr ? game->GetCursorPos(0.0f) : 0.0f;
  const float y = game != nullptr ? game->GetCursorPos(1.0f) : 0.0f;
  return VK50::LuaCallRaisingScriptErrors(state, [state, x, y](const VK50::TLuaScriptErrorScope&) {
    lua_pushnumber(state, x);
    VK50::LuaProtectedSetField(state, 1, "x");
    lua_pushnumber(state, y);
    VK50::LuaProtectedSetField(state, 1, "y");
    return 0;
  });
}

struct TGameFunction {
  const char* name;
  TPush push;
};

const TGameFunction kFunctions[] = {
    {"LockItemDrop", &Member<&TGame::LockItemDrop>},            // frame, locks and pause
    {"GetScreenShot", &Bind<&GameFileApi::GetScreenShot>},  // 3D items, quads and cell grids
    {"GetEnlargeToHint", &Member<&TGame::GetEnlargeToHint>},     // held item and use
    {"SetActionAvailable", &Member<&TGame::SetActionAvailable>}, // frame, locks and pause
    {"SetActionUnavailable", &Member<&TGame::SetActionUnavailable>}, // frame, locks and pause
    {"GetActionAvailable", &Member<&TGame::GetActionAvailable>}, // frame, locks and pause
    {"AddActionAvailable", &Member<&TGame::AddActionAvailable>}, // frame, locks and pause
    {"AddSwitchScenesTriggerAvailibility", &Bind<&AddSwitchScenesTriggerAvailibility>}, // window manipulation
    {"SetSwitchScenesTriggerAvailibility", &Bind<&SetSwitchScenesTriggerAvailibility>}, // window manipulation
    {"GetSwitchScenesTriggerAvailibility", &Bind<&GetSwitchScenesTriggerAvailibility>}, // window manipulation
    {"SetActionApplied", &Member<&TGame::SetActionApplied>},     // held item and use
    {"LoadTables", &Member<&TGame::LoadTables>},                 // held item and use
    {"IsItemCountMax", &Item<kGameLookup, &ItemApi::IsItemCountMax>}, // item state
    {"EnableWindow", &Bind<&EnableWindow>},                     // window manipulation
    {"CalculatePassedTime", &Neutral<kZero>},                   // frame, locks and pause: always 0
    {"DebugOutPassedTime", &Neutral<kNone>},                    // frame, locks and pause: nothing
    {"GetItemParentName", &Item<kGameWindowLookup, &ItemApi::GetItemParentName>}, // item names
    {"GetItemParentNameWithSuffix", &Item<kGameWindowLookup, &ItemApi::GetItemParentNameWithSuffix>}, // item names
    {"SaveBeforeSwitchingScenes", &Member<&TGame::SaveBeforeSwitchingScenes>}, // progress save and load
    {"SaveCommon", &Member<&TGame::SaveCommon>},                    // progress save and load
    {"ClearDelayedCommands", &Neutral<kNone>},                  // frame, locks and pause: nothing
    {"LoadGuideContentsIntoTable", &Bind<&GuideApi::LoadGuideContentsIntoTable>}, // strategy guide
    {"LoadChapterPageIntoTables", &Bind<&GuideApi::LoadChapterPageIntoTables>}, // strategy guide
    {"GetChapterPagesCount", &Bind<&GuideApi::GetChapterPagesCount>}, // strategy guide
    {"GetChaptersCount", &Bind<&GuideApi::GetChaptersCount>}, // strategy guide
    {"CopyPFile", &Bind<&GameFileApi::CopyPFile>},          // 3D items, quads and cell grids
    {"MoveFlashLightTo", &Bind<&MoveFlashLightTo>},             // hints and effects
    {"SetItemState", &Item<kSceneOrGameRoot, &ItemApi::SetItemState>}, // item state
    {"ResetItemState", &Item<kSceneOrGameRoot, &ItemApi::ResetItemState>}, // item state
    {"ResetTimer", &Member<&TGame::ResetTimer>},                // frame, locks and pause
    {"UpdateSparklesDelay", &Member<&TGame::UpdateSparklesDelay>}, // frame, locks and pause
    {"SetItemAlpha", &Item<kSceneOrScreenRoot, &ItemApi::SetItemAlpha>}, // item state
    {"SetItemColor", &Item<kGameLookup, &ItemApi::SetItemColor>}, // item properties
    {"GetItemAlpha", &Item<kGameLookup, &ItemApi::GetItemAlpha>}, // item state
    {"SetItemShift", &Item<kGameLookup, &ItemApi::SetItemShift>}, // item properties
    {"SetItemPos", &Item<kGameLookup, &ItemApi::SetItemPos>}, // item properties
    {"SetItemScale", &Item<kGameLookup, &ItemApi::SetItemScale>}, // item properties
    {"SetItemScaleXY", &Item<kGameLookup, &ItemApi::SetItemScaleXY>}, // item properties
    {"GetItemScale", &Item<kGameLookup, &ItemApi::GetItemScale>}, // item properties
    {"SetItemZoom", &Item<kGameLookup, &ItemApi::SetItemZoom>}, // item properties
    {"SetItemPosDelta", &Item<kGameLookup, &ItemApi::SetItemPosDelta>}, // item properties
    {"SetItemCenter", &Item<kGameLookup, &ItemApi::SetItemCenter>}, // item properties
    {"SetItemAngle", &Item<kGameLookup, &ItemApi::SetItemAngle>}, // item properties
    {"GetItemAngle", &Item<kGameLookup, &ItemApi::GetItemAngle>}, // item properties
    {"GetItemPos", &Item<kGameLookup, &ItemApi::GetItemPos>}, // item properties
    {"GetItemPosPoint", &Item<kGameLookup, &ItemApi::GetItemPosPoint>}, // item properties
    {"GetItemOriginalPos", &Item<kGameLookup, &ItemApi::GetItemOriginalPos>}, // item properties
    {"GetItemSize", &Item<kGameLookup, &ItemApi::GetItemSize>}, // item properties
    {"GetItemSizePoint", &Item<kGameLookup, &ItemApi::GetItemSizePoint>}, // item properties
    {"GetItemCenter", &Item<kGameLookup, &ItemApi::GetItemCenter>}, // item properties
    {"GetItemCenterPoint", &Item<kGameLookup, &ItemApi::GetItemCenterPoint>}, // item properties
    {"GetItemHintPos", &Item<kGameLookup, &ItemApi::GetItemHintPos>}, // item properties
    {"MoveItemOrigin", &Item<kGameWindowLookup, &ItemApi::MoveItemOrigin>}, // item properties
    {"SetItemOrigin", &Item<kGameWindowLookup, &ItemApi::SetItemOrigin>}, // item properties
    {"SetItemImage", &Item<kScreenLookup, &ItemApi::SetItemImage>}, // item properties
    {"SetItemImageFullPath", &Item<kScreenLookup, &ItemApi::SetItemImageFullPath>}, // item properties
    {"SetItemImagePath", &Item<kGameLookup, &ItemApi::SetItemImagePath>}, // item properties
    {"GetItemImagePath", &Item<kScreenLookup, &ItemApi::GetItemImagePath>}, // item properties
    {"GetItemImageName", &Item<kScreenLookup, &ItemApi::GetItemImageName>}, // item properties
    {"IsItemsOverlap", &Item<kGameLookup, &ItemApi::IsItemsOverlap>}, // item state
    {"UpdateMouseListener", &Bind<&UpdateMouseListener>},       // window manipulation
    {"UpdateMouseChildListener", &Bind<&UpdateMouseChildListener>}, // window manipulation
    {"UpdateMouseListenerPos", &Neutral<kNone>},                // frame, locks and pause: nothing
    {"EnableChildWindow", &Bind<&EnableChildWindow>},           // window manipulation
    {"SetItemAnimation", &Item<kGameLookup, &ItemApi::SetItemAnimation>}, // item properties
    {"SetTextColor", &Bind<&SetTextColor>},                     // window manipulation
    {"SetTextLabel", &Bind<&SetTextLabel>},                     // window manipulation
    {"SetTextScale", &Bind<&SetTextScale>},                     // window manipulation
    {"SetButtonLabel", &Bind<&SetButtonLabel>},                 // window manipulation
    {"SetButtonEnabled", &Bind<&SetButtonEnabled>},             // window manipulation
    {"SetButtonOn", &Bind<&SetButtonOn>},                       // window manipulation
    {"SetWindowDepth", &Bind<&SetWindowDepth>},                 // window manipulation
    {"SetForeDepth", &Bind<&SetForeDepth>},                     // window manipulation
    {"SetWindowParent", &Bind<&SetWindowParent>},               // window manipulation
    {"SetWindowPosition", &Item<kGameLookup, &ItemApi::SetItemPos>}, // item properties
    {"SetWindowRect", &Bind<&SetWindowRect>},                   // window manipulation
    {"ShowCursor", &Member<&TGame::ShowSystemCursor>},          // cursors and tips
    {"HideCursor", &Member<&TGame::HideSystemCursor>},          // cursors and tips
    {"ChangeCursor", &Member<&TGame::ChangeCursor>},            // cursors and tips
    {"ChangeCursorTipShift", &Member<&TGame::ChangeCursorTipShift>}, // cursors and tips
    {"GetWindowParent", &Bind<&GetWindowParent>},               // window manipulation
    {"SetCursor", &Member<&TGame::SetCursor>},                  // cursors and tips
    {"IsItemState", &Item<kSceneOrGameRoot, &ItemApi::IsItemState>}, // item state
    {"IsItemEnabled", &Item<kSceneOrGameRoot, &ItemApi::IsItemEnabled>}, // item state
    {"GetWindowCenter", &Bind<&GetWindowCenter>},               // window manipulation
    {"GetWindowSize", &Bind<&GetWindowSize>},                   // window manipulation
    {"GetSkyAlpha", &Bind<&HintApi::GetSkyAlpha>},          // hints and effects
    {"GetItemCount", &Item<kGameLookup, &ItemApi::GetItemCount>}, // item properties
    {"SetItemCount", &Item<kGameLookup, &ItemApi::SetItemCount>}, // item properties
    {"GetItemMaxCount", &Item<kGameLookup, &ItemApi::GetItemMaxCount>}, // item properties
    {"SetItemMaxCount", &Item<kGameLookup, &ItemApi::SetItemMaxCount>}, // item properties
    {"GetItemCountableName", &Item<kGameLookup, &ItemApi::GetItemCountableName>}, // item properties
    {"GetItemHudImage", &Item<kSceneOrGameRoot, &ItemApi::GetItemHudImage>}, // item properties
    {"GetItemHudImagePath", &Item<kSceneOrGameRoot, &ItemApi::GetItemHudImage>}, // item properties
    {"GetCapturedItem", &Member<&TGame::GetCapturedItemName>},  // held item and use
    {"GetISpyHint", &Bind<&HintApi::GetISpyHint>},          // hints and effects
    {"GetCursorPos", &Member<&TGame::GetCursorPos>},            // cursors and tips
    {"GetCursorPosPoint", &Bind<&GetCursorPosPoint>},           // cursors and tips
    {"GetItemString", &Bind<&ItemApi::GetItemString>},       // item names: no lookup
    {"GetItemText", &Item<kSceneOrGameRoot, &ItemApi::GetItemText>}, // item names
    {"SerializeVectorTable", &Bind<&SerializeVectorTable>},         // Lua-variable saving
    {"SerializeStringTable", &Bind<&SerializeStringTable>},         // Lua-variable saving
    {"SerializeNumberTable", &Bind<&SerializeNumberTable>},         // Lua-variable saving
    {"SerializeBoolTable", &Bind<&SerializeBoolTable>},             // Lua-variable saving
    {"SerializeNumber", &Bind<&SerializeNumber>},                   // Lua-variable saving
    {"SerializeString", &Bind<&SerializeString>},                   // Lua-variable saving
    {"SerializeBool", &Bind<&SerializeBool>},                       // Lua-variable saving
    {"SerializeWindow", &Bind<&SerializeWindow>},               // window-tree state
    {"DeserializeWindow", &Bind<&DeserializeWindow>},           // window-tree state
    {"SaveGameProgress", &Member<&TGame::SaveGameProgress>},        // progress save and load
    {"LoadGameProgress", &Member<&TGame::LoadProgress>},            // progress save and load
    {"ResetGameProgress", &Member<&TGame::ResetGameProgress>},      // progress save and load
    {"ResetGameProgressEx", &Member<&TGame::ResetGameProgressEx>},  // progress save and load
    {"IsSceneSaved", &Member<&TGame::IsSceneSaved>},                // progress save and load
    {"LoadVariables", &Member<&TGame::LoadVariables>},              // Lua-variable saving
    {"CaptureScreenMouse", &Bind<&SetScreenInputLocked>},       // frame, locks and pause
    {"ProcessMovingToInventoryItems", &Member<&TGame::ProcessMovingToInventoryItems>}, // held item and use
    {"PutItemToInventory", &Member<&TGame::PutItemToInventory>}, // held item and use
    {"ThrowItemToInventory", &Member<&TGame::ThrowItemToInventory>}, // held item and use
    {"GetGameProgress", &Bind<&GetGameProgress>},               // window manipulation
    {"GetLoadingProgress", &Bind<&GetLoadingProgress>},         // window manipulation
    {"EndDrag", &Member<&TGame::EndDrag>},                       // held item and use
    {"ShowWindow", &Member<&TGame::ShowWindow>},                    // scenes
    {"SkipGame", &Bind<&SkipGame>},                             // game dialogs
    {"EnableSkipButton", &Bind<&EnableSkipButton>},             // game dialogs
    {"EnableGameInfoButton", &Bind<&EnableGameInfoButton>},     // game dialogs
    {"RemoveSkipButton", &Bind<&RemoveSkipButton>},             // game dialogs
    {"ShowSkipButton", &Bind<&ShowSkipButton>},                 // game dialogs
    {"HideSkipButton", &Bind<&RemoveSkipButton>},               // game dialogs
    {"IsSkipButtonShown", &Bind<&IsSkipButtonShown>},           // game dialogs
    {"HideGameInfoButton", &Bind<&HideGameInfoButton>},         // game dialogs
    {"ShowGameInfoButton", &Bind<&ShowGameInfoButton>},         // game dialogs
    {"OnGameActivate", &Member<&TGame::OnGameActivate>},        // frame, locks and pause
    {"Ispy_IsItemInList", &Bind<&ItemApi::Ispy_IsItemInList>}, // item names
    {"ISpy_GetHintItem", &Bind<&HintApi::ISpy_GetHintItem>}, // hints and effects
    {"ScrollMapping", &Bind<&ScrollMapping>},                   // window manipulation
    {"ShowItem", &Item<kSceneOrGameRoot, &ItemApi::ShowItem>}, // item state
    {"AppearItem", &Item<kSceneOrGameRoot, &ItemApi::AppearItem>}, // item state
    {"DisappearItem", &Item<kSceneOrGameRoot, &ItemApi::DisappearItem>}, // item state
    {"MorphAlpha", &Item<kSceneOrGameRoot, &ItemApi::MorphAlpha>}, // item state
    {"DoApplyItem", &Member<&TGame::DoApplyItem>},               // held item and use
    {"GetItemUseCount", &Item<kGameLookup, &ItemApi::GetItemUseCount>}, // item properties
    {"SetItemUseCount", &Item<kGameLookup, &ItemApi::SetItemUseCount>}, // item properties
    {"ItemExists", &Item<kGameLookup, &ItemApi::ItemExists>}, // item state
    {"IsItemShown", &Item<kSceneOrGameRoot, &ItemApi::IsItemShown>}, // item state
    {"IsItemHidden", &Item<kSceneOrGameRoot, &ItemApi::IsItemHidden>}, // item state
    {"DelayedCommand", &Bind<&AniApi::DelayedCommand>},      // animation: main scene list
    {"RemoveDelayedCommand", &Bind<&AniApi::RemoveDelayedCommand>}, // animation: main scene list
    {"SceneDelayedCommand", &Bind<&AniApi::SceneDelayedCommand>}, // animation: active scene list
    {"RemoveSceneDelayedCommand", &Bind<&AniApi::RemoveSceneDelayedCommand>}, // animation: active scene list
    {"IsMiniGameDone", &Bind<&IsMiniGameDone>},                 // mini-games
    {"StartAction", &Bind<&AniApi::StartAction>},            // animation: active, else main scene list
    {"StartGlobalAction", &Bind<&AniApi::StartGlobalAction>}, // animation: global list
    {"StopAction", &Bind<&AniApi::StopAction>},              // animation: active, else main scene list
    {"StopGlobalAction", &Bind<&HintApi::StopGlobalAction>}, // hints and effects
    {"SkipSection", &Bind<&SkipSection>},                       // game dialogs
    {"StartAni", &Bind<&AniApi::StartAni>},                  // animation: the table's owner list
    {"StopAni", &Bind<&AniApi::StopAni>},                    // animation: the table's owner list
    {"RemoveAni", &Bind<&AniApi::RemoveAni>},                // animation: the table's owner list
    {"IsAniActive", &Bind<&AniApi::IsAniActive>},            // animation: the table's owner list
    {"StopAniTransform", &Item<kScreenLookup, &AniApi::StopAniTransform>}, // animation
    {"IsItemAniTransform", &Item<kScreenLookup, &AniApi::IsItemAniTransform>}, // animation
    {"StartAniFunction", &Item<kGameLookup, &AniApi::StartAniFunction>}, // animation
    {"StopAniFunction", &Item<kGameLookup, &AniApi::StopAniFunction>}, // animation
    {"StartAniMove", &Item<kScreenLookup, &AniApi::StartAniMove>}, // animation
    {"StartAniMoveTo", &Item<kScreenLookup, &AniApi::StartAniMoveTo>}, // animation
    {"StartAniAccMove", &Item<kScreenLookup, &AniApi::StartAniAccMove>}, // animation
    {"StartAniAccMoveTo", &Item<kScreenLookup, &AniApi::StartAniAccMoveTo>}, // animation
    {"StartAniShake", &Item<kScreenLookup, &AniApi::StartAniShake>}, // animation
    {"StartAniRotate", &Item<kScreenLookup, &AniApi::StartAniRotate>}, // animation
    {"StartAniAccRotate", &Item<kScreenLookup, &AniApi::StartAniAccRotate>}, // animation
    {"StartAniZoom", &Item<kScreenLookup, &AniApi::StartAniZoom>}, // animation
    {"StartAniZoomAcc", &Item<kScreenLookup, &AniApi::StartAniZoomAcc>}, // animation
    {"StartAniSize", &Item<kScreenLookup, &AniApi::StartAniSize>}, // animation
    {"StartAniItemFound", &Item<kScreenLookup, &AniApi::StartAniItemFound>}, // animation
    {"StartAniAlpha", &Item<kScreenLookup, &AniApi::StartAniAlpha>}, // animation
    {"StartAniColor", &Item<kScreenLookup, &AniApi::StartAniColor>}, // animation
    {"StartAniQuake", &Bind<&AniApi::StartAniQuake>},        // animation: by name, main scene list
    {"StartAniQuakeMove", &Bind<&AniApi::StartAniQuakeMove>}, // animation: by name, main scene list
    {"StartAniPathMove", &Item<kGameLookup, &AniApi::StartAniPathMove>}, // animation
    {"ThrowItemTo", &Member<&TGame::ThrowItemTo>},               // held item and use
    {"InitISpy", &Bind<&HintApi::InitISpy>},                // hints and effects
    {"RestartISpy", &Bind<&RestartISpy>},                           // scenes
    {"IsISpyContoursInHud", &Bind<&HintApi::IsISpyContoursInHud>}, // hints and effects
    {"IncreaseFlashLightAmbient", &Bind<&IncreaseFlashLightAmbient>}, // hints and effects
    {"MorphItemTexture", &Item<kScreenLookup, &ItemApi::MorphItemTexture>}, // item properties
    {"PlayVoiceOver", &Bind<&SoundApi::PlayVoiceOver>},     // sound, music and video
    {"StopVoiceOver", &Bind<&SoundApi::StopVoiceOver>},     // sound, music and video
    {"PlaySound", &Bind<&SoundApi::PlaySound>},             // sound, music and video
    {"PlaySoundFaded", &Bind<&SoundApi::PlaySoundFaded>},   // sound, music and video
    {"StopSound", &Bind<&SoundApi::StopSound>},             // sound, music and video
    {"StopSoundFaded", &Bind<&SoundApi::StopSoundFaded>},   // sound, music and video
    {"GetSoundLength", &Bind<&SoundApi::GetSoundLength>},   // sound, music and video
    {"PlayMusic", &Bind<&SoundApi::PlayMusic>},             // sound, music and video
    {"StopMusic", &Bind<&SoundApi::StopMusic>},             // sound, music and video
    {"PlaySceneAmbient", &Bind<&SoundApi::PlaySceneAmbient>}, // sound, music and video
    {"AddSceneAmbient", &Bind<&SoundApi::AddSceneAmbient>}, // sound, music and video
    {"AddSceneAmbientEx", &Bind<&SoundApi::AddSceneAmbientEx>}, // sound, music and video
    {"SetSceneAmbientVolume", &Bind<&SoundApi::SetSceneAmbientVolume>}, // sound, music and video
    {"RemoveSceneAmbient", &Bind<&SoundApi::RemoveSceneAmbient>}, // sound, music and video
    {"RemoveSceneChildren", &Bind<&RemoveSceneChildren>},           // scenes
    {"AddSceneMusic", &Bind<&SoundApi::AddSceneMusic>},     // sound, music and video
    {"PlayRandomSound", &Bind<&SoundApi::PlayRandomSound>}, // sound, music and video
    {"Audio_MorphVolume", &Member<&TGame::MorphVolume>},        // frame, locks and pause
    {"Audio_KillSounds", &Bind<&Audio_KillSounds>},             // sound controller
    {"Audio_IsDeviceAvailable", &Bind<&Audio_IsDeviceAvailable>}, // sound controller
    {"SetGamePause", &Member<&TGame::SetGamePause>},            // frame, locks and pause
    {"PressButton", &Bind<&PressButton>},                       // window manipulation
    {"ExecuteItemOnLocate", &Member<&TGame::ExecuteItemOnLocate>}, // held item and use
    {"ReleaseResources", &Bind<&SoundApi::ReleaseResources>}, // 3D items, quads and cell grids
    {"PurgeResources", &Neutral<kNone>},                        // frame, locks and pause: nothing
    {"LockMouseClick", &Member<&TGame::LockMouseClick>},        // frame, locks and pause
    {"ForceLockMouseClick", &Bind<&GuideApi::ForceLockMouseClick>}, // strategy guide
    {"UnlockMouseClick", &Member<&TGame::UnlockMouseClick>},    // frame, locks and pause
    {"ForceUnlockMouseClick", &Bind<&GuideApi::ForceUnlockMouseClick>}, // strategy guide
    {"LockGameQuit", &Member<&TGame::LockGameQuit>},            // frame, locks and pause
    {"UnlockGameQuit", &Member<&TGame::UnlockGameQuit>},        // frame, locks and pause
    {"IsQuitLocked", &Member<&TGame::IsQuitLocked>},            // frame, locks and pause
    {"Start3DAnimation", &Neutral<kNone>},                      // frame, locks and pause: nothing
    {"DumpVars", &Member<&TGame::DumpVars>},                        // Lua-variable saving
    {"SetItemHudFactor", &Item<kGameLookup, &ItemApi::SetItemHudFactor>}, // item properties
    {"StartAniQuad", &Bind<&StartAniQuad>},                     // animation: 3D quads
    {"SetQuadImage", &Bind<&SetQuadImage>},                     // 3D items, quads and cell grids
    {"RenderItemToQuad", &Bind<&RenderItemToQuad>},             // 3D items, quads and cell grids
    {"SetSkyAnim", &Bind<&SetSkyAnim>},                         // hints and effects
    {"StartItemAnimation", &Item<kGameLookup, &ItemApi::StartItemAnimation>}, // item properties
    {"StartItemAnimationName", &Item<kGameLookup, &ItemApi::StartItemAnimationName>}, // item properties
    {"StopItemAnimation", &Item<kScreenLookup, &ItemApi::StopItemAnimation>}, // item properties
    {"SetItemCurrentFrame", &Item<kScreenLookup, &ItemApi::SetItemCurrentFrame>}, // item properties
    {"GetItemCurrentFrame", &Item<kScreenLookup, &ItemApi::GetItemCurrentFrame>}, // item properties
    {"StartAniZoomFrom", &Item<kScreenLookup, &AniApi::StartAniZoomFrom>}, // animation
    {"StartAniZoomFromAcc", &Item<kScreenLookup, &AniApi::StartAniZoomFromAcc>}, // animation
    {"GetItemAnimationImagePath", &Item<kGameLookup, &ItemApi::GetItemAnimationImagePath>}, // item properties
    {"ThrowItemToEx", &Member<&TGame::ThrowItemToEx>},           // held item and use
    {"BeginMoveCenterToEx", &Item<kScreenLookup, &BeginMoveCenterToEx>}, // animation
    {"MoveAbilityFx", &Bind<&HintApi::MoveAbilityFx>},      // hints and effects
    {"IsMouseClickLocked", &Member<&TGame::IsMouseClickLocked>}, // frame, locks and pause
    {"SetItemSpline", &Item<kGameLookup, &ItemApi::SetItemSpline>}, // item properties
    {"GetScenesNames", &Bind<&GetScenesNames>},                     // scenes
    {"RunDebugSwitch", &Member<&TGame::RunDebugSwitch>},        // frame, locks and pause
    {"GetSliderValue", &Bind<&GetSliderValue>},                 // window manipulation
    {"SetSliderValue", &Bind<&SetSliderValue>},                 // window manipulation
    {"AnimateFxOpaque", &Bind<&HintApi::AnimateFxOpaque>},  // hints and effects
    {"SetItemMaxSize", &Item<kGameLookup, &ItemApi::SetItemMaxSize>}, // item properties
    {"SetWindowVisible", &Bind<&SetWindowVisible>},             // window manipulation
    {"SetTextEditClearInit", &Bind<&SetTextEditClearInit>},     // window manipulation
    {"ToGlobalItem", &Item<kGameLookup, &ItemApi::ToGlobalItem>}, // item names
    {"SetItemSkew", &Item<kGameLookup, &ItemApi::SetItemSkew>}, // item properties
    {"SetItemZoomXY", &Item<kGameLookup, &ItemApi::SetItemZoomXY>}, // item properties
    {"StartSplineMove", &Item<kSceneOrGameRoot, &ItemApi::StartSplineMove>}, // item properties
    {"GetSplineMaxTime", &Item<kSceneOrGameRoot, &ItemApi::GetSplineMaxTime>}, // item properties
    {"GetItemSplineState", &Item<kGameLookup, &ItemApi::GetItemSplineState>}, // item properties
    {"GetHudWidth", &Bind<&GetHudWidth>},                       // window manipulation
    {"GetHudHeight", &Bind<&GetHudHeight>},                     // window manipulation
    {"SetProgress", &Bind<&SetProgress>},                       // window manipulation
    {"DisableRenderScene", &Bind<&DisableRenderScene>},             // scenes
    {"LoadGameSceneChildren", &Bind<&LoadGameSceneChildren>},       // scenes
    {"RemoveGameSceneChildren", &Bind<&RemoveGameSceneChildren>},   // scenes
    {"SetItemHFlip", &Item<kGameLookup, &ItemApi::SetItemHFlip>}, // item properties
    {"SetItemVFlip", &Item<kGameLookup, &ItemApi::SetItemVFlip>}, // item properties
    {"CellGrid_Reset", &Bind<&CellGridReset>},                  // cell grid
    {"CellGrid_SetCellColorRGB", &Bind<&CellGridSetCellColorRGB>}, // cell grid
    {"CellGrid_SetCellAlpha", &Bind<&CellGridSetCellAlpha>},    // cell grid
    {"Video_Play", &Bind<&SoundApi::Video_Play>},           // sound, music and video
    {"Video_SetLoop", &Bind<&SoundApi::Video_SetLoop>},     // sound, music and video
    {"Video_Stop", &Bind<&SoundApi::Video_Stop>},           // sound, music and video
    {"Video_Pause", &Bind<&SoundApi::Video_Pause>},         // sound, music and video
    {"Video_IsPlaying", &Bind<&SoundApi::Video_IsPlaying>}, // sound, music and video
    {"MoveHintFx", &Bind<&HintApi::MoveHintFx>},            // hints and effects
    {"HideHintFx", &Bind<&HintApi::HideHintFx>},            // hints and effects
    {"Hint_SetFxCount", &Member<&TGame::SetHintFxCount>},       // hints and effects
    {"Hint_MoveFx", &Bind<&HintApi::Hint_MoveFx>},          // hints and effects
    {"GameItem3D_SetRotationAxis", &Bind<&GameItem3D_SetRotationAxis>}, // 3D items, quads and cell grids
    {"GameItem3D_SetRotationX", &Bind<&GameItem3D_SetRotationX>}, // 3D items, quads and cell grids
    {"GameItem3D_SetRotationY", &Bind<&GameItem3D_SetRotationY>}, // 3D items, quads and cell grids
    {"GameItem3D_SetRotationZ", &Bind<&GameItem3D_SetRotationZ>}, // 3D items, quads and cell grids
    {"GameItem3D_RotateAxis", &Bind<&GameItem3D_RotateAxis>},   // 3D items, quads and cell grids
    {"GameItem3D_RotateX", &Bind<&GameItem3D_RotateX>},         // 3D items, quads and cell grids
    {"GameItem3D_RotateY", &Bind<&GameItem3D_RotateY>},         // 3D items, quads and cell grids
    {"GameItem3D_RotateZ", &Bind<&GameItem3D_RotateZ>},         // 3D items, quads and cell grids
    {"GameItem3D_SetModelPosition", &Bind<&GameItem3D_SetModelPosition>}, // 3D items, quads and cell grids
    {"GameItem3D_GetModelPosition", &Bind<&GameItem3D_GetModelPosition>}, // 3D items, quads and cell grids
    {"GameItem3D_GetScale", &Bind<&GameItem3D_GetScale>},       // 3D items, quads and cell grids
    {"GameItem3D_SetScale", &Bind<&GameItem3D_SetScale>},       // 3D items, quads and cell grids
    {"GameItem3D_SetScaleVector", &Bind<&GameItem3D_SetScaleVector>}, // 3D items, quads and cell grids
};

}  // namespace

void TGame::RegisterBindings(lua_State* state) {
  for (const TGameFunction& function : kFunctions) {
    function.push(state, function.name);
    VK50::LuaRawSetGlobal(state, function.name);
  }
}

int TGame::GetLuaFunctionCount() { return static_cast<int>(std::size(kFunctions)); }

const char* TGame::GetLuaFunctionName(int index) {
  if (index < 0 || index >= GetLuaFunctionCount()) return nullptr;
  return kFunctions[index].name;
}
