// The readers of animation descriptions: the XML description (the normal
// form, read through ParseXmlDocument, any root element) and the older binary
// ".anm" file, read only while the setting "animreadoldscript" is on. Both
// fill a TAnimatedTextureData: image names and values, frames with anchors,
// and the timelines (or the default one).
//
// Rules for callers:
// - Descriptions are outside data: every count and length is checked against
//   the bytes that are there before anything is allocated. A description
//   that fails gives a log line (the XML checks and the ".anm" counts) and
//   false, and the record must then be treated as empty.
// - The ".anm" layout is little-endian without alignment; a file cut inside
//   its last records reads the missing values as 0 and the missing strings
//   as empty. A negative frame or anchor count, or one beyond what the bytes
//   left can hold at the smallest record size (the last record may be cut
//   short), fails the read; a string longer than the bytes left reads as
//   empty.
// - Settings come through the reader installed with
//   SetAnimationSettingReader (the application installs the settings map's
//   GetSetting); without one every setting is absent. "animreadoldscript" is
//   read once and kept until a reader is installed again.
// - Any thread, one record per call; the loader thread reads while the
//   texture loads.
#pragma once

#include <cstddef>
#include <memory>

#include "core/foundation/TString.h"
#include "core/sprite/TAnimatedTextureData.h"

namespace VK50 {

// The largest ".anm" file read; a bigger one is refused with a log line.
inline constexpr std::size_t kMaxAnimFileBytes = 64 * 1024 * 1024;
// Smallest records of an ".anm" file, for the count checks: a frame of six
// ints, six floats, an empty name and no anchors (plus the alpha from
// version 2 on); an anchor of two ints and an empty name.
inline constexpr std::size_t kMinAnmFrameBytes = 56;
inline constexpr std::size_t kMinAnmAnchorBytes = 12;

// The settings map's GetSetting: the value, or the default when absent.
using TAnimationSettingReader = TString (*)(const TString& key, const TString& defaultValue);
void SetAnimationSettingReader(TAnimationSettingReader reader);
// "animreadoldscript": read once (a leading integer not 0), then kept.
bool IsAnimReadOldScriptSet();

// The size bytes of an XML description; assetName names it in log lines.
bool ReadAnimationXml(const char* bytes, std::size_t size, const TString& assetName, TAnimatedTextureData& data,
                      const std::weak_ptr<TAnimatedTexture>& owner);
// The size bytes of an ".anm" file.
bool ReadAnimationAnm(const unsigned char* bytes, std::size_t size, TAnimatedTextureData& data,
                      const std::weak_ptr<TAnimatedTexture>& owner);

// The description of the texture named assetName (options after "?" are
// ignored): the name itself, else with ".xml", else, while
// "animreadoldscript" is on, with ".anm". A name containing ".xml" is read as
// XML; one containing ".anm" as ".anm" while "animreadoldscript" is on;
// anything else fails.
bool ReadAnimationDescription(const TString& assetName, TAnimatedTextureData& data,
                              const std::weak_ptr<TAnimatedTexture>& owner);

}  // namespace VK50
