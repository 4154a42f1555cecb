// Feeds arbitrary bytes to the animation XML reader, with the old script
// element read, and checks what it keeps of the frames and timelines.
#include <cstddef>
#include <cstdint>

#include "core/sprite/AnimationFile.h"

namespace {

VK50::TString ReadSetting(const VK50::TString& key, const VK50::TString& defaultValue) {
  return key == VK50::TString("animreadoldscript") ? VK50::TString("1") : defaultValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  static const bool kInstalled = (VK50::SetAnimationSettingReader(&ReadSetting), true);
  (void)kInstalled;
  VK50::TAnimatedTextureData animation;
  if (!VK50::ReadAnimationXml(reinterpret_cast<const char*>(data), size, "fuzz.xml", animation, {})) return 0;
  if (animation.frameCount != static_cast<std::int32_t>(animation.frames.size())) __builtin_trap();
  for (const auto& [name, timeline] : animation.timelines) {
    if (timeline == nullptr || !(timeline->GetName() == name)) __builtin_trap();
    for (int i = 0; i < timeline->GetKeyframeCount(); ++i) (void)timeline->GetKeyframe(i)->parameter.Length();
  }
  return 0;
}
