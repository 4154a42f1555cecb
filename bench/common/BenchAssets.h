// The process's asset manager for benchmarks that load assets: made and
// installed on first use, kept for the whole run.
#pragma once

#include "core/render/TAssetManager.h"

inline VK50::TAssetManager& BenchAssets() {
  static VK50::TAssetManager* manager = [] {
    auto* made = new VK50::TAssetManager;
    VK50::SetAssetManager(made);
    return made;
  }();
  return *manager;
}
