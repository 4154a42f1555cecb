// The physics tests' fixture: the animation fixture (stage in a modal
// dialog, fake clock) with the box2d module and the "PhysicsField",
// "GameItem" and "GameItemEx" types registered; fields are made from
// description text on the stage and found by name.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/physics/Box2dModule.h"
#include "game/physics/TPhysicsField.h"

class PhysicsTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    RegisterBox2dModule(Lua());
    mScript->RegisterWindowType("PhysicsField", &PhysicsField);
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameItemEx", &GameItemEx);
  }

  // A field named so, made from the keys (Lua table fields without braces)
  // inside a dialog of its own; windows given in before come first.
  TPhysicsField* MakeField(const std::string& keys, const std::string& name = "field",
                           const std::string& before = "") {
    RunLua("MakeDialog { Window { name = 'holder_" + name + "', w = 1024, h = 768, " + before +
           " PhysicsField { name = '" + name + "', w = 1024, h = 768, " + keys + " } } }");
    return TPhysicsField::Cast(VK50::TWindow::FindChild(mScreen, name.c_str(), -1));
  }
  // Deletes the field's holder window (and so the field).
  void DestroyField(const std::string& name = "field") {
    VK50::TWindow* holder = VK50::TWindow::FindChild(mScreen, ("holder_" + name).c_str(), -1);
    ASSERT_NE(holder, nullptr);
    VK50::TWindow* dialog = holder->GetParent();
    dialog->RemoveChild(holder);
    delete holder;
  }
  // Moves the fake clock and runs one update of the field.
  void Tick(TPhysicsField* field, int ms) {
    platform_test::AdvanceFakeClock(static_cast<DWORD>(ms));
    field->Update();
  }
  // Runs the field's steps for the simulated seconds.
  static void Run(TPhysicsField* field, float seconds) {
    for (float t = 0; t < seconds; t += TPhysicsField::kTimeStep) field->Advance(TPhysicsField::kTimeStep * 1.001f);
  }
  std::string LuaText(const std::string& expression) { return LuaTextOf(Lua(), expression); }
  // Whether the line was logged since the test began.
  bool Logged(const std::string& line) {
    for (std::string& taken : mLog.Take()) mLines.push_back(std::move(taken));
    return std::find(mLines.begin(), mLines.end(), line) != mLines.end();
  }

  std::vector<std::string> mLines;
};
