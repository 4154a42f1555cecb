/*
 * Handles an asset's load request and the option list of asset names, which is the words after the
 * first "?", split by "," or "?". ParseOptions reads those words into a set, JoinOptions writes a
 * set back as "?a,b", and StripOptions keeps what comes before the "?". AddOptions and
 * RemoveOptions combine the three to change the options of a name. RequestLoad marks the asset as
 * not loaded and queues it with the asset manager.
 */
#include "core/render/TAsset.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

// Both "," and "?" end an option word.
const char kOptionSeparators[] = ",?";

TString ApplyOptions(const TString& name, const TString& options, bool add) {
  TAssetOptionSet own;
  TAsset::ParseOptions(name, own);
  TAssetOptionSet given;
  // The leading "?" lets ParseOptions read a bare list such as "x,y".
  TAsset::ParseOptions(TString("?") + options, given);
  for (const TString& option : given) {
    if (add) {
      own.insert(option);
    } else {
      own.erase(option);
    }
  }
  // An empty set joins to an empty string, so removing every option leaves no "?" behind.
  return TAsset::StripOptions(name) + TAsset::JoinOptions(own);
}

}  // namespace

void TAsset::RequestLoad(bool wait) {
  // The state is reset even when the asset is not queued below.
  SetLoadState(kNotLoaded);
  // Without an owning shared pointer the loader could not keep the asset
  // alive while it works on it.
  std::shared_ptr<TAsset> self = weak_from_this().lock();
  if (!self) {
    Log(FormatString("TAsset::RequestLoad: %s is not held by a shared pointer and cannot be loaded", GetTypeName()));
    return;
  }
  TAssetManager* manager = GetAssetManager();
  if (!manager) {
    Log(FormatString("TAsset::RequestLoad: no asset manager to load a %s", GetTypeName()));
    return;
  }
  manager->QueueLoad(self, wait);
}

TString TAsset::StripOptions(const TString& name) {
  const int question = name.FindChar('?');
  return question < 0 ? name : name.Substring(0, question);
}

void TAsset::ParseOptions(const TString& name, TAssetOptionSet& options) {
  const int question = name.FindChar('?');
  if (question < 0) return;
  const int length = name.Length();
  int start = question + 1;
  // Empty words count: "a?x,,y" yields "x", "" and "y", while a trailing "?" yields none.
  while (start < length) {
    int end = name.FindFirstOf(kOptionSeparators, start);
    if (end < 0) end = length;
    options.insert(name.Substring(start, end - start));
    start = end + 1;
  }
}

TString TAsset::JoinOptions(const TAssetOptionSet& options) {
  TString joined;
  const char* separator = "?";
  for (const TString& option : options) {
    joined.Append(separator);
    joined.Append(option);
    separator = ",";
  }
  return joined;
}

TString TAsset::AddOptions(const TString& name, const TString& options) { return ApplyOptions(name, options, true); }

TString TAsset::RemoveOptions(const TString& name, const TString& options) {
  return ApplyOptions(name, options, false);
}

}  // namespace VK50
