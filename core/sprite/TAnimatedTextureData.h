// The description of an animated texture as its animation file gives it: the
// image and mask names, image-level values, the frame records with their
// anchors, the old-style script text and the timelines by name. The readers
// of AnimationFile.h fill it; the animated texture owns one and adds the
// image and the frame textures.
//
// Rules for callers:
// - frameCount always equals frames.size(), and anchorCount anchors.size().
// - A frame's matrix is set only when matrix[0] is not kNoFrameMatrix.
// - Timelines hold the owning texture weakly; the map keys are their names,
//   ordered by TString's bytewise comparison.
// - Filled on the loader thread while the texture loads, read on the main
//   thread after; never both at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/sprite/TKeyFramedAnimation.h"

namespace VK50 {

inline constexpr float kNoFrameMatrix = -10000000.0f;

struct TFrameAnchor {
  TString name;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct TAnimatedTextureFrame {
  TString name;
  std::int32_t x = 0, y = 0, w = 0, h = 0;  // the frame's rectangle in the image
  std::int32_t regX = 0, regY = 0;          // registration point inside the frame
  std::int32_t anchorCount = 0;
  std::vector<TFrameAnchor> anchors;
  // a, b, c, d, e, f: x' = a·x + c·y + e, y' = b·x + d·y + f.
  float matrix[6] = {kNoFrameMatrix, 0, 0, 0, 0, 0};
  float alpha = 1.0f;

  bool HasMatrix() const { return matrix[0] != kNoFrameMatrix; }
};

struct TAnimatedTextureData {
  TString name;
  TString source;
  TString assetName;
  TString imageName;
  TString maskName;
  TString folder;
  TString script;  // old-style timeline script; stored, never run
  std::int32_t maxFrameWidth = 0, maxFrameHeight = 0;
  std::int32_t frameCount = 0;
  std::int32_t currentFrame = 0;
  std::int32_t imageRegX = 0, imageRegY = 0, imageWidth = 0, imageHeight = 0;
  std::vector<TAnimatedTextureFrame> frames;
  bool alpha = false;
  bool noRotate = false;
  bool keepSurface = false;
  std::map<TString, std::shared_ptr<TKeyFramedAnimation>> timelines;

  // Drops the frames and makes count default ones; the largest frame size
  // starts again at 0.
  void ResetFrames(std::int32_t count);
  // Stores the timeline under its name (replacing one of the same name) with
  // the owner set.
  void AddTimeline(const std::shared_ptr<TKeyFramedAnimation>& timeline,
                   const std::weak_ptr<TAnimatedTexture>& owner);
  std::shared_ptr<TKeyFramedAnimation> GetTimeline(const TString& name) const;
};

// The timeline of a description without timelines: "main", 50 ms per frame,
// one frame keyframe per frame in order. Its length is not computed (0).
void CreateDefaultTimeline(TAnimatedTextureData& data, const std::weak_ptr<TAnimatedTexture>& owner);

}  // namespace VK50
