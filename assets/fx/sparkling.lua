-- The sparkle that stays on an item with its own sparkle effect.
-- Particles are made only while gActive is true; the game sets it when the
-- effect starts and clears it when it ends; what was made lives out its time.
if gActive == nil then
  gActive = false
end
pLife = Allocate(1)
SetNumParticles(12)
SetTexture("images/spark.png")
pPosition:Init(dLocus)
pScale:Init(Value(8))
pColor:Init(Color(1, 1, 0.85, 1))
-- A particle counts its milliseconds and lives 800 of them.
pLife:Init(Value(0))
pLife:Anim(pLife + fAge())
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
