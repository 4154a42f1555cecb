// Reads arbitrary bytes as a P3D container, the way the loader reads a
// damaged or hostile ".p3d" file, and then uses every entry as the engine
// does without a screen: model instances with their effect clones, skin
// meshes skinned by each model's skeleton, skeletons posed by every
// animation at a few times, and every entry written back and read again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/model3d/TCamera.h"
#include "core/model3d/TContainerFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/TAssetManager.h"
#include "core/schema/SchemaReader.h"
#include "model3d_fuzz_support.h"
#include "quiet_log.h"

using namespace VK50;

using model3d_fuzz::Assets;
using model3d_fuzz::ForEach;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  Assets();
  {
    auto container = std::make_shared<TP3dFile>("models/fuzz/fuzz.p3d");
    if (!container->LoadFromBytes(data, size)) return 0;
    container->SetLoadState(TAsset::kLoaded);

    VkProtoBuf::P3dFile written;
    ForEach(container->GetAnimations(), [&](const std::shared_ptr<TAnimation>& animation) {
      if (auto skeletal = std::dynamic_pointer_cast<TSkeletalAnimation>(animation))
        skeletal->ToProto(*written.add_animations());
    });
    ForEach(container->GetCameras(), [&](const std::shared_ptr<TCamera>& camera) { camera->ToProto(*written.add_cameras()); });
    ForEach(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
      if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) {
        skin->ToSkinProto(*written.add_skins());
      } else {
        mesh->ToProto(*written.add_meshes());
      }
    });
    model3d_fuzz::PoseEverything(*container,
                                 [&](const std::shared_ptr<TModel>& model) { model->ToProto(*written.add_models()); });

    // What the entries write reads back as a container of the same counts.
    const std::string bytes = written.SerializeAsString();
    auto again = std::make_shared<TP3dFile>("models/fuzz/again.p3d");
    if (bytes.size() <= kSchemaBufferLimit) {
      if (!again->LoadFromBytes(bytes.data(), bytes.size())) __builtin_trap();
      again->SetLoadState(TAsset::kLoaded);
      if (again->GetMeshes().GetCount() != container->GetMeshes().GetCount() ||
          again->GetModels().GetCount() != container->GetModels().GetCount() ||
          again->GetCameras().GetCount() != container->GetCameras().GetCount() ||
          again->GetAnimations().GetCount() != container->GetAnimations().GetCount())
        __builtin_trap();
    }
  }
  // Entries of this input are gone: drop their registry names.
  Assets().ReleaseDeviceResources();
  return 0;
}
