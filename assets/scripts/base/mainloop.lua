-- The game's flow, run in the GUI script at start-up. It shows the main
-- menu over the night picture: Play, Continue (while a saved game exists),
-- Quit with Options and Credits beside it, and the greeting of the current
-- player. The menu's keys open the player choice (P), the options (O), the
-- credits (C), the intro movie (I) and the 3D scene (3)
-- (scripts/base/frontend.lua); Escape presses the hidden cancel button,
-- which ends the program; the close box asks first
-- (scripts/base/quitverify.lua). Play starts the game window: the room, its
-- close-up, the hidden-object desk and the inventory
-- (scripts/base/game.lua); a last screen says when the demo is won.

dofile("scripts/base/frontend.lua")
dofile("scripts/base/game.lua")
dofile("scripts/base/savenotices.lua")

-- The globals the game reads by name --------------------------------------

-- The inventory bar's height at the bottom of the screen.
InventoryHeight = 120
-- Sparkles point at findable items after a while without a find.
areSparklesNeeded = true
-- Seconds before a skip button may be used.
skipTime = 30
-- The scene the player is in and the close-up open over it.
ActiveGameScene = ""
ActiveGameEnlarge = ""
-- The uses of held items: the key on the chest. No use is disabled.
UseTable = { { "MainGameScene:chest" } }
DisabledUsesTable = {}
-- The ways between scenes, as GenerateScenesTable writes them: the room's
-- only way leads to the hidden-object desk, which the table leaves out.
dofile("scripts/hud/hint_table_SE.lua")

-- Whether the demo's last screen is on its way (this window's own, never
-- saved).
local wonPending = false

-- Called by the game window when it has built its children. Whether the
-- demo was won is part of the progress: a new game starts without it, a
-- saved one brings it back.
function BeginGame()
  gDemoWon = nil
  wonPending = false
  Game_Begin()
end

-- The demo is won when its last task ends: the chest, which takes the whole
-- key, opens.
local function DemoWon()
  return gChestOpen == true
end

-- Seconds the game goes on (the chest's opening, its alert) before the
-- last screen.
local kWonSeconds = 2

-- Says once per game that the demo is won: a last screen over the game,
-- whose button lets the player go on in the room, the solved lock closed.
function Game_ShowWon()
  wonPending = false
  gDemoWon = true
  OpenSmallPanel("demowon", "won_title", "won_note", { { "close", "won_close", function() Room_CloseWheels() end } })
end

-- Called every game frame, and when the game pauses or resumes.
function Common_GameProcess()
  -- gDemoWon is saved progress, unset until the demo is won: read raw, so
  -- that strict globals hold.
  if rawget(_G, "gDemoWon") == nil and not wonPending and DemoWon() then
    wonPending = true
    DelayedCommand(kWonSeconds, "Game_ShowWon()")
  end
end

function Common_PauseGame(paused)
end

function OnFullScreenToggle()
end

-- A stop signal (SIGTERM, Ctrl+C) ends the program as the quit question's
-- Yes does, without asking: the game in progress is saved first.
function OnStopRequest()
  Game_Save()
end

function OnUnsupportedDisplayMode()
end

-- The game's own cursor: the lantern pointer for every cursor kind.
function OnSetCursor(id)
  ChangeCursor("cursor/cursor", 2, 2)
end

-- Saving: the script's progress lives in plain globals (gChestOpen,
-- gDeskDone, gKeyHalfTaken), which a save takes by itself: only what
-- existed when FillExclusionVariables ran (below) is left out. The scene the
-- player is in is one of those (the engine reads it by name, so it exists
-- from the start): it is named here, so that Continue opens it again.
function Common_PreSerialize()
end

function Common_Serialize()
  SerializeString("ActiveGameScene")
end

function Common_Deserialize()
end

-- A click on an item of a main scene.
function ItemFound(name)
  Game_ItemFound(name)
end

-- A click on an item of the hidden-object list, and its arrival in the HUD.
function ISpy_ItemLocate(name)
  PlaySound("audio/common/ispy_sound.ogg")
end

function ISpyItemFound()
end

-- The chest's mini-game answers here once it is played.
function MiniGameDone(name)
end

-- Item use: whether the target takes held items at all, what a refused use
-- does, and the use itself (true when it took the item).
function Common_ItemInUseTable(name)
  return Game_TakesItems(name)
end

function ItemWrongUse()
  Game_WrongUse()
end

function ItemUse(target, held)
  return Game_UseItem(target, held)
end

-- A click on a scene's own ground, where no item took it.
function Common_WindowClick(name)
end

function PutItemToWindow(window, item)
  return false
end

function GoInventory(name)
end

-- The main menu ---------------------------------------------------------------

-- Play starts a new game for the current player; without one (no players,
-- or none of them current), the player choice opens first. A new game
-- replaces the player's saved one: Play asks first, and No leaves the save
-- as it is.
function PlayPressed()
  if not HasCurrentUser() then
    OpenPlayerChoice()
    return
  end
  if IsGameProgressSaved(true) then
    OpenQuestion("newgame", "newgame_question", "newgame_note", function() Game_Open(false) end)
    return
  end
  Game_Open(false)
end

function ContinuePressed()
  if HasCurrentUser() and IsGameProgressSaved(true) then
    Game_Open(true)
  end
end

local function Leave()
  PostMessage(CreateNamedMessage(kQuitNow, "leave"))
end

local kTitleFont = "fonts/default.ttf"
local kMenuFont = { kTitleFont, 26, Color(250, 228, 168) }

-- The engine's own checks run this flow without the game's window types; the
-- title is then a plain window.
local TitleWindow = MainMenu or Window

-- A menu button's label ("label") turns white while the pointer is over it.
local function MenuButton(name, label, x, y, command, visible)
  return Button
  {
    name = name, x = x, y = y, w = 240, h = 50, command = command, visible = visible,
    ColorOver = Color(255, 255, 255), ColorLeave = kMenuFont[3],
    Bitmap { name = name .. "image", image = "images/button.png", x = 0, y = 0 },
    Text
    {
      name = "label", label = label, x = 0, y = 0, w = 240, h = 50,
      font = kMenuFont, flags = kHAlignCenter + kVAlignCenter,
    },
  }
end

MakeDialog
{
  TitleWindow
  {
    name = "mainmenu", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "background", image = "images/title.png", x = 0, y = 0 },
    Text
    {
      name = "title", label = "title",
      x = kCenter, y = 250, w = 800, h = 110,
      font = { kTitleFont, 84, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Text
    {
      name = "subtitle", label = "title_subtitle",
      x = kCenter, y = 380, w = 800, h = 40,
      font = { kTitleFont, 24, Color(214, 206, 232) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Button { name = "leave", cancel = true, x = 0, y = 0, w = 0, h = 0, command = Leave },
    -- The greeting and the player change show once a player exists.
    Text
    {
      name = "welcome", label = "#",
      x = kCenter, y = 430, w = 800, h = 40,
      font = { kTitleFont, 26, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    MenuButton("menuplay", "menu_play", kCenter, 490, function() PlayPressed() end),
    MenuButton("menucontinue", "menu_continue", kCenter, 550, function() ContinuePressed() end, false),
    MenuButton("menuquit", "menu_quit", kCenter, 610, function() dofile("scripts/base/quitverify.lua") end),
    -- Either side of Quit; O and C press them too.
    MenuButton("options", "menu_options", 122, 610, function() OpenOptions() end),
    MenuButton("creditsentry", "menu_credits", 662, 610, function() OpenCredits() end),
    Button
    {
      name = "changeplayer", x = kCenter, y = 680, w = 300, h = 40, visible = false,
      command = function() OpenPlayerChoice() end,
      Text
      {
        name = "changeplayerlabel", label = "change_player", x = 0, y = 0, w = 300, h = 40,
        font = { kTitleFont, 22, Color(214, 206, 232) },
        flags = kHAlignCenter + kVAlignCenter,
      },
    },
    Button { name = "players", x = 0, y = 0, w = 0, h = 0, command = function() OpenPlayerChoice() end },
    Button { name = "intro", x = 0, y = 0, w = 0, h = 0, command = function() OpenIntro() end },
    Button { name = "scene3d", x = 0, y = 0, w = 0, h = 0,
             command = function() dofile("scripts/levels/scene3d/scene3d.lua") end },
  },
}
SaveNotices_MakeMenuLine()
RegisterFrontEndKeys()
-- 3 opens the 3D scene: the generated cube and a page swinging in.
RegisterHotkey("3", "scene3d")
RefreshGreeting()

-- Everything defined so far is the scripts' own: saves leave it out.
if FillExclusionVariables ~= nil then
  FillExclusionVariables()
end

-- The flow waits here for the window system's messages and button commands.
return function()
  while true do
    WaitForMessage()
  end
end
