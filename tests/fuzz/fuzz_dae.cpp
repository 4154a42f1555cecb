// Reads arbitrary bytes as a COLLADA document, the way the loader reads a
// damaged or hostile ".dae" file, then uses what it built as the engine does
// without a screen: model instances, skeletons posed by every animation at a
// few times, and skin meshes skinned by each model's skeleton. Seeds: the
// hand-made documents in tests/fixtures/collada.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/model3d/TDaeFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/TAssetManager.h"
#include "quiet_log.h"

using namespace VK50;

namespace {

template <typename T, typename F>
void ForEach(TQvLinkList<std::shared_ptr<T>>& list, F&& visit) {
  TQvIterator<std::shared_ptr<T>> it(list.Begin());
  TQvIterator<std::shared_ptr<T>> end(list.End());
  for (; !it.Equals(end); it.Next()) visit(*it.Value());
}

TAssetManager& Assets() {
  static TAssetManager* manager = [] {
    auto* m = new TAssetManager;
    SetAssetManager(m);
    return m;
  }();
  return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  Assets();
  {
    auto container = std::make_shared<TDaeFile>("models/fuzz/fuzz.dae");
    container->LoadFromBytes(reinterpret_cast<const char*>(data), size);
    auto clock = TClock::Create();
    T3dAnimationList running;
    ForEach(container->GetAnimations(), [&](const std::shared_ptr<TAnimation>& animation) {
      if (!std::dynamic_pointer_cast<TSkeletalAnimation>(animation)) __builtin_trap();
      running.PushBack(std::make_shared<T3dAnimationInstance>(animation, clock, 1.0f));
    });
    ForEach(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
      // Every index lies below the vertex count.
      for (int i = 0; i < mesh->GetIndexCount(); ++i)
        if (mesh->GetIndices()[i] >= mesh->GetVertexCount()) __builtin_trap();
    });
    ForEach(container->GetModels(), [&](const std::shared_ptr<TModel>& model) {
      auto instance = CreateModelInstance(model);
      auto skinned = std::dynamic_pointer_cast<TSkinnedModel>(model);
      if (!skinned || !skinned->GetSkeleton()) return;
      const std::shared_ptr<TSkeleton>& skeleton = skinned->GetSkeleton();
      for (int time : {0, 500, 100000}) {
        clock->SetTime(time);
        skeleton->ApplyAnimations(running);
        skeleton->UpdatePose();
        ForEach(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
          if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skin->ApplySkin(skeleton);
        });
      }
    });
  }
  // Entries of this input are gone: drop their registry names.
  Assets().ReleaseDeviceResources();
  return 0;
}
