// Reads arbitrary bytes as an effect chain, walks the chain converting every
// colour and material as the effects do when they read themselves, then
// makes the effects (TEffect::CreateFromProto) and checks that what they
// write reads back as the same effects: writing again gives the same bytes,
// and so does a clone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/render/TEffect.h"
#include "core/schema/ProtoConvert.h"
#include "schema_fuzz_checks.h"

using namespace VK50;

namespace {

std::string Written(const TEffect& effect) {
  VkProtoBuf::Effect message;
  effect.Serialize(&message);
  return message.SerializeAsString();
}

}  // namespace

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

  const std::shared_ptr<TEffect> effect = TEffect::CreateFromProto("models/fuzz/fuzz.p3d", chain);
  if (!effect) return 0;
  const std::string once = Written(*effect);
  if (Written(*effect->Clone()) != once) __builtin_trap();
  VkProtoBuf::Effect written;
  if (!ReadSchemaMessage(once.data(), once.size(), written)) __builtin_trap();
  const std::shared_ptr<TEffect> again = TEffect::CreateFromProto("models/fuzz/fuzz.p3d", written);
  if (!again || Written(*again) != once) __builtin_trap();
  return 0;
}
