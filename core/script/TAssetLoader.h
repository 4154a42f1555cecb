// TAssetLoader: loads a named group of asset files in the background and
// reports how far it has come, for loading screens. A group is described by
// a Lua group file defining a global table of masks (such as
// "character1/*"), optional per-folder flags and atlas groups; the loader
// runs it in a private Lua state with the embedded "assetloadersupport.lua",
// collects the matching names from the asset-name table, and queues their
// loads. Images inside an atlas group are packed into one texture atlas
// instead. The loader keeps every asset and atlas it started alive for as
// long as it lives.
//
// Lua functions of the private state: "_AddFiles" (files, exclude, recurse),
// "SetFlags" (mask, flags), "Start", "GetNextFile" (files, after, recurse),
// "_StartAtlas" (name), "_EndAtlas"; the support script adds "Load",
// "AsAtlas", "Add", "AddTree", "Exclude", "ExcludeTree" and their helpers.
//
// Rules:
// - Main thread only; the loads themselves run on the loader thread, and
//   GetProgress reads their states without a lock.
// - Each RegisterLua + Start pair adds a group; totals only grow.
// - GetProgress sleeps "assetloaderdelay" milliseconds (default 25) while
//   loading is incomplete, giving the loader thread time.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {

class TAsset;
class TTextureAtlas;

class TAssetLoader {
 public:
  using TNameSet = std::set<TString>;

  TAssetLoader();
  virtual ~TAssetLoader();
  TAssetLoader(const TAssetLoader&) = delete;
  TAssetLoader& operator=(const TAssetLoader&) = delete;

  // Runs the group file and, when it ran and tableName is given,
  // "Load" on the global table of that name. False when the file does not
  // run or the name names no table.
  bool RegisterLua(const TString& fileName, const TString& tableName);
  // Closes an atlas group left open, then starts the collected loads.
  void Start();
  // 0..1; 1 when nothing was started.
  float GetProgress();
  // The next asset name after "after" beginning with the prefix (only names
  // without a further "/" unless recurse); "" at the end. An empty "after"
  // starts at the prefix itself.
  virtual TString GetNextFile(const TString& prefix, const TString& after, bool recurse);

  void AddFiles(const TString& prefix, bool exclude, bool recurse);
  void SetFlags(const TString& mask, const TString& flags);
  void StartAtlas(const TString& name);
  void EndAtlas();
  // The name with the flag lists of every mask it begins with appended as
  // options.
  TString ApplyFlags(const TString& name) const;
  // Drops the frame images of every "B.xml" in the set: the names that
  // begin with B followed by "." or "_".
  static void PruneXmlFrames(TNameSet& names);

  const TNameSet& GetFiles() const;
  const TNameSet& GetAtlasFiles() const;
  const std::vector<std::shared_ptr<TAsset>>& GetAssets() const;
  const std::vector<std::shared_ptr<TTextureAtlas>>& GetAtlases() const;

 private:
  struct TState;

  void LoadFiles();
  static int FileSize(const TString& name);

  TState* mState;
};

}  // namespace VK50
