-- The demo's front end around the title screen, which is the main menu
-- (scripts/base/mainloop.lua): the player choice (P, or the player-change
-- entry once a player exists; a typed name and New make a player, N makes
-- a numbered one, Delete asks, then deletes the chosen one), the options
-- (O), the credits (C) and the intro movie with its sound (I), each a modal
-- dialog over the title. Escape closes each of them.

local kFont = "fonts/default.ttf"
local kHeading = { kFont, 40, Color(250, 228, 168) }
local kEntry = { kFont, 26, Color(214, 206, 232) }
local kChoices = 4

local function Label(name, label, x, y, w, h, font)
  return Text { name = name, label = label, x = x, y = y, w = w, h = h, font = font or kEntry,
                flags = kHAlignCenter + kVAlignCenter }
end

-- A dialog's backdrop: the veil that dims the title below it, then the
-- dialog's panel. They come first, so the dialog's own windows lie on them.
local function Veil(name)
  return Bitmap { name = name .. "veil", image = "images/ui/veil.png", x = 0, y = 0 }
end

local function Panel(name, x, y)
  return Bitmap { name = name .. "panel", image = "images/ui/panel.png", x = x, y = y }
end

-- A push button with the menu's framed look under its label.
local function FramedButton(name, label, x, y, command, extra)
  local button = {
    name = name, x = x, y = y, w = 240, h = 50, command = command,
    Bitmap { name = name .. "image", image = "images/button.png", x = 0, y = 0 },
    Label(name .. "label", label, 0, 0, 240, 50),
  }
  for key, value in pairs(extra or {}) do
    button[key] = value
  end
  return Button(button)
end

-- The looks of a list or toggle button: off, on, and both under the pointer.
local function Looks(kind)
  local base = "images/ui/" .. kind
  return { base .. "_off.png", base .. "_on.png", base .. "_off_over.png", base .. "_on_over.png" }
end

-- The title's greeting and player-change entry once a player is current:
-- the main menu fills the greeting only when it is made. (The engine's own
-- checks run the flow without the game's player functions.)
function RefreshGreeting()
  if GetNumUsers == nil then
    return
  end
  SaveNotices_RefreshMenuLine()
  -- Continue is offered while the current player has a saved game.
  SetWindowVisible("menucontinue", HasCurrentUser() and IsGameProgressSaved(true))
  SetWindowVisible("changeplayer", GetNumUsers() > 0)
  -- Players but none current: no greeting until one is chosen.
  if not HasCurrentUser() then
    SetWindowVisible("welcome", false)
    return
  end
  -- "Welcome back" once the player has a game to come back to.
  local greeting = IsGameProgressSaved(true) and "welcome" or "welcome_new"
  SetLabel("welcome", GetString(greeting, GetPropertyStr("name")))
  SetWindowVisible("welcome", true)
end

-- Player choice ----------------------------------------------------------

-- Called by the player choice window with the current player's index (-1
-- for none), the number of players and the first ten names.
function UpdatePlayerChoices(current, count, names)
  for i = 0, kChoices - 1 do
    local name = names[i + 1]
    SetWindowVisible("button" .. i, name ~= nil)
    SetLabel("playername" .. i, name or "")
    SetButtonToggleState("button" .. i, i == current)
  end
end

-- Makes a player with the typed name, or a numbered one when nothing was
-- typed; a name already taken (in any case) is refused with a line.
local function NewPlayer()
  if GetNumUsers() >= kChoices then
    SetLabel("playersnote", GetString("players_full"))
    return
  end
  local name = GetLabel("playernameedit")
  if name == nil or name == "" or name == "#" then
    name = GetString("players_default", tostring(GetNumUsers() + 1))
  end
  if IsNameInUse(name) then
    SetLabel("playersnote", GetString("players_taken"))
    return
  end
  CreateNewUser(name)
  SetLabel("playernameedit", "")
  SetLabel("playersnote", "")
  SetPlayerChoices()
end

-- A name on a list button: on one line, drawn smaller when it is too wide
-- for the button's frame.
local function NameText(name)
  return Text { name = name, label = "#", x = 8, y = 0, w = 284, h = 44, font = kEntry,
                flags = kHAlignCenter + kVAlignCenter + kNoWrap, fitText = true }
end

-- The delete question's text: smaller than a heading, on up to three lines,
-- drawn smaller still when a long name needs it.
local kDeleteQuestionLook = {
  y = 285, w = 440, h = 90, font = { kFont, 26, Color(250, 228, 168) }, fitText = true,
}

-- Asks before the player chosen in the list is deleted. Yes deletes that
-- player, with the progress saved under it; a delete makes room for a new
-- player. No (or Escape) keeps everything. The name reaches the question as
-- a value of the string table's text.
local function DeletePlayer()
  local chosen = GetCurrentSelectedUser()
  if chosen < 0 or QuestionStands("delete") then
    return
  end
  local question = GetString("players_delete_question", GetSelectedPlayerName())
  OpenSmallPanel("delete", "#", nil, {
    { "yes", "players_delete_yes", function()
        DeleteUser(chosen)
        SetLabel("playersnote", "")
        SetPlayerChoices()
      end },
    { "no", "players_delete_no" },
  }, kDeleteQuestionLook)
  SetLabel("deletequestion", question)
end

-- The player choice's modal id while it is open.
local playerChoice = nil

local function ClosePlayerChoice()
  local chosen = GetCurrentSelectedUser()
  if chosen >= 0 then
    SetCurrentUser(chosen)
  end
  DoPopModal(playerChoice)
  playerChoice = nil
  RefreshGreeting()
end

function OpenPlayerChoice()
  if playerChoice ~= nil then
    return
  end
  playerChoice = PushModal("playerchoice")
  local entries = {
    name = "chooseplayer", x = 0, y = 0, w = kMax, h = kMax,
    Veil("players"),
    Panel("players", 112, 130),
    Label("playerstitle", "players_title", kCenter, 150, 600, 60, kHeading),
    -- The names are one radio group: the GUI library starts a group at
    -- BeginGroup(), whatever the buttons' own descriptions say.
    BeginGroup(),
  }
  for i = 0, kChoices - 1 do
    table.insert(entries, Button
    {
      name = "button" .. i, type = 2, x = 362, y = 240 + i * 50, w = 300, h = 44,
      graphics = Looks("choice"),
      NameText("playername" .. i),
    })
  end
  -- The name of a new player, typed after a click on the field.
  table.insert(entries, Label("playernamelabel", "players_name", 212, 450, 180, 40))
  table.insert(entries, Bitmap { name = "playernamefield", image = "images/ui/field.png", x = 402, y = 450 })
  table.insert(entries, TextEdit
  {
    name = "playernameedit", x = 408, y = 450, w = 288, h = 40, length = 20,
    font = { kFont, 26, Color(250, 228, 168) }, flags = kVAlignCenter + kNoWrap, fitText = true,
  })
  table.insert(entries, Label("playersnote", "#", kCenter, 500, 600, 30))
  table.insert(entries, FramedButton("newplayer", "players_new", 142, 540, NewPlayer))
  table.insert(entries, FramedButton("deleteplayer", "players_delete", 392, 540, DeletePlayer))
  table.insert(entries, FramedButton("playersdone", "players_done", 642, 540, ClosePlayerChoice,
                                     { default = true, cancel = true }))
  MakeDialog { ChoosePlayerWindow(entries) }
  RegisterHotkey("n", "newplayer")
end

-- Options ------------------------------------------------------------------

local function CloseOptions()
  SaveVolumes()
  DoPopModal(gOptions)
  gOptions = nil
end

function OpenOptions()
  if gOptions ~= nil then
    return
  end
  gOptions = PushModal("optionsscreen")
  local function Toggle(name, label, y, command)
    return Button
    {
      name = name, type = 1, x = 362, y = y, w = 300, h = 44, graphics = Looks("toggle"),
      command = function() command() ApplyUserSettings() end,
      Label(name .. "label", label, 0, 0, 300, 44),
    }
  end
  -- The options window reads and keeps the two volumes by these names.
  local function Volume(name, label, y)
    return Slider
    {
      name = name, x = 402, y = y, w = 260, h = 30, hslider = true,
      railtop = "images/ui/slider_rail.png", railmid = "images/ui/slider_rail.png",
      railbot = "images/ui/slider_rail.png", sliderimage = "images/ui/slider_thumb.png",
      sliderrollimage = "images/ui/slider_thumb_over.png",
    }, Label(name .. "label", label, 212, y - 5, 180, 40)
  end
  local sfx, sfxLabel = Volume("sfxlevelslider", "options_sfx", 440)
  local music, musicLabel = Volume("musiclevelslider", "options_music", 488)
  MakeDialog
  {
    OptionsWindow
    {
      name = "optionsdialog", x = 0, y = 0, w = kMax, h = kMax,
      Veil("options"),
      Panel("options", 112, 130),
      Label("optionstitle", "options_title", kCenter, 150, 600, 60, kHeading),
      Toggle("fullscreen", "options_fullscreen", 226, ToggleFullScreen),
      Toggle("letterbox", "options_letterbox", 276, ToggleLetterbox),
      Toggle("mutebox", "options_mute", 326, ToggleSoundMute),
      Toggle("customcursor", "options_cursor", 376, ToggleCustomCursor),
      sfxLabel, sfx,
      musicLabel, music,
      FramedButton("optionsdone", "options_done", 392, 540, CloseOptions, { default = true, cancel = true }),
    }
  }
end

-- Credits ------------------------------------------------------------------

gCreditsPasses = 0

local function CloseCredits()
  DoPopModal(gCredits)
  gCredits = nil
end

function OpenCredits()
  if gCredits ~= nil then
    return
  end
  gCredits = PushModal("creditsscreen")
  MakeDialog
  {
    -- The night hides the title while the lines roll.
    Bitmap { name = "creditsbackdrop", image = "images/common/night.png", x = 0, y = 0 },
    CreditsWindow
    {
      -- Above the Back button: the lines come up from the screen's bottom
      -- and show only above the button.
      name = "credits", x = 0, y = 0, w = kMax, h = 670,
      speed = 80, startOffset = 768, padding = 16,
      defaults = { font = kEntry },
      -- Each pass ends with the last line above the top; the stack comes
      -- round again until Back or Escape.
      onEnd = function() gCreditsPasses = gCreditsPasses + 1 end,
      items =
      {
        CreditsText { label = "title", font = kHeading },
        CreditsPadding { h = 40 },
        CreditsText { label = "credits_made" },
        CreditsText { label = "credits_fonts" },
        CreditsPadding { h = 40 },
        CreditsText { label = "credits_thanks" },
      },
    },
    -- Below the rolling lines; Escape presses it too.
    FramedButton("creditsdone", "credits_back", 392, 690, CloseCredits, { cancel = true }),
  }
end

-- Intro ----------------------------------------------------------------------

local function CloseIntro()
  DoPopModal(gIntro)
  gIntro = nil
end

-- Run by the movie window as its movie ends, from inside the dialog's own
-- step: the dialog closes through a message, at the next safe point.
function EndIntro()
  PostMessage(CreateNamedMessage(kCloseWindow, "introscreen"))
  gIntro = nil
end

function OpenIntro()
  if gIntro ~= nil then
    return
  end
  gIntro = PushModal("introscreen")
  MakeDialog
  {
    TheoraMovieWindow
    {
      name = "intromovie", x = 0, y = 0, w = kMax, h = kMax, size = 160000,
      moviename = "movies/intro.mkv", sound = "audio/intro.ogg", soundFadeTime = 1, soloSound = true,
      OnComplete = "EndIntro()",
    },
    Button { name = "introskip", cancel = true, x = 0, y = 0, w = 0, h = 0, command = CloseIntro },
  }
end

-- Questions and notices ----------------------------------------------------------

-- A small panel over whatever shows, dimmed by the veil: the modal
-- "<name>verify" with its heading "<name>question" (the label given) and,
-- when given, a smaller line "<name>note" below it, then one or two answers
-- side by side, each { suffix, label, run }: the button "<name><suffix>"
-- with its label. The first answers Enter, the last Escape. An answer closes
-- the panel, then runs its run, when given. The heading's description takes
-- the fields of look, when given, over its own. A panel that cannot be made
-- leaves nothing of itself behind, and its error goes on to the caller.
function OpenSmallPanel(name, heading, note, answers, look)
  local handle = PushModal(name .. "verify")
  local headingY, headingH = 300, 60
  if note ~= nil then
    headingY, headingH = 286, 50
  end
  local headingText =
  {
    name = name .. "question", label = heading,
    x = kCenter, y = headingY, w = 600, h = headingH,
    font = { kFont, 36, Color(250, 228, 168) },
    flags = kHAlignCenter + kVAlignCenter,
  }
  for key, value in pairs(look or {}) do
    headingText[key] = value
  end
  local dialog =
  {
    Bitmap { name = name .. "veil", image = "images/ui/veil.png", x = 0, y = 0 },
    Bitmap { name = name .. "panel", image = "images/ui/panel_small.png", x = 272, y = 270 },
    Text(headingText),
  }
  if note ~= nil then
    table.insert(dialog, Text
    {
      name = name .. "note", label = note, x = kCenter, y = 336, w = 440, h = 34,
      font = { kFont, 22, Color(214, 206, 232) }, flags = kHAlignCenter + kVAlignCenter,
    })
  end
  -- Two answers stand apart on the panel, one in its middle.
  local places = #answers == 1 and { 432 } or { 312, 552 }
  for i, answer in ipairs(answers) do
    local suffix, label, run = answer[1], answer[2], answer[3]
    local x = places[i]
    table.insert(dialog, Bitmap { name = name .. suffix .. "image", image = "images/ui/button_small.png", x = x, y = 380 })
    table.insert(dialog, Text
    {
      name = name .. suffix .. "label", label = label, x = x, y = 380, w = 160, h = 50,
      font = { kFont, 30, Color(214, 206, 232) }, flags = kHAlignCenter + kVAlignCenter,
    })
    table.insert(dialog, Button
    {
      name = name .. suffix, default = (i == 1), cancel = (i == #answers), x = x, y = 380, w = 160, h = 50,
      command = function()
        DoPopModal(handle)
        if run ~= nil then
          run()
        end
      end,
    })
  end
  local made, problem = pcall(MakeDialog, dialog)
  if not made then
    DoPopModal(handle)
    error(problem, 0)
  end
end

-- A yes-or-no question on the small panel: Yes ("<name>yes", Enter) runs
-- onYes, No ("<name>no", Escape) runs onNo, when given.
function OpenQuestion(name, question, note, onYes, onNo)
  OpenSmallPanel(name, question, note, { { "yes", "quit_yes", onYes }, { "no", "quit_no", onNo } })
end

-- Whether the question "<name>" stands (its modal was not closed, by its
-- answer or along with a screen below it).
function QuestionStands(name)
  return IsWindowEnabled(name .. "question")
end

-- The title's entries ---------------------------------------------------------

-- The title's entries pressed by their keys: the player choice and the
-- intro are hidden buttons, the options and the credits shown ones.
function RegisterFrontEndKeys()
  RegisterHotkey("p", "players")
  RegisterHotkey("o", "options")
  RegisterHotkey("c", "creditsentry")
  RegisterHotkey("i", "intro")
end
