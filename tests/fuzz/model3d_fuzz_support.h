// What the 3D container fuzz targets share: the process's asset manager,
// a walk over a container list, and using a loaded container as the engine
// does without a screen (model instances, skeletons posed by every
// animation at a few times, skin meshes skinned by each model's skeleton).
#pragma once

#include <memory>

#include "core/model3d/TContainerFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/TAssetManager.h"

namespace model3d_fuzz {

template <typename T, typename F>
void ForEach(VK50::TQvLinkList<std::shared_ptr<T>>& list, F&& visit) {
  VK50::TQvIterator<std::shared_ptr<T>> it(list.Begin());
  VK50::TQvIterator<std::shared_ptr<T>> end(list.End());
  for (; !it.Equals(end); it.Next()) visit(*it.Value());
}

inline VK50::TAssetManager& Assets() {
  static VK50::TAssetManager* manager = [] {
    auto* m = new VK50::TAssetManager;
    VK50::SetAssetManager(m);
    return m;
  }();
  return *manager;
}

// Runs every animation on every model's skeleton and skins every skin mesh
// with it; visitModel sees each model first.
template <typename F>
void PoseEverything(VK50::TContainerFileImpl& container, F&& visitModel) {
  using namespace VK50;
  auto clock = TClock::Create();
  T3dAnimationList running;
  ForEach(container.GetAnimations(), [&](const std::shared_ptr<TAnimation>& animation) {
    if (!std::dynamic_pointer_cast<TSkeletalAnimation>(animation)) __builtin_trap();
    running.PushBack(std::make_shared<T3dAnimationInstance>(animation, clock, 1.0f));
  });
  ForEach(container.GetModels(), [&](const std::shared_ptr<TModel>& model) {
    visitModel(model);
    auto instance = CreateModelInstance(model);
    auto skinned = std::dynamic_pointer_cast<TSkinnedModel>(model);
    if (!skinned || !skinned->GetSkeleton()) return;
    const std::shared_ptr<TSkeleton>& skeleton = skinned->GetSkeleton();
    for (int time : {0, 500, 100000}) {
      clock->SetTime(time);
      skeleton->ApplyAnimations(running);
      skeleton->UpdatePose();
      ForEach(container.GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
        if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skin->ApplySkin(skeleton);
      });
    }
  });
}

}  // namespace model3d_fuzz
