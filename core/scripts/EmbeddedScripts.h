// The engine's Lua libraries, carried in the binary as text: each is built
// from the .lua file of the same name in this folder.
#pragma once

#include <cstddef>

namespace VK50 {

struct TEmbeddedScript {
  const char* text;
  std::size_t size;
};

// "particles.lua": the vocabulary of particle effect scripts.
extern const TEmbeddedScript kParticleLibraryScript;
// "assetloadersupport.lua": the vocabulary of asset loader group files.
extern const TEmbeddedScript kAssetLoaderSupportScript;
// "guilibrary.lua": the vocabulary of screen scripts and dialog files, run
// in the GUI script (RunGuiLibrary).
extern const TEmbeddedScript kGuiLibraryScript;

}  // namespace VK50
