/*
 * Turns a request into a font in four steps, each answering as soon as one succeeds: the request
 * cache, the TrueType and OpenType files for names not ending in ".fnt", the exact bitmap file,
 * and then the nearest registered bitmap size of the base name or of "fonts/arial". Size choice
 * depends on ScanFontDirectory having filled mRegisteredSizes before the request. Every loaded
 * font goes into mFontsByName under its load name and into mFontsByRequest under the request key.
 * Later requests for either name then get the same object.
 */
#include "core/text/TFontManager.h"

#include <string>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/text/TBitmapFont.h"
#include "core/text/TBitmapFontDescription.h"
#include "core/text/TFreeTypeMvecFont.h"

namespace VK50 {

namespace {

const char kFallbackFont[] = "fonts/arial";
// A ".fnt" description far beyond any real one is not read.
constexpr int kMaxFontFileBytes = 16 * 1024 * 1024;

}  // namespace

TFontManager::TFontManager() : mFreeTypeManager(std::make_shared<TFreeTypeFontManager>()) {}

TFontManager::~TFontManager() = default;

void TFontManager::ScanFontDirectory() {
  TString name;
  while (FindNextAsset("fonts", name, true)) {
    // Any asset whose name contains "fnt" anywhere is registered.
    if (std::string(name.Data()).find("fnt") == std::string::npos) continue;
    TString baseName;
    int size = 0;
    ParseFontFileName(name, baseName, size);
    // The multimap keeps duplicates. A name without "~size" registers size 0, which the size
    // choice below never picks for a positive request size.
    mRegisteredSizes.emplace(baseName, size);
  }
}

std::shared_ptr<TMvecFont> TFontManager::LoadFreeTypeFont(const TString& key, const TString& baseName, int size) {
  for (const TString& extension : mFreeTypeManager->GetFileExtensions()) {
    const TString path = TString((std::string(baseName.Data()) + extension.Data()).c_str());
    if (!FileExists(path)) continue;
    auto font = std::make_shared<TFreeTypeMvecFont>(mFreeTypeManager);
    if (!font->Load(path, size)) {
      // Text then shows in another font; say once which file was refused.
      if (mUnreadableFiles.insert(path).second)
        Log(FormatString("TFontManager: font file %s cannot be read; another font is used", path));
      continue;
    }
    mFontsByName[key] = font;
    mFontsByRequest[key] = font;
    return font;
  }
  return nullptr;
}

std::shared_ptr<TMvecFont> TFontManager::LoadBitmapFont(const TString& fileName, const TString& loadName,
                                                        const TString& key) {
  TFile file;
  if (!file.Open(fileName, 0)) return nullptr;
  const int length = file.GetLength();
  if (length < 0 || length > kMaxFontFileBytes) return nullptr;
  std::vector<char> text(static_cast<std::size_t>(length));
  // An empty file skips the read and hands the bitmap font a zero-size description.
  if (length > 0 && file.Read(text.data(), static_cast<unsigned>(length)) != static_cast<unsigned>(length)) {
    return nullptr;
  }
  file.Close();
  auto font = std::make_shared<TBitmapFont>(loadName, text.data(), text.size());
  mFontsByName[loadName] = font;
  mFontsByRequest[key] = font;
  return font;
}

std::shared_ptr<TMvecFont> TFontManager::GetFont(const TString& name, int size) {
  std::string stem = name.Data() != nullptr ? name.Data() : "";
  std::string extension;
  // Examples: "fonts/arial~24.fnt" with size 16 gives extension ".fnt", base "fonts/arial" and key
  // "fonts/arial~24", so the size argument is ignored. "fonts/arial" with size 16 gives base
  // "fonts/arial" and key "fonts/arial~16".
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos) {
    extension = stem.substr(dot);
    stem.erase(dot);
  }
  const std::size_t tilde = stem.rfind('~');
  std::string base = tilde == std::string::npos ? stem : stem.substr(0, tilde);
  const std::string keyText = tilde == std::string::npos ? stem + "~" + std::to_string(size) : stem;
  const TString key(keyText.c_str());

  if (auto found = mFontsByRequest.find(key); found != mFontsByRequest.end()) return found->second;

  const bool fntRequest = extension == ".fnt";
  if (!fntRequest) {
    if (auto font = LoadFreeTypeFont(key, TString(base.c_str()), size)) return font;
  }
  if (FileExists(TString((keyText + ".fnt").c_str()))) {
    if (auto font = LoadBitmapFont(TString((keyText + ".fnt").c_str()), key, key)) return font;
  }

  if (mRegisteredSizes.count(TString(base.c_str())) == 0) {
    // The fallback base is used either way; a ".fnt" request whose own base file exists only skips
    // the FreeType fallback.
    const bool ownFnt = fntRequest && FileExists(TString((base + ".fnt").c_str()));
    base = kFallbackFont;
    if (!ownFnt) {
      if (auto font = LoadFreeTypeFont(key, TString(kFallbackFont), size)) return font;
    }
  }

  // Picks the smallest registered size at or above the request when it is at most twice the
  // request, else the largest size below it. With {12, 24, 48}, request 16 gives 24. With {12,
  // 48}, request 20 gives 12, because 48 exceeds 40. Chosen 0 leaves the base name without "~".
  int atLeast = 0;
  int below = 0;
  const auto range = mRegisteredSizes.equal_range(TString(base.c_str()));
  for (auto it = range.first; it != range.second; ++it) {
    const int registered = it->second;
    if (registered >= size) {
      if (atLeast == 0 || registered < atLeast) atLeast = registered;
    } else if (registered > below) {
      below = registered;
    }
  }
  const int chosen = atLeast != 0 && atLeast <= 2 * size ? atLeast : below;
  if (chosen != 0) {
    base += '~';
    base += std::to_string(chosen);
  }

  const TString baseName(base.c_str());
  if (auto loaded = mFontsByName.find(baseName); loaded != mFontsByName.end()) {
    // The font already loaded under the base name is also stored under this request's key.
    mFontsByRequest[key] = loaded->second;
    return loaded->second;
  }
  return LoadBitmapFont(TString((base + ".fnt").c_str()), baseName, key);
}

}  // namespace VK50
