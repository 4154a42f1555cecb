// The front-end windows inside the whole program on the headless backend
// (the game's real start, its settings, sound controller and string table):
// windows made by Lua descriptions under the screen, found by name, and
// destroyed as their window tree would destroy them.
#pragma once

#include <string>

#include "GameHostFixture.h"
#include "tests/common/SoundFixtures.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TModalWindow.h"
#include "core/text/TStringTable.h"
#include "game/base/TSettings.h"

class FrontEndTest : public GameHostTest {
 protected:
  static constexpr int kToneRate = 8000;

  // A tone of the seconds as the asset's Ogg file.
  void WriteTone(const std::string& name, double seconds) {
    WriteAsset(name, MakeOggTone(1, kToneRate, static_cast<int>(kToneRate * seconds)));
  }
  // Runs the description under the screen and answers the window of the
  // name, cast to the class.
  template <typename W>
  W* Make(const std::string& description, const char* name) {
    RunLua("MakeDialog { " + description + " }");
    return dynamic_cast<W*>(Find(name));
  }
  VK50::TWindow* Find(const char* name) {
    return VK50::TWindow::FindChild(VK50::TWindowManager::Get()->GetScreen(), name, -1);
  }
  // Takes the window out of its tree and deletes it.
  static void Destroy(VK50::TWindow* window) {
    if (VK50::TWindow* parent = window->GetParent()) parent->RemoveChild(window);
    delete window;
  }
  void AddStrings(const std::string& rows) {
    const std::string xml = "<Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>";
    VK50::TApplication::GetPlatform()->GetStringTable()->ParseBytes(xml.data(), xml.size(), "test strings");
  }
  TSettings& Settings() { return *TSettings::Get(); }
};
