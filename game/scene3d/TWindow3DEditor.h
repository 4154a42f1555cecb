// The 3D quad editor: a developer window made as a child of a quad window
// (TWindow3D). It shows the quad's corners as twelve editable numbers
// (rows LU, RU, RD, LD; columns x, y, z), keeps the quad at the boxes'
// values on every update, moves, scales, turns and pushes the quad in depth
// with the mouse and wheel, and prints the corners into the log as Lua keys
// ready for the quad's description ("S"). Script type "Window3DEditor".
//
// The description's size is the cell size of the editor's grid, and every
// label and box is initialised with the same description. The editor itself
// moves to (0, 0) and covers 1024 x 768. A parent that is no quad leaves the
// editor without a target: its update ends its task and its mouse, wheel and
// key operations do nothing. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/gui/TWindow.h"

namespace VK50 {
class TText;
class TTextEdit;
}  // namespace VK50

class TWindow3D;

VK50::TWindow* Window3DEditor();

class TWindow3DEditor : public VK50::TWindow {
 public:
  static constexpr int kPeriodMs = 20;
  static constexpr int kCoordinateBoxes = 12;
  static constexpr int kBoxes = 15;
  static constexpr int kLabels = 6;

  TWindow3DEditor();

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Window3DEditor); }

  VK50_WINDOW_KIND("TWindow3DEditor")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override {}
  // The first run writes the quad into the boxes; later runs read the
  // boxes into the quad. Ends the task without a target.
  bool Update() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseButton(const VK50::TPoint& point, int button) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override;
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  bool OnKeyUp(std::uint8_t key) override;

  // The twelve boxes (C-library float conversion; no number gives 0) into
  // the quad's corners, and back with "%.2f".
  void ReadFields();
  void WriteFields();
  // The full-screen rectangle of the editor's size at depth 0.
  void ResetCorners();
  // The quad's keys, 27 lines: name, mode, twelve start keys, mode, twelve
  // finish keys, each with the boxes' texts as they stand.
  void LogLuaKeys();

  TWindow3D* GetTarget() const { return mTarget; }
  VK50::TTextEdit* GetBox(int index) const { return mBoxes[static_cast<std::size_t>(index)]; }
  VK50::TText* GetLabel(int index) const { return mLabels[static_cast<std::size_t>(index)]; }

 private:
  // The box under the point, or -1.
  int BoxAt(const VK50::TPoint& point) const;
  void UpdateModeLabel();

  TWindow3D* mTarget = nullptr;
  std::array<VK50::TTextEdit*, kBoxes> mBoxes{};
  std::array<VK50::TText*, kLabels> mLabels{};
  bool mRefresh = true;
  bool mMouseHeld = false;
  VK50::TPoint mLast{0, 0};
  bool mControlHeld = false, mXHeld = false, mYHeld = false, mZHeld = false;
};
