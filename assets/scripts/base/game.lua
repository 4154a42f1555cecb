-- The demo game: the game window with its scenes, built when the player
-- presses Play or Continue on the main menu.
--
-- The room ("MainGameScene") holds the bow half of a key in its shelf's
-- close-up ("CloseUpShelf"), a way to the writing desk, a hidden-object
-- scene ("ISpyDesk") of eight things to find whose end uncovers the key's
-- other half, and a locked chest. The two halves stack into one inventory
-- entry (1/2, then 2/2); the whole key, used on the chest, shows its
-- lock's wheels, whose solution opens it; the picture on the wall is a
-- join-pieces puzzle (both in puzzles.lua). Every change of scene and the
-- way back to the menu save the game; Continue loads it.

local kFont = "fonts/default.ttf"

dofile("scripts/base/pond.lua")
dofile("scripts/base/puzzles.lua")

-- The open game window's modal handle, whether it continues a saved game
-- and the name of its open close-up: this process's own, so never saved
-- with the progress.
local gGameScreen = nil
local gContinuing = false
local gOpenCloseUp = nil

-- Item states (the game item's state bits).
itAvailable = 0x1
itHidden = 0x4
itGoInventory = 0x10
itTrigger = 0x100
itDisabled = 0x800
itGoArea = 0x100000

-- A close-up's way out by Escape: a hidden button of the close-up that
-- Escape presses while the close-up shows, running what its close button
-- runs. In a scene's children text it is written as a call.
function CloseUpEscape(name, command)
  return Button { name = name, cancel = true, x = 0, y = 0, w = 0, h = 0, command = command }
end

-- The two halves of the key and the inventory entry they stack into.
local kKeyHalves = { key = true, keyhalf = true }

-- Scenes -------------------------------------------------------------------

-- Scene children are Lua text, built when the scene is shown.
local kRoomItems = [==[
  GameItem { name = "shelf_zoom", state = 0x101, x = 410, y = 120, w = 290, h = 210,
             OnClick = "Room_OpenCloseUp()", Tip = "tip_shelf" },
  GameItem { name = "desk_go", state = 0x100101, x = 730, y = 340, w = 260, h = 240,
             OnClick = "Game_GoTo('ISpyDesk')", Tip = "tip_desk" },
  GameItem { name = "chest", state = 0x101, x = 300, y = 480, w = 180, h = 140,
             image = "images/items/chest", OnClick = "Room_ChestClicked()", Tip = "tip_chest" },
  GameItem { name = "pond_go", state = 0x100101, x = 92, y = 122, w = 216, h = 236,
             OnClick = "Game_GoTo('NightPond')" },
  GameItem { name = "chest_open", state = 0x4, x = 300, y = 480, w = 180, h = 140,
             image = "images/items/chest_open" },
  -- Shown once the whole key is in the chest's lock: the chest then shows the lock again.
  GameItem { name = "chest_keyed", state = 0x4, x = 300, y = 480, w = 1, h = 1, alpha = 0 },
  GameItem { name = "picture_frame", state = 0x101, x = 760, y = 140, w = 200, h = 140,
             image = "images/items/picture_frame", OnClick = "Room_OpenPicture()" },
  GameItem { name = "picture_whole", state = 0x4, x = 760, y = 140, w = 200, h = 140,
             image = "images/items/picture_whole" },
]==]

local kCloseUpItems = [==[
  GameItem { name = "key", state = 0x1, x = 300, y = 290, w = 72, h = 40, image = "images/items/key",
             countableName = "key_whole", maxcount = 2, count = 1, useCount = 1 },
  GameItem { name = "closeup_close", state = 0x101, x = 590, y = 10, w = 40, h = 40,
             image = "images/close", OnClick = "Room_CloseCloseUp()" },
  CloseUpEscape("closeup_escape", Room_CloseCloseUp),
]==]

local function HudSlots()
  local slots = {}
  for k = 0, 11 do
    local column = k % 4
    local row = (k - column) / 4
    table.insert(slots, string.format(
      'Text { name = "ITEM%d", x = %d, y = %d, w = 200, h = 28, font = { "%s", 20, Color(240, 232, 200) },'
        .. ' flags = kHAlignCenter + kVAlignCenter },',
      k, 20 + column * 210, 6 + row * 28, kFont))
  end
  return table.concat(slots, "\n")
end

local kDeskItems = [==[
  GameItem { name = "it_cup", state = 1, x = 150, y = 420, w = 64, h = 64, image = "images/items/it_cup" },
  GameItem { name = "it_candle", state = 1, x = 560, y = 300, w = 40, h = 80, image = "images/items/it_candle" },
  GameItem { name = "it_book", state = 1, x = 820, y = 200, w = 72, h = 56, image = "images/items/it_book" },
  GameItem { name = "it_feather", state = 1, x = 300, y = 170, w = 80, h = 40, image = "images/items/it_feather" },
  GameItem { name = "it_lantern", state = 1, x = 900, y = 450, w = 56, h = 80, image = "images/items/it_lantern" },
  GameItem { name = "it_apple", state = 1, x = 640, y = 520, w = 56, h = 60, image = "images/items/it_apple" },
  GameItem { name = "it_silver_bell", state = 1, x = 60, y = 240, w = 60, h = 64, image = "images/items/it_silver_bell" },
  GameItem { name = "it_shell", state = 1, x = 420, y = 560, w = 64, h = 56, image = "images/items/it_shell" },
  GameItem { name = "keyhalf", state = 0x904, x = 470, y = 400, w = 72, h = 40, image = "images/items/keyhalf",
             countableName = "key_whole", maxcount = 2, count = 1, useCount = 1 },
  GameItem { name = "desk_back", state = 0x100, x = 974, y = 110, w = 40, h = 40, image = "images/close",
             OnClick = "Game_GoTo('MainGameScene')", Tip = "tip_back" },
  CloseUpEscape("desk_escape", function() Game_GoTo('MainGameScene') end),
  GameItem { name = "hud_bar", state = 0, x = 0, y = 0, w = 1024, h = 96, image = "images/hud_bar" },
]==] .. HudSlots()

-- One task window: a line of text.
function MakeTaskWindow()
  MakeDialog
  {
    TaskWindow
    {
      w = 300, h = 30,
      Text
      {
        name = "task_text", label = "#", x = 0, y = 0, w = 300, h = 30,
        font = { kFont, 20, Color(250, 236, 190) }, flags = kHAlignLeft + kVAlignCenter,
      },
    },
  }
end

local function GameWindowDescription()
  return GameWindow
  {
    name = "GameField", x = 0, y = 0, w = kMax, h = kMax, runCE = true,
    ImageWindow { name = "MainGameScene", x = 0, y = 0, w = 1024, h = 768, image = "images/room",
                  childrenItems = kRoomItems },
    TaskListWindow { name = "tasks", x = 20, y = 20, w = 300, h = 100, templateFunction = MakeTaskWindow },
    -- Under the open close-up (CloseUp_Open): takes the presses beside it.
    Button { name = "closeup_shield", x = 0, y = 0, w = 1024, h = 768, visible = false, command = function() end },
    ImageWindow { name = "CloseUpShelf", x = 192, y = 90, w = 640, h = 480, image = "images/closeup",
                  childrenItems = kCloseUpItems },
    ChestWheelsWindow(),
    JoinPictureWindow(),
    ISpyWindow { name = "ISpyDesk", x = 0, y = 0, w = 1024, h = 768, image = "images/ispy_desk",
                 childrenItems = kDeskItems, OnDone = "Desk_Done()", OnLoaded = function() Desk_Loaded() end },
    Pond_Scene(),
    GameInventory
    {
      x = 60, y = 648, w = 904, h = 120, image = "images/inventory_bar",
      InventItemWidth = 80, InventItemHeight = 80, InventItemsInterval = 24, NumVisibleItems = 8,
      MaxInventoryShift = 0,
      CountTextFont = { kFont, 18, Color(250, 236, 190) }, CountTextOffset = { x = 6, y = 18 },
      Window { name = "inventory_art", x = 0, y = 0, w = 0, h = 0 },
    },
    GameItem { name = "scrollLeft", state = 0x101, x = 10, y = 678, w = 40, h = 60, image = "images/scroll_left",
               OnClick = "InventoryScroll(true)" },
    GameItem { name = "scrollRight", state = 0x101, x = 974, y = 678, w = 40, h = 60,
               image = "images/scroll_right", OnClick = "InventoryScroll(false)" },
    -- The button's tip shows beside the pointer; its label ("label") lights
    -- up while hovered.
    Button
    {
      name = "gamemenu", x = 884, y = 10, w = 130, h = 40, command = function() Game_BackToMenu() end,
      TipText = "tip_gamemenu", ColorOver = Color(255, 255, 255), ColorLeave = Color(250, 228, 168),
      Bitmap { name = "gamemenuimage", image = "images/button_small.png", x = 0, y = 0 },
      Text { name = "label", label = "game_menu", x = 0, y = 0, w = 130, h = 40,
             font = { kFont, 20, Color(250, 228, 168) }, flags = kHAlignCenter + kVAlignCenter },
    },
    Text { name = "tipline", label = "#", x = kCenter, y = 60, w = 640, h = 32,
           font = { kFont, 22, Color(250, 236, 190) }, flags = kHAlignCenter + kVAlignCenter },
    -- A won achievement's alert, under the tip line for a moment, on a dark
    -- backdrop (the tip's back at twice its size) that shows with it.
    Bitmap { name = "achievement_back", image = "images/tip_back.png", scale = 2, x = 252, y = 86,
             visible = false },
    Text { name = "achievement_alert", label = "#", x = kCenter, y = 100, w = 640, h = 36,
           font = { kFont, 26, Color(255, 214, 110) }, flags = kHAlignCenter + kVAlignCenter },
    GameItem { name = "TipBack", state = 0, x = 0, y = 0, w = 260, h = 32, image = "images/tip_back", alpha = 0 },
    Text { name = "Tip", label = "#", x = 0, y = 0, w = 400, h = 30, font = { kFont, 20, Color(250, 236, 190) },
           flags = kHAlignLeft + kVAlignCenter },
    -- A button's tip starts right of the pointer: left-aligned, it stays on
    -- the screen for the Menu button at the right edge.
    Text { name = "TipButton", label = "#", x = 0, y = 0, w = 260, h = 30,
           font = { kFont, 20, Color(250, 236, 190) }, flags = kHAlignLeft + kVAlignCenter },
    -- Over everything: the effects of an item flying to the inventory, the
    -- hints and the sparkles of "AnimateFxOpaque".
    DebugWindow {},
  }
end

-- The inventory entry a countable item stacks into is made when the first
-- of its kind is taken, and the inventory's save makes it again with its
-- count: the key's halves stack to two. (A window of that name in the game
-- window's description would come back at 0/2 beside the saved entry after
-- a Continue, and the name would find it first.)
function InitCountableItems(description)
  if description.name == "key_whole" then
    description.image = "images/items/key"
    description.maxcount = 2
  end
  return GameItem(description)
end

-- The game's flow ---------------------------------------------------------------

-- Opens the game window over the menu; a saved game is loaded when asked.
function Game_Open(continue)
  if gGameScreen ~= nil then
    return
  end
  gContinuing = continue
  gGameScreen = PushModal("gamescreen")
  MakeDialog { GameWindowDescription() }
end

-- Called by BeginGame once the game window stands.
function Game_Begin()
  -- The game window starts with the presses on its field held back.
  CaptureScreenMouse(false)
  gOpenCloseUp = nil
  GameTask_ClearTasks()
  gChestOpen, gDeskDone, gKeyHalfTaken = false, false, false
  Game_ResetAchievementAlerts()
  local scene = "MainGameScene"
  if gContinuing then
    if not LoadGameProgress() then
      -- The save cannot be read whole (the log says what is damaged): it is
      -- left as it stands for the player's next try, and the game goes back
      -- to the menu without saving over it, which says why.
      DelayedCommand(0, "Game_RefuseContinue()")
      return
    end
    scene = ActiveGameScene ~= "" and ActiveGameScene or "MainGameScene"
  else
    ResetGameProgress()
    GameTask_Add("task_key", "task_key")
    GameTask_Add("task_chest", "task_chest")
  end
  LoadTables()
  PlayMusic("audio/music/mere.ogg")
  ActiveGameScene = ""
  ActiveGameEnlarge = ""
  Game_GoTo(scene)
end

-- Leaves the scene the player is in for another one; the change saves.
function Game_GoTo(scene)
  if ActiveGameEnlarge ~= "" then
    Room_CloseCloseUp()
  end
  if ActiveGameScene ~= "" then
    ShowWindow(ActiveGameScene, false)
  end
  Game_HideTip()
  ActiveGameScene = scene
  ShowWindow(scene, true)
  if scene == "MainGameScene" then
    PlaySceneAmbient("audio/ambient/room.ogg", 1)
  else
    RemoveSceneAmbient("audio/ambient/room.ogg")
  end
  SaveGameProgress()
end

-- Back to the main menu: the game is saved, then its window closes.
function Game_BackToMenu()
  Game_Save()
  Game_LeaveWithoutSaving()
end

-- Closes the game window and shows the menu again.
function Game_LeaveWithoutSaving()
  if gGameScreen == nil then
    return
  end
  StopMusic()
  RemoveSceneAmbient("audio/ambient/room.ogg")
  DoPopModal(gGameScreen)
  gGameScreen = nil
  ActiveGameScene = ""
  ActiveGameEnlarge = ""
  RefreshGreeting()
end

-- Saves the progress while a game window is open. An open picture puzzle
-- closes first: it is saved as it closes.
function Game_Save()
  if gGameScreen ~= nil and not Room_SaveOpenPuzzle() then
    SaveGameProgress()
  end
end

function Game_ItemFound(name)
  if kKeyHalves[name] then
    -- The halves' stack is in the inventory before this half goes in only
    -- when the other half was taken first: this half completes the key,
    -- whichever of the two came first.
    local otherHalfTaken = isItemInInventory("key_whole")
    if name == "keyhalf" then
      -- A trigger never goes into the inventory: it becomes a plain item.
      ResetItemState(name, itTrigger)
      gKeyHalfTaken = true
    end
    SetItemState(name, itGoInventory)
    if otherHalfTaken then
      GameTask_SetCompleted("task_key")
    end
  end
end

function Game_TakesItems(name)
  return name == "chest"
end

function Game_WrongUse()
  PlaySound("audio/common/wrong.ogg")
  Game_ShowTip("tip_wrong")
end

function Game_UseItem(target, held)
  if target ~= "chest" or held ~= "key_whole" then
    return false
  end
  if GetItemCount(held) < 2 then
    -- Half a key turns nothing.
    return false
  end
  DoApplyItem(held)
  Room_OpenWheels()
  return true
end

-- A short text near the top of the screen, for a few seconds. Each text
-- has its own number: the timer of an earlier one leaves a later one be.
local kTipLineSeconds = 3
local gTipLineShown = 0

function Game_ShowTip(label)
  gTipLineShown = gTipLineShown + 1
  SetLabel("tipline", GetString(label))
  DelayedCommand(kTipLineSeconds, string.format("Game_HideTip(%d)", gTipLineShown))
end

-- Clears the tip line; with a number, only while that text still shows.
function Game_HideTip(shown)
  if shown == nil or shown == gTipLineShown then
    SetLabel("tipline", "")
  end
end

-- Close-ups --------------------------------------------------------------------

-- Every close-up over the room (the shelf's, the chest's lock, the picture
-- puzzle) opens and closes through these two, one at a time. The open one
-- lies right over the shield, a bare button as large as the screen: a press
-- beside the close-up ends there, never on the room below, whatever the
-- close-up's own size. Its close button or Escape leaves it.
function CloseUp_Open(name)
  if gOpenCloseUp ~= nil then
    return false
  end
  gOpenCloseUp = name
  Game_HideTip()
  SetWindowVisible("closeup_shield", true)
  SetWindowDepth(name, "closeup_shield")
  ShowWindow(name, true)
  return true
end

-- False when that close-up is not the open one.
function CloseUp_Close(name)
  if gOpenCloseUp ~= name then
    return false
  end
  gOpenCloseUp = nil
  ShowWindow(name, false)
  SetWindowVisible("closeup_shield", false)
  return true
end

-- The room ---------------------------------------------------------------------

function Room_OpenCloseUp()
  if CloseUp_Open("CloseUpShelf") then
    ActiveGameEnlarge = "CloseUpShelf"
  end
end

function Room_CloseCloseUp()
  if ActiveGameEnlarge == "" then
    return
  end
  CloseUp_Close(ActiveGameEnlarge)
  ActiveGameEnlarge = ""
  SaveGameProgress()
end

function Room_ChestClicked()
  if gChestOpen then
    return
  end
  if GetCapturedItem() == "" then
    if not IsItemHidden("chest_keyed") then
      Room_OpenWheels()
      return
    end
    Game_ShowTip("tip_locked")
  end
end

function Room_OpenChest()
  gChestOpen = true
  SetItemState("chest", itDisabled)
  ResetItemState("chest_open", itHidden)
  PlaySound("audio/common/reward.ogg")
  GameTask_SetCompleted("task_chest")
  Achievement_SetCompleted("locksmith")
  SaveGameProgress()
end

-- The hidden-object desk -----------------------------------------------------------

function Desk_Loaded()
  -- The scene's list takes availability from its triggers: the way back
  -- is open at once, the key's half only once everything is found.
  SetItemState("desk_back", itAvailable)
  if gDeskDone and not gKeyHalfTaken then
    Desk_UncoverKeyHalf()
  end
end

function Desk_UncoverKeyHalf()
  ResetItemState("keyhalf", itHidden + itDisabled)
  SetItemState("keyhalf", itAvailable)
end

function Desk_Done()
  gDeskDone = true
  PlaySound("audio/common/reward.ogg")
  Desk_UncoverKeyHalf()
end

-- Achievements --------------------------------------------------------------------

-- Seconds an achievement's alert stays on screen. Alerts won together wait
-- their turn: each shows for its full time, one after the other, in the
-- order they were won.
local kAlertSeconds = 2
local gAlertQueue = {}
local gAlertShowing = false

local function ShowNextAchievementAlert()
  local text = table.remove(gAlertQueue, 1)
  gAlertShowing = text ~= nil
  SetLabel("achievement_alert", text or "")
  ShowWindow("achievement_back", gAlertShowing)
  if gAlertShowing then
    DelayedCommand(kAlertSeconds, "Game_HideAchievementAlert()")
  end
end

-- Called by the achievements file when one is won: its alert text shows over
-- the game window; the next save keeps it won.
function Game_AchievementWon(id)
  table.insert(gAlertQueue, Achievement_GetAlertText(id))
  if not gAlertShowing then
    ShowNextAchievementAlert()
  end
end

function Game_HideAchievementAlert()
  ShowNextAchievementAlert()
end

-- A new game window starts with no alert waiting: the timer of one shown
-- in an earlier window went with that window.
function Game_ResetAchievementAlerts()
  gAlertQueue = {}
  gAlertShowing = false
end

-- The achievements of the current player; a change of player loads that
-- player's own.
if InitAchievements ~= nil then
  InitAchievements("scripts/achievements.lua")
end
