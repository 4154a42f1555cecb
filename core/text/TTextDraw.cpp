// Drawing of laid-out text: TTextLayout::Draw walks the lines and runs and
// hands every glyph to TTextDrawContext, which builds the quads.

#include <algorithm>
#include <cmath>

#include "core/foundation/TruncateToInt32.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/text/TMvecFont.h"
#include "core/text/TTextDrawContext.h"
#include "core/text/TTextLayout.h"

namespace VK50 {

namespace {
constexpr int kTriangleList = 4;
}  // namespace

TTextDrawContext* TTextDrawContext::sInstance = nullptr;

// The instance is created on first use; after Delete the next Get makes a fresh one with default
// state.
TTextDrawContext& TTextDrawContext::Get() {
  if (sInstance == nullptr) sInstance = new TTextDrawContext;
  return *sInstance;
}

void TTextDrawContext::Delete() {
  delete sInstance;
  sInstance = nullptr;
}

void TTextDrawContext::SetColor(int slot, float r, float g, float b, float a, float factor) {
  const TColor colour(r, g, b, a * factor);
  // Slots other than these two change nothing. DrawRun passes a factor of 0 to hide the colour a
  // pass does not use.
  if (slot == kFillSlot) mFillColour = colour;
  if (slot == kOutlineSlot) mOutlineColour = colour;
}

void TTextDrawContext::DrawGlyphs(const TGlyphData& glyph, float penX, float penY, bool plain) {
  TRenderer* renderer = TRenderer::GetInstance();
  const TVec3 translation = renderer->GetProjectionOffset();
  // The position is the line origin plus the pen, taken back by the projection offset, and snapped
  // when the glyph's font snaps.
  const float px = glyph.SnapPosition(mOriginX + penX - translation.x);
  const float py = glyph.SnapPosition(mOriginY + penY - translation.y);
  const float w = glyph.SnapPosition(glyph.width * mScaleX);
  const float h = glyph.SnapPosition(glyph.height * mScaleY);
  // A glyph without area (a blank) shows nothing; skipping it also keeps
  // the effect's texture, so that a line's glyphs draw in one batch.
  if (!(w != 0 && h != 0)) return;
  // Italic slants the quad by moving its top corners right by four font units at the current
  // scale, while the bottom corners stay in place.
  const float shear = mItalic ? 4.0f * mScaleX : 0.0f;

  // Corners in the order top-left, top-right, bottom-right, bottom-left.
  float cx[4], cy[4];
  // Without rotation the offsets are snapped and the quad stays axis-aligned. With rotation each
  // corner offset is turned about the pen point and is not snapped; for sin 1 and cos 0, an offset
  // (x, y) lands at (px - y, py + x).
  if (mRotationSin == 0.0f) {
    const float left = px + glyph.SnapPosition(glyph.xOffset * mScaleX);
    const float top = py + glyph.SnapPosition(glyph.yOffset * mScaleY);
    const float right = left + w, bottom = top + h;
    const float xs[4] = {left + shear, right + shear, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    std::copy(xs, xs + 4, cx);
    std::copy(ys, ys + 4, cy);
  } else {
    const float left = glyph.xOffset * mScaleX, top = glyph.yOffset * mScaleY;
    const float xs[4] = {left + shear, left + w + shear, left + w, left};
    const float ys[4] = {top, top, top + h, top + h};
    for (int i = 0; i < 4; ++i) {
      cx[i] = px + xs[i] * mRotationCos - ys[i] * mRotationSin;
      cy[i] = py + xs[i] * mRotationSin + ys[i] * mRotationCos;
    }
  }
  float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
  // A glyph without a page, or with a page of zero size, gets all texture coordinates 0. Example:
  // x 64 and width 16 on a page 512 wide give u from 0.125 to 0.15625.
  if (glyph.page) {
    const float pageW = static_cast<float>(glyph.page->GetWidth());
    const float pageH = static_cast<float>(glyph.page->GetHeight());
    if (pageW > 0 && pageH > 0) {
      uLeft = glyph.x / pageW;
      vTop = glyph.y / pageH;
      uRight = (glyph.x + glyph.width) / pageW;
      vBottom = (glyph.y + glyph.height) / pageH;
    }
  }
  const float us[4] = {uLeft, uRight, uRight, uLeft};
  const float vs[4] = {vTop, vTop, vBottom, vBottom};
  // The outline colour is used whenever a thickness is set, so the outline pass never shows the
  // fill colour.
  const std::uint32_t colour = ColorToPacked(mThickness != 0 ? mOutlineColour : mFillColour);
  // Two triangles: top-left, top-right, bottom-right; top-left, bottom-right, bottom-left.
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const int c = order[i];
    mVertices[i] = TVertex2d{cx[c], cy[c], 0.95f, colour, us[c], vs[c]};
  }

  T2dEffect& effect = *renderer->GetDefaultEffect();
  // The blend mode is saved once, at the first glyph of a draw, so Flush can put back the mode
  // that was set before it.
  if (!mPrepared) {
    mSavedBlendMode = effect.GetBlendMode();
    effect.SetBlendMode(0);
    mPrepared = true;
  }
  // The texture is set only when the page changes, so consecutive glyphs on one page can share a
  // batch.
  if (effect.GetTexture() != glyph.page) effect.SetTexture(glyph.page);
  effect.SetFilter(1);

  // A plain glyph in the outline pass is drawn as six copies one pixel away, which builds an
  // outline around it; a stroked outline glyph is drawn once.
  if (mThickness != 0 && plain) {
    static const float kOffsets[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 1}, {0, -1}};
    for (const auto& offset : kOffsets) SendQuad(offset[0], offset[1]);
  } else {
    SendQuad(0, 0);
  }
}

void TTextDrawContext::SendQuad(float dx, float dy) {
  // The shifts go to a copy, so mVertices stays unshifted for the next offset.
  TVertex2d moved[6];
  for (int i = 0; i < 6; ++i) {
    moved[i] = mVertices[i];
    moved[i].x += dx;
    moved[i].y += dy;
  }
  TRenderer::GetInstance()->DrawVertices(kTriangleList, TVertexList(mVertexList, moved));
}

void TTextDrawContext::Flush() {
  // Nothing was changed if no glyph was drawn, so there is nothing to put back.
  if (!mPrepared) return;
  TRenderer::GetInstance()->GetDefaultEffect()->SetBlendMode(mSavedBlendMode);
  mPrepared = false;
}

void TTextLayout::Draw(float x, float y, int limit, float scale, float alpha, bool absolute) {
  // A scale of 0 would draw every glyph without size.
  if (!(scale > 0)) return;
  TRenderer* renderer = TRenderer::GetInstance();
  TTextDrawContext& context = TTextDrawContext::Get();
  context.mRotationCos = mRotationCos;
  context.mRotationSin = mRotationSin;
  TVec2 position(x, y);
  // A relative position adds the projection offset, which DrawGlyphs subtracts again.
  if (!absolute) {
    const TVec3 translation = renderer->GetProjectionOffset();
    position.x += translation.x;
    position.y += translation.y;
  }
  const float size = static_cast<float>(mFontSize);
  const float whole = std::trunc(mFirstLine);
  position.y -= (mFirstLine > 0 ? mFirstLine - whole : mFirstLine) * size * scale;

  // lineY is kept in unscaled units and is multiplied by the scale at each use.
  float lineY = static_cast<float>(mExtents.top) / scale + mVerticalOffset;
  // A negative limit becomes a huge unsigned value, so no line is culled at the bottom: -1 gives
  // 4294967295.
  const float bottom = static_cast<float>(static_cast<unsigned>(limit));
  for (std::size_t i = FirstLineIndex(); i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    // A line is drawn only when its span overlaps the range from 0 to the limit.
    if (lineY * scale <= bottom && (lineY + size) * scale >= 0) {
      TVec2 pen;
      bool italic = false;
      for (const TTextRun& run : line.runs) {
        // The outline pass works on copies, so the fill pass starts at the same pen and italic
        // state, and only the fill pass carries them to the next run.
        TVec2 outlinePen = pen;
        bool outlineItalic = italic;
        DrawRun(0, run, line, lineY, position, scale, alpha, outlinePen, outlineItalic);
        DrawRun(1, run, line, lineY, position, scale, alpha, pen, italic);
      }
    }
    // Culled lines still advance lineY, so later lines keep their place.
    lineY += static_cast<float>(mLinePadding) + static_cast<float>(line.height);
  }
  context.Flush();
}

void TTextLayout::DrawRun(int pass, const TTextRun& run, const TTextLine& line, float lineY, const TVec2& position,
                          float scale, float alpha, TVec2& pen, bool& italic) const {
  // Runs without an outline draw nothing in pass 0.
  if (pass == 0 && run.outlineSize == 0) return;
  TTextDrawContext& context = TTextDrawContext::Get();
  const TColor& outline = run.outlineColour;
  // A run whose link is the hovered one is filled with the link colour.
  const TColor& fill = run.linkId.HasText() && run.linkId == mHoveredLink ? run.linkColour : run.colour;
  context.mThickness = pass == 0 ? run.outlineSize : 0.0f;
  context.SetColor(TTextDrawContext::kOutlineSlot, outline.r, outline.g, outline.b, outline.a, pass == 0 ? alpha : 0);
  context.SetColor(TTextDrawContext::kFillSlot, fill.r, fill.g, fill.b, fill.a, pass == 0 ? 0 : alpha);

  // The line origin, turned with the text about its rotation origin.
  float ox = static_cast<float>(line.anchorX) + line.offsetX * scale;
  // With track 1 the line drops by four times its outline extra, truncated.
  const float wide = run.track == 1 ? std::trunc(4.0f * static_cast<float>(line.outlineExtra)) : 0.0f;
  float oy = (lineY + static_cast<float>(line.lineHeight) + wide) * scale;
  const float cosA = mRotationCos, sinA = mRotationSin;
  // The rotation is done about the layout's rotation origin, and is skipped entirely when the sine
  // is 0.
  if (sinA != 0) {
    const float cx = static_cast<float>(mRotationOriginX), cy = static_cast<float>(mRotationOriginY);
    const float dx = ox - cx, dy = oy - cy;
    ox = cx + dx * cosA - dy * sinA;
    oy = cy + dx * sinA + dy * cosA;
  }
  // The origin is cut to whole pixels before snapping, so all glyphs of a run share one grid
  // point.
  context.mOriginX = SnapToDevicePixel(static_cast<float>(TruncateToInt32(position.x + ox)));
  context.mOriginY = SnapToDevicePixel(static_cast<float>(TruncateToInt32(position.y + oy)));

  context.mItalic = run.italic;
  const auto tabStop = [&] {
    // A tab stop puts the pen at an absolute distance along the rotated baseline, as Build sets
    // mPen in the layout.
    if (run.tabPos != 0) pen = TVec2(static_cast<float>(run.tabPos) * cosA, static_cast<float>(run.tabPos) * sinA);
  };
  // A run without a font draws nothing, but its tab stop moves the pen as
  // it did in the layout.
  if (!run.font) {
    tabStop();
    return;
  }
  TMvecFont& font = *run.font;
  const float pixels = run.scale * scale;
  // This mirrors StartRun's pen shift: entering italic moves by the font's descent, and leaving it
  // moves by four units, both times the run's pixel scale.
  if (run.italic != italic) {
    const float step = pixels * (run.italic ? font.GetDescent() : 4.0f);
    pen.x += cosA * step;
    pen.y += sinA * step;
    italic = run.italic;
  }

  const TVec2 start = pen;
  const float trackStep = run.track == 1 && run.outlineSize > 0 ? 4.0f * run.outlineSize * scale : 0.0f;
  float underline = 0;
  for (int i = run.first; i <= run.last; ++i) {
    std::uint32_t c = mText.GetChar(i);
    // A backslash makes the next character drawn as it is; a backslash at the run's end draws
    // itself.
    if (c == '\\' && i < run.last) c = mText.GetChar(++i);
    const int index = GetDrawnGlyphIndex(font, c);
    // Control characters have no drawn glyph and take no room.
    if (index < 0) continue;
    context.mScaleX = pixels;
    context.mScaleY = font.GetGlyphScale(index) * pixels;
    pen.x += cosA * trackStep;
    pen.y += sinA * trackStep;
    const TGlyphData* glyph = nullptr;
    bool plain = false;
    // The outline pass prefers the font's stroked glyph; when there is none, the plain glyph is
    // drawn and flagged for six offset copies.
    if (pass == 0) glyph = font.GetOutlineGlyph(c, context.mThickness);
    if (glyph == nullptr) {
      glyph = &font.GetGlyph(index);
      plain = pass == 0;
    }
    context.DrawGlyphs(*glyph, pen.x, pen.y, plain);
    const float advance = font.GetAdvance(index);
    const float step = advance * pixels + trackStep;
    pen.x += cosA * step;
    pen.y += sinA * step;
    // The underline length is summed in font units, with the track extra, and scaled by pixels
    // when drawn.
    underline += advance + (run.track == 1 ? 8.0f * run.outlineSize / run.scale : 0.0f);
  }
  tabStop();

  if (run.cursor) {
    // A solid bar one pixel wide and a line high, standing on the line's reference.
    TGlyphData bar;
    bar.width = 1.0f;
    // The bar has no page, so it samples texture coordinates 0 in the run's current colour.
    bar.height = font.GetLineHeight() * pixels;
    bar.yOffset = -bar.height;
    context.mScaleX = context.mScaleY = 1.0f;
    context.DrawGlyphs(bar, pen.x, pen.y, true);
  }
  if (run.underline) {
    TGlyphData bar;
    bar.width = underline * pixels;
    bar.height = 1.0f;
    // The one-pixel bar lies two pixels above the line's reference.
    bar.yOffset = -2.0f;
    // The underline uses the fill colour with no thickness. In the outline pass that colour has
    // alpha 0, so the underline only shows in the fill pass. Thickness and italic are restored for
    // what follows.
    const float thickness = context.mThickness;
    context.mThickness = 0;
    context.mItalic = false;
    context.mScaleX = context.mScaleY = 1.0f;
    context.DrawGlyphs(bar, start.x, start.y, false);
    context.mThickness = thickness;
    context.mItalic = run.italic;
  }
}

}  // namespace VK50
