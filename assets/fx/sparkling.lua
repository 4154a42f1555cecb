-- The sparkle that stays on an item with its own sparkle effect.
-- Particles are made only while gActive is true; the game sets it when the
-- effect starts and clears it when it ends; what was made lives out its time.
-- pScale multiplies the texture's size: images/spark.png is 32 pixels.
if gActive == nil then
  gActive = false
end
pLife = Allocate(1)
SetNumParticles(12)
SetTexture("images/spark.png")
SetBlendMode(kBlendAdditiveAlpha)
pPosition:Init(dLocus)
-- 13 pixels across.
pScale:Init(Value(0.4))
pColor:Init(Color(1, 1, 0.85, 0))
-- A particle counts its milliseconds and lives 800 of them: it lights up,
-- then fades.
pLife:Init(Value(0))
pLife:Anim(pLife + fAge())
pColor:Anim(fFade(pLife, Color(1, 1, 0.85, 0), Value(100), Color(1, 1, 0.85, 1), Value(700), Color(1, 1, 0.85, 0)))
pFrame:Anim(fExpire(fLess(Value(800), pLife)))

local due = NewParticleGenerator()

function Update(seconds)
  if gActive then
    local n = due(12, seconds * 1000)
    if n > 0 then
      CreateParticles(n)
    end
  end
end
