// The spline editor's picture: veil, points and handles with their timing
// labels, the insertion candidate, the curve, the toolbar with its buttons
// and time slider, the info and parameter panels, the mouse and the anchor
// cross, in that order, in one 2D drawing pass.
#include <cmath>

#include "core/foundation/FormatString.h"
#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TAssetManager.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TSprite.h"
#include "game/items/TGameItemEx.h"
#include "tools/splines/TSplineEditor.h"

using VK50::TString;
using VK50::TVec2;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kPanelFill = 0xC8FFFFFF;

// The shared 2D drawer; every helper below draws through it.
VK50::TDraw2d& Draw2d() { return VK50::TDraw2d::GetInstance(); }

// Passes the corners top-left, top-right, bottom-right, bottom-left, so the quad goes round the
// box in one direction.
void DrawBox(std::uint32_t fill, std::uint32_t outline, float left, float top, float right, float bottom) {
  const TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom), TVec2(left, bottom)};
  Draw2d().DrawQuad(fill, outline, corners);
}

void DrawBox(std::uint32_t fill, std::uint32_t outline, const VK50::TRect& rect) {
  DrawBox(fill, outline, static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
      static_cast<float>(rect.bottom));
}

void Text(float x, float y, const TString& text, int size, std::uint32_t colour) {
  Draw2d().DrawText(x, y, text, size, colour);
}

float F(std::int32_t value) { return static_cast<float>(value); }

// Does nothing for a null texture, so missing pictures just leave a gap. The size is the
// texture's, scaled and truncated: a 32 x 32 picture at 0.7 covers 22 x 22 pixels.
void Image(const std::shared_ptr<VK50::TTexture>& texture, float x, float y, float scale) {
  if (texture == nullptr) return;
  const int left = VK50::TruncateToInt32(x), top = VK50::TruncateToInt32(y);
  const VK50::TRect rect(left, top, left + VK50::TruncateToInt32(static_cast<float>(texture->GetWidth()) * scale),
                         top + VK50::TruncateToInt32(static_cast<float>(texture->GetHeight()) * scale));
  Draw2d().DrawImage(rect, texture, VK50::TColor(1, 1, 1, 1));
}

// The toolbar's button places, relative to its origin, in button order.
constexpr int kButtonOffsets[TSplineEditor::kButtonCount][2] = {
    {5, 5},   {41, 5},  {77, 5},   {127, 5},  {163, 5},  {199, 5}, {249, 5},
    {5, 41},  {55, 41}, {91, 41},  {127, 41}, {163, 41}, {208, 41},
};

}  // namespace

// Returns null when there is no asset manager or the load fails. Otherwise the asset is kept in
// mImages under its full path, and the texture comes back from that map.
std::shared_ptr<VK50::TTexture> TSplineEditor::LoadImage(const char* name) {
  const TString path = TString("assets/splines/Editor/") + TString(name);
  // Loaded at once: the toolbar is hit-tested against its pictures. A
  // missing picture was logged by the asset manager.
  VK50::TAssetManager* manager = VK50::GetAssetManager();
  std::shared_ptr<VK50::TAsset> asset = manager != nullptr ? manager->LoadAsset(path, true, false) : nullptr;
  if (asset == nullptr) return nullptr;
  mImages.AddAsset(path, false, asset);
  return mImages.GetTexture(path);
}

// Runs on every toolbar draw, so each button's picture follows the current mode and flags, and its
// place follows a dragged toolbar origin. Every mButtons entry must already hold a sprite, since
// each one is dereferenced.
void TSplineEditor::LayoutButtons() {
  // In button order. Del and Save always show their first picture. Of the two move buttons exactly
  // one is on: MoveDefault when moveType is 1, MoveTangent otherwise.
  const bool on[kButtonCount] = {
      mMode == kModeAdd,  mMode == kModeInsert, true,           mMode == kModeAnchor, mSpline.moveType == 1,
      mSpline.moveType != 1, true,              mPlaying,       mShowInfo,            mShowCurve,
      mShowBasepoints,    mShowLabels,          mShowParams,
  };
  for (int i = 0; i < kButtonCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    VK50::TSprite& sprite = *mButtons[at];
    const std::shared_ptr<VK50::TTexture>& texture = mButtonImages[at][on[i] ? 0 : 1];
    sprite.SetTexture(texture);
    // A sprite is drawn about its position: the offset is the picture's
    // top-left corner.
    const float halfWidth = texture != nullptr ? F(texture->GetWidth()) / 2 : 0;
    const float halfHeight = texture != nullptr ? F(texture->GetHeight()) / 2 : 0;
    sprite.GetTransform().transform[6] = F(mToolbarOrigin.x + kButtonOffsets[i][0]) + halfWidth;
    sprite.GetTransform().transform[7] = F(mToolbarOrigin.y + kButtonOffsets[i][1]) + halfHeight;
  }
  // Toolbar and slider rectangles are derived from the origin. With the default origin (214, 7)
  // the toolbar spans x 214..514 and y 7..107, and the slider spans x 224..504 and y 92..97.
  mToolbarRect = VK50::TRect(mToolbarOrigin.x, mToolbarOrigin.y, mToolbarOrigin.x + 300, mToolbarOrigin.y + 100);
  mSliderRect = VK50::TRect(mToolbarOrigin.x + 10, mToolbarOrigin.y + 85, mToolbarOrigin.x + 290, mToolbarOrigin.y + 90);
}

void TSplineEditor::LayoutParamPanel() {
  // The panel is 200 x 134. The boxes start 93 in and are 100 wide, so they end 7 short of its
  // right edge.
  mParamRect = VK50::TRect(mParamOrigin.x, mParamOrigin.y, mParamOrigin.x + 200, mParamOrigin.y + 134);
  // Panel rows, top to bottom.
  static const int kRows[kBoxCount] = {27, 47, 87, 107, 67};
  // kRows is indexed by Box value, so the morph time box sits in the middle row (67). The rows
  // read Acceleration, Next frame, Morph time, Angle factor, Angle morph, each 3 pixels above its
  // label row in DrawParamPanel.
  for (int i = 0; i < kBoxCount; ++i) GetBox(i).MoveTo(mParamOrigin.x + 93, mParamOrigin.y + kRows[i]);
}

TString TSplineEditor::MakeTimeLine() const {
  // Any maxTime at or above kSplineInfiniteTime prints "[infinite]" instead of a number.
  if (mSpline.maxTime >= kSplineInfiniteTime) {
    return VK50::FormatString("time = %.4f [infinite]", static_cast<double>(mCurrentTime));
  }
  return VK50::FormatString("time = %.4f [%.4f]", static_cast<double>(mCurrentTime),
                            static_cast<double>(mSpline.maxTime));
}

TString TSplineEditor::MakeAngleLine() const {
  const TGameItemEx* item = GetItem();
  if (item == nullptr) return TString();
  // Scales the item's tangent angle by -180 / 3.1415, so the sign is flipped and the value is
  // converted as from radians to degrees.
  return VK50::FormatString("angle = %.2f", static_cast<double>(item->GetTangentAngle() * -180.0f / 3.1415f));
}

TString TSplineEditor::MakeFrameLine() const {
  const TGameItemEx* item = GetItem();
  // Only an animated sprite has frames; no item, or a sprite of another kind, gives "Frame =
  // none".
  auto sprite = item != nullptr ? std::dynamic_pointer_cast<VK50::TAnimatedSprite>(item->GetSprite()) : nullptr;
  if (sprite == nullptr) return "Frame = none";
  return VK50::FormatString("Frame = %d [ %d ]", sprite->GetFrame(), sprite->GetFrameCount());
}

// Later steps paint over earlier ones, so the mouse and the anchor cross end up above every panel.
void TSplineEditor::Draw() {
  if (VK50::TRenderer::GetInstance() == nullptr) return;
  VK50::T2dDrawScope scope;
  // The translucent veil covers the whole window, which itself covers the screen.
  DrawBox(0x1EFFFFFF, kWhite, VK50::TRect(0, 0, GetWidth(), GetHeight()));
  if (mShowBasepoints) DrawPoints();
  if (mMode == kModeInsert) DrawInsertion();
  if (mShowCurve) DrawCurve();
  if (mShowToolbar) DrawToolbar();
  if (mShowInfo) DrawInfo();
  if (mShowParams) DrawParamPanel();
  DrawMouse();
  if (mMode == kModeAnchor) DrawAnchorCross();
}

void TSplineEditor::DrawPoints() {
  const int count = static_cast<int>(mSpline.points.size());
  for (int i = 0; i < count; ++i) {
    const TSplinePoint& p = mSpline.points[static_cast<std::size_t>(i)];
    // Only a selected point (not one of its handles) gets the solid disc.
    const bool whole = mSelected && mSelectedIndex == i && mSelectedPart == kPartPoint;
    Draw2d().DrawDisc(whole ? 0xFF00FF00 : 0x9600FF00, 0xFF00FF00, F(p.x), F(p.y), 5);
    // Small labels go on each unselected point, and also on the last point even when it is
    // selected.
    if (mShowLabels && (!(mSelected && mSelectedIndex == i) || i == count - 1)) {
      DrawBox(kPanelFill, kWhite, F(p.x - 58), F(p.y - 35), F(p.x - 8), F(p.y - 8));
      Text(F(p.x - 58), F(p.y - 35), VK50::FormatString("V: %.2f", static_cast<double>(p.speed)), 12, kBlack);
      Text(F(p.x - 58), F(p.y - 23), VK50::FormatString("t: %.3f", static_cast<double>(p.time)), 12, kBlack);
    }
  }
  // A lone point, no selection or an index out of range draws no handles and no big label.
  if (count == 1 || !mSelected || mSelectedIndex < 0 || mSelectedIndex >= count) return;
  const TSplinePoint& p = mSpline.points[static_cast<std::size_t>(mSelectedIndex)];
  if (mMode != kModeInsert) {
    Draw2d().DrawLine(0xFF0000FF, F(p.x), F(p.y), F(p.vx1), F(p.vy1));
    Draw2d().DrawDisc(mSelectedPart == kPartHandle1 ? 0xFF00FFFF : 0x6400FFFF, 0xFF00FFFF, F(p.vx1), F(p.vy1), 3);
    // The first and last points have only their first handle drawn. Inner points show both.
    if (mSelectedIndex != 0 && mSelectedIndex != count - 1) {
      Draw2d().DrawLine(0xFF0000FF, F(p.x), F(p.y), F(p.vx2), F(p.vy2));
      Draw2d().DrawDisc(mSelectedPart == kPartHandle2 ? 0xFF00FFFF : 0x6400FFFF, 0xFF00FFFF, F(p.vx2), F(p.vy2),
                        3);
    }
  }
  if (!mShowLabels) return;
  DrawBox(0xFFC8FFC8, kBlack, F(p.x - 68), F(p.y - 48), F(p.x - 8), F(p.y - 8));
  Text(F(p.x - 68), F(p.y - 48), VK50::FormatString("V: %.2f", static_cast<double>(p.speed)), 14, kBlack);
  Text(F(p.x - 68), F(p.y - 36), VK50::FormatString("t: %.2f", static_cast<double>(p.time)), 14, kBlack);
  TString dt = "dt: ---";
  if (mSelectedIndex + 1 < count) {
    const float step = mSpline.points[static_cast<std::size_t>(mSelectedIndex) + 1].time - p.time;
    dt = step > 0 ? VK50::FormatString("dt: %.3f", static_cast<double>(step)) : TString("dt: ???");
  }
  Text(F(p.x - 68), F(p.y - 24), dt, 14, kBlack);
}

void TSplineEditor::DrawInsertion() {
  if (!mInsertion.valid) return;
  const TSplinePoint& p = mInsertion.point;
  Draw2d().DrawDisc(0xFFFFC800, 0xFFFFC800, F(p.x), F(p.y), 6);
  Draw2d().DrawLine(0xFF0000FF, F(p.x), F(p.y), F(p.vx1), F(p.vy1));
  Draw2d().DrawDisc(0x6400FFFF, 0xFF00FFFF, F(p.vx1), F(p.vy1), 4);
  Draw2d().DrawLine(0xFF0000FF, F(p.x), F(p.y), F(p.vx2), F(p.vy2));
  Draw2d().DrawDisc(0x6400FFFF, 0xFF00FFFF, F(p.vx2), F(p.vy2), 4);
}

// Each segment joins point i to point i + 1, so fewer than two points draws nothing.
void TSplineEditor::DrawCurve() {
  for (std::size_t i = 0; i + 1 < mSpline.points.size(); ++i) {
    const int segment = static_cast<int>(i);
    TVec2 from(F(mSpline.points[i].x), F(mSpline.points[i].y));
    // Counted steps, the last one clamped to the segment's end.
    for (std::int64_t k = 1;; ++k) {
      // u is computed from the step count rather than by summing, so rounding does not build up.
      // With a step of 0.3, u runs 0.3, 0.6, 0.9 and then 1.0, drawing four lines.
      const float u = std::fmin(static_cast<float>(static_cast<double>(k) * mDrawStep), 1.0f);
      const TVec2 to = SplineCurvePoint(mSpline, segment, u);
      Draw2d().DrawLine(kWhite, from.x, from.y, to.x, to.y);
      from = to;
      if (u >= 1.0f) break;
    }
  }
}

void TSplineEditor::DrawToolbar() {
  LayoutButtons();
  DrawBox(kPanelFill, kWhite, mToolbarRect);
  DrawBox(0xFFE3A600, 0xFFE5391C, mSliderRect);
  const float width = F(mSliderRect.right - mSliderRect.left);
  // The knob is placed in proportion to time. For example, time 2.5 of a maxTime of 10 on the
  // 280-pixel slider sits 70 pixels in. A maxTime of zero or less keeps it at the left end.
  const float knob = mSpline.maxTime > 0 ? mCurrentTime * width / mSpline.maxTime : 0;
  Draw2d().DrawDisc(0xC8009CFF, 0xFF0000FF, F(mSliderRect.left) + knob, F(mSliderRect.top + mSliderRect.bottom) / 2,
                    8);
  for (const auto& button : mButtons) {
    // Buttons whose picture failed to load are skipped.
    if (button->GetTexture() != nullptr) button->Draw(VK50::TDrawTransform(), 0);
  }
}

// The text is placed at fixed screen positions that fall inside the panel only at its default
// origin (7, 7).
void TSplineEditor::DrawInfo() {
  DrawBox(kPanelFill, kWhite, F(mInfoOrigin.x), F(mInfoOrigin.y), F(mInfoOrigin.x + 200), F(mInfoOrigin.y + 215));
  static const char* const kKeys[] = {" 'm' - toggle menu",    " 'i' - toggle info",
                                      " 'a' - add point",      " 'c' - cross add point",
                                      " 'del' - delete selected point", " 'b' - togle basepoints",
                                      " 's' - save",           " 'e' - close editor",
                                      " 'p' - play/stop"};
  // The title sits at y 10, "Keys:" at 23, and the nine key lines at 36 to 140. The status lines
  // follow at 166 to 205.
  float y = 10;
  Text(10, y, "Spline Editor active.", 13, kBlack);
  y += 13;
  Text(10, y, "Keys:", 13, 0xFF006400);
  for (const char* key : kKeys) {
    y += 13;
    Text(10, y, key, 13, 0xFF006400);
  }
  Text(10, 166, MakeTimeLine(), 13, 0xFF000064);
  // Without a preview item there is no angle to show.
  if (GetItem() != nullptr) Text(10, 179, MakeAngleLine(), 13, 0xFF000064);
  Text(10, 192, VK50::FormatString("Spline lenght = %.2f", static_cast<double>(mSpline.length)), 13, 0xFF640000);
  Text(10, 205, MakeFrameLine(), 13, 0xFF000064);
}

void TSplineEditor::DrawParamPanel() {
  DrawBox(kPanelFill, kWhite, mParamRect);
  const float left = F(mParamRect.left), top = F(mParamRect.top);
  // Without a selection only the heading is drawn, so the edit boxes stay hidden.
  if (!mSelected) {
    Text(left + 40, top + 6, "NOT SELECTED", 15, 0xFFC80000);
    return;
  }
  Text(left + 40, top + 6, VK50::FormatString("Point parameters [ %d ]", mSelectedIndex), 15, 0xFF0000C8);
  static const char* const kLabels[] = {"Acceleration", "Next frame", "Morph time", "Angle factor", "Angle morph"};
  static const int kOrder[] = {kBoxAcceleration, kBoxNextFrame, kBoxMorphTime, kBoxAngleFactor, kBoxAngleMorphTime};
  // kOrder maps each label row to its box, keeping labels and boxes in the same order as the rows
  // set in LayoutParamPanel.
  for (int row = 0; row < 5; ++row) {
    Text(left + 7, top + 30 + 20 * static_cast<float>(row), kLabels[row], 14, 0xFF0000C8);
    GetBox(kOrder[row]).Draw();
  }
}

// A 20-pixel white crosshair marks the mouse in every mode.
void TSplineEditor::DrawMouse() {
  const float x = F(mMouse.x), y = F(mMouse.y);
  Draw2d().DrawLine(kWhite, x - 10, y, x + 10, y);
  Draw2d().DrawLine(kWhite, x, y - 10, x, y + 10);
  int cursor = -1;
  if (mMode == kModeAdd) cursor = kCursorAdd;
  if (mMode == kModeInsert) cursor = kCursorAddCross;
  if (mMode == kModeAnchor) cursor = kCursorAnchor;
  // Select mode has no cursor picture. The others place theirs just up and to the right of the
  // crosshair.
  if (cursor >= 0) Image(mCursors[static_cast<std::size_t>(cursor)], x + 3, y - 23, 1);
}

void TSplineEditor::DrawAnchorCross() {
  const TGameItemEx* item = GetItem();
  if (item == nullptr) return;
  const VK50::TDrawTransform& target = item->GetTargetTransform();
  // Elements 6 and 7 of the transform are the translation, the same place LayoutButtons writes
  // each sprite's position into.
  const float ox = target.transform[6], oy = target.transform[7];
  Draw2d().DrawLine(0xFF00FF00, ox - 5, oy, ox + 6, oy);
  Draw2d().DrawLine(0xFF00FF00, ox, oy - 5, ox, oy + 6);
  // The line joins the anchor cross to the item's current position.
  Draw2d().DrawLine(0xFF00FF00, ox, oy, item->GetPosition().x, item->GetPosition().y);
  Image(mCursors[kCursorAnchor], ox + 3, oy - 13, 0.7f);
}
