/*
 * Finds sound files and makes decoded-PCM data sources through the builder map keyed by extension,
 * and copies a data source into memory. FindSoundFile and Create both walk
 * GetSoundDataSourceBuilders, which holds the Ogg builder from its first use. TMemDataSource
 * decodes its whole source once in the constructor. After that it serves reads from the buffer
 * under its own lock.
 */
#include "core/sound/TSoundDataSource.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/sound/TOggDataSource.h"

namespace VK50 {

TSoundDataSourceBuilders& GetSoundDataSourceBuilders() {
  static TSoundDataSourceBuilders builders;
  // The Ogg builder is the one the engine ships; it is in the map before
  // anyone looks, whatever the order of static construction.
  static const bool registered = (builders.emplace("ogg", &TOggDataSourceBuilder::Get()), true);
  (void)registered;
  return builders;
}

TString TSoundDataSource::FindSoundFile(const TString& name) {
  // A name that exists exactly as given wins, even when it has no extension.
  if (FileExists(name)) return name;
  for (const auto& entry : GetSoundDataSourceBuilders()) {
    const TString candidate = name + "." + entry.first;
    if (FileExists(candidate)) return candidate;
  }
  return TString();
}

std::shared_ptr<TSoundDataSource> TSoundDataSource::Create(const TString& name, bool streaming) {
  TSoundDataSourceBuilders& builders = GetSoundDataSourceBuilders();
  // The last dot decides, so "a.b.ogg" looks up "ogg". An unregistered extension, or none at all,
  // falls through to the probing loop below.
  const int dot = name.FindChar('.', TString::kBackward);
  if (dot >= 0) {
    const auto found = builders.find(name.Substring(dot + 1));
    if (found != builders.end()) return found->second->Create(name, streaming);
  }
  for (const auto& entry : builders) {
    // The builder adds the extension itself.
    if (FileExists(name + "." + entry.first)) return entry.second->Create(name, streaming);
  }
  return nullptr;
}

TMemDataSource::TMemDataSource(TSoundDataSource& source) {
  mChannels = source.GetChannels();
  mFrequency = source.GetFrequency();
  mLength = source.GetLength();
  const std::int64_t size = source.GetSize();
  // An empty source or one over INT_MAX bytes leaves mPcm null and mSize 0, so every Read answers
  // 0.
  if (size <= 0 || size > INT_MAX) return;
  mPcm.reset(new unsigned char[static_cast<std::size_t>(size)]);
  // mSize takes what Read actually returned, which may be less than size.
  mSize = source.Read(mPcm.get(), 0, static_cast<int>(size));
}

int TMemDataSource::Read(void* buffer, int position, int count) {
  TMutexLock lock(mLock);
  if (position < 0 || position >= mSize || count <= 0) return 0;
  // For example, with mSize 1000, position 900 and count 256, n is 100.
  const int n = std::min(count, mSize - position);
  std::memcpy(buffer, mPcm.get() + position, static_cast<std::size_t>(n));
  return n;
}

}  // namespace VK50
