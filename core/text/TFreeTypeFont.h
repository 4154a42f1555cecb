// TrueType and OpenType fonts through FreeType. TFreeTypeFontManager owns the
// library and opens faces over engine files (one shared file handle per font
// file, however many faces read it); TFreeTypeFont is one face at one pixel
// size with its glyph caches. Glyphs are rasterised on first use into
// anti-aliased images (32-bit pixels, white with the coverage as alpha,
// packed ARGB) and kept with their metrics; the glyph pages that the drawing
// takes them from are filled by whoever draws them.
//
// Rules:
// - A font file that is missing, unreadable or not a font makes Load fail;
//   a code point without a glyph has none, and the text draws the face's
//   missing-glyph box (FreeType's glyph 0, ".notdef") in its place. Nothing
//   here is logged.
// - The manager must outlive nothing: every font holds it by a shared
//   pointer, so the library closes after the last face.
// - Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/text/TFont.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
struct FT_StreamRec_;

namespace VK50 {

// The pages glyph images share are 512 pixels square; a larger image gets a
// page of the next power of two in that dimension, at most the engine's
// maximum texture size.
inline constexpr int kGlyphPageSize = 512;
inline constexpr int kMaxGlyphPageSize = 2048;

// The size of a new glyph page for a w x h image; false when the image does
// not fit the largest page.
bool GetGlyphPageSize(int width, int height, int& pageWidth, int& pageHeight);

// One rasterised glyph. xOffset runs from the pen to the image's left edge,
// yOffset from the bottom of the line box to the image's top edge (negative
// upwards), advance is the pen advance; a blank has no pixels and zero size.
struct TFreeTypeGlyph {
  int width = 0;
  int height = 0;
  float xOffset = 0;
  float yOffset = 0;
  float advance = 0;
  std::vector<std::uint32_t> pixels;  // width x height, row by row
};

class TFreeTypeFontManager : public std::enable_shared_from_this<TFreeTypeFontManager> {
 public:
  TFreeTypeFontManager();
  virtual ~TFreeTypeFontManager();
  TFreeTypeFontManager(const TFreeTypeFontManager&) = delete;
  TFreeTypeFontManager& operator=(const TFreeTypeFontManager&) = delete;

  // ".ttf", then ".otf".
  const std::vector<TString>& GetFileExtensions() const { return mFileExtensions; }
  // A face over the engine file (face index 0), or null. Closing the face
  // (FT_Done_Face) releases the file when no other face reads it.
  FT_Face OpenFace(const TString& path);
  // Font files open at the moment.
  int GetOpenFileCount() const { return static_cast<int>(mOpenFaceFiles.size()); }

 private:
  struct TFaceFile;
  static unsigned long ReadStream(::FT_StreamRec_* stream, unsigned long offset, unsigned char* buffer,
                                  unsigned long count);
  static void CloseStream(::FT_StreamRec_* stream);

  FT_Library mLibrary = nullptr;
  std::vector<TString> mFileExtensions;
  std::map<TString, TFaceFile*> mOpenFaceFiles;
};

class TFreeTypeFont : public TFont {
 public:
  explicit TFreeTypeFont(std::shared_ptr<TFreeTypeFontManager> manager);
  ~TFreeTypeFont() override;
  TFreeTypeFont(const TFreeTypeFont&) = delete;
  TFreeTypeFont& operator=(const TFreeTypeFont&) = delete;

  // Opens the face and requests the size: scale x size pixels from ascender
  // to descender, the scale read from the root attribute "scale" of the
  // companion file path + ".xml" (1 without one).
  bool Load(const TString& path, int size);

  float GetLineHeight() const { return mLineHeight; }
  float GetScale() const { return mScale; }
  // The index of the code point's glyph (the no-break space counts as a
  // blank), made on first use; -1 when there is none: a code point the face
  // has no glyph for is remembered, a glyph that could not be made is tried
  // again next time.
  int GetGlyphIndex(std::uint32_t codePoint);
  // The index of the face's missing-glyph box, made on the first call; -1
  // when the face's glyph 0 cannot be rendered (not tried again).
  int GetMissingGlyphIndex();
  const TFreeTypeGlyph& GetGlyph(int index) const { return *mGlyphs[static_cast<std::size_t>(index)]; }
  float GetAdvance(int index) const { return GetGlyph(index).advance; }
  // The glyph stroked with a thickness held to 1 .. lineHeight and rounded to
  // whole pixels, cached per rounded thickness; null when it cannot be made.
  const TFreeTypeGlyph* GetOutlineGlyph(std::uint32_t codePoint, float thickness);

 private:
  // The face's glyph (an index of the face, 0 the missing-glyph box) at the
  // stroke thickness, 0 for the plain glyph; null when it cannot be made.
  std::unique_ptr<TFreeTypeGlyph> MakeGlyph(unsigned faceIndex, int thickness);
  // Keeps the glyph; answers its index.
  int AddGlyph(std::unique_ptr<TFreeTypeGlyph> glyph);
  // What is known of a code point: its glyph's index, kNoGlyph or
  // kUnknownGlyph.
  int KnownGlyphIndex(std::uint32_t codePoint) const;
  void SetKnownGlyphIndex(std::uint32_t codePoint, int index);
  // The face's glyph for the code point; 0 when the face has none, which is
  // remembered (the answer is fixed for a face).
  unsigned FaceIndexOf(std::uint32_t codePoint);
  static std::array<int, 256> MakeUnknownLowIndex() {
    std::array<int, 256> index;
    index.fill(kUnknownGlyph);
    return index;
  }

  // A code point's glyph index, or one of these.
  static constexpr int kUnknownGlyph = -1;  // not asked yet, or its glyph could not be made
  static constexpr int kNoGlyph = -2;       // the face has no glyph for it
  // Code points from 256 on.
  std::map<std::uint32_t, int> mGlyphIndex;
  // The first 256 code points, which text draws every frame.
  std::array<int, 256> mLowGlyphIndex = MakeUnknownLowIndex();
  std::vector<std::unique_ptr<TFreeTypeGlyph>> mGlyphs;
  int mMissingGlyph = -1;
  bool mMissingGlyphTried = false;
  std::map<std::uint32_t, std::map<int, std::unique_ptr<TFreeTypeGlyph>>> mOutlineSets;
  float mLineHeight = 1.0f;
  float mScale = 1.0f;
  FT_Face mFace = nullptr;
  std::shared_ptr<TFreeTypeFontManager> mManager;
};

}  // namespace VK50
