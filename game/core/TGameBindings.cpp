// The game controller's Lua API: every name TGame::Init registers in the game
// script, in registration order, in one table. Functions whose subsystems
// have not landed yet answer their neutral value (nothing, false, 0, -1, ""
// or a zero vector) and change nothing; the comment beside each names the
// area that builds it.
#include <iterator>

#include "core/script/LuaBinding.h"
#include "core/script/LuaUtils.h"
#include "game/core/DialogFunctions.h"
#include "game/core/GameAniFunctions.h"
#include "game/core/GameLuaText.h"
#include "game/core/TGame.h"
#include "game/core/TSoundContoller.h"
#include "game/core/WindowFunctions.h"
#include "game/core/WindowTreeState.h"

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
        lua_setfield(state, -2, axis);
      }
      return 1;
  }
  return 0;
}

using TPush = void (*)(lua_State* state, TGame* game);

template <TNeutral N>
void Neutral(lua_State* state, TGame*) {
  VK50::LuaPushClosure(state, &NeutralBody<N>);
}

template <auto Function>
void Bind(lua_State* state, TGame*) {
  VK50::LuaPushClosure(state, Function);
}

template <auto Method>
void Member(lua_State* state, TGame* game) {
  VK50::LuaPushClosure(state, game, Method);
}

// "GetCursorPosPoint" (table): its "x" and "y" become the custom cursor's
// position, 0 and 0 without one.
int GetCursorPosPoint(lua_State* state) {
  if (!lua_istable(state, 1)) return 0;
  TGame* game = TGame::Get();
  const float x = game != nullptr ? game->GetCursorPos(0.0f) : 0.0f;
  const float y = game != nullptr ? game->GetCursorPos(1.0f) : 0.0f;
  lua_pushnumber(state, x);
  lua_setfield(state, 1, "x");
  lua_pushnumber(state, y);
  lua_setfield(state, 1, "y");
  return 0;
}

struct TGameFunction {
  const char* name;
  TPush push;
};

const TGameFunction kFunctions[] = {
    {"LockItemDrop", &Member<&TGame::LockItemDrop>},            // frame, locks and pause
    {"GetScreenShot", &Neutral<kNone>},                         // 3D items, quads and cell grids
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
    {"IsItemCountMax", &Neutral<kFalse>},                       // item state
    {"EnableWindow", &Bind<&EnableWindow>},                     // window manipulation
    {"CalculatePassedTime", &Neutral<kZero>},                   // frame, locks and pause: always 0
    {"DebugOutPassedTime", &Neutral<kNone>},                    // frame, locks and pause: nothing
    {"GetItemParentName", &Neutral<kEmpty>},                    // item names
    {"GetItemParentNameWithSuffix", &Neutral<kEmpty>},          // item names
    {"SaveBeforeSwitchingScenes", &Neutral<kNone>},             // progress save and load
    {"SaveCommon", &Neutral<kNone>},                            // progress save and load
    {"ClearDelayedCommands", &Neutral<kNone>},                  // frame, locks and pause: nothing
    {"LoadGuideContentsIntoTable", &Neutral<kEmpty>},           // strategy guide
    {"LoadChapterPageIntoTables", &Neutral<kEmpty>},            // strategy guide
    {"GetChapterPagesCount", &Neutral<kZero>},                  // strategy guide
    {"GetChaptersCount", &Neutral<kZero>},                      // strategy guide
    {"CopyPFile", &Neutral<kNone>},                             // 3D items, quads and cell grids
    {"MoveFlashLightTo", &Neutral<kNone>},                      // hints and effects
    {"SetItemState", &Neutral<kNone>},                          // item state
    {"ResetItemState", &Neutral<kNone>},                        // item state
    {"ResetTimer", &Member<&TGame::ResetTimer>},                // frame, locks and pause
    {"UpdateSparklesDelay", &Member<&TGame::UpdateSparklesDelay>}, // frame, locks and pause
    {"SetItemAlpha", &Neutral<kNone>},                          // item state
    {"SetItemColor", &Neutral<kNone>},                          // item properties
    {"GetItemAlpha", &Neutral<kZero>},                          // item state
    {"SetItemShift", &Neutral<kNone>},                          // item properties
    {"SetItemPos", &Neutral<kNone>},                            // item properties
    {"SetItemScale", &Neutral<kNone>},                          // item properties
    {"SetItemScaleXY", &Neutral<kNone>},                        // item properties
    {"GetItemScale", &Neutral<kZero>},                          // item properties
    {"SetItemZoom", &Neutral<kNone>},                           // item properties
    {"SetItemPosDelta", &Neutral<kNone>},                       // item properties
    {"SetItemCenter", &Neutral<kNone>},                         // item properties
    {"SetItemAngle", &Neutral<kNone>},                          // item properties
    {"GetItemAngle", &Neutral<kZero>},                          // item properties
    {"GetItemPos", &Neutral<kZero>},                            // item properties
    {"GetItemPosPoint", &Neutral<kNone>},                       // item properties
    {"GetItemOriginalPos", &Neutral<kNone>},                    // item properties
    {"GetItemSize", &Neutral<kZero>},                           // item properties
    {"GetItemSizePoint", &Neutral<kNone>},                      // item properties
    {"GetItemCenter", &Neutral<kZero>},                         // item properties
    {"GetItemCenterPoint", &Neutral<kNone>},                    // item properties
    {"GetItemHintPos", &Neutral<kNone>},                        // item properties
    {"MoveItemOrigin", &Neutral<kNone>},                        // item properties
    {"SetItemOrigin", &Neutral<kNone>},                         // item properties
    {"SetItemImage", &Neutral<kNone>},                          // item properties
    {"SetItemImageFullPath", &Neutral<kNone>},                  // item properties
    {"SetItemImagePath", &Neutral<kNone>},                      // item properties
    {"GetItemImagePath", &Neutral<kEmpty>},                     // item properties
    {"GetItemImageName", &Neutral<kEmpty>},                     // item properties
    {"IsItemsOverlap", &Neutral<kFalse>},                       // item state
    {"UpdateMouseListener", &Bind<&UpdateMouseListener>},       // window manipulation
    {"UpdateMouseChildListener", &Bind<&UpdateMouseChildListener>}, // window manipulation
    {"UpdateMouseListenerPos", &Neutral<kNone>},                // frame, locks and pause: nothing
    {"EnableChildWindow", &Bind<&EnableChildWindow>},           // window manipulation
    {"SetItemAnimation", &Neutral<kNone>},                      // item properties
    {"SetTextColor", &Bind<&SetTextColor>},                     // window manipulation
    {"SetTextLabel", &Bind<&SetTextLabel>},                     // window manipulation
    {"SetTextScale", &Bind<&SetTextScale>},                     // window manipulation
    {"SetButtonLabel", &Bind<&SetButtonLabel>},                 // window manipulation
    {"SetButtonEnabled", &Bind<&SetButtonEnabled>},             // window manipulation
    {"SetButtonOn", &Bind<&SetButtonOn>},                       // window manipulation
    {"SetWindowDepth", &Bind<&SetWindowDepth>},                 // window manipulation
    {"SetForeDepth", &Bind<&SetForeDepth>},                     // window manipulation
    {"SetWindowParent", &Bind<&SetWindowParent>},               // window manipulation
    {"SetWindowPosition", &Neutral<kNone>},                     // item properties
    {"SetWindowRect", &Bind<&SetWindowRect>},                   // window manipulation
    {"ShowCursor", &Member<&TGame::ShowSystemCursor>},          // cursors and tips
    {"HideCursor", &Member<&TGame::HideSystemCursor>},          // cursors and tips
    {"ChangeCursor", &Member<&TGame::ChangeCursor>},            // cursors and tips
    {"ChangeCursorTipShift", &Member<&TGame::ChangeCursorTipShift>}, // cursors and tips
    {"GetWindowParent", &Bind<&GetWindowParent>},               // window manipulation
    {"SetCursor", &Member<&TGame::SetCursor>},                  // cursors and tips
    {"IsItemState", &Neutral<kFalse>},                          // item state
    {"IsItemEnabled", &Neutral<kFalse>},                        // item state
    {"GetWindowCenter", &Bind<&GetWindowCenter>},               // window manipulation
    {"GetWindowSize", &Bind<&GetWindowSize>},                   // window manipulation
    {"GetSkyAlpha", &Neutral<kZero>},                           // hints and effects
    {"GetItemCount", &Neutral<kZero>},                          // item properties
    {"SetItemCount", &Neutral<kFalse>},                         // item properties
    {"GetItemMaxCount", &Neutral<kZero>},                       // item properties
    {"SetItemMaxCount", &Neutral<kFalse>},                      // item properties
    {"GetItemCountableName", &Neutral<kEmpty>},                 // item properties
    {"GetItemHudImage", &Neutral<kEmpty>},                      // item properties
    {"GetItemHudImagePath", &Neutral<kEmpty>},                  // item properties
    {"GetCapturedItem", &Member<&TGame::GetCapturedItemName>},  // held item and use
    {"GetISpyHint", &Neutral<kZero>},                           // hints and effects
    {"GetCursorPos", &Member<&TGame::GetCursorPos>},            // cursors and tips
    {"GetCursorPosPoint", &Bind<&GetCursorPosPoint>},           // cursors and tips
    {"GetItemString", &Neutral<kEmpty>},                        // item names
    {"GetItemText", &Neutral<kEmpty>},                          // item names
    {"SerializeVectorTable", &Neutral<kNone>},                  // Lua-variable saving
    {"SerializeStringTable", &Neutral<kNone>},                  // Lua-variable saving
    {"SerializeNumberTable", &Neutral<kNone>},                  // Lua-variable saving
    {"SerializeBoolTable", &Neutral<kNone>},                    // Lua-variable saving
    {"SerializeNumber", &Neutral<kNone>},                       // Lua-variable saving
    {"SerializeString", &Neutral<kNone>},                       // Lua-variable saving
    {"SerializeBool", &Neutral<kNone>},                         // Lua-variable saving
    {"SerializeWindow", &Bind<&SerializeWindow>},               // window-tree state
    {"DeserializeWindow", &Bind<&DeserializeWindow>},           // window-tree state
    {"SaveGameProgress", &Neutral<kNone>},                      // progress save and load
    {"LoadGameProgress", &Neutral<kFalse>},                     // progress save and load
    {"ResetGameProgress", &Neutral<kNone>},                     // progress save and load
    {"ResetGameProgressEx", &Neutral<kNone>},                   // progress save and load
    {"IsSceneSaved", &Neutral<kFalse>},                         // progress save and load
    {"LoadVariables", &Neutral<kNone>},                         // Lua-variable saving
    {"CaptureScreenMouse", &Bind<&SetScreenInputLocked>},       // frame, locks and pause
    {"ProcessMovingToInventoryItems", &Member<&TGame::ProcessMovingToInventoryItems>}, // held item and use
    {"PutItemToInventory", &Member<&TGame::PutItemToInventory>}, // held item and use
    {"ThrowItemToInventory", &Member<&TGame::ThrowItemToInventory>}, // held item and use
    {"GetGameProgress", &Bind<&GetGameProgress>},               // window manipulation
    {"GetLoadingProgress", &Bind<&GetLoadingProgress>},         // window manipulation
    {"EndDrag", &Member<&TGame::EndDrag>},                       // held item and use
    {"ShowWindow", &Neutral<kNone>},                            // scenes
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
    {"Ispy_IsItemInList", &Neutral<kFalse>},                    // item names
    {"ISpy_GetHintItem", &Neutral<kFalse>},                     // hints and effects
    {"ScrollMapping", &Bind<&ScrollMapping>},                   // window manipulation
    {"ShowItem", &Neutral<kNone>},                              // item state
    {"AppearItem", &Neutral<kNone>},                            // item state
    {"DisappearItem", &Neutral<kNone>},                         // item state
    {"MorphAlpha", &Neutral<kNone>},                            // item state
    {"DoApplyItem", &Member<&TGame::DoApplyItem>},               // held item and use
    {"GetItemUseCount", &Neutral<kZero>},                       // item properties
    {"SetItemUseCount", &Neutral<kNone>},                       // item properties
    {"ItemExists", &Neutral<kFalse>},                           // item state
    {"IsItemShown", &Neutral<kFalse>},                          // item state
    {"IsItemHidden", &Neutral<kFalse>},                         // item state
    {"DelayedCommand", &Bind<&DelayedCommand>},                 // animation list
    {"RemoveDelayedCommand", &Bind<&RemoveDelayedCommand>},     // animation list
    {"SceneDelayedCommand", &Neutral<kNone>},                   // animation
    {"RemoveSceneDelayedCommand", &Neutral<kFalse>},            // animation
    {"IsMiniGameDone", &Neutral<kFalse>},                       // hints and effects
    {"StartAction", &Neutral<kFalse>},                          // animation
    {"StartGlobalAction", &Bind<&StartGlobalAction>},           // animation list
    {"StopAction", &Neutral<kFalse>},                           // animation
    {"StopGlobalAction", &Neutral<kFalse>},                     // hints and effects
    {"SkipSection", &Bind<&SkipSection>},                       // game dialogs
    {"StartAni", &Neutral<kFalse>},                             // animation
    {"StopAni", &Bind<&StopAni>},                               // animation list
    {"RemoveAni", &Bind<&RemoveAni>},                           // animation list
    {"IsAniActive", &Bind<&IsAniActive>},                       // animation list
    {"StopAniTransform", &Neutral<kNone>},                      // animation
    {"IsItemAniTransform", &Neutral<kFalse>},                   // animation
    {"StartAniFunction", &Neutral<kFalse>},                     // animation
    {"StopAniFunction", &Neutral<kFalse>},                      // animation
    {"StartAniMove", &Neutral<kFalse>},                         // animation
    {"StartAniMoveTo", &Neutral<kNone>},                        // animation
    {"StartAniAccMove", &Neutral<kFalse>},                      // animation
    {"StartAniAccMoveTo", &Neutral<kNone>},                     // animation
    {"StartAniShake", &Neutral<kFalse>},                        // animation
    {"StartAniRotate", &Neutral<kFalse>},                       // animation
    {"StartAniAccRotate", &Neutral<kFalse>},                    // animation
    {"StartAniZoom", &Neutral<kFalse>},                         // animation
    {"StartAniZoomAcc", &Neutral<kFalse>},                      // animation
    {"StartAniSize", &Neutral<kFalse>},                         // animation
    {"StartAniItemFound", &Neutral<kFalse>},                    // animation
    {"StartAniAlpha", &Neutral<kNone>},                         // animation
    {"StartAniColor", &Neutral<kNone>},                         // animation
    {"StartAniQuake", &Neutral<kFalse>},                        // animation
    {"StartAniQuakeMove", &Neutral<kNone>},                     // animation
    {"StartAniPathMove", &Neutral<kFalse>},                     // animation
    {"ThrowItemTo", &Member<&TGame::ThrowItemTo>},               // held item and use
    {"InitISpy", &Neutral<kNone>},                              // hints and effects
    {"RestartISpy", &Neutral<kNone>},                           // scenes
    {"IsISpyContoursInHud", &Neutral<kFalse>},                  // hints and effects
    {"IncreaseFlashLightAmbient", &Neutral<kNone>},             // hints and effects
    {"MorphItemTexture", &Neutral<kNone>},                      // item properties
    {"PlayVoiceOver", &Neutral<kNone>},                         // sound, music and video
    {"StopVoiceOver", &Neutral<kNone>},                         // sound, music and video
    {"PlaySound", &Neutral<kNone>},                             // sound, music and video
    {"PlaySoundFaded", &Neutral<kNone>},                        // sound, music and video
    {"StopSound", &Neutral<kNone>},                             // sound, music and video
    {"StopSoundFaded", &Neutral<kNone>},                        // sound, music and video
    {"GetSoundLength", &Neutral<kZero>},                        // sound, music and video
    {"PlayMusic", &Neutral<kFalse>},                            // sound, music and video
    {"StopMusic", &Neutral<kNone>},                             // sound, music and video
    {"PlaySceneAmbient", &Neutral<kFalse>},                     // sound, music and video
    {"AddSceneAmbient", &Neutral<kFalse>},                      // sound, music and video
    {"AddSceneAmbientEx", &Neutral<kFalse>},                    // sound, music and video
    {"SetSceneAmbientVolume", &Neutral<kNone>},                 // sound, music and video
    {"RemoveSceneAmbient", &Neutral<kNone>},                    // sound, music and video
    {"RemoveSceneChildren", &Neutral<kNone>},                   // scenes
    {"AddSceneMusic", &Neutral<kNone>},                         // sound, music and video
    {"PlayRandomSound", &Neutral<kNone>},                       // sound, music and video
    {"Audio_MorphVolume", &Member<&TGame::MorphVolume>},        // frame, locks and pause
    {"Audio_KillSounds", &Bind<&Audio_KillSounds>},             // sound controller
    {"Audio_IsDeviceAvailable", &Bind<&Audio_IsDeviceAvailable>}, // sound controller
    {"SetGamePause", &Member<&TGame::SetGamePause>},            // frame, locks and pause
    {"PressButton", &Bind<&PressButton>},                       // window manipulation
    {"ExecuteItemOnLocate", &Member<&TGame::ExecuteItemOnLocate>}, // held item and use
    {"ReleaseResources", &Neutral<kNone>},                      // 3D items, quads and cell grids
    {"PurgeResources", &Neutral<kNone>},                        // frame, locks and pause: nothing
    {"LockMouseClick", &Member<&TGame::LockMouseClick>},        // frame, locks and pause
    {"ForceLockMouseClick", &Neutral<kNone>},                   // strategy guide
    {"UnlockMouseClick", &Member<&TGame::UnlockMouseClick>},    // frame, locks and pause
    {"ForceUnlockMouseClick", &Neutral<kNone>},                 // strategy guide
    {"LockGameQuit", &Member<&TGame::LockGameQuit>},            // frame, locks and pause
    {"UnlockGameQuit", &Member<&TGame::UnlockGameQuit>},        // frame, locks and pause
    {"IsQuitLocked", &Member<&TGame::IsQuitLocked>},            // frame, locks and pause
    {"Start3DAnimation", &Neutral<kNone>},                      // frame, locks and pause: nothing
    {"DumpVars", &Neutral<kNone>},                              // Lua-variable saving
    {"SetItemHudFactor", &Neutral<kNone>},                      // item properties
    {"StartAniQuad", &Neutral<kFalse>},                         // animation
    {"SetQuadImage", &Neutral<kFalse>},                         // 3D items, quads and cell grids
    {"RenderItemToQuad", &Neutral<kFalse>},                     // 3D items, quads and cell grids
    {"SetSkyAnim", &Neutral<kNone>},                            // hints and effects
    {"StartItemAnimation", &Neutral<kNone>},                    // item properties
    {"StartItemAnimationName", &Neutral<kNone>},                // item properties
    {"StopItemAnimation", &Neutral<kNone>},                     // item properties
    {"SetItemCurrentFrame", &Neutral<kNone>},                   // item properties
    {"GetItemCurrentFrame", &Neutral<kMinusOne>},               // item properties
    {"StartAniZoomFrom", &Neutral<kFalse>},                     // animation
    {"StartAniZoomFromAcc", &Neutral<kFalse>},                  // animation
    {"GetItemAnimationImagePath", &Neutral<kEmpty>},            // item properties
    {"ThrowItemToEx", &Member<&TGame::ThrowItemToEx>},           // held item and use
    {"BeginMoveCenterToEx", &Neutral<kNone>},                   // animation
    {"MoveAbilityFx", &Neutral<kNone>},                         // hints and effects
    {"IsMouseClickLocked", &Member<&TGame::IsMouseClickLocked>}, // frame, locks and pause
    {"SetItemSpline", &Neutral<kNone>},                         // item properties
    {"GetScenesNames", &Neutral<kEmpty>},                       // scenes
    {"RunDebugSwitch", &Member<&TGame::RunDebugSwitch>},        // frame, locks and pause
    {"GetSliderValue", &Bind<&GetSliderValue>},                 // window manipulation
    {"SetSliderValue", &Bind<&SetSliderValue>},                 // window manipulation
    {"AnimateFxOpaque", &Neutral<kNone>},                       // hints and effects
    {"SetItemMaxSize", &Neutral<kNone>},                        // item properties
    {"SetWindowVisible", &Bind<&SetWindowVisible>},             // window manipulation
    {"SetTextEditClearInit", &Bind<&SetTextEditClearInit>},     // window manipulation
    {"ToGlobalItem", &Neutral<kNone>},                          // item names
    {"SetItemSkew", &Neutral<kNone>},                           // item properties
    {"SetItemZoomXY", &Neutral<kNone>},                         // item properties
    {"StartSplineMove", &Neutral<kNone>},                       // item properties
    {"GetSplineMaxTime", &Neutral<kZero>},                      // item properties
    {"GetItemSplineState", &Neutral<kFalse>},                   // item properties
    {"GetHudWidth", &Bind<&GetHudWidth>},                       // window manipulation
    {"GetHudHeight", &Bind<&GetHudHeight>},                     // window manipulation
    {"SetProgress", &Bind<&SetProgress>},                       // window manipulation
    {"DisableRenderScene", &Neutral<kNone>},                    // scenes
    {"LoadGameSceneChildren", &Neutral<kNone>},                 // scenes
    {"RemoveGameSceneChildren", &Neutral<kNone>},               // scenes
    {"SetItemHFlip", &Neutral<kNone>},                          // item properties
    {"SetItemVFlip", &Neutral<kNone>},                          // item properties
    {"CellGrid_Reset", &Neutral<kNone>},                        // 3D items, quads and cell grids
    {"CellGrid_SetCellColorRGB", &Neutral<kNone>},              // 3D items, quads and cell grids
    {"CellGrid_SetCellAlpha", &Neutral<kNone>},                 // 3D items, quads and cell grids
    {"Video_Play", &Neutral<kNone>},                            // sound, music and video
    {"Video_SetLoop", &Neutral<kNone>},                         // sound, music and video
    {"Video_Stop", &Neutral<kNone>},                            // sound, music and video
    {"Video_Pause", &Neutral<kNone>},                           // sound, music and video
    {"Video_IsPlaying", &Neutral<kFalse>},                      // sound, music and video
    {"MoveHintFx", &Neutral<kNone>},                            // hints and effects
    {"HideHintFx", &Neutral<kNone>},                            // hints and effects
    {"Hint_SetFxCount", &Member<&TGame::SetHintFxCount>},       // hints and effects
    {"Hint_MoveFx", &Neutral<kNone>},                           // hints and effects
    {"GameItem3D_SetRotationAxis", &Neutral<kNone>},            // 3D items, quads and cell grids
    {"GameItem3D_SetRotationX", &Neutral<kNone>},               // 3D items, quads and cell grids
    {"GameItem3D_SetRotationY", &Neutral<kNone>},               // 3D items, quads and cell grids
    {"GameItem3D_SetRotationZ", &Neutral<kNone>},               // 3D items, quads and cell grids
    {"GameItem3D_RotateAxis", &Neutral<kNone>},                 // 3D items, quads and cell grids
    {"GameItem3D_RotateX", &Neutral<kNone>},                    // 3D items, quads and cell grids
    {"GameItem3D_RotateY", &Neutral<kNone>},                    // 3D items, quads and cell grids
    {"GameItem3D_RotateZ", &Neutral<kNone>},                    // 3D items, quads and cell grids
    {"GameItem3D_SetModelPosition", &Neutral<kNone>},           // 3D items, quads and cell grids
    {"GameItem3D_GetModelPosition", &Neutral<kZeroVector>},     // 3D items, quads and cell grids
    {"GameItem3D_GetScale", &Neutral<kZeroVector>},             // 3D items, quads and cell grids
    {"GameItem3D_SetScale", &Neutral<kNone>},                   // 3D items, quads and cell grids
    {"GameItem3D_SetScaleVector", &Neutral<kNone>},             // 3D items, quads and cell grids
};

}  // namespace

void TGame::RegisterBindings(lua_State* state) {
  for (const TGameFunction& function : kFunctions) {
    function.push(state, this);
    lua_setglobal(state, function.name);
  }
}

int TGame::GetLuaFunctionCount() { return static_cast<int>(std::size(kFunctions)); }

const char* TGame::GetLuaFunctionName(int index) {
  if (index < 0 || index >= GetLuaFunctionCount()) return nullptr;
  return kFunctions[index].name;
}
