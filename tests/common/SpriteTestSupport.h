// Shared by the sprite tests: log capture, keyframe and ".anm" builders,
// animation files entered as memory files, settings given through the
// animation readers' setting hook.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/common/LogCapture.h"
#include "core/sprite/TAnimation.h"

namespace sprite_test {

using ::LogCapture;

VK50::T2dKeyFrame Key(std::int32_t command, std::int32_t time, const char* parameter = "");

// Little-endian ".anm" bytes.
class AnmWriter {
 public:
  AnmWriter& Tag(const char* tag);
  AnmWriter& Int(std::int32_t value);
  AnmWriter& Float(float value);
  AnmWriter& String(const std::string& text);
  // A length that claims more bytes than follow.
  AnmWriter& Raw(const std::string& bytes);
  const std::string& Bytes() const { return mBytes; }

 private:
  std::string mBytes;
};

// One setting seen by the animation readers while it exists; every other
// setting is absent.
class ScopedSettings {
 public:
  ScopedSettings(const char* key, const char* value);
  ~ScopedSettings();
};

// Files entered as memory files under their names while it exists.
class MemoryFiles {
 public:
  ~MemoryFiles();
  void Add(const std::string& name, const std::string& bytes);

 private:
  std::map<std::string, std::string> mFiles;
};

}  // namespace sprite_test
