-- The sparkle that follows an item flying into the inventory: small soft
-- glints about the item's centre that travel with it and fade out.
-- Particles are made only while gActive is true; the game sets it when the
-- effect starts and clears it when it ends (the effect then moves far off
-- the screen, and what was made goes with it).
-- pScale multiplies the texture's size: images/spark.png is 32 pixels.
if gActive == nil then
  gActive = false
end
pLife = Allocate(1)
pOffset = Allocate(2)
SetNumParticles(32)
SetTexture("images/spark.png")
SetBlendMode(kBlendAdditiveAlpha)
-- Each glint keeps its place about the item, up to 14 pixels away, and is
-- 10 to 18 pixels across.
pOffset:Init(f2dRadius(fRange(Value(0), Value(14))))
pPosition:Init(dLocus + pOffset)
pScale:Init(fRange(Value(0.3), Value(0.55)))
pColor:Init(Color(1, 0.9, 0.6, 0))
-- A particle counts its milliseconds and lives 400 of them: it lights up,
-- then fades.
pLife:Init(Value(0))
pLife:Anim(pLife + fAge())
pPosition:Anim(dLocus + pOffset)
pColor:Anim(fFade(pLife, Color(1, 0.9, 0.6, 0), Value(80), Color(1, 0.9, 0.6, 1), Value(320), Color(1, 0.9, 0.6, 0)))
pFrame:Anim(fExpire(fLess(Value(400), pLife)))

local due = NewParticleGenerator()

function Update(seconds)
  if gActive then
    local n = due(50, seconds * 1000)
    if n > 0 then
      CreateParticles(n)
    end
  end
end
