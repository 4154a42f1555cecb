// COLLADA skeletal animations: each library_animations gives one
// TSkeletalAnimation named "animation" whose channels are the whole-matrix
// channels ("node/transform", "node/matrix") of its animations. Key times
// are not kept: the length is the latest last key time, and the keys are
// evenly spaced over it. Each key matrix splits into its translation, the
// lengths of its rotation columns (the scale) and its rotation as written,
// so that the pose rebuilds the matrix of the file.
#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/collada/DaeReadContext.h"

namespace VK50 {

namespace {

// The matrices use column vectors (translation in elements 3, 7, 11), and
// a pose rebuilds a key as rotation x scale (TSkeleton::UpdatePose scales
// the rotation's columns): the scale of axis j is the length of column j.
float ColumnLength(const TMat4& m, int column) {
  return std::sqrt(m[column] * m[column] + m[4 + column] * m[4 + column] + m[8 + column] * m[8 + column]);
}

void NormalizeColumn(TMat4& m, int column) {
  const float length = ColumnLength(m, column);
  if (length == 0) return;
  for (int row = 0; row < 3; ++row) m[4 * row + column] /= length;
}

TQuat NormalizedQuat(const TQuat& q) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (length == 0) return q;
  return TQuat(q.x / length, q.y / length, q.z / length, q.w / length);
}

bool ReadAnimation(TDaeReadContext& context, const TiXmlElement* animation,
                   std::vector<TSkeletalAnimation::TChannel>& channels, float& length) {
  bool ok = true;
  for (const TiXmlElement* source = DaeChild(animation, "source"); source != nullptr;
       source = source->NextSiblingElement("source"))
    ok = DaeReadSource(context, source) && ok;
  for (const TiXmlElement* channel = DaeChild(animation, "channel"); channel != nullptr;
       channel = channel->NextSiblingElement("channel")) {
    const std::string samplerId = DaeReference(channel, "source");
    const std::string target = DaeAttribute(channel, "target");
    std::size_t p = target.find("/transform");
    if (p == std::string::npos) p = target.find("/matrix");
    if (p == std::string::npos || target.find('(', p) != std::string::npos) continue;
    const TiXmlElement* sampler = DaeChild(animation, "sampler");
    while (sampler != nullptr && DaeAttribute(sampler, "id") != samplerId) sampler = sampler->NextSiblingElement("sampler");
    if (sampler == nullptr) continue;
    const TDaeAccessor* times = nullptr;
    const TDaeAccessor* values = nullptr;
    std::string timesSource;
    std::string valuesSource;
    for (const TiXmlElement* input = DaeChild(sampler, "input"); input != nullptr;
         input = input->NextSiblingElement("input")) {
      const std::string semantic = DaeAttribute(input, "semantic");
      if (semantic == "INPUT") {
        times = DaeFindFloatSource(input, context);
        timesSource = DaeReference(input, "source");
      }
      if (semantic == "OUTPUT") {
        values = DaeFindFloatSource(input, context);
        valuesSource = DaeReference(input, "source");
      }
    }
    if (!times || !values) continue;
    const auto refuse = [&](const std::string& why) {
      DaeLogError(context, "channel '" + target + "' " + why + "; the channel is not read");
      ok = false;
    };
    const std::string node = target.substr(0, p);
    const int keys = times->count;
    std::vector<TMat4> matrices;
    std::string why;
    if (const std::string few = DaeTooFewComponents(*times, 1, "time"); !few.empty()) {
      refuse("INPUT source " + DaeQuote(timesSource) + " " + few);
      continue;
    }
    if (!DaeReadMatrixSource(*values, context.unitScale, matrices, why)) {
      refuse("OUTPUT source " + DaeQuote(valuesSource) + " " + why);
      continue;
    }
    // One matrix per time: a channel with fewer or more cannot be sampled
    // as written.
    if (keys == 0 || static_cast<int>(matrices.size()) != keys) {
      refuse("has " + std::to_string(keys) + (keys == 1 ? " time and " : " times and ") +
             std::to_string(matrices.size()) + (matrices.size() == 1 ? " matrix" : " matrices"));
      continue;
    }
    length = std::max(length, times->Float(keys - 1, 0));
    TSkeletalAnimation::TChannel out;
    out.node = TString(node.data(), static_cast<int>(node.size()));
    for (int k = 0; k < keys; ++k) {
      TMat4 m = matrices[static_cast<std::size_t>(k)];
      out.translations.emplace_back(m[3], m[7], m[11]);
      m[3] = m[7] = m[11] = 0;
      out.scales.emplace_back(ColumnLength(m, 0), ColumnLength(m, 1), ColumnLength(m, 2));
      for (int column = 0; column < 3; ++column) NormalizeColumn(m, column);
      // The rotation as written, the convention of the rest matrices and of
      // the pose (TQuat::ToMatrix); its transpose would turn every bone the
      // other way.
      out.rotations.push_back(NormalizedQuat(TQuat::FromMatrix(m)));
    }
    channels.push_back(std::move(out));
  }
  return ok;
}

}  // namespace

bool DaeReadAnimationLibraries(TDaeReadContext& context) {
  bool ok = true;
  for (const TiXmlElement* library = DaeChild(context.root, "library_animations"); library != nullptr;
       library = library->NextSiblingElement("library_animations")) {
    std::vector<TSkeletalAnimation::TChannel> channels;
    float length = 0;
    for (const TiXmlElement* animation = DaeChild(library, "animation"); animation != nullptr;
         animation = animation->NextSiblingElement("animation"))
      ok = ReadAnimation(context, animation, channels, length) && ok;
    if (channels.empty()) continue;
    // Keys are spread over the length, so an animation needs one to play.
    if (!std::isfinite(length) || length <= 0) {
      Log(FormatString("ERROR: Collada File %s: animation ends at %f seconds; not loaded", context.fileName,
                       static_cast<double>(length)));
      ok = false;
      continue;
    }
    context.animations.PushBack(std::make_shared<TSkeletalAnimation>("animation", std::move(channels), length));
  }
  return ok;
}

}  // namespace VK50
