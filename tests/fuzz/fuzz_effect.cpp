// Reads arbitrary bytes as an effect chain, then walks the chain converting
// every colour and material as the effects do when they read themselves.
#include <cstddef>
#include <cstdint>

#include "core/schema/ProtoConvert.h"
#include "schema_fuzz_checks.h"

using namespace VK50;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VkProtoBuf::Effect chain;
  if (!ReadAndCheck(data, size, chain)) return 0;
  float sink = 0;
  int length = 0;
  for (const VkProtoBuf::Effect* effect = &chain; effect;
       effect = effect->has_next() ? &effect->next() : nullptr) {
    // A chain read from bytes is bounded by the nesting limit.
    if (++length > kSchemaNestingLimit + 1) __builtin_trap();
    TMaterial material;
    ProtoToMaterial(effect->effect3d().material(), material);
    ProtoToMaterial(effect->toon_shading_effect().material(), material);
    sink += material.power + ProtoToColor(effect->inking_effect().ink_color()).a +
            ProtoToColor(effect->effect3d().color()).r + effect->inking_effect().ink_width() +
            static_cast<float>(static_cast<int>(effect->abstract_effect().blend_mode()) +
                               static_cast<int>(effect->basic_effect().address_v()));
  }
  volatile float keep = sink;
  (void)keep;
  return 0;
}
