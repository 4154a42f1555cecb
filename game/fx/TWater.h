// The water window: one image cut into a regular grid mesh whose vertices
// sway in a steady wave and are lifted by circular ripples. Ripples start
// where the player presses inside the wave area, or from the Lua function
// "WaterAddWave" (window name, x, y). Script type "Water".
//
// Description keys (read only with a game and an image; otherwise the window
// stays inert): "image", "x", "y", "rippleActive", "horzVCount",
// "vertVCount" (at least 10 each), "animSpeed", "amplitudeX", "amplitudeY",
// "showGrid", "phaseShiftX", "phaseShiftY", "ampFactorYMin",
// "ampFactorYMax", "ampFactorXMin", "ampFactorXMax", "frequency", "enabled"
// (false clears the enabled flag), "waves", "waveX", "waveY", "waveW",
// "waveH", "waveAmplitude", "waveLenght", "waveDecayRadius".
//
// The mesh keeps its vertex count within what 16-bit indices address: the
// columns and rows are cut down to fit. A wavelength or decay radius of 0 or
// below starts no ripple. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TRect.h"
#include "core/render/TVertexList.h"
#include "game/base/TWindowRGBA.h"

struct lua_State;

namespace VK50 {
class TTexture;
}

VK50::TWindow* Water();

class TWater : public TWindowRGBA {
 public:
  static constexpr int kMaxRipples = 20;
  static constexpr int kMinGrid = 10;
  static constexpr int kMaxVertices = 65536;
  static constexpr std::int32_t kPeriodMs = 20;

  struct TRipple {
    int x, y;
    float age;
  };

  // The steady wave and the ripples.
  struct TWaveSettings {
    bool rippleActive = true;
    float animSpeed = 1, amplitudeX = 1, amplitudeY = 0, frequency = 1;
    float phaseShiftX = 0.01f, phaseShiftY = 0.01f;
    float ampFactorYMin = 1, ampFactorYMax = 1, ampFactorXMin = 1, ampFactorXMax = 1;
    bool showGrid = false;
    bool waves = false;
    VK50::TRect waveArea{0, 0, 1024, 768};
    float waveAmplitude = 10, waveLenght = 15, waveDecayRadius = 60;
  };

  TWater();
  ~TWater() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Water); }
  static TWater* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TWater")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  // The base's step, then Animate by the game's frame time while the parent
  // is shown.
  bool Update() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint&) override { return false; }

  // The image rectangle in screen coordinates and the grid over it; the
  // counts are raised to the minimum and cut down to the 16-bit limit.
  void BuildMesh(const VK50::TRect& image, int columns, int rows);
  // One step of dt seconds: ripple ages, the phase, then every vertex.
  void Animate(float dt);
  // A ripple at the point unless the table is full or the ripple settings
  // make none; true when added.
  bool AddRipple(int x, int y);

  TWaveSettings& GetSettings() { return mSettings; }
  void SetTexture(const std::shared_ptr<VK50::TTexture>& texture) { mTexture = texture; }
  const std::vector<VK50::TVertex2d>& GetVertices() const { return mVertices; }
  const std::vector<std::uint16_t>& GetIndices() const { return mIndices; }
  int GetColumns() const { return mColumns; }
  int GetRows() const { return mRows; }
  int GetRippleCount() const { return mRippleCount; }
  const TRipple& GetRipple(int i) const { return mRipples[i]; }
  float GetPhase() const { return mPhase; }

 private:
  std::uint8_t EffectiveAlphaByte() const;
  float RippleOffset(float bx, float by);

  std::shared_ptr<VK50::TTexture> mTexture;
  VK50::TRect mImage{0, 0, 0, 0};
  std::vector<VK50::TVertex2d> mVertices;
  std::vector<VK50::TVertex2d> mBase;
  std::vector<std::uint16_t> mIndices;
  int mColumns = 0, mRows = 0;
  TWaveSettings mSettings;
  bool mColorDirty = false;
  float mPhase = 0;
  TRipple mRipples[kMaxRipples] = {};
  int mRippleCount = 0;
};

// Defines "WaterAddWave" in the Lua state.
void RegisterWaterFunctions(lua_State* state);
