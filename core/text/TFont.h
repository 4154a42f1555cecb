// TFont: a font request (name, pixel size, colour). It is the entry type of
// the markup font stack and the base of every loaded font, where name and
// size describe the font itself. Copies share the name text.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TFont {
 public:
  TFont() = default;
  TFont(const TString& name, int size, const TColor& color) : mName(name), mSize(size), mColor(color) {}
  virtual ~TFont() = default;
  TFont(const TFont&) = default;
  TFont& operator=(const TFont&) = default;

  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  int GetSize() const { return mSize; }
  void SetSize(int size) { mSize = size; }
  const TColor& GetColor() const { return mColor; }
  void SetColor(const TColor& color) { mColor = color; }

 private:
  TString mName;
  int mSize = 16;
  TColor mColor;
};

}  // namespace VK50
