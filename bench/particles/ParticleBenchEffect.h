// The effect bench_particles animates: 20,000 particles with position,
// velocity, gravity and a colour fade, written with the particle library.
// The particle tests run it too, batched and particle by particle.
#pragma once

inline constexpr const char* kParticleBenchEffect =
    "RequireVelocity()\n"
    "pAge = Allocate(1)\n"
    "SetNumParticles(20000)\n"
    "pPosition:Init(Vec2(512, 384))\n"
    "pVelocity:Init(f2dRadius(100))\n"
    "SetUpGravity(50)\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fTimeScale(1))\n"
    "pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 2, Color(1, 0.5, 0, 0)))\n"
    "CreateParticles(20000)\n";
