// The 3D quad window: one picture drawn as a textured quadrilateral whose
// four corners live in 3D space and move, within a set time, from start to
// finish positions (a page that swings open, a card that flies in). Script
// type "Window3D".
//
// The picture is an image file ("image"), the live scene picture of an image
// window ("renderSceneName", taken again at every update), or a game item
// rendered into a texture of the quad's own (RenderItemToQuad). Corners are
// screen pixels with z the depth towards the viewer; flat mode ignores z,
// 3D mode ("mode3d") looks through a camera at (512, 384, 384) for which
// depth 0 is the 1024 x 768 screen.
//
// Description keys after TWindowRGBA's: "image", "startLUX" ... "startLDZ",
// "finishLUX" ... "finishLDZ" (defaults: the screen's corners at depth 0),
// "animTime" (seconds, default 1), "accel", "mode3d", "renderSceneName",
// "onAniFinished" (a Lua function called once at each arrival).
//
// Corner keys (arrows, Shift, Enter) and the wheel move corners only in the
// developer edit mode (game/base/DeveloperFlags.h), which also draws an overlay with
// the corner values. The saved state is the playing flag and the elapsed
// time. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/render/TVertexList.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TLuaFunction;
class TTexture;
}  // namespace VK50

VK50::TWindow* Window3D();

class TWindow3D : public TWindowRGBA {
 public:
  enum TCorner { kLeftUp = 0, kRightUp = 1, kRightDown = 2, kLeftDown = 3 };
  static constexpr int kAllCorners = -1;
  static constexpr int kPeriodMs = 20;
  static constexpr float kScreenWidth = 1024, kScreenHeight = 768;
  using TCorners = std::array<VK50::TVec3, 4>;

  TWindow3D();
  ~TWindow3D() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Window3D); }
  static TWindow3D* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TWindow3D")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  bool Update() override;
  bool OnMouseButton(const VK50::TPoint& point, int button) override;
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  bool OnKeyUp(std::uint8_t key) override;
  // The window's record, then the playing flag (a byte) and the elapsed
  // seconds (a float).
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Takes the texture of the path when the path is new.
  void SetImage(const VK50::TString& path);
  // The item script functions' image.
  void SetScriptImage(const VK50::TString& path) override { SetImage(path); }
  // "SetItemState" on a 3D window: itHidden set hides it (alpha 0), cleared
  // shows it (alpha 1); other bits change nothing.
  void ApplyItemStateBits(std::uint32_t bits, std::uint8_t mode) override;
  // Prepares the animation: the texture again, elapsed 0, start and finish
  // exchanged when reverse is set, the speeds for the time, the corners at
  // the start. Ignored while playing or fading.
  void UpdateQuad(bool reverse);
  // Plays from the start positions ("StartAniQuad"); the corners jump there
  // at the next update.
  void StartAnimation();
  // Renders the game item of that name (below the screen window) over the
  // quad into a new 1024 x 768 texture, which becomes the quad's picture.
  // Nothing happens without such an item.
  void RenderItemToQuad(const VK50::TString& itemName);

  // The point where the line from the point towards the eye reaches depth d;
  // (0, 0, 0) when the point lies at the eye's depth.
  VK50::TVec3 ProjectPoint(const VK50::TVec3& point, float depth) const;
  // Projected corners from the current vertices, at depth 0.
  void ProjectCorners();
  // Current vertices from the projected corners, each at its own depth.
  void UnprojectCorners();
  // Depth changes that keep the corner(s) at the same place on the screen.
  void MoveCornerDepth(int corner, float dz);
  void MoveAllDepth(float dz);

  VK50::TVec3 GetVertex(int corner) const;
  void SetVertex(int corner, const VK50::TVec3& position);
  const std::array<VK50::TVertex2d, 4>& GetVertices() const { return mVertices; }
  const TCorners& GetStart() const { return mStart; }
  const TCorners& GetFinish() const { return mFinish; }
  const TCorners& GetProjected() const { return mProjected; }
  const VK50::TVec3& GetEye() const { return mEye; }
  bool Is3dMode() const { return mMode3d; }
  void Set3dMode(bool on) { mMode3d = on; }
  bool IsPlaying() const { return mPlaying; }
  float GetElapsed() const { return mElapsed; }
  float GetAnimTime() const { return mAnimTime; }
  int GetSelectedCorner() const { return mSelected; }
  const VK50::TString& GetImagePath() const { return mImagePath; }
  const std::shared_ptr<VK50::TTexture>& GetTexture() const { return mTexture; }
  // The edit overlay's three text lines (0 to 2).
  VK50::TString GetEditText(int line) const;

 private:
  // The render texture of the "renderSceneName" image window, or null.
  std::shared_ptr<VK50::TTexture> SceneTexture() const;
  void SetVertices(const TCorners& corners);
  void DrawQuad(float alpha);
  void DrawEditOverlay();
  void Advance(float dt);
  void MoveByArrows();
  // The held flag of an arrow or Shift key, else null.
  bool* HeldFlag(std::uint8_t key);

  VK50::TString mImagePath;
  std::shared_ptr<VK50::TTexture> mTexture;
  std::array<VK50::TVertex2d, 4> mVertices{};
  VK50::TVec3 mEye{512, 384, 384};
  TCorners mStart{};
  TCorners mFinish{};
  TCorners mVelocity{};
  TCorners mAcceleration{};
  float mAnimTime = 1.0f;
  bool mPlaying = false;
  bool mMode3d = false;
  bool mAccel = false;
  float mElapsed = 0;
  int mSelected = kLeftUp;
  TCorners mProjected{};
  bool mLeftHeld = false, mRightHeld = false, mUpHeld = false, mDownHeld = false, mShiftHeld = false;
  VK50::TString mSceneName;
  std::unique_ptr<VK50::TLuaFunction> mOnFinished;
};
