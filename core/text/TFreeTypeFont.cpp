/*
 * Opens FreeType faces over engine files and rasterises their glyphs on demand. The manager keeps
 * one TFaceFile per path, shared by every face through a custom FreeType stream. Each stream adds
 * to its use count, and the last CloseStream drops the file. TFreeTypeFont opens one face, sets
 * its pixel size from the request and an optional companion scale, and caches glyph images. Code
 * points map to glyph indices through a 256-entry array and a map, with two sentinel values.
 * Stroked outline glyphs are cached apart, per code point and rounded thickness.
 */
#include "core/text/TFreeTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/foundation/XmlDocument.h"

namespace VK50 {

// position mirrors the file offset so sequential reads skip seeking. owner and path let
// CloseStream remove the record from the manager's map. useCount is the number of live streams
// over this file.
struct TFreeTypeFontManager::TFaceFile {
  TFile file;
  int position = 0;
  TFreeTypeFontManager* owner = nullptr;
  TString path;
  int useCount = 0;
};

namespace {

int NextPowerOfTwo(int value) {
  // Doubles from 1, e.g. 600 gives 1024. Callers here pass at most kMaxGlyphPageSize.
  int power = 1;
  while (power < value) power *= 2;
  return power;
}

// The companion file's scale, or 1.
float ReadCompanionScale(const TString& path) {
  const TString name = path + TString(".xml");
  // Every failure along the way yields 1; of a parsed value, only a non-finite one is replaced.
  if (!FileExists(name)) return 1.0f;
  TFile file;
  if (!file.Open(name, 0)) return 1.0f;
  const int length = file.GetLength();
  if (length <= 0 || static_cast<std::size_t>(length) > kMaxXmlDocumentBytes) return 1.0f;
  std::vector<char> bytes(static_cast<std::size_t>(length));
  if (file.Read(bytes.data(), static_cast<unsigned>(length)) != static_cast<unsigned>(length)) return 1.0f;
  const auto document = ParseXmlDocument(bytes.data(), bytes.size(), name);
  if (!document) return 1.0f;
  const char* scale = document->RootElement()->Attribute("scale");
  if (scale == nullptr) return 1.0f;
  const float value = ParseFloat(scale);
  return std::isfinite(value) ? value : 1.0f;
}

// The image of a rendered bitmap as white pixels with the coverage as alpha;
// false for a bitmap that is not 8-bit grey.
bool ExpandBitmap(const FT_Bitmap& bitmap, TFreeTypeGlyph& glyph) {
  // A blank leaves the glyph with no pixels and zero size, which is success.
  if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) return true;  // a blank
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.pixels.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
  const int pitch = bitmap.pitch;
  for (int row = 0; row < glyph.height; ++row) {
    // A negative pitch stores rows bottom-up, so target row r is taken from memory row height-1-r.
    const unsigned char* source =
        bitmap.buffer + (pitch >= 0 ? row * pitch : (glyph.height - 1 - row) * -pitch);
    std::uint32_t* target = glyph.pixels.data() + static_cast<std::size_t>(row) * glyph.width;
    // Coverage goes to the top byte over white, e.g. coverage 0x80 gives 0x80FFFFFF.
    for (int x = 0; x < glyph.width; ++x) target[x] = static_cast<std::uint32_t>(source[x]) << 24 | 0xFFFFFFu;
  }
  return true;
}

}  // namespace

bool GetGlyphPageSize(int width, int height, int& pageWidth, int& pageHeight) {
  if (width <= 0 || height <= 0 || width > kMaxGlyphPageSize || height > kMaxGlyphPageSize) return false;
  // Example: 600 x 100 gives a 1024 x 512 page; 2049 in either dimension fails.
  pageWidth = width <= kGlyphPageSize ? kGlyphPageSize : NextPowerOfTwo(width);
  pageHeight = height <= kGlyphPageSize ? kGlyphPageSize : NextPowerOfTwo(height);
  return true;
}

TFreeTypeFontManager::TFreeTypeFontManager() : mFileExtensions{".ttf", ".otf"} {
  // A failed init leaves mLibrary null, so every OpenFace answers null.
  if (FT_Init_FreeType(&mLibrary) != 0) mLibrary = nullptr;
}

TFreeTypeFontManager::~TFreeTypeFontManager() {
  if (mLibrary != nullptr) FT_Done_FreeType(mLibrary);
  for (auto& [path, record] : mOpenFaceFiles) delete record;
}

// FreeType calls this with count 0 to seek, where 0 means success and nonzero failure. Otherwise
// it reads, where the byte count is returned and 0 means failure; the returns here follow both
// conventions.
unsigned long TFreeTypeFontManager::ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                               unsigned long count) {
  auto* record = static_cast<TFaceFile*>(stream->descriptor.pointer);
  if (record == nullptr || !record->file.IsOpen()) return count == 0 ? 1 : 0;
  // pos starts at -1, so the first call always repositions the file; later calls seek only when
  // the offset differs from the last known one.
  if (offset != stream->pos || offset != static_cast<unsigned long>(record->position)) {
    // Offsets beyond int range cannot be passed to Seek and are reported as failure.
    if (offset > static_cast<unsigned long>(INT_MAX)) return count == 0 ? 1 : 0;
    record->file.Seek(static_cast<int>(offset), 1);
    record->position = static_cast<int>(offset);
  }
  if (count == 0) return 0;
  const unsigned wanted = static_cast<unsigned>(std::min<unsigned long>(count, UINT_MAX));
  const unsigned got = record->file.Read(buffer, wanted);
  record->position += static_cast<int>(got);
  return got;
}

void TFreeTypeFontManager::CloseStream(FT_Stream stream) {
  // Called by FreeType when a face closes or its open fails. The last user of a file removes it
  // from the map and deletes the record with it, and the stream allocated by OpenFace is freed
  // here.
  auto* record = static_cast<TFaceFile*>(stream->descriptor.pointer);
  if (record != nullptr && --record->useCount == 0) {
    record->owner->mOpenFaceFiles.erase(record->path);
    delete record;
  }
  delete stream;
}

FT_Face TFreeTypeFontManager::OpenFace(const TString& path) {
  if (mLibrary == nullptr) return nullptr;
  TFaceFile* record;
  if (const auto it = mOpenFaceFiles.find(path); it != mOpenFaceFiles.end()) {
    record = it->second;
  } else {
    record = new TFaceFile;
    if (!record->file.Open(path, 0)) {
      delete record;
      return nullptr;
    }
    record->owner = this;
    record->path = path;
    mOpenFaceFiles[path] = record;
  }
  // Incremented before the stream exists; the matching CloseStream decrement balances it even when
  // FT_Open_Face fails.
  ++record->useCount;

  auto* stream = new FT_StreamRec{};
  // A negative length gives a zero stream size.
  stream->size = static_cast<unsigned long>(std::max(record->file.GetLength(), 0));
  stream->pos = static_cast<unsigned long>(-1);  // the first read positions the file
  stream->descriptor.pointer = record;
  stream->read = &ReadStream;
  stream->close = &CloseStream;

  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  // A failed open closes the stream itself, which releases the record.
  if (FT_Open_Face(mLibrary, &args, 0, &face) != 0) return nullptr;
  return face;
}

TFreeTypeFont::TFreeTypeFont(std::shared_ptr<TFreeTypeFontManager> manager) : mManager(std::move(manager)) {}

TFreeTypeFont::~TFreeTypeFont() {
  if (mFace != nullptr) FT_Done_Face(mFace);
}

bool TFreeTypeFont::Load(const TString& path, int size) {
  // A font loads one face once; a second Load is refused.
  if (mFace != nullptr) return false;
  mFace = mManager->OpenFace(path);
  if (mFace == nullptr) return false;
  SetName(path);
  SetSize(size);
  mScale = ReadCompanionScale(path);

  // Example: size 24 with scale 1.5 asks for 36 pixels, i.e. 2304 in 26.6 fixed point, clamped to
  // 0 .. INT_MAX.
  const double pixels = static_cast<double>(mScale) * size;
  const double units = std::clamp(pixels * 64.0, 0.0, static_cast<double>(INT_MAX));
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.width = TruncateToInteger<FT_Long>(units);
  request.height = TruncateToInteger<FT_Long>(units);
  // At 72 dpi the requested points equal pixels.
  request.horiResolution = 72;
  request.vertResolution = 72;
  if (FT_Request_Size(mFace, &request) == 0) mLineHeight = static_cast<float>(pixels);
  else mLineHeight = static_cast<float>(mFace->size->metrics.height) / 64.0f * mScale;
  return true;
}

std::unique_ptr<TFreeTypeGlyph> TFreeTypeFont::MakeGlyph(unsigned faceIndex, int thickness) {
  if (mFace == nullptr || FT_Load_Glyph(mFace, faceIndex, FT_LOAD_DEFAULT) != 0) return nullptr;
  FT_GlyphSlot slot = mFace->glyph;
  // An image larger than the largest glyph page could never be placed; it is
  // refused before FreeType allocates its bitmap (sizes come from text).
  const FT_Pos limit = static_cast<FT_Pos>(kMaxGlyphPageSize - 2 * thickness) * 64;
  if (slot->metrics.width > limit || slot->metrics.height > limit) return nullptr;
  auto glyph = std::make_unique<TFreeTypeGlyph>();
  int left = 0;
  int top = 0;

  if (thickness > 0) {
    // Only outlines can be stroked.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph image = nullptr;
    if (FT_Get_Glyph(slot, &image) != 0) return nullptr;
    FT_Stroker stroker = nullptr;
    bool ok = FT_Stroker_New(mFace->glyph->library, &stroker) == 0;
    if (ok) {
      FT_Stroker_Set(stroker, static_cast<FT_Fixed>(thickness) * 64, FT_STROKER_LINECAP_ROUND,
                     FT_STROKER_LINEJOIN_ROUND, 0x10000);
      // Both calls destroy and replace image, so the single FT_Done_Glyph below frees whichever
      // image is held last.
      ok = FT_Glyph_Stroke(&image, stroker, 1) == 0 && FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
      FT_Stroker_Done(stroker);
    }
    if (ok && image->format == FT_GLYPH_FORMAT_BITMAP) {
      const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(image);
      left = bitmap->left;
      top = bitmap->top;
      ok = ExpandBitmap(bitmap->bitmap, *glyph);
    } else {
      ok = false;
    }
    FT_Done_Glyph(image);
    if (!ok) return nullptr;
  } else {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
    left = slot->bitmap_left;
    top = slot->bitmap_top;
    if (!ExpandBitmap(slot->bitmap, *glyph)) return nullptr;
  }

  // A blank has no image to offset.
  if (glyph->pixels.empty()) {
    left = 0;
    top = 0;
  }
  glyph->xOffset = static_cast<float>(left);
  // Descender is negative, so with a descender of -5 px and a bitmap top of 17 the offset is -22.
  glyph->yOffset = static_cast<float>(mFace->size->metrics.descender) / 64.0f - static_cast<float>(top);
  glyph->advance = static_cast<float>(slot->advance.x) / 64.0f;
  return glyph;
}

int TFreeTypeFont::AddGlyph(std::unique_ptr<TFreeTypeGlyph> glyph) {
  // Glyphs are never removed, so indices stay valid for the font's lifetime.
  mGlyphs.push_back(std::move(glyph));
  return static_cast<int>(mGlyphs.size()) - 1;
}

int TFreeTypeFont::KnownGlyphIndex(std::uint32_t codePoint) const {
  // The first 256 code points skip the map lookup.
  if (codePoint < mLowGlyphIndex.size()) return mLowGlyphIndex[codePoint];
  const auto it = mGlyphIndex.find(codePoint);
  return it != mGlyphIndex.end() ? it->second : kUnknownGlyph;
}

void TFreeTypeFont::SetKnownGlyphIndex(std::uint32_t codePoint, int index) {
  if (codePoint < mLowGlyphIndex.size()) mLowGlyphIndex[codePoint] = index;
  else mGlyphIndex[codePoint] = index;
}

unsigned TFreeTypeFont::FaceIndexOf(std::uint32_t codePoint) {
  // Glyph 0 is the missing-glyph box: the code point has no glyph of its own.
  const FT_UInt faceIndex = FT_Get_Char_Index(mFace, codePoint);
  if (faceIndex == 0) SetKnownGlyphIndex(codePoint, kNoGlyph);
  return faceIndex;
}

int TFreeTypeFont::GetGlyphIndex(std::uint32_t codePoint) {
  // The no-break space shares the space's glyph and cache entry.
  if (codePoint == 160) codePoint = 32;
  const int known = KnownGlyphIndex(codePoint);
  if (known != kUnknownGlyph) return known == kNoGlyph ? -1 : known;
  if (mFace == nullptr) return -1;
  const FT_UInt faceIndex = FaceIndexOf(codePoint);
  if (faceIndex == 0) return -1;
  auto glyph = MakeGlyph(faceIndex, 0);
  // A failed glyph stays kUnknownGlyph and is tried again on the next call.
  if (!glyph) return -1;
  const int index = AddGlyph(std::move(glyph));
  SetKnownGlyphIndex(codePoint, index);
  return index;
}

int TFreeTypeFont::GetMissingGlyphIndex() {
  // Tried once; a failure keeps -1 for good.
  if (mMissingGlyphTried) return mMissingGlyph;
  mMissingGlyphTried = true;
  auto glyph = MakeGlyph(0, 0);
  if (glyph) mMissingGlyph = AddGlyph(std::move(glyph));
  return mMissingGlyph;
}

const TFreeTypeGlyph* TFreeTypeFont::GetOutlineGlyph(std::uint32_t codePoint, float thickness) {
  // Thickness is held to 1 .. line height, with the lower bound winning when the line height is
  // below 1, then rounded. For example, 0.3 gives 1 and 2.6 gives 3.
  const float held = std::max(std::min(thickness, mLineHeight), 1.0f);
  const int rounded = TruncateToInt32(held + 0.5f);
  if (const auto set = mOutlineSets.find(codePoint); set != mOutlineSets.end())
    if (const auto it = set->second.find(rounded); it != set->second.end()) return it->second.get();
  // The cache is checked before the face; code points already known to have no glyph skip
  // FreeType.
  if (mFace == nullptr || KnownGlyphIndex(codePoint) == kNoGlyph) return nullptr;
  const FT_UInt faceIndex = FaceIndexOf(codePoint);
  auto glyph = faceIndex != 0 ? MakeGlyph(faceIndex, rounded) : nullptr;
  // Failures are not cached and are tried again on later calls.
  if (!glyph) return nullptr;
  return (mOutlineSets[codePoint][rounded] = std::move(glyph)).get();
}

}  // namespace VK50
