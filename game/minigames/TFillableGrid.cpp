/*
 * Turns a node grid into a rub-away surface. At init it reads the style keys, and ComputeWeights
 * measures the texture's alpha around each node. Mouse down and mouse move call BrushAt, which
 * strokes every node under the brush rectangle through BrushNode. CheckComplete runs the callback
 * once the filled count reaches the required share of weighted nodes. Rebuild recomputes the
 * weights; Serialize appends the brush state after the node grid's record, and Deserialize reads
 * it all before applying any of it.
 */
#include "game/minigames/TFillableGrid.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/SavedRanges.h"

using VK50::FormatString;
using VK50::TWindow;

namespace {

constexpr int kLockRead = 1;

// Clamps to 0..high, and treats a negative high as 0. For example, Clamp(12, 10) is 10 and
// Clamp(-3, 10) is 0.
std::int32_t Clamp(std::int32_t value, std::int32_t high) { return std::clamp(value, 0, std::max(high, 0)); }

}  // namespace

VK50_NO_ICF TWindow* FillableGrid() { return new TFillableGrid; }

TFillableGrid::TFillableGrid() = default;
TFillableGrid::~TFillableGrid() = default;

bool TFillableGrid::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&FillableGrid) || TNodeGrid::IsA(identity);
}

TFillableGrid* TFillableGrid::Cast(TWindow* window) {
  return VK50::CastByIdentity<TFillableGrid>(window, VK50::TypeIdentityOf(&FillableGrid));
}

void TFillableGrid::PostChildrenInit(VK50::TWindowStyle& style) {
  TNodeGrid::PostChildrenInit(style);
  mAlphaThreshold = static_cast<float>(style.GetNumber("alphaThreshold", 0.0));
  mAlphaStep = static_cast<float>(style.GetNumber("alphaStep", 0.1));
  mFillPercent = static_cast<float>(style.GetNumber("fillPercent", 1.0));
  // The brush rectangle is built from its corner and size, each truncated: {x=-5, y=-5, w=10,
  // h=10} gives (-5, -5, 5, 5). When brushRect is not a table, the rectangle keeps its previous
  // value.
  std::unique_ptr<VK50::TLuaTable> brush(style.GetTable("brushRect"));
  if (brush != nullptr && brush->GetType() == LUA_TTABLE) {
    const double bx = brush->GetNumber("x", 0);
    const double by = brush->GetNumber("y", 0);
    mBrushRect = VK50::TRect(VK50::TruncateToInt32(bx), VK50::TruncateToInt32(by),
                             VK50::TruncateToInt32(bx + brush->GetNumber("w", 0)),
                             VK50::TruncateToInt32(by + brush->GetNumber("h", 0)));
  }
  mOnFillComplete.reset(style.GetFunction("onFillComplete"));
  // A value that is not a function is dropped, so CheckComplete never tries to call it.
  if (mOnFillComplete != nullptr && mOnFillComplete->GetType() != LUA_TFUNCTION) mOnFillComplete.reset();
  // Runs after TNodeGrid::PostChildrenInit because the weights need the mesh and nodes that it
  // builds.
  ComputeWeights();
}

void TFillableGrid::ComputeWeights() {
  const std::shared_ptr<VK50::TTexture>& texture = mMesh.texture;
  // Without a mesh there are no nodes to weigh.
  if (texture == nullptr || GetNodes().empty()) return;
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // On a failed lock, nothing was locked, so there is no Unlock call. The weights stay as they
  // were: empty both at init and after Rebuild.
  if (!texture->Lock(pixels, pitch, kLockRead) || pixels == nullptr) {
    VK50::Log(FormatString("TFillableGrid \"%s\": can't lock texture", GetName()));
    return;
  }
  const std::int32_t rows = mMesh.rows;
  const std::int32_t columns = mMesh.columns;
  const std::int32_t width = texture->GetWidth();
  const std::int32_t height = texture->GetHeight();
  // These are cell sizes in texture pixels. For example, a texture 200 wide with 10 columns gives
  // stepX = 20.
  const float stepX = static_cast<float>(width) / static_cast<float>(columns);
  const float stepY = static_cast<float>(height) / static_cast<float>(rows);
  mWeights.assign(static_cast<std::size_t>(NodeCountFor(rows, columns)), 0.0f);
  mFillableCount = 0;
  const auto bound = [](float at, std::int32_t limit) {
    return std::clamp(VK50::TruncateToInt32(at), 0, limit);
  };
  // Visits every grid corner, (rows+1) x (columns+1) of them, at index i*(columns+1)+j.
  for (std::int32_t i = 0; i <= rows; ++i) {
    const std::int32_t y0 = bound((static_cast<float>(i) - 0.5f) * stepY, height);
    const std::int32_t y1 = bound((static_cast<float>(i) + 0.5f) * stepY, height);
    for (std::int32_t j = 0; j <= columns; ++j) {
      const std::int32_t x0 = bound((static_cast<float>(j) - 0.5f) * stepX, width);
      // The window reaches half a step on each side of the node and is clipped to the texture.
      // With stepX 20, node j=0 covers x 0..10 and node j=10 covers x 190..200, so edge nodes
      // sample half as wide.
      const std::int32_t x1 = bound((static_cast<float>(j) + 0.5f) * stepX, width);
      double sum = 0;
      for (std::int32_t py = y0; py < y1; ++py) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(py) * pitch;
        // Reads the top byte of each 0xAARRGGBB pixel as alpha in the range 0..1.
        for (std::int32_t px = x0; px < x1; ++px) sum += static_cast<double>(row[px] >> 24) / 255.0;
      }
      const std::int64_t count = std::int64_t{x1 - x0} * (y1 - y0);
      // The pixel count is computed in 64 bits. An empty window, such as one from a zero-size
      // texture, gives weight 0.
      const float weight = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
      // Counts every node with any alpha under it as fillable; it is the denominator that
      // CheckComplete uses.
      if (weight > 0) ++mFillableCount;
      mWeights[static_cast<std::size_t>(i * (columns + 1) + j)] = weight;
    }
  }
  texture->Unlock();
}

bool TFillableGrid::BrushNode(std::int32_t row, std::int32_t column, float step) {
  TNode* node = GetNode(row, column);
  if (node == nullptr) return false;
  // Reads the node's current alpha from the top byte of its packed colour.
  const float alpha = static_cast<float>(node->colour >> 24) / 255.0f;
  // A cleared node stays cleared.
  if (alpha == 0) return false;
  const float newAlpha = alpha - step;
  // Never below 0 (a wrapped byte would show the node again), nor above 1.
  SetNodeAlpha(*node, std::clamp(newAlpha, 0.0f, 1.0f));
  // Without weights the stroke still fades the node, but it reports no change.
  if (mWeights.empty()) return false;
  // Uses the same (columns+1)-wide layout as ComputeWeights.
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(mMesh.columns + 1) +
                            static_cast<std::size_t>(column);
  const float weight = index < mWeights.size() ? mWeights[index] : 0.0f;
  // Counts a node on the stroke that carries its covered alpha (alpha x weight) across the
  // threshold. With threshold 0.2, weight 0.5 and alpha going from 0.5 to 0.4, the covered alpha
  // goes from 0.25 to 0.2 and the node counts; the next stroke starts at 0.2 and does not count.
  // The alpha == 1 clause lets a node count on its first stroke even when 1 x weight is already at
  // or below the threshold.
  if (weight > 0 && (mAlphaThreshold < alpha * weight || alpha == 1.0f) && mAlphaThreshold >= newAlpha * weight &&
      mFilledCount < INT32_MAX) {
    ++mFilledCount;
  }
  // True for any stroke on a node that is not cleared while weights exist, whether or not the
  // filled count moved.
  return true;
}

bool TFillableGrid::BrushAt(const VK50::TPoint& point) {
  const float px = static_cast<float>(point.x);
  const float py = static_cast<float>(point.y);
  // Offsets the point by the brush rectangle's two corners and takes the node under each corner.
  const VK50::TPoint a = NodeAt(px + static_cast<float>(mBrushRect.left), py + static_cast<float>(mBrushRect.top));
  const VK50::TPoint b = NodeAt(px + static_cast<float>(mBrushRect.right), py + static_cast<float>(mBrushRect.bottom));
  const std::int32_t c0 = Clamp(a.x, mMesh.columns), c1 = Clamp(b.x, mMesh.columns);
  // Clamps node indices to 0..columns and 0..rows, the corner range, so a brush hanging past the
  // mesh still strokes the edge nodes.
  const std::int32_t r0 = Clamp(a.y, mMesh.rows), r1 = Clamp(b.y, mMesh.rows);
  bool changed = false;
  for (std::int32_t r = r0; r <= r1; ++r) {
    // BrushNode is called before the ||, so every node under the brush is stroked even after one
    // has already reported a change.
    for (std::int32_t c = c0; c <= c1; ++c) changed = BrushNode(r, c, mAlphaStep) || changed;
  }
  return changed;
}

void TFillableGrid::CheckComplete() {
  // With fillable 40 and fillPercent 0.9, completion needs 36 filled. With fillable 0, the first
  // stroke that reports a change completes the grid.
  if (mComplete || static_cast<float>(mFilledCount) < mFillPercent * static_cast<float>(mFillableCount)) return;
  // The flag is set before the call, so the callback runs once even if it brushes again.
  mComplete = true;
  if (mOnFillComplete != nullptr) mOnFillComplete->Call(0, 0);
}

bool TFillableGrid::OnMouseDown(const VK50::TPoint& point) {
  if (!mMesh.IsInside(point.x, point.y)) return false;
  mPressed = true;
  // Tracking keeps move and up events coming to this grid while the button is held.
  SetMouseTracking(true);
  // ToGridCoordinates makes the point relative to the mesh origin, as BrushAt expects.
  if (BrushAt(ToGridCoordinates(point))) CheckComplete();
  return true;
}

bool TFillableGrid::OnMouseMove(const VK50::TPoint& point) {
  // Moves brush only while pressed and inside the mesh; a move outside is not handled but keeps
  // the press.
  if (!mPressed || !mMesh.IsInside(point.x, point.y)) return false;
  if (BrushAt(ToGridCoordinates(point))) CheckComplete();
  return true;
}

bool TFillableGrid::OnMouseUp(const VK50::TPoint&) {
  // A release anywhere ends the press and the tracking.
  SetMouseTracking(false);
  mPressed = false;
  return true;
}

void TFillableGrid::Rebuild() {
  TNodeGrid::Rebuild();
  // Clearing first means a lock failure during recompute leaves no stale weights from the old
  // mesh.
  mWeights.clear();
  ComputeWeights();
}

void TFillableGrid::Serialize(VK50::TBuffer& buffer) {
  TNodeGrid::Serialize(buffer);
  // The write order here must match the read order in Deserialize.
  buffer.AppendFloat(mAlphaStep, saved_range::kFactor);
  buffer.AppendFloat(mAlphaThreshold, saved_range::kFactor);
  buffer.AppendInt(mFillableCount);
  buffer.AppendInt(mFilledCount);
  buffer.AppendFloat(mFillPercent, saved_range::kFactor);
  buffer.AppendByte(mComplete ? 1 : 0);
}

bool TFillableGrid::Deserialize(VK50::TBuffer& buffer) {
  // Skips TNodeGrid::Deserialize and reads the node grid part into a record instead. That record
  // is applied only after the fields below have read without a failure, so a damaged tail leaves
  // the grid as it was.
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  TGridRecord record;
  if (!ReadGridRecord(buffer, record)) return false;
  const float step = buffer.ReadFloat(saved_range::kFactor);
  const float threshold = buffer.ReadFloat(saved_range::kFactor);
  const std::int32_t fillable = buffer.ReadInt();
  const std::int32_t filled = buffer.ReadInt();
  const float percent = buffer.ReadFloat(saved_range::kFactor);
  const bool complete = buffer.ReadByte() != 0;
  if (buffer.Failed()) {
    LogDamagedGridRecord("TFillableGrid", GetName());
    return false;
  }
  ApplyGridRecord(record);
  mAlphaStep = step;
  mAlphaThreshold = threshold;
  mFillableCount = fillable;
  mFilledCount = filled;
  mFillPercent = percent;
  mComplete = complete;
  return true;
}
