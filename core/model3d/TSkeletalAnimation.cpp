/*
 * Implements 3D animation casting and keyed skeletal animations. CreateFromProto checks the
 * message, copies one rotation, translation and scale per key into each channel, then builds and
 * registers the animation; the constructor fixes the frame rate once. Sample finds the node's
 * channel, turns the clamped time into a fractional key index and blends the two neighbouring
 * keys. ToProto writes the channels back key by key.
 */
#include "core/model3d/TSkeletalAnimation.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/model3d/ContainerNames.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/skeletalanimation.pb.h"

namespace VK50 {

bool T3dAnimation::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || TAnimation::IsA(identity);
}

std::shared_ptr<T3dAnimation> T3dAnimation::Cast(const std::shared_ptr<TAnimation>& animation) {
  std::shared_ptr<TAnimation> current = animation;
  // The walk is bounded by kMaxTargetChain steps, so a chain of targets that loops back ends
  // instead of spinning.
  for (int depth = 0; current && depth < T2dAnimation::kMaxTargetChain; ++depth) {
    // A stand-in answers the is-a test for its target without being one.
    if (auto real = std::dynamic_pointer_cast<T3dAnimation>(current)) return real;
    current = current->GetTarget();
  }
  return {};
}

TSkeletalAnimation::TSkeletalAnimation(const TString& name, std::vector<TChannel> channels, float length)
    : T3dAnimation(name), mChannels(std::move(channels)), mLength(length) {
  for (const TChannel& channel : mChannels) {
    // Example: if the first channel with two or more keys has 10 rotations over 2.5 seconds, the
    // rate is 4 frames per second. When no channel has two keys, the rate stays 0; Sample never
    // reads it then, because every channel takes its single-key path.
    if (channel.rotations.size() >= 2) {
      mFrameRate = static_cast<float>(channel.rotations.size()) / mLength;
      break;
    }
  }
  SetLoadState(kLoaded);
}

bool TSkeletalAnimation::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || T3dAnimation::IsA(identity);
}

std::shared_ptr<TSkeletalAnimation> TSkeletalAnimation::CreateFromProto(const VkProtoBuf::SkeletalAnimation& message,
                                                                         const TString& baseName) {
  const TString name = TextOf(message.name());
  const float length = message.length();
  // Frame times divide by the length.
  if (!(length > 0)) {
    Log(FormatString("ERROR: TSkeletalAnimation %s: length %g is not above 0", EntryRegistryName(baseName, name),
                     length));
    return nullptr;
  }
  std::vector<TChannel> channels;
  channels.reserve(static_cast<std::size_t>(message.channels_size()));
  for (const auto& source : message.channels()) {
    const int keys = source.rotations_size();
    // Sampling reads translation k and scale k beside every rotation k.
    if (keys == 0 || source.positions_size() < keys || source.scales_size() < keys) {
      Log(FormatString("ERROR: TSkeletalAnimation %s: channel %s has %d rotations, %d translations and %d scales",
                       EntryRegistryName(baseName, name), source.name().c_str(), keys, source.positions_size(),
                       source.scales_size()));
      // One bad channel refuses the whole animation, and nothing is registered.
      return nullptr;
    }
    TChannel channel;
    channel.node = TextOf(source.name());
    channel.rotations.reserve(keys);
    channel.translations.reserve(keys);
    channel.scales.reserve(keys);
    // Only the first keys entries of each list are copied, so extra translations or scales are
    // dropped.
    for (int k = 0; k < keys; ++k) {
      channel.rotations.push_back(ProtoToQuat(source.rotations(k)));
      channel.translations.push_back(ProtoToVec3(source.positions(k)));
      channel.scales.push_back(ProtoToVec3(source.scales(k)));
    }
    channels.push_back(std::move(channel));
  }
  auto animation = std::make_shared<TSkeletalAnimation>(name, std::move(channels), length);
  RegisterContainerEntry(baseName, name, animation);
  return animation;
}

void TSkeletalAnimation::ToProto(VkProtoBuf::SkeletalAnimation& message) const {
  message.set_name(GetName().Data(), GetName().ByteLength());
  message.set_length(mLength);
  for (const TChannel& channel : mChannels) {
    auto* out = message.add_channels();
    out->set_name(channel.node.Data(), channel.node.ByteLength());
    // Keys follow the rotation count, so the three written lists always have the same length.
    for (std::size_t k = 0; k < channel.rotations.size(); ++k) {
      QuatToProto(channel.rotations[k], out->add_rotations());
      Vec3ToProto(channel.translations[k], out->add_positions());
      Vec3ToProto(channel.scales[k], out->add_scales());
    }
  }
}

float TSkeletalAnimation::GetFrameRate() const { return mFrameRate; }

bool TSkeletalAnimation::Sample(const TString& node, float t, TQuat& rotation, TVec3& translation,
                                TVec3& scale) const {
  // The negated comparisons also catch NaN: a NaN time fails the first test and samples at the
  // length.
  if (!(t < mLength)) t = mLength;
  if (!(t > 0)) t = 0;
  // A linear search in which the first channel whose node compares equal wins.
  const auto found = std::find_if(mChannels.begin(), mChannels.end(),
                                  [&](const TChannel& channel) { return channel.node.Compare(node) == 0; });
  if (found == mChannels.end()) return false;
  const TChannel& channel = *found;
  const int n = static_cast<int>(channel.rotations.size());
  // Every built channel has at least one key, so index 0 exists.
  if (n <= 1) {
    rotation = channel.rotations[0];
    translation = channel.translations[0];
    scale = channel.scales[0];
    return true;
  }
  // A length near 0 gives an infinite frame rate, which times 0 is NaN: the
  // start is key 0 at any rate.
  const float f = t > 0 ? GetFrameRate() * t : 0.0f;
  // Example: with 4 keys over 2 seconds the rate is 2. At t=0.75, f=1.5, so i0=1, i1=2 and a=0.5,
  // halfway between keys 1 and 2. At t=2, f=4 is held to i0=3, the last key.
  const int i0 = std::min(TruncateToInt32(f), n - 1);
  const int i1 = std::min(i0 + 1, n - 1);
  // At or past the last key there is no neighbour to blend with, so that key is returned as it is.
  if (i0 == i1) {
    rotation = channel.rotations[i0];
    translation = channel.translations[i0];
    scale = channel.scales[i0];
    return true;
  }
  const float a = f - static_cast<float>(i0);
  // Rotation blends along the sphere, while translation and scale blend linearly with the same
  // fraction.
  rotation = TQuat::Slerp(channel.rotations[i0], channel.rotations[i1], a);
  translation = channel.translations[i0] * (1 - a) + channel.translations[i1] * a;
  scale = channel.scales[i0] * (1 - a) + channel.scales[i1] * a;
  return true;
}

}  // namespace VK50
