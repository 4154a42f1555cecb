#include "core/render/AssetKinds.h"

#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

namespace {

// Answers an empty pointer, so LoadAsset sees a failed make.
std::shared_ptr<TAsset> Unavailable(const char* kind, const TString& name) {
  Log(FormatString("TAssetManager::LoadAsset: no %s loader in this build for %s", kind, name));
  return {};
}

std::shared_ptr<TAsset> MakeTexture(const TString& name) { return Unavailable("texture", name); }
std::shared_ptr<TAsset> MakeAnimatedTexture(const TString& name) { return Unavailable("animation", name); }
std::shared_ptr<TAsset> MakeSound(const TString& name) { return Unavailable("sound", name); }
std::shared_ptr<TAsset> MakeScriptCode(const TString& name) { return Unavailable("script", name); }
std::shared_ptr<TAsset> MakeContainerFile(const TString& name) { return Unavailable("container", name); }

struct TKindSlot {
  const char* extension;
  TAssetMaker standIn;
  TAssetKind kind;
};

// In the order in which LoadAsset compares extensions.
TKindSlot sKinds[] = {
    {"jpg", MakeTexture, {MakeTexture, nullptr}},
    {"png", MakeTexture, {MakeTexture, nullptr}},
    {"jp2", MakeTexture, {MakeTexture, nullptr}},
    {"pvr", MakeTexture, {MakeTexture, nullptr}},
    {"xml", MakeAnimatedTexture, {MakeAnimatedTexture, nullptr}},
    {"anm", MakeAnimatedTexture, {MakeAnimatedTexture, nullptr}},
    {"ogg", MakeSound, {MakeSound, nullptr}},
    {"spx", MakeSound, {MakeSound, nullptr}},
    {"lua", MakeScriptCode, {MakeScriptCode, nullptr}},
    {"p3d", MakeContainerFile, {MakeContainerFile, nullptr}},
    {"dae", MakeContainerFile, {MakeContainerFile, nullptr}},
};

// Linear search returning the first exact match; "JPG" finds nothing.
TKindSlot* FindSlot(const char* extension) {
  for (TKindSlot& slot : sKinds) {
    if (std::strcmp(slot.extension, extension) == 0) return &slot;
  }
  return nullptr;
}

}  // namespace

TAssetKind GetAssetKind(const TString& extension) {
  const TKindSlot* slot = FindSlot(extension.Data());
  // An unknown extension gets a kind whose maker and finder are both null.
  return slot ? slot->kind : TAssetKind{};
}

bool SetAssetKind(const char* extension, TAssetMaker maker, TAssetEntryFinder findEntry) {
  TKindSlot* slot = extension ? FindSlot(extension) : nullptr;
  if (!slot) return false;
  slot->kind = maker ? TAssetKind{maker, findEntry} : TAssetKind{slot->standIn, nullptr};
  return true;
}

}  // namespace VK50
