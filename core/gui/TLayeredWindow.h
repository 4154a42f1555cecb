// A window whose children are sorted into four numbered layers, one of which
// is shown at a time (a button keeps one image per look this way). New
// children join the current layer, or every layer while the current layer is
// -1; selecting a layer hides every direct child and shows that layer's
// members (layer 0's for -1).
//
// Rules: main thread only; the layer lists hold children without owning
// them (the child list owns them); layers outside -1..3 are refused.
#pragma once

#include <array>

#include "core/gui/TWindow.h"
#include "core/gui/TWindowSpider.h"

namespace VK50 {

// The script creator whose address is TLayeredWindow's type identity.
TWindow* LayeredWindow();

class TLayeredWindow : public TWindow {
 public:
  static constexpr int kLayerCount = 4;

  TLayeredWindow();
  VK50_WINDOW_KIND("TLayeredWindow")
  ~TLayeredWindow() override = default;
  // The base operation; a listed child also joins the current layer (every
  // layer while it is -1).
  bool AddChild(TWindow* child, bool activate) override;
  // The base operation, then the child leaves every layer; true when it was
  // removed anywhere.
  bool RemoveChild(TWindow* child) override;

  // Nothing when the layer is current; a layer outside -1..3 is logged and
  // ignored.
  void SelectLayer(int layer);
  int GetCurrentLayer() const { return mCurrentLayer; }
  bool IsInLayer(const TWindow* child, int layer) const;

 private:
  int mCurrentLayer = 0;
  std::array<TQvLinkList<TWindow*>, kLayerCount> mLayers;
};

// Sets each visited window's flags to flags AND mask and, when recursive,
// does the same below it; the walk always continues.
class TWindowClearFlags : public TWindowSpider {
 public:
  TWindowClearFlags(std::uint32_t mask, bool recursive) : mMask(mask), mRecursive(recursive) {}
  bool Visit(TWindow* window) override;

 private:
  std::uint32_t mMask;
  bool mRecursive;
};

}  // namespace VK50
