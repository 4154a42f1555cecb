-- The developer's level switch, opened with RunDebugSwitch() as a modal
-- dialog (DoModal of this file). The slider on the right scrolls the strip
-- of level buttons; a level button closes the switch and opens its level.
-- Every level of the demo is available, so each button is switched on.

local kSwitch = "scripts/base/debug/debugswitch.lua"
local kFont = "fonts/default.ttf"
local kRail = "images/debug/switchrail.png"
local kThumb = "images/debug/switchthumb.png"

-- The demo's levels, in strip order.
local kLevels =
{
  {
    name = "level_scene3d", label = "debug_level_scene3d",
    open = function() dofile("scripts/levels/scene3d/scene3d.lua") end,
  },
  {
    name = "level_physics", label = "debug_level_physics",
    open = function()
      PushModal("physicspuzzle")
      dofile("scripts/levels/physics/puzzle.lua")
    end,
  },
}

local kButtonHeight = 60
local kStripWidth = 400
local kSwitchHeight = 360
-- The strip starts below the title and is at least as tall as the switch,
-- which the slider scrolls it against.
local kTitleHeight = 50

local function Close()
  DoPopModal(kSwitch)
end

local function LevelButton(level, index)
  return Button
  {
    name = level.name, type = 1,
    x = 0, y = kTitleHeight + (index - 1) * kButtonHeight, w = kStripWidth, h = kButtonHeight - 8,
    command = function()
      Close()
      level.open()
    end,
    Text
    {
      name = level.name .. "_label", label = level.label,
      x = 0, y = 0, w = kStripWidth, h = kButtonHeight - 8,
      font = { kFont, 28, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
  }
end

local stripHeight = kTitleHeight + #kLevels * kButtonHeight
if stripHeight < kSwitchHeight then
  stripHeight = kSwitchHeight
end
local strip = { name = "it_debug_switch_buttons", x = 20, y = 0, w = kStripWidth, h = stripHeight }
for index, level in ipairs(kLevels) do
  strip[index] = LevelButton(level, index)
end

MakeDialog
{
  DebugSwitch
  {
    name = "debugswitch", x = kCenter, y = kCenter, w = 480, h = kSwitchHeight, clipping = true,
    Text
    {
      name = "debugswitchtitle", label = "debug_switch_title",
      x = 0, y = 0, w = 480, h = 40,
      font = { kFont, 30, Color(214, 206, 232) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    GameItem(strip),
    Slider
    {
      name = "switchlevelslider", x = 450, y = 50, w = 16, h = 250,
      railtop = kRail, railmid = kRail, railbot = kRail, sliderimage = kThumb, sliderrollimage = kThumb,
    },
    Button
    {
      name = "debugswitchclose", cancel = true, x = 140, y = 310, w = 200, h = 40, command = Close,
      Text
      {
        name = "debugswitchcloselabel", label = "debug_switch_close", x = 0, y = 0, w = 200, h = 40,
        font = { kFont, 24, Color(214, 206, 232) },
        flags = kHAlignCenter + kVAlignCenter,
      },
    },
  },
}

for _, level in ipairs(kLevels) do
  EnableLevelButton(level.name)
end
