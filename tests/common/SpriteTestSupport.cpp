/*
 * Builders and scoped fakes for the sprite tests. Key fills a keyframe. AnmWriter appends
 * little-endian words to a byte string, and each method returns the writer for chaining.
 * ScopedSettings installs a one-entry map as the animation setting reader. MemoryFiles keeps file
 * bytes in a map so that the registered pointers stay valid until destruction.
 */
#include "tests/common/SpriteTestSupport.h"

#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/sprite/AnimationFile.h"
#include "platform/posix/test_api.h"

namespace sprite_test {

namespace {

std::map<std::string, std::string> sSettings;

VK50::TString ReadSetting(const VK50::TString& key, const VK50::TString& defaultValue) {
  const auto found = sSettings.find(key.Data());
  return found != sSettings.end() ? VK50::TString(found->second.c_str()) : defaultValue;
}

}  // namespace

VK50::T2dKeyFrame Key(std::int32_t command, std::int32_t time, const char* parameter) {
  VK50::T2dKeyFrame key;
  key.command = command;
  key.time = time;
  key.parameter = parameter;
  return key;
}

AnmWriter& AnmWriter::Tag(const char* tag) {
  mBytes.append(tag, 4);
  return *this;
}

AnmWriter& AnmWriter::Int(std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  // Writes the low byte first, so 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) mBytes.push_back(static_cast<char>(word >> shift & 0xFF));
  return *this;
}

AnmWriter& AnmWriter::Float(float value) {
  std::int32_t word;
  // Copies the float's bit pattern, not its numeric value, into the word.
  std::memcpy(&word, &value, sizeof word);
  return Int(word);
}

AnmWriter& AnmWriter::String(const std::string& text) {
  Int(static_cast<std::int32_t>(text.size()));
  mBytes += text;
  return *this;
}

AnmWriter& AnmWriter::Raw(const std::string& bytes) {
  mBytes += bytes;
  return *this;
}

ScopedSettings::ScopedSettings(const char* key, const char* value) {
  // The assignment replaces any earlier entry, so only this key is seen; a second live instance
  // would take over the shared map.
  sSettings = {{key, value}};
  VK50::SetAnimationSettingReader(&ReadSetting);
}

ScopedSettings::~ScopedSettings() {
  VK50::SetAnimationSettingReader(nullptr);
  sSettings.clear();
}

MemoryFiles::~MemoryFiles() {
  // Registers each name again with length 0 before the map frees the stored bytes.
  for (const auto& [name, bytes] : mFiles) VK50::RegisterMemoryFile(name.c_str(), bytes.data(), 0);
}

void MemoryFiles::Add(const std::string& name, const std::string& bytes) {
  // Stores the bytes in the map first and registers a pointer into that stored copy, so the
  // pointer stays valid. Adding the same name again overwrites the copy in place and registers it
  // again.
  std::string& stored = mFiles[name];
  stored = bytes;
  VK50::RegisterMemoryFile(name.c_str(), stored.data(), static_cast<unsigned long>(stored.size()));
}

}  // namespace sprite_test
