// The game's window types: the script type names the game's start registers,
// in order, with their creators. Classes still to come are plain windows
// under their class names and type identities (TPendingWindow) until their
// subsystems land. Main thread only.
#pragma once

#include "core/gui/TWindow.h"
#include "core/gui/TWindowScript.h"
#include "game/core/TWindowRGBA.h"

struct TGameWindowType {
  const char* name;
  VK50::TWindowCreator creator;
};

// The 43 registrations in order; a repeated name replaces the earlier entry
// with the same creator.
inline constexpr int kGameWindowTypeCount = 43;
extern const TGameWindowType kGameWindowTypes[kGameWindowTypeCount];

// Registers every entry with the window manager, in order.
void RegisterGameWindowTypes();

class TPendingWindow : public VK50::TWindow {
 public:
  TPendingWindow(const char* className, VK50::TTypeIdentity identity)
      : mClassName(className), mIdentity(identity) {}
  VK50::TString GetClassName() const override { return mClassName; }
  bool IsA(VK50::TTypeIdentity identity) const override {
    return identity == mIdentity || VK50::TWindow::IsA(identity);
  }
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

 private:
  const char* mClassName;
  VK50::TTypeIdentity mIdentity;
};

class TPendingGameWindow : public TWindowRGBA {
 public:
  TPendingGameWindow(const char* className, VK50::TTypeIdentity identity)
      : mClassName(className), mIdentity(identity) {}
  VK50::TString GetClassName() const override { return mClassName; }
  bool IsA(VK50::TTypeIdentity identity) const override {
    return identity == mIdentity || TWindowRGBA::IsA(identity);
  }
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }

 private:
  const char* mClassName;
  VK50::TTypeIdentity mIdentity;
};

// Creators of game windows whose identities the game core tests.
VK50::TWindow* Window3D();
VK50::TWindow* GameItem3D();
VK50::TWindow* Scene3D();
VK50::TWindow* Progress();
VK50::TWindow* GameJoinPieces();
VK50::TWindow* GameWheels();
