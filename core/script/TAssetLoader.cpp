/*
 * Collects asset names from a Lua group file into a plain name set and an atlas name set, then
 * starts their loads and weighs each by file size so GetProgress can report a fraction.
 * RegisterLua runs the group file in a private script, whose bound functions reach this loader
 * through a TAssetLoaderLua face. AddFiles, SetFlags and the atlas calls fill the shared TState,
 * and Start turns its name sets into assets and atlases. Each name set is cleared once it is used,
 * while assets, atlases and their weights build up for the loader's whole life.
 */
#include "core/script/TAssetLoader.h"

#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TAssetManager.h"
#include "core/render/TTextureAtlas.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "core/scripts/EmbeddedScripts.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

// Compares bytes from the start, so an empty prefix matches every text.
bool StartsWith(const TString& text, const TString& prefix) {
  const int length = prefix.ByteLength();
  return text.ByteLength() >= length && std::memcmp(text.Data(), prefix.Data(), static_cast<std::size_t>(length)) == 0;
}

}  // namespace

// atlases and atlasWeights run in parallel: index i of one belongs to index i of the other.
// atlasDepth counts the open atlas groups, and atlasName holds the first non-empty name given
// while a group is open.
struct TAssetLoader::TState {
  std::map<TString, TString> flags;
  TNameSet files;
  TNameSet atlasFiles;
  std::vector<std::shared_ptr<TTextureAtlas>> atlases;
  std::vector<std::int32_t> atlasWeights;
  std::vector<std::shared_ptr<TAsset>> assets;
  // GetProgress looks up each listed asset here with at(), so LoadFiles writes the entry before it
  // pushes the asset into the list.
  std::map<std::shared_ptr<TAsset>, std::int32_t> assetWeights;
  std::int32_t atlasDepth = 0;
  TString atlasName;
  std::int32_t totalWeight = 0;
  // Atlases whose weight is in totalWeight already, so a later Start does
  // not count them twice.
  std::size_t countedAtlases = 0;
};

// The Lua face of a loader: "_AddFiles" answers 0.
class TAssetLoaderLua {
 public:
  // Only forwards calls and holds a reference. RegisterLua makes both this face and the script
  // locals, and the script's state closes with the script.
  explicit TAssetLoaderLua(TAssetLoader& loader) : mLoader(loader) {}
  int AddFiles(TString files, bool exclude, bool recurse) {
    mLoader.AddFiles(files, exclude, recurse);
    return 0;
  }
  void SetFlags(TString mask, TString flags) { mLoader.SetFlags(mask, flags); }
  void Start() { mLoader.Start(); }
  TString GetNextFile(TString files, TString after, bool recurse) { return mLoader.GetNextFile(files, after, recurse); }
  void StartAtlas(TString name) { mLoader.StartAtlas(name); }
  void EndAtlas() { mLoader.EndAtlas(); }

 private:
  TAssetLoader& mLoader;
};

TAssetLoader::TAssetLoader() : mState(new TState) {}

TAssetLoader::~TAssetLoader() { delete mState; }

const TAssetLoader::TNameSet& TAssetLoader::GetFiles() const { return mState->files; }
const TAssetLoader::TNameSet& TAssetLoader::GetAtlasFiles() const { return mState->atlasFiles; }
const std::vector<std::shared_ptr<TAsset>>& TAssetLoader::GetAssets() const { return mState->assets; }
const std::vector<std::shared_ptr<TTextureAtlas>>& TAssetLoader::GetAtlases() const { return mState->atlases; }

bool TAssetLoader::RegisterLua(const TString& fileName, const TString& tableName) {
  TScript script;
  // The bound member pointers point at this local face, and the script's destructor closes the
  // state, so nothing can call them after this function returns.
  TAssetLoaderLua face(*this);
  lua_State* state = script.GetState();
  TLuaBinder bind(state);
  bind("_AddFiles", &face, &TAssetLoaderLua::AddFiles);
  bind("SetFlags", &face, &TAssetLoaderLua::SetFlags);
  bind("Start", &face, &TAssetLoaderLua::Start);
  bind("GetNextFile", &face, &TAssetLoaderLua::GetNextFile);
  bind("_StartAtlas", &face, &TAssetLoaderLua::StartAtlas);
  bind("_EndAtlas", &face, &TAssetLoaderLua::EndAtlas);

  // The support script runs protected and the stack is put back to top afterwards, so an error in
  // it is dropped and the group file still runs.
  const int top = lua_gettop(state);
  if (luaL_loadbuffer(state, kAssetLoaderSupportScript.text, kAssetLoaderSupportScript.size,
                      "assetloadersupport.lua") == 0)
    lua_pcall(state, 0, LUA_MULTRET, 0);
  lua_settop(state, top);

  bool result = script.RunFile(fileName);
  if (result && tableName.HasText()) {
    // _ALERT sits below Load and its argument as the message handler, so an error inside Load is
    // logged but leaves result unchanged.
    LuaRawGetGlobal(state, "_ALERT");
    const int handler = lua_gettop(state);
    LuaRawGetGlobal(state, "Load");
    LuaRawGetGlobal(state, tableName.Data());
    // A missing global, or one that is not a table, answers false without calling Load.
    if (!lua_istable(state, -1)) {
      result = false;
    } else {
      lua_pcall(state, 1, 0, handler);
    }
    lua_settop(state, top);
  }
  return result;
}

TString TAssetLoader::GetNextFile(const TString& prefix, const TString& after, bool recurse) {
  TString name = after;
  // name starts as after and is answered only when FindNextAsset succeeds; the empty answer is
  // what ends AddFiles' loop.
  return FindNextAsset(prefix, name, recurse) ? name : TString();
}

void TAssetLoader::AddFiles(const TString& prefix, bool exclude, bool recurse) {
  TString walk;
  // Each round asks for the name after walk, until GetNextFile answers empty.
  for (;;) {
    const TString next = GetNextFile(prefix, walk, recurse);
    if (!next.HasText()) return;
    walk = next;
    // Chosen per name, so while an atlas group is open (atlasDepth > 0) the names go to the atlas
    // set.
    TNameSet& target = mState->atlasDepth > 0 ? mState->atlasFiles : mState->files;
    if (exclude) {
      target.erase(walk);
    } else if (target.find(walk) == target.end()) {
      // Only a name not yet in the set gets its flags and is inserted, and walk then holds that
      // flagged name.
      walk = ApplyFlags(walk);
      target.insert(walk);
    }
    // An exact asset name stands for itself, not for the longer names it
    // happens to begin ("a/b.png" is not "a/b.png.bak").
    if (next == prefix) return;
  }
}

// A later call with the same mask replaces that mask's flags.
void TAssetLoader::SetFlags(const TString& mask, const TString& flags) { mState->flags[mask] = flags; }

TString TAssetLoader::ApplyFlags(const TString& name) const {
  const std::map<TString, TString>& flags = mState->flags;
  // lower_bound gives the first mask not below the name. The walk then goes back through earlier
  // masks while each is a prefix of the name. The first mask's flags go behind "?", later ones
  // behind ",". Example: with {"ui/": "nomip"}, the name "ui/a.png" becomes "ui/a.png?nomip".
  auto it = flags.lower_bound(name);
  TString result = name;
  while (it != flags.begin()) {
    --it;
    if (!StartsWith(name, it->first)) break;
    result.Append(result.FindChar('?') >= 0 ? "," : "?");
    result.Append(it->second);
  }
  return result;
}

void TAssetLoader::PruneXmlFrames(TNameSet& names) {
  std::vector<TString> animations;
  for (const TString& name : names) {
    const int length = name.ByteLength();
    // The ".xml" names are collected first, so erasing from names below does not disturb this
    // loop.
    if (length >= 4 && std::strcmp(name.Data() + length - 4, ".xml") == 0) animations.push_back(name);
  }
  for (const TString& xml : animations) {
    if (names.find(xml) == names.end()) continue;  // itself a frame of an earlier one
    const TString base(xml.Data(), xml.ByteLength() - 4);
    const std::size_t baseLength = static_cast<std::size_t>(base.ByteLength());
    // Names that begin with base form one sorted run from lower_bound(base) on, so the scan stops
    // at the first name without that prefix. Example: "run.xml" removes "run.png" and "run_01.png"
    // but keeps "runner.png" and itself.
    for (auto it = names.lower_bound(base); it != names.end() && StartsWith(*it, base);) {
      // Only B.* and B_*: "xy.png" is no frame of "x.xml".
      const char after = it->Data()[baseLength];
      if (*it != xml && (after == '.' || after == '_'))
        it = names.erase(it);
      else
        ++it;
    }
  }
}

void TAssetLoader::StartAtlas(const TString& name) {
  // Nested groups only raise the depth.
  ++mState->atlasDepth;
  if (name.HasText() && !mState->atlasName.HasText()) mState->atlasName = name;
}

void TAssetLoader::EndAtlas() {
  TState& s = *mState;
  // An inner close only lowers the depth; the close that brings it to zero builds the atlas.
  if (--s.atlasDepth > 0) return;
  PruneXmlFrames(s.atlasFiles);
  // An empty group creates no atlas and adds no weight.
  if (s.atlasFiles.empty()) return;
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(s.atlasName);
  s.atlases.push_back(atlas);
  // The atlas's weight is the sum of its images' file sizes, stored at the same index as the
  // atlas.
  s.atlasWeights.push_back(0);
  for (const TString& name : s.atlasFiles) {
    atlas->AddImage(name);
    s.atlasWeights.back() += FileSize(name);
  }
  s.atlasFiles.clear();
  // Started only after every image has been added.
  atlas->Start();
  s.atlasName = TString();
}

int TAssetLoader::FileSize(const TString& name) {
  TFile file;
  // A file that cannot be opened weighs 0 and adds nothing to the total.
  return file.Open(name, 0) ? file.GetLength() : 0;
}

void TAssetLoader::Start() {
  if (mState->atlasDepth != 0) EndAtlas();
  LoadFiles();
}

void TAssetLoader::LoadFiles() {
  TState& s = *mState;
  // With no names and no atlases, nothing is pruned, loaded or counted.
  if (s.files.empty() && s.atlases.empty()) return;
  PruneXmlFrames(s.files);
  TAssetManager* manager = GetAssetManager();
  for (const TString& name : s.files) {
    // Without an asset manager every name fails and is logged.
    std::shared_ptr<TAsset> asset = manager ? manager->LoadAsset(name, false, false) : nullptr;
    if (!asset) {
      Log(FormatString("TAssetLoader Failed to load %s", name));
      continue;
    }
    // Weighed by the name passed through TAsset::StripOptions, not by the flagged name that
    // LoadAsset gets.
    const std::int32_t weight = FileSize(TAsset::StripOptions(name));
    s.assetWeights[asset] = weight;
    s.assets.push_back(asset);
    s.totalWeight += weight;
  }
  s.files.clear();
  // countedAtlases moves past each atlas as its weight is added, so atlases from an earlier Start
  // are not added again.
  for (; s.countedAtlases < s.atlases.size(); ++s.countedAtlases) s.totalWeight += s.atlasWeights[s.countedAtlases];
}

float TAssetLoader::GetProgress() {
  const TState& s = *mState;
  // Nothing weighted, because nothing was started or every file was empty, reports as finished.
  if (s.totalWeight == 0) return 1.0f;
  std::int32_t done = 0;
  // Over the list, as the total was summed: an asset started twice counts
  // twice in both.
  for (const std::shared_ptr<TAsset>& asset : s.assets)
    if (asset->GetLoadState() != TAsset::kNotLoaded) done += s.assetWeights.at(asset);
  for (std::size_t i = 0; i < s.countedAtlases; ++i) {
    const TTextureAtlas& atlas = *s.atlases[i];
    // A finished build counts whole, also when it failed or placed nothing.
    const float progress = atlas.GetLoadState() != TAsset::kNotLoaded ? 1.0f : atlas.GetProgress();
    // Example: an atlas of weight 1000 at progress 0.25 adds 250.
    done += TruncateToInt32(progress * static_cast<float>(s.atlasWeights[i]));
  }
  // Sleeps only while loading is incomplete, so a finished load answers at once.
  if (done < s.totalWeight) {
    const int delay = GetSetting("assetloaderdelay", "25").ToInt();
    if (delay > 0) Sleep(static_cast<DWORD>(delay));
  }
  // Example: done 500 of totalWeight 2000 gives 0.25.
  return static_cast<float>(done) / static_cast<float>(s.totalWeight);
}

}  // namespace VK50
