-- The night pond, reached through the room's window: clouds drift over the
-- stars (a sky layer whose holes let the stars through), the pond sways and
-- ripples where it is pressed, and a lantern's spot cuts the dark open. The
-- spot follows the pointer over the reeds, whose tip shows while it is
-- there. A firefly flies once along its path over the bank
-- ("splines/firefly.xml"), its glow changing at the path's points, and a
-- star twinkles through the same glows on its own. The close button, and
-- Escape, lead back to the room.

local kPondItems = [==[
  Sky { name = "pond_sky", x = 0, y = 0, w = 1024, h = 300, image = "images/pond/clouds.png",
        speed = 0.01, horzVCount = 9, vertVCount = 4,
        holes = { { x = 2, y = 1, r = 2 }, { x = 6, y = 2, r = 1 } } },
  Water { name = "pond_water", x = 192, y = 480, image = "images/pond/water.png", enabled = true,
          horzVCount = 16, vertVCount = 10, amplitudeX = 2, amplitudeY = 1, waves = true,
          waveX = 192, waveY = 480, waveW = 640, waveH = 200, waveAmplitude = 6 },
  FlashLight { name = "it_flashlight_spot", x = 0, y = 0, w = 1024, h = 768, image = "images/pond/dark.png" },
  GameItemEx { name = "pond_firefly", image = "anim/firefly", spline = "firefly.xml" },
  GameItemEx { name = "pond_star", image = "anim/firefly", x = 880, y = 80, morphTime = 300, frameTime = 600,
               start = true },
  RolloverWindow { name = "pond_reeds", x = 750, y = 460, w = 220, h = 170,
                   OnMouseEnter = "Pond_ShowTip(thisItem)", OnMouseLeave = "Pond_ShowTip('')" },
  GameItem { name = "pond_back", state = 0x101, x = 974, y = 110, w = 40, h = 40, image = "images/close",
             OnClick = "Game_GoTo('MainGameScene')", Tip = "tip_back" },
  CloseUpEscape("pond_escape", function() Game_GoTo('MainGameScene') end),
]==]

-- The scene's window in the game window's description.
function Pond_Scene()
  return ImageWindow { name = "NightPond", x = 0, y = 0, w = 1024, h = 768, image = "images/pond/bank",
                       childrenItems = kPondItems, OnLoaded = function() Pond_Loaded() end }
end

function Pond_Loaded()
  -- The lantern glides to the pond and stays there until the pointer
  -- reaches the reeds.
  MoveFlashLightTo(512, 560, true)
  -- The firefly sets off along its path.
  StartSplineMove("pond_firefly")
end

-- The reeds' tip while the pointer is over them (name "pond_reeds"); on
-- entering, the lantern is let go to follow the pointer.
function Pond_ShowTip(name)
  if name ~= "" then
    MoveFlashLightTo(0, 0, false)
  end
  SetLabel("tipline", name ~= "" and GetString("tip_" .. name) or "")
end
