// TFontManager: turns a font request (a name and a pixel size) into a shared
// font. It is part of the platform object; everybody reaches it through the
// application.
//
// A request name may carry an extension and a "~size" ("fonts/arial",
// "fonts/arial.fnt", "fonts/arial~24"). Its key is the name without extension,
// with "~size" added when it has none; its base name is the name without
// extension and without the part from the last "~". Bitmap font files are
// named key + ".fnt". A name whose extension is not ".fnt" (such as
// "fonts/default.mvec") tries the TrueType and OpenType files first; a base
// name with no registered bitmap sizes falls back to "fonts/arial", and a
// missing size to the nearest registered one.
//
// Rules:
// - Fonts are never removed: a font lives as long as the manager, and the
//   same key always answers the same object.
// - A request that finds nothing answers null (nothing is logged here).
// - Main thread only.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/foundation/TString.h"
#include "core/text/TMvecFont.h"

namespace VK50 {

class TFreeTypeFontManager;

class TFontManager {
 public:
  TFontManager();
  virtual ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  // Registers the bitmap font files found in the asset folder "fonts".
  void ScanFontDirectory();
  std::shared_ptr<TMvecFont> GetFont(const TString& name, int size);
  // The FreeType step of GetFont: base name + ".ttf", then + ".otf"; the font
  // found is registered under the key. Null when none loads.
  std::shared_ptr<TMvecFont> LoadFreeTypeFont(const TString& key, const TString& baseName, int size);

  const std::multimap<TString, int>& GetRegisteredSizes() const { return mRegisteredSizes; }

 private:
  std::shared_ptr<TMvecFont> LoadBitmapFont(const TString& fileName, const TString& loadName, const TString& key);

  std::multimap<TString, int> mRegisteredSizes;
  // FreeType font files that failed to load, logged once each.
  std::set<TString> mUnreadableFiles;
  std::map<TString, std::shared_ptr<TMvecFont>> mFontsByName;
  std::map<TString, std::shared_ptr<TMvecFont>> mFontsByRequest;
  std::shared_ptr<TFreeTypeFontManager> mFreeTypeManager;
};

}  // namespace VK50
