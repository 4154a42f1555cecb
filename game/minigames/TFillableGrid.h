// The fillable grid (script type "FillableGrid"): a rub-away surface. A node
// grid whose nodes lose "alphaStep" of alpha under the brush wherever the
// player presses and drags. Each node weighs how much of the image lies
// under it (the mean alpha within half a cell around it); a node with
// weight counts as filled on the stroke that takes its covered alpha (alpha
// x weight) to "alphaThreshold" or below, and once "fillPercent" of the
// weighted nodes are filled, "onFillComplete" runs, once per grid.
//
// Saved record: the node grid's, then alphaStep, alphaThreshold, the
// fillable and filled counts, fillPercent and the complete flag; the whole
// record is checked before anything changes. Main thread only; the texture
// is locked only while the weights are computed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/TNodeGrid.h"

namespace VK50 {
class TLuaFunction;
}

// The script creator of "FillableGrid"; its address is the class identity.
VK50::TWindow* FillableGrid();

class TFillableGrid : public TNodeGrid {
 public:
  TFillableGrid();
  ~TFillableGrid() override;

  VK50_WINDOW_KIND("TFillableGrid")
  static TFillableGrid* Cast(VK50::TWindow* window);

  // The node grid, "alphaThreshold", "alphaStep", "fillPercent",
  // "brushRect" {x, y, w, h}, "onFillComplete", then the weights.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // A press inside the mesh starts brushing; outside it is not handled.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  // The node grid's rebuild, then the weights.
  void Rebuild() override;

  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // The weights from the texture's alpha; logged and left empty when the
  // texture cannot be locked.
  void ComputeWeights();
  // One stroke on a node; false when it changed nothing that counts (outside
  // the grid, a cleared node, or no weights).
  bool BrushNode(std::int32_t row, std::int32_t column, float step);
  // Brushes the nodes under the brush rectangle around the point (relative
  // to the mesh origin); whether any stroke counted.
  bool BrushAt(const VK50::TPoint& point);
  // Runs "onFillComplete" once enough nodes are filled.
  void CheckComplete();

  const std::vector<float>& GetWeights() const { return mWeights; }
  std::int32_t GetFilledCount() const { return mFilledCount; }
  std::int32_t GetFillableCount() const { return mFillableCount; }
  bool IsComplete() const { return mComplete; }
  bool IsPressed() const { return mPressed; }
  float GetAlphaStep() const { return mAlphaStep; }
  VK50::TRect GetBrushRect() const { return mBrushRect; }

 private:
  std::vector<float> mWeights;
  std::unique_ptr<VK50::TLuaFunction> mOnFillComplete;
  float mAlphaThreshold = 0.0f;
  float mAlphaStep = 0.1f;
  float mFillPercent = 1.0f;
  VK50::TRect mBrushRect;
  std::int32_t mFilledCount = 0;
  std::int32_t mFillableCount = 0;
  bool mComplete = false;
  bool mPressed = false;
};
