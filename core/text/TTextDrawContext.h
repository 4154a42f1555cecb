// TTextDrawContext: the one process-wide place where glyph quads of laid-out
// text are built and sent to the renderer's default 2D effect. A text draw
// sets the rotation, the pass's thickness and colours, the scale and the
// line origin, then calls DrawGlyphs for each glyph and Flush at its end.
//
// Rules:
// - Made on first use (the display set-up makes it) and deleted by the
//   application's teardown; main thread only, one draw at a time.
// - DrawGlyphs only inside the renderer's 2D block; a draw that drew a glyph
//   must end with Flush, which puts back the default effect's blend mode.
#pragma once

#include "core/foundation/TColor.h"
#include "core/render/TVertexList.h"

namespace VK50 {

class TGlyphData;

class TTextDrawContext {
 public:
  enum : int { kFillSlot = 1, kOutlineSlot = 128 };

  static TTextDrawContext& Get();
  static bool Exists() { return sInstance != nullptr; }
  static void Delete();

  // Slot kFillSlot sets the fill colour, kOutlineSlot the outline colour,
  // to (r, g, b, a x factor).
  void SetColor(int slot, float r, float g, float b, float a, float factor);
  // One glyph quad (six copies one pixel apart for an outline pass with a
  // plain glyph) at the pen, relative to the origin.
  void DrawGlyphs(const TGlyphData& glyph, float penX, float penY, bool plain);
  void Flush();

  // The state of the draw in progress, set by the text being drawn.
  bool mItalic = false;
  float mRotationCos = 1.0f, mRotationSin = 0.0f;
  float mThickness = 0;  // of the outline pass; 0 in the fill pass
  float mScaleX = 1.0f, mScaleY = 1.0f;
  float mOriginX = 0, mOriginY = 0;  // device position of the run's line origin
  TColor mFillColour;
  TColor mOutlineColour;

 private:
  TTextDrawContext() = default;
  void SendQuad(float dx, float dy);

  static TTextDrawContext* sInstance;
  TVertex2d mVertices[6] = {};
  TVertexList mVertexList{2, mVertices, 6};
  bool mPrepared = false;
  int mSavedBlendMode = 0;
};

}  // namespace VK50
