// Reads arbitrary bytes as a COLLADA document, the way the loader reads a
// damaged or hostile ".dae" file, then uses what it built as the engine does
// without a screen (model3d_fuzz_support.h) and checks every mesh index
// against its vertex count. Seeds: the hand-made documents in
// tests/fixtures/collada (tests/fuzz/seeds/fuzz_dae).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/model3d/TDaeFile.h"
#include "model3d_fuzz_support.h"
#include "quiet_log.h"

using namespace VK50;
using model3d_fuzz::Assets;
using model3d_fuzz::ForEach;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  Assets();
  {
    auto container = std::make_shared<TDaeFile>("models/fuzz/fuzz.dae");
    container->LoadFromBytes(reinterpret_cast<const char*>(data), size);
    ForEach(container->GetMeshes(), [&](const std::shared_ptr<TMesh>& mesh) {
      for (int i = 0; i < mesh->GetIndexCount(); ++i)
        if (mesh->GetIndices()[i] >= mesh->GetVertexCount()) __builtin_trap();
    });
    model3d_fuzz::PoseEverything(*container, [](const std::shared_ptr<TModel>&) {});
  }
  // Entries of this input are gone: drop their registry names.
  Assets().ReleaseDeviceResources();
  return 0;
}
