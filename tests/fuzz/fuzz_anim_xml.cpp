// Feeds arbitrary bytes to the animation XML reader, with the old script
// element read, checks what it keeps of the frames and timelines, and plays
// the first timelines through a few clock steps (without a Lua script), so
// that hostile timelines reach the playback too.
#include <cstddef>
#include <cstdint>

#include "core/sprite/AnimationFile.h"
#include "core/sprite/T2dAnimationInstance.h"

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
  int played = 0;
  for (const auto& [name, timeline] : animation.timelines) {
    if (timeline == nullptr || !(timeline->GetName() == name)) __builtin_trap();
    if (++played > 4) continue;
    auto clock = VK50::TClock::Create();
    auto instance = VK50::T2dAnimationInstance::Create(timeline, clock);
    for (const std::int32_t ms : {0, 1, 17, 100, 350, 351, 1000, 5000, 5200}) {
      clock->SetTime(ms);
      instance->Update();
      if (ms == 350) instance->SetPaused(!instance->IsPaused());
      if (instance->GetKeyframeIndex() < -1) __builtin_trap();
    }
  }
  return 0;
}
