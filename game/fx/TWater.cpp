/*
 * Implements the water window: a textured grid mesh whose vertices sway on a sine wave and are
 * pushed vertically by ripples. Ripples come from presses inside the wave area or from the Lua
 * function WaterAddWave. PostChildrenInit registers that function, loads the image and settings,
 * sets the window to 1024 x 768 at (0, 0), builds the mesh at the image's size from (x, y) and
 * schedules the animation. Update runs Animate only while the mesh exists and the parent is
 * visible. Draw sends the vertices as an indexed triangle list, and again as lines when showGrid
 * is set.
 */
#include "game/fx/TWater.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "core/foundation/TColor.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/LuaScriptAccess.h"
#include "game/base/TGameBase.h"
#include "game/fx/GridMesh.h"

using VK50::TString;
using VK50::TWindow;

VK50_NO_ICF TWindow* Water() { return new TWater; }

namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int kTriangleList = 4;
constexpr int kLineList = 2;

void SetAlphaByte(VK50::TVertex2d& vertex, std::uint8_t alpha) { vertex.color = WithAlphaByte(vertex.color, alpha); }

// "WaterAddWave" (window name, x, y): a ripple on the named water window,
// without the press's area test.
int WaterAddWave(lua_State* state) {
  // A name that is neither string nor number reads as null and ends the call. Missing coordinates
  // read as 0 and are truncated to ints.
  const char* name = lua_tostring(state, 1);
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (name == nullptr || manager == nullptr) return 0;
  TWater* water = TWater::Cast(TWindow::FindChild(manager->GetScreen(), name, -1));
  // Cast gives null when the named window is not a water window.
  if (water == nullptr) return 0;
  water->AddRipple(VK50::TruncateToInt32(lua_tonumber(state, 2)), VK50::TruncateToInt32(lua_tonumber(state, 3)));
  return 0;
}

}  // namespace

void RegisterWaterFunctions(lua_State* state) {
  lua_pushcfunction(state, &WaterAddWave);
  VK50::LuaRawSetGlobal(state, "WaterAddWave");
}

TWater::TWater() = default;
TWater::~TWater() = default;

bool TWater::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TWater* TWater::Cast(TWindow* window) { return VK50::CastByIdentity<TWater>(window, TypeIdentity()); }

void TWater::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  // Every water window registers the function again as it initialises, rebinding the same global.
  if (manager != nullptr && manager->GetScript() != nullptr) RegisterWaterFunctions(manager->GetScript()->GetState());
  // Without a game or an image, mVertices stays empty and the window stays inert; Update and Draw
  // both test for that.
  if (TGameBase::Get() == nullptr) return;
  mTexture = VK50::TTexture::GetTexture(style.GetString("image", TString()));
  if (mTexture == nullptr) return;
  const int x = style.GetInt("x", 0);
  const int y = style.GetInt("y", 0);
  TWaveSettings& s = mSettings;
  s.rippleActive = style.GetBool("rippleActive", true);
  const int columns = style.GetInt("horzVCount", kMinGrid);
  const int rows = style.GetInt("vertVCount", kMinGrid);
  s.animSpeed = static_cast<float>(style.GetNumber("animSpeed", 1.0));
  s.amplitudeX = static_cast<float>(style.GetNumber("amplitudeX", 1.0));
  s.amplitudeY = static_cast<float>(style.GetNumber("amplitudeY", 0));
  s.showGrid = style.GetBool("showGrid", false);
  s.phaseShiftX = static_cast<float>(style.GetNumber("phaseShiftX", 0.01));
  s.phaseShiftY = static_cast<float>(style.GetNumber("phaseShiftY", 0.01));
  s.ampFactorYMin = static_cast<float>(style.GetNumber("ampFactorYMin", 1.0));
  s.ampFactorYMax = static_cast<float>(style.GetNumber("ampFactorYMax", 1.0));
  s.ampFactorXMin = static_cast<float>(style.GetNumber("ampFactorXMin", 1.0));
  s.ampFactorXMax = static_cast<float>(style.GetNumber("ampFactorXMax", 1.0));
  s.frequency = static_cast<float>(style.GetNumber("frequency", 1.0));
  // The window is disabled unless its description sets enabled to true.
  if (!style.GetBool("enabled", false)) SetFlag(VK50::kWindowEnabled, false);
  s.waves = style.GetBool("waves", false);
  const int waveX = style.GetInt("waveX", 0);
  const int waveY = style.GetInt("waveY", 0);
  const int waveW = style.GetInt("waveW", 1024);
  const int waveH = style.GetInt("waveH", 768);
  s.waveArea = VK50::TRect(waveX, waveY, waveX + waveW, waveY + waveH);
  s.waveAmplitude = static_cast<float>(style.GetNumber("waveAmplitude", 10));
  s.waveLenght = static_cast<float>(style.GetNumber("waveLenght", 15));
  s.waveDecayRadius = static_cast<float>(style.GetNumber("waveDecayRadius", 60));

  // The mesh has screen coordinates of its own: the window covers the screen
  // from its parent's origin.
  SetPosition(0, 0);
  if (manager != nullptr) manager->SetLayoutChanged();
  SetSize(1024, 768);
  BuildMesh(VK50::TRect(x, y, x + mTexture->GetWidth(), y + mTexture->GetHeight()), columns, rows);
  // Vertex alpha is written on the next Draw from the effective alpha.
  mColorDirty = true;
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kPeriodMs);
}

void TWater::BuildMesh(const VK50::TRect& image, int columns, int rows) {
  mImage = image;
  columns = std::max(columns, kMinGrid);
  rows = std::max(rows, kMinGrid);
  // 16-bit indices address at most 65,536 vertices.
  columns = std::min(columns, kMaxVertices / kMinGrid);
  // Columns are capped so that kMinGrid rows still fit, then rows to what fits with those columns.
  // Thus columns times rows never exceeds kMaxVertices, and rows stays at least kMinGrid.
  rows = std::min(rows, kMaxVertices / columns);
  mColumns = columns;
  mRows = rows;
  const float width = static_cast<float>(image.right - image.left);
  const float height = static_cast<float>(image.bottom - image.top);
  // dx and dy are the cell size, so the last column and row land on the image's right and bottom
  // edges, up to float rounding.
  const float dx = width / static_cast<float>(columns - 1);
  const float dy = height / static_cast<float>(rows - 1);
  mVertices.assign(static_cast<std::size_t>(columns) * rows, VK50::TVertex2d{});
  float y = static_cast<float>(image.top);
  for (int r = 0; r < rows; ++r) {
    float x = static_cast<float>(image.left);
    for (int c = 0; c < columns; ++c) {
      VK50::TVertex2d& vertex = mVertices[static_cast<std::size_t>(r) * columns + c];
      // u and v give the position across the image from 0 to 1; a zero-size image gets 0 instead
      // of a division by zero.
      vertex = {x, y, 0, kOpaqueWhite, width != 0 ? (x - image.left) / width : 0,
                height != 0 ? (y - image.top) / height : 0};
      x += dx;
    }
    y += dy;
  }
  // mBase keeps the rest positions that Animate restores each frame before adding sway and
  // ripples.
  mBase = mVertices;
  MakeGridIndices(columns, rows, mIndices);
}

bool TWater::AddRipple(int x, int y) {
  // Ripples live in a fixed array; when it is full, new ones are dropped. A wavelength or decay
  // radius of zero or below is refused, since RippleOffset divides by both.
  if (mRippleCount >= kMaxRipples) return false;
  if (mSettings.waveLenght <= 0 || mSettings.waveDecayRadius <= 0) return false;
  mRipples[mRippleCount++] = {x, y, 0.01f};
  return true;
}

bool TWater::OnMouseDown(const VK50::TPoint& point) {
  if (mSettings.waves && mSettings.waveArea.Contains(point.x, point.y)) AddRipple(point.x, point.y);
  return false;
}

std::uint8_t TWater::EffectiveAlphaByte() const {
  return static_cast<std::uint8_t>(VK50::ChannelToByte(GetEffectiveAlpha()));
}

float TWater::RippleOffset(float bx, float by) {
  const TWaveSettings& s = mSettings;
  float sum = 0;
  // An expired ripple (age 1 or more) is replaced by the last one without advancing i, so the
  // moved ripple is tested in the same pass.
  for (int i = 0; i < mRippleCount;) {
    TRipple& ripple = mRipples[i];
    if (ripple.age >= 1) {
      ripple = mRipples[--mRippleCount];
      continue;
    }
    ++i;
    const float dx = bx - static_cast<float>(ripple.x);
    const float dy = by - static_cast<float>(ripple.y);
    // dx counts half, so a ripple reaches twice as far in x as in y.
    const float d = std::sqrt(0.25f * dx * dx + dy * dy);
    const float t = ripple.age * 100;
    // The front reaches age times 100 times pi px. Points beyond it or beyond the decay radius get
    // nothing. Example: age 0.1 gives t 10 and a front near 31 px.
    if (t * 3.1415f < d || d > s.waveDecayRadius) continue;
    // Amplitude fades linearly with age and with distance, reaching 0 at age 1 and at the decay
    // radius.
    sum += std::sin(t - d * 6.283f / s.waveLenght) * s.waveAmplitude * (1 - ripple.age) *
           (1 - d / s.waveDecayRadius);
  }
  // Overlapping ripples can add up, so the total is clamped to plus or minus waveAmplitude.
  if (std::fabs(sum) > s.waveAmplitude) sum = sum > 0 ? s.waveAmplitude : -s.waveAmplitude;
  return sum;
}

void TWater::Animate(float dt) {
  // Ripples age by a tenth of dt: starting at 0.01, one lasts about 9.9 s of frame time.
  for (int i = 0; i < mRippleCount; ++i) mRipples[i].age += dt * 0.1f;
  const TWaveSettings& s = mSettings;
  mPhase += dt * s.animSpeed * 5;
  const std::uint8_t a8 = EffectiveAlphaByte();
  // With sway off and no ripples, vertices keep their last positions.
  if (!s.rippleActive && mRippleCount == 0) return;
  const float lastColumn = static_cast<float>(std::max(mColumns - 1, 1));
  const float lastRow = static_cast<float>(std::max(mRows - 1, 1));
  for (int r = 0; r < mRows; ++r) {
    // fy scales the sway linearly from ampFactorYMin on the first row to ampFactorYMax on the
    // last; fx does the same across columns.
    const float fy = s.ampFactorYMin + (s.ampFactorYMax - s.ampFactorYMin) * static_cast<float>(r) / lastRow;
    for (int c = 0; c < mColumns; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * mColumns + c;
      VK50::TVertex2d& vertex = mVertices[k];
      const VK50::TVertex2d& base = mBase[k];
      vertex.x = base.x;
      vertex.y = base.y;
      vertex.z = base.z;
      SetAlphaByte(vertex, a8);
      if (s.rippleActive) {
        const float fx =
            s.ampFactorXMin + (s.ampFactorXMax - s.ampFactorXMin) * static_cast<float>(c) / lastColumn;
        // Each vertex's phase is offset by its column and row, so the wave travels across the
        // grid. Example: column 10 with phaseShiftX 0.01 is 0.1 ahead.
        const float sway = std::sin((mPhase + c * s.phaseShiftX + r * s.phaseShiftY) * s.frequency);
        vertex.x += sway * s.amplitudeX * fx * fy;
        vertex.y += sway * s.amplitudeY * fx * fy;
      }
      // Ripples move only y, and are measured from the rest position, not the swayed one.
      if (mRippleCount > 0) vertex.y += RippleOffset(base.x, base.y);
    }
  }
}

bool TWater::Update() {
  const bool keep = TWindowRGBA::Update();
  if (mVertices.empty()) return keep;  // inert: no game or no image
  TWindow* parent = GetParent();
  // While the parent is hidden nothing animates, so hidden time neither ages ripples nor advances
  // the phase.
  if (parent != nullptr && (parent->GetFlags() & VK50::kWindowVisible) == 0) return keep;
  Animate(GetGameFrameDelta());
  return keep;
}

void TWater::Draw() {
  if (mTexture == nullptr || mVertices.empty()) return;
  // Alpha is written once after init here; afterwards, Animate rewrites it on every tick that does
  // not return early.
  if (mColorDirty) {
    const std::uint8_t a8 = EffectiveAlphaByte();
    for (VK50::TVertex2d& vertex : mVertices) SetAlphaByte(vertex, a8);
    mColorDirty = false;
  }
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  std::shared_ptr<VK50::T2dEffect> effect = renderer->GetDefaultEffect();
  if (effect != nullptr) effect->SetTexture(mTexture);
  // Only a 2D pass opened here is closed here, so a caller already in 2D keeps its pass open.
  const bool began = !renderer->IsIn2d() && renderer->Begin2d();
  const VK50::TVertexList list(2, mVertices.data(), static_cast<std::int32_t>(mVertices.size()));
  renderer->DrawIndexedVertices(kTriangleList, list, mIndices.data(), static_cast<int>(mIndices.size()));
  if (mSettings.showGrid) {
    // The grid is drawn untextured, reusing the triangle indices as a line list.
    if (effect != nullptr) effect->SetTexture(nullptr);
    renderer->DrawIndexedVertices(kLineList, list, mIndices.data(), static_cast<int>(mIndices.size()));
  }
  if (began) renderer->End2d();
}
