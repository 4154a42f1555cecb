-- The trail that follows an item flying into the inventory.
-- Particles are made only while gActive is true; the game sets it when the
-- effect starts and clears it when it ends; what was made lives out its time.
if gActive == nil then
  gActive = false
end
pLife = Allocate(1)
SetNumParticles(32)
SetTexture("images/spark.png")
pPosition:Init(dLocus)
pScale:Init(Value(12))
pColor:Init(Color(1, 0.85, 0.5, 1))
-- A particle counts its milliseconds and lives 400 of them.
pLife:Init(Value(0))
pLife:Anim(pLife + fAge())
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
