// The loadable sound: one sound file, a volume group and the choice between
// decoding from the open file as it plays and holding the compressed file in
// memory. Sounds are found by name; playing one makes a TSoundInstance.
//
// Name form: a file name, optionally followed by "?" and options. After the
// first "?" two options are searched, in any order and with any separator:
// "group=" and a decimal number (the volume group, 0 without it), and
// "inmemory". The name is lower-cased first; the whole lower-cased name,
// options included, is the sound's key, so one file asked for with other
// options is another sound.
//
// TSound is an asset (core/render/TAsset.h): the asset manager keeps it
// under its whole lower-cased name, and the loader thread makes its data
// source. RegisterSoundKind makes the asset manager's "ogg" and "spx" names
// sounds.
//
// Rules:
// - GetSound, Play, Stop and GetLength run on the main thread; Process runs
//   on the loader thread.
// - A sound lives while someone holds it (the asset manager holds it weakly);
//   each playing instance holds its sound.
#pragma once

#include <memory>

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"
#include "core/sound/TSoundDataSource.h"

namespace VK50 {

class TSoundInstance;

class TSound : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TSound)

  TSound(const TString& fileName, int group, bool inMemory);
  ~TSound() override = default;

  // The sound of the name, made and registered when new; null for an empty
  // name or when no file is found (nothing logged). With loadNow the load is
  // done before the call returns, otherwise it is queued.
  static std::shared_ptr<TSound> GetSound(const TString& name, bool loadNow);

  VK50_ASSET_KIND("TSound", TAsset)
  // Makes the data source; logs "TSound Loader: No valid sound file found: %s"
  // and answers false when that fails.
  bool Process() override;

  // A new playing instance (loading first when the sound never loaded); null
  // when the sound failed to load.
  std::shared_ptr<TSoundInstance> Play(bool looping, float fade);
  // Stops every playing instance of this sound.
  void Stop(float fade);
  // Seconds; loads first when never loaded; 0 when loading failed.
  float GetLength();

  int GetGroup() const { return mGroup; }
  const TString& GetFileName() const { return mFileName; }
  bool IsInMemory() const { return mInMemory; }
  std::shared_ptr<TSoundDataSource> GetDataSource();

  TSound(const TSound&) = delete;
  TSound& operator=(const TSound&) = delete;

 private:
  int mGroup;
  TString mFileName;
  bool mInMemory;
  TMutex mLock;  // the data source is made on the loader thread
  std::shared_ptr<TSoundDataSource> mDataSource;
};

// Installs the asset kind of "ogg" and "spx" names: TSound::GetSound with the
// name as the asset manager resolved it, loaded in the background.
void RegisterSoundKind();

}  // namespace VK50
